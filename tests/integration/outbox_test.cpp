// The outbox on a real SQLite file: the table, status writes, restarts and the fallback list
// used while the database cannot be opened.
#include "host/async.h"
#include "host/sql_service.h"
#include "lib/clock.h"
#include "lib/interface_storage.h"
#include "lib/logger.h"
#include "lib/outbox.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <memory>

namespace tdx {
namespace {

class OutboxTest : public ::testing::Test {
protected:
    test::TempDir dir;
    ManualClock clock{QDateTime::fromMSecsSinceEpoch(1714550400000)};
    Logger logger{clock};
    InterfaceStorage storage{dir.file("ui-storage")};
    std::unique_ptr<SqlService> sql;
    std::unique_ptr<Outbox> outbox;

    QString dataDir() const { return dir.file("data"); }

    // A fresh process: new connection, new outbox, same files.
    void reopen()
    {
        outbox.reset();
        sql = std::make_unique<SqlService>(dataDir());
        outbox = std::make_unique<Outbox>(sql.get(), &storage, &clock, &logger);
    }
    void SetUp() override { reopen(); }

    std::vector<OutboxItem> all() { return blockOn(outbox->all()); }
    std::int64_t enqueue(const QString &kind, Json payload, Json meta = Json::object(),
                         std::optional<QString> tenant = QStringLiteral("la-esperanza"))
    {
        return blockOn(outbox->enqueue(kind, std::move(payload), std::move(meta), std::move(tenant)));
    }
    static Json sale(const char *key) { return Json{{"sells", Json::array({{{"idempotency_key", key}}})}}; }
};

TEST_F(OutboxTest, RowsSurviveARestartWithEveryField)
{
    const std::int64_t first = enqueue(kOutboxSell, sale("k-1"));
    clock.advanceMs(1000);
    const std::int64_t second =
        enqueue(kOutboxPayment, Json{{"amount", 12.5}, {"method", "cash"}, {"account_id", nullptr}},
                Json{{"transactionId", 57}}, std::nullopt);
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    blockOn(outbox->setStatus(first, OutboxStatus::Failed, QStringLiteral("Stock insuficiente")));

    reopen();
    const auto items = all();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, first);
    EXPECT_EQ(items[0].kind, kOutboxSell);
    EXPECT_EQ(items[0].payload, sale("k-1"));
    EXPECT_EQ(items[0].meta, Json::object());
    EXPECT_EQ(items[0].tenant, QStringLiteral("la-esperanza"));
    EXPECT_EQ(items[0].createdAt, 1714550400000);
    EXPECT_EQ(items[0].status, OutboxStatus::Failed);
    EXPECT_EQ(items[0].attempts, 1);
    EXPECT_EQ(items[0].error, QStringLiteral("Stock insuficiente"));
    EXPECT_EQ(items[1].kind, kOutboxPayment);
    EXPECT_EQ(items[1].meta, (Json{{"transactionId", 57}}));
    EXPECT_EQ(items[1].tenant, std::nullopt);
    EXPECT_EQ(items[1].status, OutboxStatus::Pending);
    EXPECT_EQ(items[1].attempts, 0);
    EXPECT_EQ(items[1].error, std::nullopt);
    EXPECT_EQ(blockOn(outbox->count()), 2);
}

TEST_F(OutboxTest, TableIsDurableAndShapedAsOtherVersionsExpect)
{
    enqueue(kOutboxSell, sale("k-1"));
    const QString db = Outbox::kAddress;
    EXPECT_EQ(sql->select(db, "PRAGMA journal_mode")[0].begin().value(), "wal");
    EXPECT_EQ(sql->select(db, "PRAGMA synchronous")[0].begin().value(), 2) << "FULL";
    Json columns = Json::object();
    for (const Json &c : sql->select(db, "PRAGMA table_info(outbox)"))
        columns[c["name"].get<std::string>()] = {c["type"], c["notnull"], c["dflt_value"], c["pk"]};
    EXPECT_EQ(columns, Json::parse(R"({
        "id": ["INTEGER", 0, null, 1], "kind": ["TEXT", 1, null, 0], "payload": ["TEXT", 1, null, 0],
        "meta": ["TEXT", 1, "'{}'", 0], "tenant": ["TEXT", 0, null, 0], "created_at": ["INTEGER", 1, null, 0],
        "status": ["TEXT", 1, "'pending'", 0], "attempts": ["INTEGER", 1, "0", 0], "error": ["TEXT", 0, null, 0]})"));
    // Ids are never reused: AUTOINCREMENT keeps a high-water mark.
    const auto id = all().front().id;
    blockOn(outbox->remove(id));
    EXPECT_GT(enqueue(kOutboxSell, sale("k-2")), id);
}

TEST_F(OutboxTest, StatusWritesCountAttemptsAndReplaceTheError)
{
    const auto id = enqueue(kOutboxSell, sale("k-1"));
    blockOn(outbox->setStatus(id, OutboxStatus::Syncing));
    blockOn(outbox->setStatus(id, OutboxStatus::Failed, QStringLiteral("Caja cerrada")));
    EXPECT_EQ(all()[0].attempts, 2);
    EXPECT_EQ(all()[0].error, QStringLiteral("Caja cerrada"));
    blockOn(outbox->setStatus(id, OutboxStatus::Syncing));  // a new attempt clears the old error
    EXPECT_EQ(all()[0].status, OutboxStatus::Syncing);
    EXPECT_EQ(all()[0].attempts, 3);
    EXPECT_EQ(all()[0].error, std::nullopt);
    blockOn(outbox->remove(id));
    EXPECT_TRUE(all().empty());
    EXPECT_EQ(blockOn(outbox->count()), 0);
}

TEST_F(OutboxTest, OldestFirstWhateverTheQueueingOrder)
{
    clock.advanceMs(5000);
    enqueue(kOutboxSell, sale("late"));
    clock.advanceMs(-3000);  // the computer's clock was set back
    enqueue(kOutboxSell, sale("early"));
    enqueue(kOutboxSell, sale("early-2"));  // same instant: queueing order
    std::vector<Json> keys;
    for (const auto &i : all()) keys.push_back(i.payload["sells"][0]["idempotency_key"]);
    EXPECT_EQ(keys, (std::vector<Json>{"early", "early-2", "late"}));
}

TEST_F(OutboxTest, ValuesNeverBecomeSql)
{
    const QString hostile = QStringLiteral("x'); DROP TABLE outbox; --");
    const auto id = enqueue(hostile, Json{{"note", "O'Brien \"quoted\""}}, Json::object(), hostile);
    blockOn(outbox->setStatus(id, OutboxStatus::Failed, hostile));
    const auto items = all();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, hostile);
    EXPECT_EQ(items[0].tenant, hostile);
    EXPECT_EQ(items[0].error, hostile);
    EXPECT_EQ(items[0].payload["note"], "O'Brien \"quoted\"");
}

