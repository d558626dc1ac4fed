// The persisted copy of the query cache: what is restored, what is never written, the size
// ceiling and the debounce.
#include "host/async.h"
#include "lib/clock.h"
#include "lib/interface_storage.h"
#include "lib/query_client.h"
#include "lib/query_persist.h"
#include "support/temp_dir.h"

#include <QCoroSignal>
#include <QTest>
#include <gtest/gtest.h>

using namespace tdx;

// ASSERT_TRUE leaves the enclosing function with a plain return, so the macro fits only functions
// that return void, such as test bodies. The condition is evaluated again and again while events
// are processed, for up to five seconds.
#define WAIT_FOR(cond) ASSERT_TRUE(QTest::qWaitFor([&] { return bool(cond); }, 5000)) << "never held: " #cond

namespace {

constexpr std::int64_t kHour = 3'600'000;

// Declaration order matters: the storage is built from the directory's path and the client from
// the clock's address, so each is created after, and destroyed before, what it depends on.
struct QueryPersistTest : ::testing::Test {
    test::TempDir dir;
    InterfaceStorage storage{dir.path()};
    ManualClock clock{QDateTime::fromMSecsSinceEpoch(1'700'000'000'000)};
    QueryClient client{&clock};

    // Gives a null Json when nothing is stored. Looping over null yields no elements, so
    // storedKeys() is empty both for an absent copy and for an empty list.
    Json stored() const
    {
        const auto text = storage.getItem(QUERY_CACHE_STORAGE_KEY);
        return text ? Json::parse(text->toStdString()) : Json();
    }
    std::vector<Json> storedKeys() const
    {
        std::vector<Json> keys;
        for (const Json &e : stored()) keys.push_back(e["key"]);
        return keys;
    }
};

} // namespace

TEST_F(QueryPersistTest, RestoresEntriesUpToADayOldAsStaleSuccesses)
{
    const std::int64_t now = clock.nowMs();
    // The ages lie around the limit: 25 hours is dropped, exactly 24 hours is still restored, and
    // so is 23, which makes two entries.
    const Json list = Json::array({
        {{"key", {"old"}}, {"data", "25 h"}, {"at", now - 25 * kHour}},
        {{"key", {"day"}}, {"data", "24 h"}, {"at", now - 24 * kHour}},
        {{"key", {"users-all", 3}}, {"data", {{"name", "Ana"}}}, {"at", now - 23 * kHour}},
    });
    storage.setItem(QUERY_CACHE_STORAGE_KEY, QString::fromStdString(list.dump()));

    EXPECT_EQ(hydrateQueryCache(client, storage, clock), 2);
    EXPECT_EQ(client.find(Json::array({"old"})), nullptr);
    ASSERT_NE(client.find(Json::array({"day"})), nullptr);
    QueryEntry *users = client.find(Json::array({"users-all", 3}));
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(users->status(), QueryStatus::Success);
    // The time of the original fetch is kept, not the time of the restore. At 23 hours the entry
    // is far past the default stale time, and that is why the observer below fetches.
    EXPECT_EQ(users->updatedAt(), now - 23 * kHour);

    // The first screen paints the restored data at once and refreshes it behind.
    int calls = 0;
    QObject screen;
    QueryObserver *o = client.observe(
        Json::array({"users-all", 3}),
        [&]() -> QCoro::Task<Json> {
            ++calls;
            co_return Json{{"name", "Ana María"}};
        },
        &screen);
    // The fetcher never suspends, so it has already finished when observe() returns, and the data
    // checked next is the new answer.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(o->data()["name"], "Ana María");
}

TEST_F(QueryPersistTest, AnEntrySavedInTheFutureIsRestoredStale)
{
    // The clock was set back after the save: the entry must not look fresh until the clock
    // catches up again.
    const std::int64_t now = clock.nowMs();
    // The timestamp lies 30 days ahead. Taken as it stands, it would give the entry a negative age
    // and keep it fresh for all that time.
    const Json list = Json::array({{{"key", {"products", "t1"}}, {"data", {{"n", 1}}}, {"at", now + 30 * 24 * kHour}}});
    storage.setItem(QUERY_CACHE_STORAGE_KEY, QString::fromStdString(list.dump()));

    EXPECT_EQ(hydrateQueryCache(client, storage, clock), 1);
    QueryEntry *products = client.find(Json::array({"products", "t1"}));
    ASSERT_NE(products, nullptr);
    // An entry without a time falls back to now + 1, which fails the check instead of slipping
    // through it.
    EXPECT_LE(products->updatedAt().value_or(now + 1), now);
    EXPECT_TRUE(products->isStale(QueryOptions{}.staleTimeMs, now));

    int calls = 0;
    QObject screen;
    client.observe(
        Json::array({"products", "t1"}),
        [&]() -> QCoro::Task<Json> {
            ++calls;
            co_return Json{{"n", 2}};
        },
        &screen);
    EXPECT_EQ(calls, 1) << "the first screen that reads it fetches it again";
}

