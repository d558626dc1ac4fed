#pragma once
// SQL service: SQLite databases in the per-user data directory, addressed "sqlite:<file>".
// One connection per address; statements bind "$1, $2 …" in list order.
#include "host/host_error.h"
#include "host/json.h"

#include <QString>
#include <cstdint>
#include <map>

struct sqlite3;

namespace tdx {

// A failed SQLite call: SQLite's text, its result code, and the database file it concerns.
class SqlError : public HostError {
public:
    SqlError(const QString &text, int code, QString file) : HostError(text), m_code(code), m_file(std::move(file)) {}
    // SQLite's extended result code; code() & 0xff is the primary one (SQLITE_FULL …). 0 when
    // the failure came before SQLite (the data folder could not be created).
    int code() const { return m_code; }
    int primaryCode() const { return m_code & 0xff; }
    // The database file, absolute.
    const QString &file() const { return m_file; }
    // The file is not a database or its pages are corrupt.
    bool damaged() const { return kind() == Kind::Damaged; }

    enum class Kind { Full, ReadOnly, Damaged, Busy, CannotOpen, Io, Other };
    Kind kind() const;

private:
    int m_code;
    QString m_file;
};

struct ExecResult {
    std::int64_t rowsAffected = 0;
    std::int64_t lastInsertId = 0;
};

class SqlService {
public:
    explicit SqlService(QString dataDir);
    ~SqlService();
    SqlService(const SqlService &) = delete;
    SqlService &operator=(const SqlService &) = delete;

    // Opens (creating when missing) the database; loading an open address again is a no-op.
    QString load(const QString &address);
    // Runs every statement of `sql`; values bind to $1, $2 … of each statement.
    ExecResult execute(const QString &address, const QString &sql, const Json &values = Json::array());
    // Rows as JSON objects keyed by column name or alias.
    Json select(const QString &address, const QString &sql, const Json &values = Json::array());

    // The database file of an address, absolute (whether or not it exists).
    QString filePath(const QString &address) const;
    QString dataDir() const { return m_dataDir; }
    // Closes the address's connection and moves its file, with its write-ahead log, aside
    // (never deleted); the next load creates a new, empty database. The kept file's name.
    QString setAside(const QString &address);
    // Grows each time an address is set aside: whoever created tables in it does so again.
    int generation(const QString &address) const;

private:
    sqlite3 *db(const QString &address);
    QString m_dataDir;
    std::map<QString, sqlite3 *> m_dbs;
    std::map<QString, QString> m_files;  // address -> absolute file, while open
    std::map<QString, int> m_generations;
};

} // namespace tdx
