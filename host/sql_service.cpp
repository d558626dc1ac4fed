/*
 * Runs SQL against SQLite files in one data directory, each named by an address such as
 * "sqlite:app.db". Loading an address opens its connection and records it with its file path;
 * running statements requires that entry and does not open one by itself. Both execute and select
 * go through one loop that prepares, binds and steps each statement, and they differ only in what
 * they do with rows. SQLite failures surface as SqlError, misuse by the caller as HostError.
 * Setting a database aside drops its connection, so it must be loaded again before use.
 */
#include "host/sql_service.h"

#include "host/host_error.h"
#include "host/set_aside.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

namespace tdx {

namespace {

// "sqlite:app.db" gives "app.db". Two dots are refused anywhere in the name, so "sqlite:a..b"
// fails as well as "sqlite:../b".
QString fileOf(const QString &address)
{
    static const QString scheme = QStringLiteral("sqlite:");
    if (!address.startsWith(scheme)) throw HostError(QStringLiteral("dirección de base de datos no válida: %1").arg(address));
    const QString name = address.mid(scheme.size());
    // Plain file names only: a database address never points outside the data directory.
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.contains(QLatin1String("..")) ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        throw HostError(QStringLiteral("dirección de base de datos no válida: %1").arg(address));
    return name;
}

QString errorOf(sqlite3 *db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

// Takes text and code from the connection's last error, so call it before any other call on that
// connection replaces them.
[[noreturn]] void fail(sqlite3 *db, const QString &file) { throw SqlError(errorOf(db), sqlite3_extended_errcode(db), file); }

// Finalizes on every way out of the loop body, including a throw from binding or from a row
// callback; finalizing null does nothing.
struct Stmt {
    sqlite3_stmt *s = nullptr;
    ~Stmt() { sqlite3_finalize(s); }
};

// Binds by name: element 0 goes to $1, element 1 to $2. With values [7, "x"] and "WHERE name = $2"
// only "x" is bound. A parameter with no matching element stays unbound, which SQLite treats as
// NULL.
void bindAll(sqlite3 *db, sqlite3_stmt *stmt, const Json &values, const QString &file)
{
    if (!values.is_array() && !values.is_null()) throw HostError(QStringLiteral("los valores deben ser una lista"));
    const int n = values.is_array() ? int(values.size()) : 0;
    for (int i = 0; i < n; ++i) {
        std::string name(1, '$');
        name += std::to_string(i + 1);
        const int idx = sqlite3_bind_parameter_index(stmt, name.c_str());
        if (idx == 0) continue;  // this statement does not use that value
        const Json &v = values[std::size_t(i)];
        int rc = SQLITE_OK;
        // The unsigned test must precede the integer one, because is_number_integer is also true
        // for unsigned numbers.
        if (v.is_null()) rc = sqlite3_bind_null(stmt, idx);
        else if (v.is_boolean()) rc = sqlite3_bind_int(stmt, idx, v.get<bool>() ? 1 : 0);
        else if (v.is_number_unsigned()) rc = sqlite3_bind_int64(stmt, idx, sqlite3_int64(v.get<std::uint64_t>()));
        else if (v.is_number_integer()) rc = sqlite3_bind_int64(stmt, idx, v.get<std::int64_t>());
        else if (v.is_number_float()) rc = sqlite3_bind_double(stmt, idx, v.get<double>());
        else if (v.is_string()) {
            const std::string &s = v.get_ref<const std::string &>();
            // SQLITE_TRANSIENT makes SQLite take its own copy, so the binding does not depend on
            // the JSON string's lifetime.
            rc = sqlite3_bind_text(stmt, idx, s.data(), int(s.size()), SQLITE_TRANSIENT);
        } else
            throw HostError(QStringLiteral("valor no admitido en la posición %1").arg(i + 1));
        if (rc != SQLITE_OK) fail(db, file);
    }
}

Json columnValue(sqlite3_stmt *stmt, int col)
{
    switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER: return Json(std::int64_t(sqlite3_column_int64(stmt, col)));
    case SQLITE_FLOAT: return Json(sqlite3_column_double(stmt, col));
    case SQLITE_NULL: return Json(nullptr);
    case SQLITE_BLOB: {
        const auto *p = static_cast<const char *>(sqlite3_column_blob(stmt, col));
        return Json(std::string(p ? p : "", std::size_t(sqlite3_column_bytes(stmt, col))));
    }
    default: {
        // Fetch the text before its length: the call may convert the value to UTF-8, and the byte
        // count must describe the converted form.
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt, col));
        return Json(std::string(p ? p : "", std::size_t(sqlite3_column_bytes(stmt, col))));
    }
    }
}