TEST_F(QueryPersistTest, ADamagedCopyIsIgnoredQuietly)
{
    // Cut off after the "at" name, as if writing had stopped halfway.
    storage.setItem(QUERY_CACHE_STORAGE_KEY, "[{\"key\": [\"a\"], \"data\": 1, \"at\"");
    EXPECT_EQ(hydrateQueryCache(client, storage, clock), 0);
    EXPECT_EQ(client.size(), 0u);

    // Elements that are not entries are passed over; the good ones are restored.
    const std::int64_t now = clock.nowMs();
    const Json list = Json::array({
        {{"key", {"a"}}, {"data", 1}, {"at", now}},
        42,
        {{"key", {"no-time"}}, {"data", 2}},
        {{"key", {"b"}}, {"data", nullptr}, {"at", now}},
    });
    storage.setItem(QUERY_CACHE_STORAGE_KEY, QString::fromStdString(list.dump()));
    // "a" and "b" count. The number 42 is no entry and "no-time" lacks its timestamp, while a null
    // under "data" is a valid value and is restored.
    EXPECT_EQ(hydrateQueryCache(client, storage, clock), 2);
    EXPECT_NE(client.find(Json::array({"b"})), nullptr);

    // Damage after some good elements: those stay, the rest is not restored.
    const std::string good = R"({"key":["good"],"data":{"x":[1,2.5e3,"t\u00e9"]},"at":)" + std::to_string(now) + "}";
    // Four kinds of invalid JSON: a comma before a closing bracket, a raw tab inside a string, a
    // number with a leading zero and a literal cut short.
    for (const std::string &damaged : {std::string(R"({"key":["bad"],"data":[1,}],"at":0})"),
                                       std::string("{\"key\":[\"bad\"],\"data\":\"tab\tinside\",\"at\":0}"),
                                       std::string(R"({"key":["bad"],"data":01,"at":0})"),
                                       std::string(R"({"key":["bad"],"data":tru,"at":0})")}) {
        // A new client for each sample, so that an entry restored in an earlier round cannot
        // satisfy the checks.
        QueryClient c(&clock);
        // A good element stands on both sides of the damage. The count of 1 shows that reading
        // stops there, as the one behind it is not counted.
        const std::string text = "[" + good + "," + damaged + "," + good + "]";
        storage.setItem(QUERY_CACHE_STORAGE_KEY, QString::fromStdString(text));
        EXPECT_EQ(hydrateQueryCache(c, storage, clock), 1) << damaged;
        EXPECT_EQ(c.find(Json::array({"good"}))->data(), Json::parse(R"({"x":[1,2.5e3,"té"]})"));
        EXPECT_EQ(c.find(Json::array({"bad"})), nullptr) << damaged;
    }

    // A copy that is absent is no failure either.
    clearPersistedQueryCache(storage);
    QueryClient empty(&clock);
    EXPECT_EQ(hydrateQueryCache(empty, storage, clock), 0);
}

TEST_F(QueryPersistTest, MoneySensitiveDatasetsAndUnfinishedEntriesAreNeverWritten)
{
    // An hour back, so that the check on "at" below can tell the time of the data from the time of
    // the save.
    const std::int64_t at = clock.nowMs() - kHour;
    for (const char *dataset : {"sells", "tx-payment", "ageing", "purchases"}) client.setData(Json::array({dataset, 1}), "money", at);
    // Begins with the same letters as "sells" but is a different first segment, so it is written.
    client.setData(Json::array({"sells-by-day"}), "a report", at);
    client.setData(Json::array({"products", 1}), Json::array({1, 2}), at);
    // A key given as plain text is expected back as the one-element array ["dashboard"].
    client.setData("dashboard", "a key given as plain text", at);
    // An entry still loading and one that failed.
    QObject screen;
    // Holds the "pending" fetch open while the cache is saved. The fetcher refers to it, so it is
    // aborted at the end of the test to let that coroutine finish while the signal still exists.
    AbortSignal gate;
    client.observe(Json::array({"pending"}), [&gate]() -> QCoro::Task<Json> {
        co_await qCoro(&gate, &AbortSignal::aborted);
        co_return 1;
    }, &screen);
    // With no retry the single throw settles the entry as failed before the save; a retry would
    // leave it loading for another second.
    client.observe(Json::array({"failed"}), []() -> QCoro::Task<Json> {
        throw std::runtime_error("x");
        co_return 1;
    }, &screen, QueryOptions{.retry = 0});

    ASSERT_TRUE(saveQueryCache(client, storage, clock));
    const std::vector<Json> keys = storedKeys();
    EXPECT_EQ(keys.size(), 3u);
    for (const Json &k : keys) EXPECT_TRUE(k == Json::array({"sells-by-day"}) || k == Json::array({"products", 1}) || k == Json::array({"dashboard"})) << k.dump();
    for (const Json &e : stored()) EXPECT_EQ(e["at"], at);

    // What was written comes back as it was, and goes out again unchanged when no screen
    // looked at it in between.
    const QString written = *storage.getItem(QUERY_CACHE_STORAGE_KEY);
    QueryClient restarted(&clock);
    EXPECT_EQ(hydrateQueryCache(restarted, storage, clock), 3);
    ASSERT_TRUE(saveQueryCache(restarted, storage, clock));
    // Compared as text, so the order of entries, their times and their formatting must all survive
    // the round trip.
    EXPECT_EQ(*storage.getItem(QUERY_CACHE_STORAGE_KEY), written);
    EXPECT_EQ(restarted.find(Json::array({"products", 1}))->data(), Json::array({1, 2}));
    EXPECT_EQ(restarted.find(Json::array({"products", 1}))->updatedAt(), at);
    gate.abort();
}

