// The SQL service: binding, rows as JSON and SQLite's own error text.
#include "host/host_error.h"
#include "host/sql_service.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace tdx;

// Runs the SQL service on real SQLite files in temporary directories. An address must go through
// load first; the text it returns is then passed to execute and select. Parameters are a JSON
// array in which $1 is the first element, and rows come back as objects keyed by column name.
TEST(SqlService, BindsValuesInOrderAndReturnsRowsByColumnName)
{
    test::TempDir dir;
    SqlService sql(dir.path());
    const QString db = sql.load("sqlite:t.db");
    EXPECT_EQ(sql.load("sqlite:t.db"), db);  // a second load reuses the connection
    sql.execute(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, note TEXT, ok INTEGER, amount REAL)");
    // The quotes and the DROP TABLE in the name come back unchanged below, which shows that values
    // are bound and not pasted into the statement.
    const auto res = sql.execute(db, "INSERT INTO t (name, note, ok, amount) VALUES ($1, $2, $3, $4)",
                                 Json::array({"O'Brien \"quoted\"; DROP TABLE t;--", nullptr, true, 12.5}));
    EXPECT_EQ(res.rowsAffected, 1);
    EXPECT_EQ(res.lastInsertId, 1);
    sql.execute(db, "INSERT INTO t (name, ok) VALUES ($1, $2)", Json::array({"b", false}));

    // The number 1 finds the first row through the true stored in ok, and "b" finds the second.
    // ORDER BY makes the indexes below dependable.
    const Json rows = sql.select(db, "SELECT id, name AS who, note, ok, amount FROM t WHERE ok = $1 OR name = $2 ORDER BY id",
                                 Json::array({1, "b"}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["who"], "O'Brien \"quoted\"; DROP TABLE t;--");
    EXPECT_TRUE(rows[0]["note"].is_null());
    // SQLite has no boolean type, so true and false return as 1 and 0.
    EXPECT_EQ(rows[0]["ok"], 1);
    EXPECT_DOUBLE_EQ(rows[0]["amount"].get<double>(), 12.5);
    EXPECT_EQ(rows[1]["ok"], 0);
    EXPECT_TRUE(rows[1]["amount"].is_null());
    // Placeholders may repeat and appear out of order.
    EXPECT_EQ(sql.select(db, "SELECT $2 AS b, $1 AS a, $1 AS a2", Json::array({"x", 7}))[0],
              (Json{{"b", 7}, {"a", "x"}, {"a2", "x"}}));
}

TEST(SqlService, FailuresCarrySqliteErrorText)
{
    test::TempDir dir;
    SqlService sql(dir.path());
    const QString db = sql.load("sqlite:t.db");
    try {
        sql.select(db, "SELEC nothing");
        FAIL() << "expected a failure";
    } catch (const HostError &e) {
        EXPECT_TRUE(e.text().contains("syntax error")) << e.text().toStdString();
    }
    try {
        sql.execute(db, "INSERT INTO missing VALUES (1)");
        FAIL() << "expected a failure";
    } catch (const HostError &e) {
        // The whole text is compared: the service may add no prefix or code to SQLite's message.
        EXPECT_EQ(e.text(), "no such table: missing");
    }
}

TEST(SqlService, AddressesStayInsideTheDataDirectory)
{
    test::TempDir dir;
    // The test does not create "data" itself; the file found there below shows that the service
    // does.
    SqlService sql(dir.path() + "/data");
    // Only a plain file name after "sqlite:" is accepted: no missing prefix, empty name, parent
    // step, absolute path or subdirectory.
    for (const char *bad : {"t.db", "sqlite:", "sqlite:../escape.db", "sqlite:/tmp/abs.db", "sqlite:sub/x.db"})
        EXPECT_THROW(sql.load(bad), HostError) << bad;
    sql.load("sqlite:tdx.offline.db");
    EXPECT_TRUE(QFile::exists(dir.path() + "/data/tdx.offline.db"));
    // A new SQLite file does not start in WAL mode, so the service must have switched it.
    EXPECT_EQ(sql.select("sqlite:tdx.offline.db", "PRAGMA journal_mode")[0]["journal_mode"], "wal");
    // A well-formed address that was never loaded is an error and is not opened on demand.
    EXPECT_THROW(sql.select("sqlite:not-loaded.db", "SELECT 1"), HostError);
}
