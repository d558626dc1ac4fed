// The outbox on a real SQLite file: the table, status writes, restarts and the fallback list
// used while the database cannot be opened.
#include "host/async.h"
#include "host/sql_service.h"
#include "lib/clock.h"
#include "lib/interface_storage.h"
#include "lib/logger.h"
#include "lib/outbox.h"
#include "lib/erp/register_close_operation.h"
#include "lib/pos/counter_writes.h"
#include "lib/write_operation.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tdx {
namespace {

WriteOperations outboxTestWrites()
{
    WriteOperations writes;
    registerCounterWrites(writes);
    return writes;
}

class OutboxTest : public ::testing::Test {
protected:
    test::TempDir dir;
    ManualClock clock{QDateTime::fromMSecsSinceEpoch(1714550400000)};
    Logger logger{clock};
    InterfaceStorage storage{dir.file("ui-storage")};
    // Words a write that could not be recorded ("la venta", "el pago").
    WriteOperations writes = outboxTestWrites();
    std::unique_ptr<SqlService> sql;
    std::unique_ptr<Outbox> outbox;

    QString dataDir() const { return dir.file("data"); }

    // A fresh process: new connection, new outbox, same files.
    void reopen()
    {
        outbox.reset();
        sql = std::make_unique<SqlService>(dataDir());
        outbox = std::make_unique<Outbox>(sql.get(), &storage, &clock, &logger, &writes);
    }
    void SetUp() override { reopen(); }

    std::vector<OutboxItem> all() { return blockOn(outbox->all()); }
    std::int64_t enqueue(const QString &kind, Json payload, Json meta = Json::object(),
                         std::optional<QString> tenant = QStringLiteral("la-esperanza"))
    {
        return blockOn(outbox->enqueue(kind, std::move(payload), std::move(meta), std::move(tenant)));
    }
    static Json keyedSale(const char *key) { return Json{{"sells", Json::array({{{"idempotency_key", key}}})}}; }
};

TEST_F(OutboxTest, RowsSurviveARestartWithEveryField)
{
    const std::int64_t first = enqueue(kOutboxSell, keyedSale("k-1"));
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
    EXPECT_EQ(items[0].payload, keyedSale("k-1"));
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
    enqueue(kOutboxSell, keyedSale("k-1"));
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
    EXPECT_GT(enqueue(kOutboxSell, keyedSale("k-2")), id);
}

TEST_F(OutboxTest, StatusWritesCountAttemptsAndReplaceTheError)
{
    const auto id = enqueue(kOutboxSell, keyedSale("k-1"));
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
    enqueue(kOutboxSell, keyedSale("late"));
    clock.advanceMs(-3000);  // the computer's clock was set back
    enqueue(kOutboxSell, keyedSale("early"));
    enqueue(kOutboxSell, keyedSale("early-2"));  // same instant: queueing order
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
    enqueue(kOutboxSell, keyedSale("db-1"));
    enqueue(kOutboxSell, keyedSale("db-2"));
    outbox.reset();
    sql.reset();
    ASSERT_TRUE(QDir().rename(dataDir(), dir.file("data-real")));
    {
        QFile blocker(dataDir());  // a file where the data folder should be
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    reopen();

    clock.advanceMs(2000);
    EXPECT_EQ(enqueue(kOutboxSell, keyedSale("fb-1")), 1);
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
    EXPECT_EQ(moved.payload, keyedSale("fb-1"));
    EXPECT_EQ(moved.status, OutboxStatus::Failed);
    EXPECT_EQ(moved.attempts, 1);
    EXPECT_EQ(moved.error, QStringLiteral("Sin stock"));
    EXPECT_EQ(moved.tenant, QStringLiteral("la-esperanza"));

    // Fallback id 1 now names a different table row: the item must reach its own row.
    blockOn(outbox->remove(beforeMove[1]));
    blockOn(outbox->setStatus(beforeMove[0], OutboxStatus::Syncing));
    items = all();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].payload, keyedSale("db-1"));
    EXPECT_EQ(items[0].attempts, 0);
    EXPECT_EQ(items[1].payload, keyedSale("db-2"));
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
    EXPECT_ANY_THROW(enqueue(kOutboxSell, keyedSale("k-1")));
    EXPECT_EQ(storage.getItem(Outbox::kFallbackKey), QStringLiteral("[{\"id\":1, truncated"));
}

// One data folder with its own outbox, for the tables of cases below.
struct Folder {
    test::TempDir dir;
    ManualClock clock{QDateTime::fromMSecsSinceEpoch(1714550400000)};
    Logger logger{clock};
    InterfaceStorage storage{dir.file("ui-storage")};
    // Words a write that could not be recorded ("la venta", "el pago").
    WriteOperations writes = outboxTestWrites();
    std::unique_ptr<SqlService> sql;
    std::unique_ptr<Outbox> outbox;