TEST_F(QueryPersistTest, ACopyOfFourMillionCharactersOrMoreIsNotWritten)
{
    client.setData(Json::array({"big"}), "");
    // The size of everything except the value itself. The clock stands still, so the timestamp
    // keeps its number of digits and this size holds for the next calls too.
    const std::size_t overhead = serializeQueryCache(client, clock).size();
    // overhead + (4,000,000 - overhead - 1) gives 3,999,999 characters, the largest copy that is
    // still written.
    client.setData(Json::array({"big"}), std::string(4'000'000 - overhead - 1, 'x'), clock.nowMs());
    ASSERT_TRUE(saveQueryCache(client, storage, clock));
    EXPECT_EQ(storage.getItem(QUERY_CACHE_STORAGE_KEY)->size(), 3'999'999);

    // One character more: nothing is written and the previous copy stays.
    client.setData(Json::array({"big"}), std::string(4'000'000 - overhead, 'y'), clock.nowMs());
    EXPECT_FALSE(saveQueryCache(client, storage, clock));
    const auto kept = storage.getItem(QUERY_CACHE_STORAGE_KEY);
    EXPECT_EQ(kept->size(), 3'999'999);
    EXPECT_TRUE(kept->contains("xxx"));

    // Characters, not bytes: "ñ" is one character but two bytes of UTF-8.
    client.setData(Json::array({"big"}), "", clock.nowMs());
    const std::size_t base = serializeQueryCache(client, clock).size();
    std::string text;
    // The value alone takes nearly 8,000,000 bytes in UTF-8, yet the whole copy is 3,999,999
    // characters long as QString counts them, so it is saved.
    for (std::size_t i = 0; i < 4'000'000 - base - 1; ++i) text += "ñ";
    client.setData(Json::array({"big"}), text, clock.nowMs());
    EXPECT_TRUE(saveQueryCache(client, storage, clock));
    EXPECT_EQ(storage.getItem(QUERY_CACHE_STORAGE_KEY)->size(), 3'999'999);
}

TEST_F(QueryPersistTest, ChangesAreSavedOnce800MsAfterTheLastOne)
{
    auto persister = persistQueryCache(client, storage, clock);
    client.setData(Json::array({"a"}), 1);
    EXPECT_TRUE(persister->hasPendingSave());
    EXPECT_FALSE(storage.getItem(QUERY_CACHE_STORAGE_KEY).has_value());

    // Real time, because the wait before saving does not follow the manual clock.
    QTest::qWait(300);
    EXPECT_FALSE(storage.getItem(QUERY_CACHE_STORAGE_KEY).has_value());
    client.setData(Json::array({"b"}), 2);
    // Had the first wait gone on, about 500 ms would be left after the 300 ms above; more than 700
    // shows that it began anew.
    EXPECT_GT(persister->remainingMs(), 700) << "each change starts the wait again";

    WAIT_FOR(storage.getItem(QUERY_CACHE_STORAGE_KEY).has_value());
    // Both changes arrive in a single copy, since the first one was not saved by itself.
    EXPECT_EQ(storedKeys(), (std::vector<Json>{Json::array({"a"}), Json::array({"b"})}));
    EXPECT_FALSE(persister->hasPendingSave());
}

TEST_F(QueryPersistTest, ClearingRemovesTheCopyAndTheNextSaveHoldsNothingOfTheOldSession)
{
    auto persister = persistQueryCache(client, storage, clock);
    client.setData(Json::array({"contacts"}), "de la sesión anterior");
    // Writes at once instead of after the delay, so there is a stored copy for the clearing to
    // remove.
    persister->saveNow();
    ASSERT_EQ(storedKeys().size(), 1u);

    client.setData(Json::array({"products"}), "pendiente de guardar");  // a save is pending
    blockOn(clearQueryCaches(&client, &storage));
    EXPECT_EQ(client.size(), 0u);
    EXPECT_FALSE(storage.getItem(QUERY_CACHE_STORAGE_KEY).has_value());
    // A save may still be due after the clearing. Waiting until it has passed proves that it does
    // not bring "products" back.
    WAIT_FOR(!persister->hasPendingSave());
    EXPECT_TRUE(storedKeys().empty());
}
