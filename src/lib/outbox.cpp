#include "lib/outbox.h"

#include "host/sql_service.h"
#include "lib/clock.h"
#include "lib/interface_storage.h"
#include "lib/logger.h"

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
    Json parsed = Json::parse(text, nullptr, false);
    return parsed.is_discarded() ? Json(text) : parsed;
}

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
    return QStringLiteral("pending");
}

OutboxStatus outboxStatusFromName(const QString &name)
{
    if (name == QLatin1String("syncing")) return OutboxStatus::Syncing;
    if (name == QLatin1String("failed")) return OutboxStatus::Failed;
    return OutboxStatus::Pending;
}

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
    item = OutboxItem{};
    if (!j.is_object()) return;
    item.id = intOf(j.value("id", Json()));
    item.kind = jsonText(j.value("kind", Json()));
    item.payload = j.value("payload", Json());
    item.meta = j.value("meta", Json::object());
    if (!item.meta.is_object()) item.meta = Json::object();
    item.tenant = textOrNone(j.value("tenant", Json()));
    item.createdAt = intOf(j.value("createdAt", Json()));
    item.status = outboxStatusFromName(jsonText(j.value("status", Json())));
    item.attempts = int(intOf(j.value("attempts", Json())));
    item.error = textOrNone(j.value("error", Json()));
}

Outbox::Outbox(SqlService *sql, InterfaceStorage *storage, const Clock *clock, Logger *logger, QString address)
    : m_sql(sql), m_storage(storage), m_clock(clock), m_logger(logger), m_address(std::move(address))
{
}

bool Outbox::open()
{
    if (!m_open) {
        try {
            m_sql->load(m_address);
            m_sql->execute(m_address, kSchema);
            m_open = true;
            m_warned = false;
        } catch (const std::exception &e) {
            if (!m_warned && m_logger)
                m_logger->warn(QStringLiteral("sync"),
                               QStringLiteral("No se pudo abrir la base de datos local; la cola se guarda aparte"),
                               Json{{"error", e.what()}});
            m_warned = true;
            return false;
        }
    }
    if (!m_fallbackMoved) moveFallbackIntoDatabase();
    return true;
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
        m_fallbackMoved = true;
        return;
    }
    if (items.empty()) {
        m_fallbackMoved = true;
        return;
    }
    std::map<std::int64_t, std::int64_t> moved;
    try {
        m_sql->execute(m_address, QStringLiteral("BEGIN IMMEDIATE"));
        try {
            for (const OutboxItem &item : items) {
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
    m_storage->removeItem(kFallbackKey);
    m_moved.insert(moved.begin(), moved.end());
    m_fallbackMoved = true;
    if (m_logger)
        m_logger->info(QStringLiteral("sync"), QStringLiteral("Cola guardada aparte pasada a la base de datos"),
                       Json{{"rows", items.size()}});
}

std::int64_t Outbox::insertRow(const OutboxItem &item)
{
    const ExecResult r = m_sql->execute(
        m_address,
        QStringLiteral("INSERT INTO outbox (kind, payload, meta, tenant, created_at) VALUES ($1, $2, $3, $4, $5)"),
        Json::array({item.kind.toStdString(), jsonToText(item.payload), jsonToText(item.meta), optionalText(item.tenant),
                     item.createdAt}));
    return r.rowsAffected > 0 ? r.lastInsertId : 0;
}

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
    const QByteArray bytes = text->toUtf8();
    const Json list = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    // Never treat an unreadable list as empty: the next write would overwrite queued money.
    if (list.is_discarded() || !list.is_array()) throw std::runtime_error("la cola guardada aparte no es una lista JSON");
    for (const Json &j : list) {
        OutboxItem item = j.get<OutboxItem>();
        item.inFallback = true;
        items.push_back(std::move(item));
    }
    return items;
}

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
    it->attempts = std::max(it->attempts + attemptDelta, 0);
    it->error = error;
    writeFallback(items);
}

void Outbox::fallbackRemove(std::int64_t id)
{
    auto items = readFallback();
    const auto before = items.size();
    std::erase_if(items, [id](const OutboxItem &i) { return i.id == id; });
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
    if (open()) co_return insertRow(item);

    auto items = readFallback();
    item.id = items.empty() ? 1 : items.back().id + 1;
    items.push_back(item);
    writeFallback(items);
    co_return item.id;
}

QCoro::Task<std::vector<OutboxItem>> Outbox::all()
{
    if (open()) {
        const Json rows = m_sql->select(
            m_address, QStringLiteral("SELECT id, kind, payload, meta, tenant, created_at, status, attempts, error "
                                      "FROM outbox ORDER BY created_at ASC, id ASC"));
        std::vector<OutboxItem> items;
        items.reserve(rows.size());
        for (const Json &row : rows) items.push_back(itemFromRow(row));
        co_return items;
    }
    auto items = readFallback();
    std::stable_sort(items.begin(), items.end(),
                     [](const OutboxItem &a, const OutboxItem &b) { return a.createdAt < b.createdAt; });
    co_return items;
}

QCoro::Task<> Outbox::setStatus(std::int64_t id, OutboxStatus status, std::optional<QString> error)
{
    if (open()) updateStatus(id, status, error, 1);
    else fallbackSetStatus(id, status, error, 1);
    co_return;
}

QCoro::Task<> Outbox::remove(std::int64_t id)
{
    if (open()) deleteRow(id);
    else fallbackRemove(id);
    co_return;
}

QCoro::Task<std::int64_t> Outbox::count()
{
    if (open()) {
        const Json rows = m_sql->select(m_address, QStringLiteral("SELECT COUNT(*) AS n FROM outbox"));
        co_return rows.empty() ? 0 : intOf(rows.front().value("n", Json()));
    }
    co_return std::int64_t(readFallback().size());
}

QCoro::Task<> Outbox::setStatus(OutboxItem item, OutboxStatus status, std::optional<QString> error)
{
    applyStatus(item, status, error, 1);
    co_return;
}

QCoro::Task<> Outbox::release(OutboxItem item)
{
    applyStatus(item, OutboxStatus::Pending, std::nullopt, -1);
    co_return;
}

void Outbox::applyStatus(const OutboxItem &item, OutboxStatus status, const std::optional<QString> &error, int attemptDelta)
{
    const bool db = open();
    if (!item.inFallback) {
        // Read from the table, which stays open once opened.
        if (db) updateStatus(item.id, status, error, attemptDelta);
    } else if (!db) {
        fallbackSetStatus(item.id, status, error, attemptDelta);
    } else if (auto it = m_moved.find(item.id); it != m_moved.end()) {
        updateStatus(it->second, status, error, attemptDelta);
    }
}

QCoro::Task<> Outbox::remove(OutboxItem item)
{
    const bool db = open();
    if (!item.inFallback) {
        if (db) deleteRow(item.id);
    } else if (!db) {
        fallbackRemove(item.id);
    } else if (auto it = m_moved.find(item.id); it != m_moved.end()) {
        deleteRow(it->second);
        m_moved.erase(it);
    }
    co_return;
}

} // namespace tdx