    Folder() { reopen(); }
    QString dataDir() const { return dir.file("data"); }
    QString dbFile() const { return dataDir() + "/tdx.offline.db"; }
    void close()
    {
        outbox.reset();
        sql.reset();  // closing checkpoints the write-ahead log into the file
    }
    void reopen()
    {
        close();
        sql = std::make_unique<SqlService>(dataDir());
        outbox = std::make_unique<Outbox>(sql.get(), &storage, &clock, &logger, &writes);
    }
    std::int64_t enqueue(const QString &kind, Json payload, Json meta = Json::object())
    {
        return blockOn(outbox->enqueue(kind, std::move(payload), std::move(meta), QStringLiteral("la-esperanza")));
    }
    std::vector<OutboxItem> all() { return blockOn(outbox->all()); }
};

Json keyedSale(const char *key) { return Json{{"sells", Json::array({{{"idempotency_key", key}}})}}; }

// A damaged database is set aside, kept, and replaced; rows that can still be read are carried
// over with their ids; it is reported by file name; the next sale is queued as usual.
TEST(OutboxDamage, ADamagedDatabaseIsSetAsideNeverRecreatedOverTheQueue)
{
    struct Case {
        const char *name;
        std::function<void(Folder &)> spoil;
        std::size_t recovered;
    };
    const std::vector<Case> cases = {
        {"not a database",
         [](Folder &f) {
             f.close();
             QFile file(f.dbFile());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write(QByteArray(8192, 'x'));
         },
         0},
        // The queue can still be read; the first write fails as malformed.
        {"a spoilt page",
         [](Folder &f) {
             const Json rows = f.sql->select(Outbox::kAddress, "SELECT rootpage FROM sqlite_master WHERE name = 'sqlite_sequence'");
             const std::int64_t page = rows.at(0)["rootpage"].get<std::int64_t>();
             f.close();
             QFile file(f.dbFile());
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.seek((page - 1) * 4096));
             file.write(QByteArray(4096, '\xff'));
         },
         3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Folder f;
        f.enqueue(kOutboxSell, keyedSale("q-1"));
        f.enqueue(kOutboxSell, keyedSale("q-2"));
        f.enqueue(kOutboxPayment, Json{{"amount", 5}}, Json{{"transactionId", 9}});
        const auto queued = f.all();
        blockOn(f.outbox->setStatus(queued[1], OutboxStatus::Failed, QStringLiteral("Sin stock")));
        c.spoil(f);
        const QByteArray damaged = test::readAll(f.dbFile());
        f.reopen();

        const std::int64_t next = f.enqueue(kOutboxSell, keyedSale("after"));
        EXPECT_FALSE(f.outbox->usingFallback());
        const QStringList kept = QDir(f.dataDir()).entryList({"tdx.offline.db.damaged-*"}, QDir::Files);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(test::readAll(f.dataDir() + "/" + kept.front()), damaged) << "kept as it was";
        const QString problem = f.outbox->problem();
        EXPECT_TRUE(problem.contains("tdx.offline.db estaba dañada")) << problem.toStdString();
        EXPECT_TRUE(problem.contains(kept.front())) << problem.toStdString();

        const auto items = f.all();
        ASSERT_EQ(items.size(), c.recovered + 1);
        for (std::size_t i = 0; i < c.recovered; ++i) {
            EXPECT_EQ(items[i].id, queued[i].id);
            EXPECT_EQ(items[i].payload, queued[i].payload);
        }
        if (c.recovered == 3) {
            EXPECT_EQ(items[1].status, OutboxStatus::Failed);
            EXPECT_EQ(items[1].error, QStringLiteral("Sin stock"));
            EXPECT_EQ(items[2].meta, (Json{{"transactionId", 9}}));
            EXPECT_TRUE(problem.contains("se recuperaron 3 elementos")) << problem.toStdString();
            EXPECT_GT(next, queued.back().id) << "a new row never takes a recovered row's id";
        }
        EXPECT_EQ(items.back().payload, keyedSale("after"));
    }
}

