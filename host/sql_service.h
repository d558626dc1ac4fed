#pragma once
// SQL service: SQLite databases in the per-user data directory, addressed "sqlite:<file>".
// One connection per address; statements bind "$1, $2 …" in list order.
#include "host/json.h"

#include <QString>
#include <cstdint>
#include <map>

struct sqlite3;

namespace tdx {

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

private:
    sqlite3 *db(const QString &address);
    QString m_dataDir;
    std::map<QString, sqlite3 *> m_dbs;
};

} // namespace tdx
