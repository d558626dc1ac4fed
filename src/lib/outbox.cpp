/*
 * Queued writes are stored as rows of one SQLite table, or as a JSON list under a storage key
 * while that database cannot be opened. Queue operations call open() first, and its result decides
 * which of the two stores they work on; table work then runs through onDatabase(), which hands a
 * damaged file to recoverDamaged(). A row can change store or database between being read and
 * being updated, so m_moved, m_recovered and m_database record such changes and tableIdOf() uses
 * them to find the row again. Storage errors become Spanish text in the optional failure fields,
 * which problem() joins and problemChanged() announces.
 */
#include "lib/outbox.h"

#include "host/sql_service.h"
#include "lib/clock.h"
#include "lib/interface_storage.h"
#include "lib/logger.h"
#include "lib/write_operation.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace tdx {

namespace {

// FULL: a row is on disk before enqueue returns, so a sale the cashier was told about survives
// a power cut. The connection is shared with the snapshots, which live in the same file.
const QString kSchema = QStringLiteral(
    "PRAGMA synchronous=FULL;"
    "CREATE TABLE IF NOT EXISTS outbox ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " kind TEXT NOT NULL,"
    " payload TEXT NOT NULL,"
    " meta TEXT NOT NULL DEFAULT '{}',"
    " tenant TEXT,"
    " created_at INTEGER NOT NULL,"
    " status TEXT NOT NULL DEFAULT 'pending',"
    " attempts INTEGER NOT NULL DEFAULT 0,"
    " error TEXT"
    ");");

// Writes compact JSON on one line. With the replace handler, invalid UTF-8 becomes the replacement
// character; the default handler would throw, and one bad byte in a payload would stop the row
// from being stored.
std::string jsonToText(const Json &value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json optionalText(const std::optional<QString> &text) { return text ? Json(text->toStdString()) : Json(nullptr); }

std::optional<QString> textOrNone(const Json &value)
{
    if (value.is_null()) return std::nullopt;
    return jsonText(value);
}

// Reads a number leniently so that one odd column does not make the whole read throw: 2.9 gives 2,
// the text "12" gives 12, and null, booleans, objects or unparsable text give 0.
std::int64_t intOf(const Json &value)
{
    if (value.is_number_integer() || value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number()) return std::int64_t(value.get<double>());
    if (value.is_string()) return jsonText(value).toLongLong();
    return 0;
}

// A column that is not valid JSON keeps its text rather than being lost.
Json parseColumn(const Json &column)
{
    if (!column.is_string()) return column;
    const std::string &text = column.get_ref<const std::string &>();
    Json parsed = parseJson(text);
    // The text {"a":1} becomes an object, while abc comes back as the JSON string "abc". Writing
    // that string again through jsonToText stores it with quotes, which parses to the same value,
    // so copying a row does not change its content.
    return parsed.is_discarded() ? Json(text) : parsed;
}

// Missing columns fall back to null and then to the field's empty value. The fields inFallback and
// database are not columns and keep their defaults here; all() sets the database number itself.
OutboxItem itemFromRow(const Json &row)
{
    OutboxItem item;
    item.id = intOf(row.value("id", Json()));
    item.kind = jsonText(row.value("kind", Json()));
    item.payload = parseColumn(row.value("payload", Json()));
    item.meta = parseColumn(row.value("meta", Json()));
    if (!item.meta.is_object()) item.meta = Json::object();
    item.tenant = textOrNone(row.value("tenant", Json()));
    item.createdAt = intOf(row.value("created_at", Json()));
    item.status = outboxStatusFromName(jsonText(row.value("status", Json())));
    item.attempts = int(intOf(row.value("attempts", Json())));
    item.error = textOrNone(row.value("error", Json()));
    return item;
}

} // namespace

QString outboxStatusName(OutboxStatus status)
{
    switch (status) {
    case OutboxStatus::Pending: return QStringLiteral("pending");
    case OutboxStatus::Syncing: return QStringLiteral("syncing");
    case OutboxStatus::Failed: return QStringLiteral("failed");
    }
    // Reached only for a value outside the enumerators, such as one made by a cast. It gives the
    // same answer as outboxStatusFromName does for unknown text.
    return QStringLiteral("pending");
}

OutboxStatus outboxStatusFromName(const QString &name)
{
    if (name == QLatin1String("syncing")) return OutboxStatus::Syncing;
    if (name == QLatin1String("failed")) return OutboxStatus::Failed;
    return OutboxStatus::Pending;
}

// The key is createdAt here but created_at in the table, so the two forms are not interchangeable.
// The fields inFallback and database are left out because they describe where a row was read in
// this process, not the row itself.
void to_json(Json &j, const OutboxItem &item)
{
    j = Json{{"id", item.id},
             {"kind", item.kind.toStdString()},
             {"payload", item.payload},
             {"meta", item.meta},
             {"tenant", optionalText(item.tenant)},
             {"createdAt", item.createdAt},
             {"status", outboxStatusName(item.status).toStdString()},
             {"attempts", item.attempts},
             {"error", optionalText(item.error)}};
}

void from_json(const Json &j, OutboxItem &item)
{
    // Clears whatever the target held, so no field of an earlier item survives. An entry that is
    // not an object therefore yields a blank pending item with id 0 instead of an exception.
    item = OutboxItem{};
    if (!j.is_object()) return;
    item.id = intOf(j.value("id", Json()));
    item.kind = jsonText(j.value("kind", Json()));
    // Taken as it is, without parseColumn: the list nests the payload as JSON, whereas the table
    // holds it as text.
    item.payload = j.value("payload", Json());
    item.meta = j.value("meta", Json::object());
    if (!item.meta.is_object()) item.meta = Json::object();
    item.tenant = textOrNone(j.value("tenant", Json()));
    item.createdAt = intOf(j.value("createdAt", Json()));
    item.status = outboxStatusFromName(jsonText(j.value("status", Json())));
    item.attempts = int(intOf(j.value("attempts", Json())));
    item.error = textOrNone(j.value("error", Json()));
}

// Only keeps the pointers and takes no ownership, so the services must outlive this object. The
// logger and operations are checked for null before use; the SQL service, storage and clock are
// not.
Outbox::Outbox(SqlService *sql, InterfaceStorage *storage, const Clock *clock, Logger *logger,
               const WriteOperations *operations, QString address)
    : m_sql(sql), m_storage(storage), m_clock(clock), m_logger(logger), m_operations(operations), m_address(std::move(address))
{
}

// The error paths call this to name the file, so a failing path lookup must not replace the error
// being reported. The address stands in for the path then.
QString Outbox::databaseFile() const
{
    try {
        return m_sql->filePath(m_address);
    } catch (const std::exception &) {
        return m_address;
    }
}

void Outbox::openDatabase()
{
    m_sql->load(m_address);
    m_sql->execute(m_address, kSchema);
    // Set only after both the load and the schema succeeded. If either throws, the flag stays
    // false and the next operation tries to open again. Clearing m_warned lets a later failure be
    // logged anew.
    m_open = true;
    m_warned = false;
    if (m_openFailure) {
        m_openFailure.reset();
        emit problemChanged();
    }
}

// Once m_open is true the database is not probed again; only recoverDamaged() sets it back to
// false. The inner try gives a damaged file one chance of being replaced, and the outer one turns
// what is left into a recorded reason and a false result.
bool Outbox::open()
{
    if (!m_open) {
        try {
            try {
                openDatabase();
            } catch (const SqlError &e) {
                // A true result means recoverDamaged() has already run openDatabase(), so nothing
                // more is needed here. Otherwise the original error is rethrown, and its cause is
                // the one reported.
                if (!e.damaged() || !recoverDamaged(e)) throw;
            }
        } catch (const std::exception &e) {
            const QString cause = causeOf(e);
            // Opening is retried at each operation while it fails, so the signal is sent only when
            // the reason changes, and m_warned limits the log to one line until the database opens
            // again.
            if (m_openFailure != cause) {
                m_openFailure = cause;
                emit problemChanged();
            }
            if (!m_warned && m_logger)
                m_logger->warn(QStringLiteral("sync"),
                               QStringLiteral("No se pudo abrir la base de datos local; la cola se guarda aparte"),
                               Json{{"error", toStd(cause)}, {"file", toStd(databaseFile())}});
            m_warned = true;
            return false;
        }
    }
    // Outside the block above on purpose: if moving the rows failed earlier, it is tried again
    // here although the database is already open. A failed move does not change the result, since
    // the table itself can be used.
    if (!m_fallbackMoved) moveFallbackIntoDatabase();
    return true;
}

template <typename Work>
auto Outbox::onDatabase(Work &&work, bool retry)
{
    try {
        return work();
    } catch (const SqlError &e) {
        // The order of the tests matters: recovery runs before retry is looked at. With retry
        // false the damaged file is still replaced, but the work is not repeated and the caller
        // gets the original error.
        if (!e.damaged() || !recoverDamaged(e) || !retry) throw;
    }
    // Outside the try, so a second failure goes to the caller instead of starting another
    // recovery. The work has to be repeatable and must look up ids or the database number inside
    // itself, because recovery may just have changed them.
    return work();
}

// The order is fixed: read what can be read while the damaged file is still at the address, set it
// aside, open a new one, copy the rows, then bring the id records up to date. The result says
// whether a new database is open, not whether any rows were copied: it is true even when the copy
// was rolled back.
bool Outbox::recoverDamaged(const SqlError &error)
{
    const QString file = QFileInfo(databaseFile()).fileName();
    // Whatever rows can still be read are copied over; the kept file holds them all anyway.
    std::vector<OutboxItem> rows;
    try {
        const Json found = m_sql->select(m_address, QStringLiteral("SELECT id, kind, payload, meta, tenant, created_at, status, "
                                                                   "attempts, error FROM outbox ORDER BY id"));
        for (const Json &row : found) rows.push_back(itemFromRow(row));
    } catch (const std::exception &) {
        // A failed read counts as nothing read, so a partly filled list is not passed off as the
        // whole queue.
        rows.clear();
    }
    QString kept;
    try {
        kept = m_sql->setAside(m_address);
    } catch (const std::exception &e) {
        // Never replaced while it is still in place: it may hold queued sales.
        if (m_logger)
            m_logger->error(QStringLiteral("sync"), QStringLiteral("La base de datos local está dañada y no se pudo apartar"),
                            Json{{"file", toStd(databaseFile())}, {"error", error.what()}, {"set_aside", e.what()}});
        return false;
    }
    // Closed before the new database is opened, so if that fails, later operations go through
    // open() again. The raised number makes items read earlier differ from m_database, which is
    // how tableIdOf() knows their ids may no longer hold.
    m_open = false;
    ++m_database;
    std::set<std::int64_t> recovered;
    bool replaced = false;
    try {
        openDatabase();
        replaced = true;
        if (!rows.empty()) {
            m_sql->execute(m_address, QStringLiteral("BEGIN IMMEDIATE"));
            try {
                for (const OutboxItem &item : rows) {
                    // Same ids: a sync run holding one of these rows still reaches it.
                    m_sql->execute(m_address,
                                   QStringLiteral("INSERT INTO outbox (id, kind, payload, meta, tenant, created_at, status, attempts, "
                                                  "error) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)"),
                                   Json::array({item.id, item.kind.toStdString(), jsonToText(item.payload), jsonToText(item.meta),
                                                optionalText(item.tenant), item.createdAt,
                                                outboxStatusName(item.status).toStdString(), item.attempts,
                                                optionalText(item.error)}));
                    recovered.insert(item.id);
                }
                m_sql->execute(m_address, QStringLiteral("COMMIT"));
            } catch (...) {
                // The copy is all or nothing. After a rollback no row is in the new table, so no
                // id may stay listed as recovered. The exception ends here because the records and
                // the notice below must be updated in either case.
                recovered.clear();
                try {
                    m_sql->execute(m_address, QStringLiteral("ROLLBACK"));
                } catch (...) {
                }
            }
        }
    } catch (const std::exception &) {
        // No new database either: the fallback list takes over at the next operation.
    }
    // Replaced, not merged: ids recovered in an earlier round count only if they were copied again
    // this time.
    m_recovered = recovered;
    // Drops links to table rows that did not come across. If list row 3 had become table row 41
    // and only ids up to 40 were recovered, the next new row would get 41, and a kept link would
    // lead to that unrelated row.
    std::erase_if(m_moved, [this](const auto &entry) { return !m_recovered.count(entry.second); });

    const int n = int(recovered.size());
    const QString salvage = n == 1   ? QStringLiteral("se recuperó 1 elemento de la cola")
                            : n > 1 ? QStringLiteral("se recuperaron %1 elementos de la cola").arg(n)
                                    : QStringLiteral("no se pudo recuperar ningún elemento de la cola (la copia apartada "
                                                     "conserva lo que tenía)");
    m_damageNotice = QStringLiteral("La base de datos de la cola %1 estaba dañada: se apartó como «%2»%3; %4.")
                         .arg(file, kept, replaced ? QStringLiteral(" y se creó una nueva") : QString(), salvage);
    if (m_logger)
        m_logger->error(QStringLiteral("sync"), *m_damageNotice,
                        Json{{"file", toStd(databaseFile())}, {"kept_as", toStd(kept)}, {"error", error.what()},
                             {"recovered", n}});
    emit problemChanged();
    return replaced;
}

// Goes from the specific to the general. Full, damaged and busy explain themselves; after them the
// folder and file are inspected, since a file in place of the data folder says more than "cannot
// open". Only then do the remaining error kinds apply, and last the raw text. The results have no
// final period because callers put them inside sentences.
QString Outbox::causeOf(const SqlError &error) const
{
    const QString path = error.file().isEmpty() ? databaseFile() : error.file();
    const QString file = QFileInfo(path).fileName();
    const QString dirPath = QFileInfo(path).absolutePath();
    switch (error.kind()) {
    case SqlError::Kind::Full: return QStringLiteral("el disco está lleno (%1)").arg(file);
    case SqlError::Kind::Damaged: return QStringLiteral("la base de datos %1 está dañada").arg(file);
    case SqlError::Kind::Busy: return QStringLiteral("otro programa tiene ocupada la base de datos %1").arg(file);
    default: break;
    }
    const QFileInfo dir(dirPath);
    if (dir.exists() && !dir.isDir()) return QStringLiteral("en lugar de la carpeta de datos %1 hay un archivo").arg(dirPath);
    if (!dir.exists()) return QStringLiteral("no se puede crear la carpeta de datos %1").arg(dirPath);
    if (QFileInfo(path).isDir()) return QStringLiteral("en lugar de la base de datos %1 hay una carpeta").arg(file);
    if (!dir.isWritable()) return QStringLiteral("la carpeta de datos %1 es de solo lectura").arg(dirPath);
    if (error.kind() == SqlError::Kind::ReadOnly) return QStringLiteral("la base de datos %1 es de solo lectura").arg(file);
    if (error.kind() == SqlError::Kind::Io)
        return QStringLiteral("el disco no deja leer o escribir %1 (%2)").arg(file, error.text());
    if (error.kind() == SqlError::Kind::CannotOpen) return QStringLiteral("no se puede abrir la base de datos %1").arg(file);
    return QStringLiteral("%1 (%2)").arg(error.text(), file);
}

QString Outbox::causeOf(const std::exception &error) const
{
    // Handlers here catch the base class, so the dynamic type decides whether the detailed wording
    // for SQL errors can be used.
    if (const auto *sql = dynamic_cast<const SqlError *>(&error)) return causeOf(*sql);
    return QString::fromUtf8(error.what());
}

void Outbox::setFailure(std::optional<QString> failure)
{
    // Successful writes pass none each time. Without this comparison every one of them would emit
    // the signal although nothing changed.
    if (failure == m_failure) return;
    m_failure = std::move(failure);
    emit problemChanged();
}

void Outbox::setReadFailure(std::optional<QString> failure)
{
    if (failure == m_readFailure) return;
    m_readFailure = std::move(failure);
    emit problemChanged();
}

// Records the problem and logs it before throwing, so problem() is already up to date when the
// caller sees the exception. Since it never returns, enqueue() needs no exit of its own after
// calling it.
void Outbox::failWrite(const OutboxKind &kind, const QString &cause)
{
    const QString what = m_operations ? m_operations->noun(kind) : QStringLiteral("la operación");
    const QString message = QStringLiteral("No se puede guardar %1 en este equipo: %2.").arg(what, cause);
    setFailure(QStringLiteral("No se pudo guardar en la cola: %1.").arg(cause));
    if (m_logger) m_logger->error(QStringLiteral("sync"), message, Json{{"file", toStd(databaseFile())}});
    throw OutboxError(message, cause);
}

QString Outbox::problem() const
{
    QStringList parts;
    if (m_damageNotice) parts << *m_damageNotice;
    if (m_failure) parts << *m_failure;
    if (m_readFailure) parts << QStringLiteral("No se puede leer la cola: %1.").arg(*m_readFailure);
    // Left out when a read or write failure is present, as that text already gives a cause and
    // this one also says the queue is being kept aside, which would contradict a write that was
    // not recorded.
    if (m_openFailure && !m_failure && !m_readFailure)
        parts << QStringLiteral("La base de datos de la cola no se puede abrir: %1; la cola se guarda aparte.").arg(*m_openFailure);
    return parts.join(QLatin1Char(' '));
}

// List ids and table ids overlap, so a list row is reached only through m_moved: if list row 2 was
// stored as 57, the answer is 57, because table row 2 is a different operation. A table row keeps
// its id if it was read from the current database or copied into it. With none, callers leave the
// table untouched.
std::optional<std::int64_t> Outbox::tableIdOf(const OutboxItem &item) const
{
    if (item.inFallback) {
        auto it = m_moved.find(item.id);
        return it == m_moved.end() ? std::nullopt : std::optional<std::int64_t>(it->second);
    }
    if (item.database == m_database || m_recovered.count(item.id)) return item.id;
    return std::nullopt;  // it was in a database set aside since, and could not be recovered
}

void Outbox::moveFallbackIntoDatabase()
{
    // Rows queued while the database could not be opened (in this run or an earlier one) would
    // otherwise wait there until the next time it fails: move them over, in one transaction.
    std::vector<OutboxItem> items;
    try {
        items = readFallback();
    } catch (const std::exception &e) {
        // Unreadable: leave the text where it is for support rather than overwrite it.
        if (m_logger)
            m_logger->error(QStringLiteral("sync"), QStringLiteral("La cola guardada aparte no se pudo leer"),
                            Json{{"error", e.what()}});
        // Marked as done although nothing moved, so the same unreadable text is not read and
        // logged again at every operation.
        m_fallbackMoved = true;
        return;
    }
    if (items.empty()) {
        m_fallbackMoved = true;
        return;
    }
    // Collected locally and merged into m_moved only after the commit; otherwise a rollback would
    // leave links to rows that do not exist.
    std::map<std::int64_t, std::int64_t> moved;
    try {
        m_sql->execute(m_address, QStringLiteral("BEGIN IMMEDIATE"));
        try {
            for (const OutboxItem &item : items) {
                // No id is passed, because list ids start at 1 and could clash with rows already
                // in the table. Status, attempts and error are carried over, unlike in
                // insertRow().
                const ExecResult r = m_sql->execute(
                    m_address,
                    QStringLiteral("INSERT INTO outbox (kind, payload, meta, tenant, created_at, status, attempts, error) "
                                   "VALUES ($1, $2, $3, $4, $5, $6, $7, $8)"),
                    Json::array({item.kind.toStdString(), jsonToText(item.payload), jsonToText(item.meta),
                                 optionalText(item.tenant), item.createdAt, outboxStatusName(item.status).toStdString(),
                                 item.attempts, optionalText(item.error)}));
                moved[item.id] = r.lastInsertId;
            }
            m_sql->execute(m_address, QStringLiteral("COMMIT"));
        } catch (...) {
            // A failing rollback is swallowed so that the rethrow below still reports the error
            // that stopped the move.
            try {
                m_sql->execute(m_address, QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
            throw;
        }
    } catch (const std::exception &e) {
        // Tried again at the next operation; the list is untouched.
        if (m_logger)
            m_logger->error(QStringLiteral("sync"), QStringLiteral("No se pudo pasar la cola guardada aparte a la base de datos"),
                            Json{{"error", e.what()}});
        return;
    }
    // Only after the commit: removing the list any earlier would lose its rows if the transaction
    // failed.
    m_storage->removeItem(kFallbackKey);
    m_moved.insert(moved.begin(), moved.end());
    m_fallbackMoved = true;
    if (m_logger)
        m_logger->info(QStringLiteral("sync"), QStringLiteral("Cola guardada aparte pasada a la base de datos"),
                       Json{{"rows", items.size()}});
}

// Status, attempts and error are not written, so the table defaults apply (pending, 0 and null)
// whatever the item holds.
std::int64_t Outbox::insertRow(const OutboxItem &item)
{
    const ExecResult r = m_sql->execute(
        m_address,
        QStringLiteral("INSERT INTO outbox (kind, payload, meta, tenant, created_at) VALUES ($1, $2, $3, $4, $5)"),
        Json::array({item.kind.toStdString(), jsonToText(item.payload), jsonToText(item.meta), optionalText(item.tenant),
                     item.createdAt}));
    return r.rowsAffected > 0 ? r.lastInsertId : 0;
}

// The parameters are bound by number, not by their order in the text: $3 is the id and $4 the
// change in attempts. MAX keeps the counter from going negative, so 0 with -1 stays 0. Passing no
// error clears an earlier one, and an unknown id changes nothing.
void Outbox::updateStatus(std::int64_t id, OutboxStatus status, const std::optional<QString> &error, int attemptDelta)
{
    m_sql->execute(m_address,
                   QStringLiteral("UPDATE outbox SET status = $1, attempts = MAX(attempts + $4, 0), error = $2 WHERE id = $3"),
                   Json::array({outboxStatusName(status).toStdString(), optionalText(error), id, attemptDelta}));
}

void Outbox::deleteRow(std::int64_t id)
{
    m_sql->execute(m_address, QStringLiteral("DELETE FROM outbox WHERE id = $1"), Json::array({id}));
}

std::vector<OutboxItem> Outbox::readFallback() const
{
    const auto text = m_storage->getItem(kFallbackKey);
    std::vector<OutboxItem> items;
    if (!text || text->trimmed().isEmpty()) return items;
    // Kept in a named variable because the string view passed to the parser points into these
    // bytes.
    const QByteArray bytes = text->toUtf8();
    const Json list = parseJson(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    // Never treat an unreadable list as empty: the next write would overwrite queued money.
    if (list.is_discarded() || !list.is_array()) throw std::runtime_error("la cola guardada aparte no es una lista JSON");
    for (const Json &j : list) {
        OutboxItem item = j.get<OutboxItem>();
        // Not part of the stored JSON, so it has to be set on each read; the overloads that take
        // an item depend on it to choose the right store.
        item.inFallback = true;
        items.push_back(std::move(item));
    }
    return items;
}

// Overwrites the whole stored text, so callers must pass the complete list they have just read,
// not only the changed row. An empty list is stored as [] and reads back as empty.
void Outbox::writeFallback(const std::vector<OutboxItem> &items)
{
    Json list = Json::array();
    for (const OutboxItem &item : items) list.push_back(item);
    m_storage->setItem(kFallbackKey, QString::fromStdString(jsonToText(list)));
}

void Outbox::fallbackSetStatus(std::int64_t id, OutboxStatus status, const std::optional<QString> &error, int attemptDelta)
{
    auto items = readFallback();
    auto it = std::find_if(items.begin(), items.end(), [id](const OutboxItem &i) { return i.id == id; });
    if (it == items.end()) return;
    it->status = status;
    // Same floor of zero as the MAX in updateStatus(), so both stores count attempts alike.
    it->attempts = std::max(it->attempts + attemptDelta, 0);
    it->error = error;
    writeFallback(items);
}

void Outbox::fallbackRemove(std::int64_t id)
{
    auto items = readFallback();
    const auto before = items.size();
    std::erase_if(items, [id](const OutboxItem &i) { return i.id == id; });
    // Nothing is written when the id was not found, which leaves the stored text as it was.
    if (items.size() != before) writeFallback(items);
}

QCoro::Task<std::int64_t> Outbox::enqueue(OutboxKind kind, Json payload, Json meta, std::optional<QString> tenant)
{
    OutboxItem item;
    item.kind = std::move(kind);
    item.payload = std::move(payload);
    item.meta = meta.is_object() ? std::move(meta) : Json::object();
    item.tenant = std::move(tenant);
    item.createdAt = m_clock->nowMs();
    if (open()) {
        std::int64_t id = 0;
        try {
            id = onDatabase([&] { return insertRow(item); }, true);
        } catch (const std::exception &e) {
            // The database is there but did not take the row (a full disk): nothing is queued.
            failWrite(item.kind, causeOf(e));
        }
        // A write that was accepted clears the notice left by an earlier one that was not.
        setFailure(std::nullopt);
        co_return id;
    }

    try {
        auto items = readFallback();
        // Rows are appended and rewritten in the same order, so the last one has the highest id:
        // after 1, 2 and 5 comes 6, and an empty list starts at 1.
        item.id = items.empty() ? 1 : items.back().id + 1;
        // Copied rather than moved, because item.kind is still needed if the write fails and
        // item.id is returned.
        items.push_back(item);
        writeFallback(items);
    } catch (const std::exception &e) {
        // Neither the database nor the list beside it took the row; the database's reason is
        // the one that matters to whoever fixes it.
        failWrite(item.kind, m_openFailure.value_or(causeOf(e)));
    }
    setFailure(std::nullopt);
    co_return item.id;
}

QCoro::Task<std::vector<OutboxItem>> Outbox::all()
{
    std::vector<OutboxItem> items;
    try {
        if (open()) {
            items = onDatabase(
                [&] {
                    const Json rows = m_sql->select(
                        m_address, QStringLiteral("SELECT id, kind, payload, meta, tenant, created_at, status, attempts, error "
                                                  "FROM outbox ORDER BY created_at ASC, id ASC"));
                    std::vector<OutboxItem> read;
                    read.reserve(rows.size());
                    for (const Json &row : rows) {
                        read.push_back(itemFromRow(row));
                        // Stamped inside the work, so if the read is repeated after a recovery the
                        // rows carry the new database's number.
                        read.back().database = m_database;
                    }
                    return read;
                },
                true);
        } else {
            items = readFallback();
            // Matches the table's ORDER BY: the sort is stable, so rows with equal times stay in
            // list order, which is the order they were queued in.
            std::stable_sort(items.begin(), items.end(),
                             [](const OutboxItem &a, const OutboxItem &b) { return a.createdAt < b.createdAt; });
        }
    } catch (const std::exception &e) {
        // The reason is kept for problem() and readable() until a read or count succeeds, and the
        // caller still gets the exception rather than an empty queue.
        setReadFailure(causeOf(e));
        throw;
    }
    setReadFailure(std::nullopt);
    co_return items;
}

QCoro::Task<> Outbox::setStatus(std::int64_t id, OutboxStatus status, std::optional<QString> error)
{
    // A bare id does not say which store or database it came from; it is applied to whichever
    // store is in use now. After a recovery the update is therefore not repeated, and the error
    // reaches the caller.
    if (open()) onDatabase([&] { updateStatus(id, status, error, 1); }, false);
    else fallbackSetStatus(id, status, error, 1);
    co_return;
}

QCoro::Task<> Outbox::remove(std::int64_t id)
{
    if (open()) onDatabase([&] { deleteRow(id); }, false);
    else fallbackRemove(id);
    co_return;
}

// Both arguments must express the same condition, one for the table and one for the list, or the
// count would depend on the store in use. The SQL part is appended directly, so it has to begin
// with a space.
std::int64_t Outbox::countRows(const QString &where, const std::function<bool(const OutboxItem &)> &keep)
{
    std::int64_t n = 0;
    try {
        if (open()) {
            n = onDatabase(
                [&] {
                    const Json rows = m_sql->select(m_address, QStringLiteral("SELECT COUNT(*) AS n FROM outbox") + where);
                    return rows.empty() ? std::int64_t(0) : intOf(rows.front().value("n", Json()));
                },
                true);
        } else {
            const auto items = readFallback();
            n = std::int64_t(std::count_if(items.begin(), items.end(), keep));
        }
    } catch (const std::exception &e) {
        setReadFailure(causeOf(e));
        throw;
    }
    setReadFailure(std::nullopt);
    return n;
}

QCoro::Task<std::int64_t> Outbox::count()
{
    co_return countRows(QString(), [](const OutboxItem &) { return true; });
}

QCoro::Task<std::int64_t> Outbox::countRefused()
{
    // The literal must stay equal to what outboxStatusName() writes for Failed.
    co_return countRows(QStringLiteral(" WHERE status = 'failed'"),
                        [](const OutboxItem &i) { return i.status == OutboxStatus::Failed; });
}

QCoro::Task<> Outbox::setStatus(OutboxItem item, OutboxStatus status, std::optional<QString> error)
{
    applyStatus(item, status, error, 1);
    co_return;
}

QCoro::Task<> Outbox::release(OutboxItem item)
{
    // Undoes one earlier status write: attempts 2 becomes 3 when the row is marked as syncing and
    // 2 again here. Any stored error is cleared too.
    applyStatus(item, OutboxStatus::Pending, std::nullopt, -1);
    co_return;
}

void Outbox::applyStatus(const OutboxItem &item, OutboxStatus status, const std::optional<QString> &error, int attemptDelta)
{
    // Has to come before tableIdOf(), because opening may move list rows into the table and fill
    // m_moved with their new ids.
    const bool db = open();
    if (!db) {
        // A row read from the table waits until the table can be reached again.
        if (item.inFallback) fallbackSetStatus(item.id, status, error, attemptDelta);
        return;
    }
    onDatabase(
        [&] {
            // Looked up inside the work, so a repeat after recovery uses the updated records. A
            // row that did not survive gives none and is skipped.
            if (const auto id = tableIdOf(item)) updateStatus(*id, status, error, attemptDelta);
        },
        true);
}

QCoro::Task<> Outbox::remove(OutboxItem item)
{
    const bool db = open();
    if (!db) {
        // A table row's id is not looked up in the list, where the same number would belong to
        // another row.
        if (item.inFallback) fallbackRemove(item.id);
        co_return;
    }
    onDatabase(
        [&] {
            if (const auto id = tableIdOf(item)) {
                deleteRow(*id);
                // Forgotten only once the delete has succeeded; if it throws, the link remains and
                // the same item can be removed later.
                if (item.inFallback) m_moved.erase(item.id);
            }
        },
        true);
    co_return;
}

} // namespace tdx
