/*
 * Writes the sales, voids, holds and closes of a register as rows of the offline database and
 * reads them back. Key, kind and time are columns; the rest is JSON written by entryData and read
 * by entryFrom, so the two must agree on member names. record, entries and lastClosed each call
 * ready first, which loads the database and makes the table when needed. Database errors are
 * logged and end in a missing row or a partial or empty result, so the caller's own work goes on.
 */
#include "lib/pos/register_ledger.h"

#include "host/sql_service.h"
#include "lib/logger.h"
#include "lib/offline_db.h"

namespace tdx {

namespace {

const QString kLedgerScope = QStringLiteral("pos");

// These names are stored in the rows: changing one makes kindFrom reject the rows already written.
// The query in lastClosed spells out 'close' itself and has to change along with it.
const char *kindName(LedgerKind kind)
{
    switch (kind) {
    case LedgerKind::Sale: return "sale";
    case LedgerKind::Void: return "void";
    case LedgerKind::Hold: return "hold";
    case LedgerKind::Close: return "close";
    }
    // Reached only by a value outside the enum.
    return "sale";
}

// Searches through kindName, so the names live in one place. A new kind must join this list as
// well as the switch, or entries will skip its rows.
std::optional<LedgerKind> kindFrom(const std::string &name)
{
    for (LedgerKind k : {LedgerKind::Sale, LedgerKind::Void, LedgerKind::Hold, LedgerKind::Close})
        if (name == kindName(k)) return k;
    return std::nullopt;
}

// A missing member, a text or a fraction reads as 0. `j` must be an object, because value() throws
// on anything else.
std::int64_t intOf(const Json &j, const char *key)
{
    const Json v = j.value(key, Json());
    return v.is_number_integer() ? v.get<std::int64_t>() : 0;
}

QString textOf(const Json &j, const char *key)
{
    const Json v = j.value(key, Json());
    return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString();
}

Json entryData(const LedgerEntry &e)
{
    Json tenders = Json::array();
    for (const LedgerTender &t : e.tenders) tenders.push_back({{"method", t.method.toStdString()}, {"cents", t.cents}});
    // Amounts are whole cents, so they survive the JSON round trip exactly. Members that belong to
    // one kind are added below, and entryFrom fills in zero, empty or false where they are absent.
    Json j = {{"cashier", e.cashier.toStdString()}, {"total", e.totalCents}};
    if (e.kind == LedgerKind::Sale) {
        j["tenders"] = tenders;
        j["change"] = e.changeCents;
        j["offline"] = e.offline;
        // Written only when true; entryFrom reads its absence as false.
        if (e.fromHold) j["from_hold"] = true;
    }
    if (e.kind == LedgerKind::Close) {
        j["counted"] = e.countedCents;
        j["reason"] = e.reason.toStdString();
    }
    return j;
}

LedgerEntry entryFrom(LedgerKind kind, std::int64_t at, const Json &j)
{
    LedgerEntry e;
    e.kind = kind;
    e.at = at;
    e.cashier = textOf(j, "cashier");
    e.totalCents = intOf(j, "total");
    if (const Json t = j.value("tenders", Json()); t.is_array())
        for (const Json &row : t)
            if (row.is_object()) e.tenders.push_back({textOf(row, "method"), intOf(row, "cents")});
    e.changeCents = intOf(j, "change");
    // Comparing with a JSON true accepts only the boolean: 1 or "true" counts as false, and no
    // conversion can throw.
    e.offline = j.value("offline", Json(false)) == Json(true);
    e.fromHold = j.value("from_hold", Json(false)) == Json(true);
    e.countedCents = intOf(j, "counted");
    e.reason = textOf(j, "reason");
    return e;
}

} // namespace

// Location 3 opened at 1700000000000 gives "3-1700000000000", so a later opening at the same
// branch starts its own set of rows. The ERP id is not used, since a register may have none.
QString registerKey(const OpenRegister &reg) { return QStringLiteral("%1-%2").arg(reg.locationId).arg(reg.openedAt); }

// The logger may be null and is tested before each use; `sql` is not tested.
RegisterLedger::RegisterLedger(SqlService *sql, Logger *logger) : m_sql(sql), m_logger(logger) {}

bool RegisterLedger::ready() const
{
    try {
        m_sql->load(OFFLINE_DB_ADDRESS);
        // A database set aside as damaged is replaced by an empty one: the table is made again.
        const int generation = m_sql->generation(OFFLINE_DB_ADDRESS);
        // The remembered generation keeps the table statements from running on every call while
        // the database stays the same.
        if (!m_tableReady || m_generation != generation) {
            m_sql->execute(OFFLINE_DB_ADDRESS, QStringLiteral("CREATE TABLE IF NOT EXISTS register_ledger ("
                                                              " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                                              " register_key TEXT NOT NULL,"
                                                              " kind TEXT NOT NULL,"
                                                              " at INTEGER NOT NULL,"
                                                              " data TEXT NOT NULL);"
                                                              "CREATE INDEX IF NOT EXISTS register_ledger_key"
                                                              " ON register_ledger (register_key)"));
            // Set only after the statements succeed, so a failed attempt is repeated on the next
            // call.
            m_tableReady = true;
            m_generation = generation;
        }
        return true;
    } catch (const std::exception &e) {
        if (m_logger) m_logger->error(kLedgerScope, QStringLiteral("No se pudo abrir el libro de caja"), Json{{"error", e.what()}});
        return false;
    }
}

// Being noexcept, this cannot report a lost row to its caller. A failed insert leaves its kind and
// total in the log, if there is one.
void RegisterLedger::record(const OpenRegister &reg, const LedgerEntry &entry) noexcept
{
    try {
        if (!ready()) return;
        Json data = entryData(entry);
        // The key alone cannot rebuild a register, so a close stores all of it for lastClosed to
        // read.
        if (entry.kind == LedgerKind::Close) to_json(data["register"], reg);
        m_sql->execute(OFFLINE_DB_ADDRESS,
                       QStringLiteral("INSERT INTO register_ledger (register_key, kind, at, data) VALUES ($1, $2, $3, $4)"),
                       Json::array({registerKey(reg).toStdString(), kindName(entry.kind), entry.at, data.dump()}));
    } catch (const std::exception &e) {
        if (m_logger)
            m_logger->error(kLedgerScope, QStringLiteral("No se pudo anotar en el libro de caja"),
                            Json{{"error", e.what()}, {"kind", kindName(entry.kind)}, {"total", entry.totalCents}});
    }
}

std::vector<LedgerEntry> RegisterLedger::entries(const OpenRegister &reg) const noexcept
{
    std::vector<LedgerEntry> out;
    try {
        if (!ready()) return out;
        // Ordered by id, which is the order of recording, so a clock set back does not reorder the
        // entries.
        const Json rows = m_sql->select(OFFLINE_DB_ADDRESS,
                                        QStringLiteral("SELECT kind, at, data FROM register_ledger"
                                                       " WHERE register_key = $1 ORDER BY id"),
                                        Json::array({registerKey(reg).toStdString()}));
        for (const Json &row : rows) {
            const std::optional<LedgerKind> kind = kindFrom(row.value("kind", std::string()));
            const Json data = parseJson(row.value("data", std::string()));
            // A row with an unknown kind, or data that is not an object, is left out and the rest
            // are still read.
            if (!kind || !data.is_object()) continue;
            out.push_back(entryFrom(*kind, intOf(row, "at"), data));
        }
    } catch (const std::exception &e) {
        if (m_logger) m_logger->error(kLedgerScope, QStringLiteral("No se pudo leer el libro de caja"), Json{{"error", e.what()}});
    }
    // After an exception partway, this holds the entries read up to then.
    return out;
}

std::optional<OpenRegister> RegisterLedger::lastClosed() const noexcept
{
    try {
        if (!ready()) return std::nullopt;
        // Looks across all registers and takes the close recorded last, whatever its `at` says.
        const Json rows = m_sql->select(
            OFFLINE_DB_ADDRESS,
            QStringLiteral("SELECT data FROM register_ledger WHERE kind = 'close' ORDER BY id DESC LIMIT 1"));
        if (!rows.is_array() || rows.empty()) return std::nullopt;
        const Json data = parseJson(rows[0].value("data", std::string()));
        OpenRegister reg;
        // A close row without a usable register makes from_json throw, and the result is none;
        // older closes are not tried.
        from_json(data.value("register", Json()), reg);
        return reg;
    } catch (const std::exception &e) {
        if (m_logger) m_logger->error(kLedgerScope, QStringLiteral("No se pudo leer el libro de caja"), Json{{"error", e.what()}});
        return std::nullopt;
    }
}

} // namespace tdx