// A sync run holds the rows it read across its requests; the database found damaged meanwhile,
// its status writes and removals still reach the rows carried over.
TEST(OutboxDamage, RowsReadBeforeTheDamageStillReachTheirOwnRows)
{
    Folder f;
    f.enqueue(kOutboxSell, keyedSale("q-1"));
    f.enqueue(kOutboxSell, keyedSale("q-2"));
    const auto held = f.all();
    const Json rows = f.sql->select(Outbox::kAddress, "SELECT rootpage FROM sqlite_master WHERE name = 'sqlite_sequence'");
    const std::int64_t page = rows.at(0)["rootpage"].get<std::int64_t>();
    f.close();
    {
        QFile file(f.dbFile());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek((page - 1) * 4096));
        file.write(QByteArray(4096, '\xff'));
    }
    f.reopen();
    f.enqueue(kOutboxSell, keyedSale("q-3"));  // finds the damage: set aside, rows carried over
    blockOn(f.outbox->setStatus(held[1], OutboxStatus::Failed, QStringLiteral("Sin stock")));
    blockOn(f.outbox->remove(held[0]));
    const auto items = f.all();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].payload, keyedSale("q-2"));
    EXPECT_EQ(items[0].error, QStringLiteral("Sin stock"));
    EXPECT_EQ(items[1].payload, keyedSale("q-3"));
    EXPECT_EQ(items[1].status, OutboxStatus::Pending);
}

// Full disk, a data folder that cannot be written: the write fails with its cause in words, and
// nothing pretends it was queued.
TEST(OutboxDamage, AWriteThatCannotBeKeptSaysWhy)
{
    struct Case {
        const char *name;
        std::function<void(Folder &)> prepare;
        QString kind;
        QString expected;  // "%1": the data folder
    };
    auto blockStorage = [](Folder &f) {
        QFile blocker(f.dir.file("ui-storage"));  // the list beside the database cannot be written either
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    };
    const std::vector<Case> cases = {
        {"full disk",
         [](Folder &f) {
             f.enqueue(kOutboxSell, keyedSale("small"));
             f.sql->execute(Outbox::kAddress, "PRAGMA max_page_count = 1");  // no page beyond those in use
         },
         kOutboxSell, "No se puede guardar la venta en este equipo: el disco está lleno (tdx.offline.db)."},
        {"a file where the data folder goes",
         [&](Folder &f) {
             QFile blocker(f.dataDir());
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
             blockStorage(f);
         },
         kOutboxPayment, "No se puede guardar el pago en este equipo: en lugar de la carpeta de datos %1 hay un archivo."},
        {"a folder where the database goes",
         [&](Folder &f) {
             ASSERT_TRUE(QDir().mkpath(f.dbFile()));
             blockStorage(f);
         },
         kOutboxSell, "No se puede guardar la venta en este equipo: en lugar de la base de datos tdx.offline.db hay una carpeta."},
        // Each kind in its own operation's words; a kind no operation claims, in general ones.
        {"full disk, a register's close",
         [](Folder &f) {
             f.enqueue(kOutboxSell, keyedSale("small"));
             f.sql->execute(Outbox::kAddress, "PRAGMA max_page_count = 1");
         },
         kOutboxRegisterClose, "No se puede guardar el cierre de caja en este equipo: el disco está lleno (tdx.offline.db)."},
        {"full disk, a kind no operation claims",
         [](Folder &f) {
             f.enqueue(kOutboxSell, keyedSale("small"));
             f.sql->execute(Outbox::kAddress, "PRAGMA max_page_count = 1");
         },
         "refund", "No se puede guardar la operación en este equipo: el disco está lleno (tdx.offline.db)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Folder f;
        c.prepare(f);
        const std::int64_t before = blockOn(f.outbox->count());
        const std::string big(200000, 'x');  // more than the free room of any page
        try {
            f.enqueue(c.kind, Json{{"sells", Json::array({{{"note", big}}})}});
            ADD_FAILURE() << "the write was taken";
        } catch (const OutboxError &e) {
            EXPECT_EQ(e.message(), c.expected.contains("%1") ? c.expected.arg(f.dataDir()) : c.expected);
        }
        EXPECT_EQ(blockOn(f.outbox->count()), before);
        EXPECT_TRUE(f.outbox->problem().contains("No se pudo guardar en la cola")) << f.outbox->problem().toStdString();
    }
}

// While the queue cannot be read, nobody may take the last count for the truth.
TEST(OutboxDamage, AQueueThatCannotBeReadIsReportedAsSuch)
{
    Folder f;
    {
        QFile blocker(f.dataDir());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    f.storage.setItem(Outbox::kFallbackKey, QStringLiteral("[{\"id\":1, truncated"));
    EXPECT_ANY_THROW(blockOn(f.outbox->count()));
    EXPECT_FALSE(f.outbox->readable());
    EXPECT_TRUE(f.outbox->problem().startsWith("No se puede leer la cola")) << f.outbox->problem().toStdString();
    f.storage.removeItem(Outbox::kFallbackKey);
    EXPECT_EQ(blockOn(f.outbox->count()), 0);
    EXPECT_TRUE(f.outbox->readable());
}

} // namespace
} // namespace tdx
