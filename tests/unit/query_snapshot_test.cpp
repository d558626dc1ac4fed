// The snapshot store: one row per scope and tenant, and the interface-storage fallback when
// the database cannot be opened.
#include "host/async.h"
#include "host/sql_service.h"
#include "lib/api.h"
#include "lib/clock.h"
#include "lib/interface_storage.h"
#include "lib/offline_db.h"
#include "lib/offline_query.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <QCoroTimer>
#include <gtest/gtest.h>

using namespace tdx;

namespace {

struct SnapshotTest : ::testing::Test {
    test::TempDir dir;
    ManualClock clock{QDateTime::fromMSecsSinceEpoch(1'700'000'000'000)};
    InterfaceStorage storage{dir.file("ui-storage")};

    int rows(SqlService &sql, const QString &scope)
    {
        return int(sql.select(OFFLINE_DB_ADDRESS, "SELECT COUNT(*) AS n FROM snapshots WHERE scope = $1",
                              Json::array({scope.toStdString()}))[0]["n"].get<std::int64_t>());
    }
};

} // namespace

TEST_F(SnapshotTest, ASaveReplacesThePreviousSnapshotOfItsScopeAndTenant)
{
    SqlService sql(dir.file("data"));
    OfflineDb db(&sql, &storage, &clock);
    const std::optional<QString> none;
    for (const std::optional<QString> &tenant : {none, std::optional<QString>("la-esperanza")}) {
        const QString scope = tenant ? "dashboard-t" : "dashboard-null";
        db.cache(scope, tenant, Json{{"total", "10.00"}});
        const std::int64_t first = clock.nowMs();
        clock.advanceMs(60'000);
        db.cache(scope, tenant, Json{{"total", "25.50"}});
        EXPECT_EQ(rows(sql, scope), 1) << scope.toStdString();
        const auto snap = db.read(scope, tenant);
        ASSERT_TRUE(snap) << scope.toStdString();
        EXPECT_EQ(snap->data["total"], "25.50");
        EXPECT_EQ(snap->savedAt, first + 60'000);
        EXPECT_EQ(snap->tenant, tenant);
    }

    // Tenants never see each other's snapshots; no tenant is a tenant value of its own.
    db.cache("catalog-1", QString("a"), "of a");
    db.cache("catalog-1", none, "of nobody");
    EXPECT_EQ(db.read("catalog-1", QString("a"))->data, "of a");
    EXPECT_EQ(db.read("catalog-1", none)->data, "of nobody");
    EXPECT_FALSE(db.read("catalog-1", QString("b")));
    EXPECT_FALSE(db.read("catalog-2", QString("a")));

    // The save leaves no transaction open on the shared connection: the outbox's own work
    // in one commits as usual.
    sql.execute(OFFLINE_DB_ADDRESS, "BEGIN; CREATE TABLE other (x); INSERT INTO other VALUES (1); COMMIT;");
    EXPECT_EQ(sql.select(OFFLINE_DB_ADDRESS, "SELECT x FROM other")[0]["x"], 1);
}

TEST_F(SnapshotTest, WithoutADatabaseSnapshotsGoToInterfaceStorageUntilItOpensAgain)
{
    // The data folder's path is taken by a file: the database cannot be opened.
    const QString dataDir = dir.file("blocked");
    {
        QFile f(dataDir);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    SqlService sql(dataDir);
    OfflineDb db(&sql, &storage, &clock);
    const std::optional<QString> none;

    db.cache("report-sales", QString("la-esperanza"), Json::array({1, 2}));
    db.cache("report-sales", none, "no tenant");
    EXPECT_TRUE(storage.getItem("tdx.snap.report-sales.la-esperanza"));
    const auto record = Json::parse(storage.getItem("tdx.snap.report-sales._")->toStdString());
    EXPECT_EQ(record["scope"], "report-sales");
    EXPECT_TRUE(record["tenant"].is_null());
    EXPECT_EQ(record["data"], "no tenant");
    EXPECT_EQ(record["savedAt"], clock.nowMs());
    EXPECT_EQ(db.read("report-sales", QString("la-esperanza"))->data, Json::array({1, 2}));
    EXPECT_EQ(db.read("report-sales", none)->data, "no tenant");
    // A tenant literally named "_" shares the file name but not the snapshot.
    EXPECT_FALSE(db.read("report-sales", QString("_")));

    // The folder frees up: the next save reaches the database and the fallback copy goes.
    ASSERT_TRUE(QFile::remove(dataDir));
    clock.advanceMs(1000);
    db.cache("report-sales", none, "from the database");
    EXPECT_EQ(rows(sql, "report-sales"), 1);
    EXPECT_FALSE(storage.getItem("tdx.snap.report-sales._"));
    EXPECT_EQ(db.read("report-sales", none)->data, "from the database");
    // A snapshot saved only in the fallback is still found once the database is back.
    EXPECT_EQ(db.read("report-sales", QString("la-esperanza"))->data, Json::array({1, 2}));
}

TEST_F(SnapshotTest, ADamagedDatabaseFileMeansNoSnapshotAndNoFailure)
{
    const QString dataDir = dir.file("data");
    QDir().mkpath(dataDir);
    {
        QFile f(dataDir + "/tdx.offline.db");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'z'));
    }
    SqlService sql(dataDir);
    OfflineDb db(&sql, &storage, &clock);
    EXPECT_FALSE(db.read("dashboard", std::nullopt));
    db.cache("dashboard", std::nullopt, 1);
    EXPECT_EQ(db.read("dashboard", std::nullopt)->data, 1);  // kept in the fallback
}

// A read still out when the program's services close (a screen's first load at shutdown) ends as
// offline without touching the store that went with them.
TEST_F(SnapshotTest, AReadThatOutlivesTheStoreLeavesItAlone)
{
    SqlService sql(dir.file("data"));
    auto db = std::make_unique<OfflineDb>(&sql, &storage, &clock);
    db->cache("dashboard-mgr", std::nullopt, Json{{"total", 1}});
    for (const bool answered : {true, false}) {
        QTimer gate;
        gate.setSingleShot(true);
        gate.start(0);  // the answer comes on the next turn of the event loop
        auto store = std::make_unique<OfflineDb>(&sql, &storage, &clock);
        QCoro::Task<Json> read = fetchWithSnapshot(store.get(), "dashboard-mgr", std::nullopt, [&gate, answered]() -> QCoro::Task<Json> {
            co_await gate;
            if (!answered) throw OfflineError();
            co_return Json{{"total", 2}};
        });
        store.reset();
        EXPECT_THROW(blockOn(std::move(read)), OfflineError) << answered;
    }
    EXPECT_EQ(db->read("dashboard-mgr", std::nullopt)->data["total"], 1) << "nothing written after the store went";
}