// Prepares and runs each statement of `sql` in turn; `onRow` sees the rows of every statement.
template <typename OnRow>
void runStatements(sqlite3 *db, const QString &file, const QString &sql, const Json &values, OnRow &&onRow)
{
    // Must outlive the loop, since the cursor points into this buffer.
    const QByteArray text = sql.toUtf8();
    const char *tail = text.constData();
    const char *end = tail + text.size();
    while (tail && tail < end) {
        Stmt stmt;
        const char *next = nullptr;
        // Each statement is compiled only after the earlier ones ran, so "CREATE TABLE t(a);
        // INSERT INTO t VALUES($1)" works in one call. Nothing here opens a transaction: unless
        // one is already open, earlier statements stay applied when a later one fails.
        if (sqlite3_prepare_v2(db, tail, int(end - tail), &stmt.s, &next) != SQLITE_OK) fail(db, file);
        tail = next;
        if (!stmt.s) continue;  // whitespace or a comment
        // Each statement gets the whole list, so $2 means the same value throughout the text.
        bindAll(db, stmt.s, values, file);
        for (;;) {
            const int rc = sqlite3_step(stmt.s);
            if (rc == SQLITE_ROW) {
                onRow(stmt.s);
                continue;
            }
            if (rc == SQLITE_DONE) break;
            fail(db, file);
        }
    }
}

} // namespace

SqlError::Kind SqlError::kind() const
{
    // The cases are primary codes, while fail() passes extended ones: SQLITE_IOERR_READ is 266,
    // whose low byte 10 is SQLITE_IOERR.
    switch (primaryCode()) {
    case SQLITE_FULL: return Kind::Full;
    case SQLITE_READONLY:
    case SQLITE_PERM: return Kind::ReadOnly;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return Kind::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Kind::Busy;
    case SQLITE_CANTOPEN: return Kind::CannotOpen;
    case SQLITE_IOERR: return Kind::Io;
    default: return Kind::Other;
    }
}

SqlService::SqlService(QString dataDir) : m_dataDir(std::move(dataDir)) {}

SqlService::~SqlService()
{
    for (auto &[_, db] : m_dbs) sqlite3_close_v2(db);
}

QString SqlService::load(const QString &address)
{
    // Loading twice keeps the existing connection.
    if (m_dbs.count(address)) return address;
    const QString file = filePath(address);
    if (!QDir().mkpath(m_dataDir))
        throw SqlError(QStringLiteral("no se pudo crear la carpeta de datos %1").arg(m_dataDir), SQLITE_CANTOPEN, file);
    const QByteArray path = file.toUtf8();
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // The handle is null when SQLite could not allocate it; otherwise a failed open still
        // leaves one that holds the error and must be closed after reading it.
        const QString err = db ? errorOf(db) : QString::fromUtf8(sqlite3_errstr(rc));
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close_v2(db);
        throw SqlError(err, code, file);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    // The first statement reads the file: a file that is not a database fails here.
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const QString text = errorOf(db);
        const int code = sqlite3_extended_errcode(db);
        sqlite3_close_v2(db);
        throw SqlError(text, code, file);
    }
    // Registered only once the file proved usable, so a failed load leaves no entry and can be
    // tried again.
    m_dbs.emplace(address, db);
    m_files.emplace(address, file);
    return address;
}

QString SqlService::filePath(const QString &address) const
{
    return QDir::cleanPath(QFileInfo(QDir(m_dataDir).filePath(fileOf(address))).absoluteFilePath());
}

QString SqlService::setAside(const QString &address)
{
    const QString file = filePath(address);
    if (auto it = m_dbs.find(address); it != m_dbs.end()) {
        // Closed before the move, so that this connection does not keep using the renamed file. An
        // address that was not loaded skips this and is still moved.
        sqlite3_close_v2(it->second);
        m_dbs.erase(it);
        m_files.erase(address);
    }
    // Counted before the move, so the change shows even when the move throws, as the connection is
    // gone by then.
    ++m_generations[address];
    return tdx::setAside(file, {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")});
}

int SqlService::generation(const QString &address) const
{
    // An address never set aside reads 0; its first time makes it 1.
    auto it = m_generations.find(address);
    return it == m_generations.end() ? 0 : it->second;
}

sqlite3 *SqlService::db(const QString &address)
{
    auto it = m_dbs.find(address);
    if (it == m_dbs.end()) throw HostError(QStringLiteral("base de datos no cargada: %1").arg(address));
    return it->second;
}

ExecResult SqlService::execute(const QString &address, const QString &sql, const Json &values)
{
    sqlite3 *d = db(address);
    runStatements(d, m_files.at(address), sql, values, [](sqlite3_stmt *) {});
    // The count covers only the latest INSERT, UPDATE or DELETE: an update of 3 rows followed by
    // one of 1 row reports 1, not 4. Other statements leave the previous count standing.
    return {std::int64_t(sqlite3_changes64(d)), std::int64_t(sqlite3_last_insert_rowid(d))};
}

Json SqlService::select(const QString &address, const QString &sql, const Json &values)
{
    sqlite3 *d = db(address);
    Json rows = Json::array();
    runStatements(d, m_files.at(address), sql, values, [&rows](sqlite3_stmt *stmt) {
        Json row = Json::object();
        const int n = sqlite3_column_count(stmt);
        // Rows are keyed by column name, so with two columns called "id" the later one wins; give
        // them aliases to keep both.
        for (int c = 0; c < n; ++c) row[sqlite3_column_name(stmt, c)] = columnValue(stmt, c);
        rows.push_back(std::move(row));
    });
    return rows;
}

} // namespace tdx