// While the database cannot be opened the rows go to interface storage; once it opens they move
// into the table, and a row read before the move is still reached by the item it was read as.
TEST_F(OutboxTest, FallbackListWhileTheDatabaseCannotBeOpened)
{
    // The database already holds two rows (ids 1 and 2) from an earlier run.
    enqueue(kOutboxSell, sale("db-1"));
    enqueue(kOutboxSell, sale("db-2"));
    outbox.reset();
    sql.reset();
    ASSERT_TRUE(QDir().rename(dataDir(), dir.file("data-real")));
    {
        QFile blocker(dataDir());  // a file where the data folder should be
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    reopen();

    clock.advanceMs(2000);
    EXPECT_EQ(enqueue(kOutboxSell, sale("fb-1")), 1);
    clock.advanceMs(-1000);
    EXPECT_EQ(enqueue(kOutboxPayment, Json{{"amount", 5}}, Json{{"transactionId", 9}}), 2);
    EXPECT_TRUE(outbox->usingFallback());
    EXPECT_TRUE(storage.getItem(Outbox::kFallbackKey).has_value());
    auto items = all();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, kOutboxPayment) << "sorted by creation time";
    EXPECT_TRUE(items[0].inFallback);
    blockOn(outbox->setStatus(items[1], OutboxStatus::Failed, QStringLiteral("Sin stock")));
    EXPECT_EQ(blockOn(outbox->count()), 2);

    const auto beforeMove = all();  // what a sync run would hold when the database comes back
    ASSERT_TRUE(QFile::remove(dataDir()));
    ASSERT_TRUE(QFile::link(dir.file("data-real"), dataDir()));

    EXPECT_EQ(blockOn(outbox->count()), 4) << "the fallback rows moved into the table";
    EXPECT_FALSE(outbox->usingFallback());
    EXPECT_FALSE(storage.getItem(Outbox::kFallbackKey).has_value());
    items = all();
    ASSERT_EQ(items.size(), 4u);
    const auto &moved = items[3];
    EXPECT_EQ(moved.payload, sale("fb-1"));
    EXPECT_EQ(moved.status, OutboxStatus::Failed);
    EXPECT_EQ(moved.attempts, 1);
    EXPECT_EQ(moved.error, QStringLiteral("Sin stock"));
    EXPECT_EQ(moved.tenant, QStringLiteral("la-esperanza"));

    // Fallback id 1 now names a different table row: the item must reach its own row.
    blockOn(outbox->remove(beforeMove[1]));
    blockOn(outbox->setStatus(beforeMove[0], OutboxStatus::Syncing));
    items = all();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].payload, sale("db-1"));
    EXPECT_EQ(items[0].attempts, 0);
    EXPECT_EQ(items[1].payload, sale("db-2"));
    EXPECT_EQ(items[2].kind, kOutboxPayment);
    EXPECT_EQ(items[2].status, OutboxStatus::Syncing);
}

TEST_F(OutboxTest, UnreadableFallbackListIsNeverOverwritten)
{
    {
        QFile blocker(dataDir());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    reopen();
    storage.setItem(Outbox::kFallbackKey, QStringLiteral("[{\"id\":1, truncated"));
    EXPECT_ANY_THROW(enqueue(kOutboxSell, sale("k-1")));
    EXPECT_EQ(storage.getItem(Outbox::kFallbackKey), QStringLiteral("[{\"id\":1, truncated"));
}

} // namespace
} // namespace tdx
