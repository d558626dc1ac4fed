// The query cache: shared fetches, staleness, garbage collection, retries, observers that die
// with their screens, invalidation, network return, clearing, and the write runner.
#include "host/async.h"
#include "lib/api.h"
#include "lib/clock.h"
#include "lib/connectivity.h"
#include "lib/query_client.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>

using namespace tdx;

// Waits on the event loop for a condition; a gtest failure when it never holds.
#define WAIT_FOR(cond) ASSERT_TRUE(QTest::qWaitFor([&] { return bool(cond); }, 5000)) << "never held: " #cond

namespace {

// Milliseconds, the unit that advanceMs() and the times in QueryOptions take, so 5 * kMinute is
// 300,000 ms.
constexpr std::int64_t kMinute = 60'000;

// A server stand-in driven by hand: every fetch is counted, answers "answer N" (or the next
// scripted outcome) and, while `hold` is set, waits until the test releases it.
class Source : public QObject {
    Q_OBJECT
public:
    // Counts fetches started, not finished: fetch() raises it before it waits or fails, and the
    // new value is also the N of "answer N".
    int calls = 0;
    bool hold = false;
    // Used up from the front, one outcome for each fetch. An outcome is taken before the hold
    // wait, so outcomes follow the order in which fetches start, whatever the order of their
    // release.
    std::deque<std::optional<Json>> script;  // nullopt = no answer (OfflineError)

    // The lambda keeps a bare pointer to this Source, so a fetcher may be called only while the
    // Source lives.
    QueryFetcher fetcher() { return [this] { return fetch(); }; }
    // Every held fetch answers; or only the n-th.
    void release(int n = 0) { emit released(n); }

signals:
    // Carries the number of the call to let through, counted from 1, or 0 for all the waiting
    // ones.
    void released(int n);

private:
    QCoro::Task<Json> fetch()
    {
        // Kept in the coroutine's own frame, because `calls` moves on when another fetch starts
        // while this one waits.
        const int n = ++calls;
        std::optional<Json> outcome = Json("answer " + std::to_string(n));
        if (!script.empty()) {
            outcome = script.front();
            script.pop_front();
        }
        // The start value -1 matches neither 0 nor a call number, so a held fetch waits at least
        // once. Each release wakes every waiter: after release(2), call 1 reads 2, finds it is
        // neither 0 nor 1, and waits again. `hold` is read once on entry, so switching it off
        // later frees no fetch that already waits.
        if (hold)
            for (int which = -1; which != 0 && which != n;) which = co_await qCoro(this, &Source::released);
        // Thrown after the wait, so a scripted failure can be held back and released like an
        // answer.
        if (!outcome) throw OfflineError();
        co_return *outcome;
    }
};

// The clock is declared before the client, which keeps a pointer to it, and so is destroyed after
// it. `screen` is the default owner of observers; resetting it plays the part of a closing screen.
struct QueryClientTest : ::testing::Test {
    ManualClock clock{QDateTime::fromMSecsSinceEpoch(1'700'000'000'000)};
    QueryClient client{&clock};
    Source src;
    std::unique_ptr<QObject> screen = std::make_unique<QObject>();

    // Without an owner the observer belongs to `screen`. After screen.reset() that fallback is
    // null, so a test that goes on observing must pass an owner of its own.
    QueryObserver *observe(const Json &key, QueryOptions options = {}, QObject *owner = nullptr)
    {
        return client.observe(key, src.fetcher(), owner ? owner : screen.get(), options);
    }
};

} // namespace

TEST_F(QueryClientTest, ObserversOfOneKeyShareOneFetch)
{
    // Without the hold, fetch() has no point at which it suspends and could be done before the
    // second observer joins.
    src.hold = true;
    QObject other;
    // Equal by value: members in another order, 1 written as 1.0.
    QueryObserver *a = observe(Json::array({"users", {{"branch", 1}, {"active", true}}}));
    QueryObserver *b = observe(Json::parse(R"(["users", {"active": true, "branch": 1.0}])"), {}, &other);
    EXPECT_EQ(a->entry(), b->entry());
    EXPECT_EQ(src.calls, 1);
    EXPECT_TRUE(a->isLoading());
    EXPECT_TRUE(b->isLoading());
    // Awaiting the same key joins the running fetch too.
    std::optional<Json> awaited;
    // The lambda captures nothing and takes what it needs as parameters, since by-value parameters
    // are stored in the coroutine frame while captures would die with the temporary lambda at the
    // end of this statement. The client and `awaited` are references and must outlive the fetch.
    spawn([](QueryClient &c, Json key, QueryFetcher f, std::optional<Json> &out) -> QCoro::Task<> {
        out = co_await c.fetchQuery(std::move(key), f);
    }(client, Json::array({"users", {{"active", true}, {"branch", 1}}}), src.fetcher(), awaited));
    EXPECT_EQ(src.calls, 1);

    QSignalSpy changedB(b, &QueryObserver::changed);
    src.release();
    WAIT_FOR(a->isSuccess());
    EXPECT_EQ(a->data(), "answer 1");
    EXPECT_EQ(b->data(), "answer 1");
    WAIT_FOR(awaited.has_value());
    EXPECT_EQ(*awaited, "answer 1");
    // At least one signal is required; how many state changes are announced on the way is left
    // open.
    EXPECT_GE(changedB.count(), 1);
    EXPECT_EQ(src.calls, 1);

    // Another parameter is another entry.
    observe(Json::array({"users", {{"branch", 2}, {"active", true}}}));
    EXPECT_EQ(src.calls, 2);
    EXPECT_EQ(client.size(), 2u);
}

TEST_F(QueryClientTest, FreshDataIsServedAndStaleDataIsRefetchedBehindIt)
{
    QueryObserver *first = observe(Json::array({"products"}));
    WAIT_FOR(first->isSuccess());
    ASSERT_EQ(src.calls, 1);
    const std::int64_t fetchedAt = clock.nowMs();
    EXPECT_EQ(first->updatedAt(), fetchedAt);

    // The boundary is exact: at 299,999 ms the data is still served as fresh, and the one
    // millisecond added below makes it 300,000 ms old and due for a refetch.
    clock.advanceMs(5 * kMinute - 1);
    observe(Json::array({"products"}));
    EXPECT_EQ(src.calls, 1) << "younger than five minutes: served without fetching";

    clock.advanceMs(1);
    // Switched on only now, so the first answer has landed and the refetch stays open long enough
    // to look at the state in between.
    src.hold = true;
    QueryObserver *late = observe(Json::array({"products"}));
    EXPECT_EQ(src.calls, 2);
    // While the refetch runs the known data stays on screen.
    EXPECT_TRUE(late->isSuccess());
    EXPECT_TRUE(late->isFetching());
    EXPECT_FALSE(late->isLoading());
    EXPECT_EQ(late->data(), "answer 1");
    src.release();
    WAIT_FOR(late->data() == Json("answer 2"));
    EXPECT_FALSE(late->isFetching());
}

TEST_F(QueryClientTest, RestoredTextIsParsedWhenFirstNeededAndFetchedWhenItDoesNotParse)
{
    client.setDataText(Json::array({"users-all"}), R"({"data":[{"id":1}]})", clock.nowMs());
    // Stored with the current time, so the fetch expected below can come only from the text that
    // does not parse, not from its age.
    client.setDataText(Json::array({"damaged"}), "[1,}", clock.nowMs());
    EXPECT_EQ(client.find(Json::array({"users-all"}))->status(), QueryStatus::Success);
    QueryObserver *users = observe(Json::array({"users-all"}));
    EXPECT_EQ(src.calls, 0);
    EXPECT_EQ(users->data()["data"][0]["id"], 1);

    QueryObserver *damaged = observe(Json::array({"damaged"}));
    EXPECT_EQ(src.calls, 1);
    WAIT_FOR(damaged->isSuccess());
    EXPECT_EQ(damaged->data(), "answer 1");
}

TEST_F(QueryClientTest, EachUseMayOverrideStaleness)
{
    struct Case {
        const char *name;
        QueryOptions options;
        std::int64_t ageMs;
        bool fetches;
    };
    QueryOptions zero;
    zero.staleTimeMs = 0;
    QueryOptions never;
    never.staleTimeMs = kQueryForever;
    // The stale time stays at its default here, so data of age 0 would not be fetched without this
    // flag.
    QueryOptions always;
    always.fetchOnEveryObserve = true;
    QueryOptions disabled;
    disabled.enabled = false;
    const std::vector<Case> cases = {
        {"stale time 0, fresh data", zero, 0, true},
        {"never stale, two hours old", never, 120 * kMinute, false},
        {"fetch on every observe, fresh data", always, 0, true},
        {"disabled, stale data", disabled, 10 * kMinute, false},
    };
    src.hold = true;  // the cached data stays on screen while a fetch runs
    for (const Case &c : cases) {
        // The case name is part of the key, which gives each case an entry of its own. The age is
        // subtracted from the clock: ten minutes old means a timestamp 600,000 ms back.
        client.setData(Json::array({"k", c.name}), "cached", clock.nowMs() - c.ageMs);
        const int before = src.calls;
        QueryObserver *o = observe(Json::array({"k", c.name}), c.options);
        EXPECT_EQ(src.calls - before, c.fetches ? 1 : 0) << c.name;
        EXPECT_EQ(o->data(), "cached") << c.name;
    }
    // Lets the held fetches of the two fetching cases finish before the fixture is torn down.
    src.release();
}

TEST_F(QueryClientTest, AnUnobservedEntryIsDroppedSixtyMinutesAfterItsLastObserverLeft)
{
    // An owner apart from `screen`, so that the observer of "contacts" can go while the one of
    // "short" stays.
    auto owner = std::make_unique<QObject>();
    QueryObserver *o = observe(Json::array({"contacts"}), {}, owner.get());
    WAIT_FOR(o->isSuccess());
    QueryOptions shortGc;
    shortGc.gcTimeMs = 5 * kMinute;
    QueryObserver *kept = observe(Json::array({"short"}), shortGc);
    WAIT_FOR(kept->isSuccess());

    clock.advanceMs(120 * kMinute);
    client.collectGarbage();
    EXPECT_NE(client.find(Json::array({"contacts"})), nullptr) << "observed entries are never collected";

    owner.reset();  // the screen closes
    EXPECT_EQ(client.find(Json::array({"contacts"}))->observerCount(), 0);
    // The hour runs from the moment the last observer left, not from the age of the data: the
    // answer is already two hours old here, yet the entry survives 59 min 59.999 s and goes at 60
    // min.
    clock.advanceMs(60 * kMinute - 1);
    client.collectGarbage();
    EXPECT_NE(client.find(Json::array({"contacts"})), nullptr);
    clock.advanceMs(1);
    client.collectGarbage();
    EXPECT_EQ(client.find(Json::array({"contacts"})), nullptr);

    // A shorter time asked for by the use that created the entry holds.
    screen.reset();
    // Five minutes without an observer are enough for "short", where the default would have kept
    // it for sixty.
    clock.advanceMs(5 * kMinute);
    client.collectGarbage();
    EXPECT_EQ(client.find(Json::array({"short"})), nullptr);

    // Entries nobody ever observed (restored, set by hand) are collected as well.
    client.setData(Json::array({"restored"}), 1);
    clock.advanceMs(60 * kMinute);
    client.collectGarbage();
    EXPECT_EQ(client.size(), 0u);
}

TEST_F(QueryClientTest, AFailedFetchIsTriedOnceMoreAfterOneSecond)
{
    src.script = {std::nullopt, Json("second try")};
    QueryObserver *o = observe(Json::array({"report"}));
    EXPECT_EQ(src.calls, 1);
    // The retry delay runs in real time: the manual clock is not moved in this test, and still the
    // second call comes.
    QTest::qWait(300);
    EXPECT_EQ(src.calls, 1) << "the retry waits a second";
    // Between the two attempts the entry still counts as loading; the first failure is not shown
    // as an error.
    EXPECT_TRUE(o->isLoading());
    EXPECT_FALSE(o->isError());
    WAIT_FOR(src.calls == 2);
    WAIT_FOR(o->isSuccess());
    EXPECT_EQ(o->data(), "second try");
}

TEST_F(QueryClientTest, AfterTheRetryTheEntryTurnsToErrorAndKeepsItsData)
{
    QueryOptions quick;
    quick.retryDelayMs = 0;
    QueryObserver *o = observe(Json::array({"report"}), quick);
    WAIT_FOR(o->isSuccess());

    // Calls 2 and 3 use up the two failures. The third outcome is a trap: a second retry would
    // take it and turn the entry back to success.
    src.script = {std::nullopt, std::nullopt, Json("never asked")};
    client.invalidate(Json::array({"report"}));
    WAIT_FOR(o->isError());
    EXPECT_EQ(src.calls, 3) << "one fetch, one retry";
    EXPECT_EQ(o->data(), "answer 1");
    EXPECT_THROW(std::rethrow_exception(o->error()), OfflineError);

    // Without retry: one attempt.
    QueryOptions none;
    // Call 4 is the only attempt, and as no answer ever came there is no older data to keep.
    none.retry = 0;
    src.script = {std::nullopt, Json("never asked")};
    QueryObserver *single = observe(Json::array({"single"}), none);
    WAIT_FOR(single->isError());
    EXPECT_EQ(src.calls, 4);
    EXPECT_FALSE(single->hasData());
}

TEST_F(QueryClientTest, AnObserverDiesWithItsOwnerAndTheFetchStillFillsTheCache)
{
    src.hold = true;
    auto owner = std::make_unique<QObject>();
    // QPointer turns null when the observer is destroyed, which makes its death visible without
    // touching a dangling pointer.
    QPointer<QueryObserver> dying = observe(Json::array({"dashboard"}), {}, owner.get());
    QueryObserver *staying = observe(Json::array({"dashboard"}));
    QueryEntry *entry = client.find(Json::array({"dashboard"}));
    EXPECT_EQ(entry->observerCount(), 2);

    owner.reset();
    EXPECT_TRUE(dying.isNull());
    EXPECT_EQ(entry->observerCount(), 1);

    QSignalSpy spy(staying, &QueryObserver::changed);
    src.release();
    WAIT_FOR(staying->isSuccess());
    EXPECT_EQ(entry->data(), "answer 1");
    EXPECT_EQ(src.calls, 1);

    // The last observer leaves mid-fetch: the answer still lands for the next screen.
    staying->refetch();
    screen.reset();
    src.release();
    // Looked up through the client, because `staying` was destroyed together with the screen.
    WAIT_FOR(client.find(Json::array({"dashboard"}))->data() == Json("answer 2"));
}

TEST_F(QueryClientTest, InvalidateMarksAPrefixStaleAndRefetchesOnlyWhatIsObserved)
{
    QueryObserver *sells1 = observe(Json::array({"sells", 1}));
    QueryObserver *contacts = observe(Json::array({"contacts"}));
    QueryObserver *other = observe(Json::array({"sells-summary"}));  // another dataset, not a prefix match
    client.setData(Json::array({"sells", 2}), "unobserved");
    WAIT_FOR(sells1->isSuccess() && contacts->isSuccess() && other->isSuccess());
    ASSERT_EQ(src.calls, 3);

    // Covers ["sells",1] and ["sells",2], but just the first has an observer, so one fetch is
    // added and the count goes from 3 to 4.
    client.invalidate(Json::array({"sells"}));
    EXPECT_EQ(src.calls, 4);
    WAIT_FOR(sells1->data() == Json("answer 4"));
    // A landed answer lifts the mark. The unobserved entry keeps both its mark and its old data
    // until someone needs it.
    EXPECT_FALSE(client.find(Json::array({"sells", 1}))->isInvalidated());
    EXPECT_TRUE(client.find(Json::array({"sells", 2}))->isInvalidated());
    EXPECT_EQ(client.find(Json::array({"sells", 2}))->data(), "unobserved");
    EXPECT_FALSE(client.find(Json::array({"contacts"}))->isInvalidated());
    EXPECT_FALSE(client.find(Json::array({"sells-summary"}))->isInvalidated());
    // The invalidated entry is fetched by its next observer although it is young.
    observe(Json::array({"sells", 2}));
    EXPECT_EQ(src.calls, 5);
}

TEST_F(QueryClientTest, AFetchThatPredatesAnInvalidationNeverLands)
{
    src.hold = true;
    QueryObserver *o = observe(Json::array({"stock", 7}));
    // The second call starts although the first still runs: joining it would hand out an answer
    // read before the change.
    client.invalidate(Json::array({"stock"}));  // a sale was saved while the read was on its way
    EXPECT_EQ(src.calls, 2);
    // Both waiters wake, but call 1 does not match 2 and keeps waiting, so the newer answer
    // arrives first.
    src.release(2);
    WAIT_FOR(o->isSuccess());
    EXPECT_EQ(o->data(), "answer 2");
    src.release(1);  // the older answer arrives last
    // There is no event to wait for when nothing should happen, so the loop runs for a moment to
    // give a wrong landing its chance.
    QTest::qWait(20);
    EXPECT_EQ(o->data(), "answer 2");
    EXPECT_TRUE(o->isSuccess());
}

TEST_F(QueryClientTest, TheNetworkComingBackRefetchesObservedStaleEntries)
{
    DeviceNetwork device;
    client.followNetwork(&device);
    const std::int64_t old = clock.nowMs() - 10 * kMinute;
    client.setData(Json::array({"fresh"}), "f");
    client.setData(Json::array({"stale"}), "s", old);
    client.setData(Json::array({"unobserved"}), "u", old);
    client.setData(Json::array({"disabled"}), "d", old);
    QueryOptions off;
    off.enabled = false;
    observe(Json::array({"fresh"}));
    observe(Json::array({"disabled"}), off);
    QueryOptions waits;
    waits.staleTimeMs = 60 * kMinute;  // not stale for this screen yet
    // At ten minutes old the data is past the default stale time but within the sixty minutes this
    // observer allows, so observing it fetches nothing.
    QueryObserver *stale = observe(Json::array({"stale"}), waits);
    ASSERT_EQ(src.calls, 0);

    // "stale" is now 70 minutes old against a limit of 60, and "fresh" is 60 minutes old against
    // the default of 5.
    clock.advanceMs(60 * kMinute);
    device.setOnline(false);
    EXPECT_EQ(src.calls, 0);
    device.setOnline(true);
    EXPECT_EQ(src.calls, 2);  // "stale" and "fresh" (now an hour old); never the others
    WAIT_FOR(stale->data() != "s");
    EXPECT_EQ(client.find(Json::array({"unobserved"}))->data(), "u");
    EXPECT_EQ(client.find(Json::array({"disabled"}))->data(), "d");
}

TEST_F(QueryClientTest, ClearDropsEveryEntryAndAnswersFromBeforeNeverLand)
{
    src.hold = true;
    // This observer outlives clear(): it loses its data and its running fetch, but is not
    // destroyed.
    QueryObserver *o = observe(Json::array({"users-all"}));
    client.setData(Json::array({"products"}), "p");
    client.clear();
    EXPECT_EQ(client.find(Json::array({"products"})), nullptr);
    EXPECT_FALSE(o->hasData());
    EXPECT_FALSE(o->isFetching());
    src.release();  // the previous user's answer arrives
    QTest::qWait(20);
    EXPECT_FALSE(o->hasData());
    // The observer stays usable.
    src.hold = false;
    o->refetch();
    WAIT_FOR(o->isSuccess());
    // The number tells the two fetches apart: "answer 1" would mean that the dropped call had
    // landed after all.
    EXPECT_EQ(o->data(), "answer 2");
}

TEST_F(QueryClientTest, WriteRunnerRunsOnceAndReportsToTheScreen)
{
    int attempts = 0;
    bool failNext = true;
    // Captures the locals by reference, so each write must end before the test does. `failNext` is
    // read after the sleep, not when the write starts.
    Mutation::Operation save = [&](Json input) -> QCoro::Task<Json> {
        ++attempts;
        // Suspends the write, so that mutate() returns with the operation still pending.
        co_await sleepMs(5);
        if (failNext) throw ApiError(422, "El nombre es obligatorio", nullptr);
        co_return Json{{"saved", input}};
    };
    QueryObserver *list = observe(Json::array({"contacts", "list"}));
    WAIT_FOR(list->isSuccess());

    // The screen is the parent and deletes the runner, so `m` must not be used after
    // screen.reset().
    auto *m = new Mutation(save, screen.get());
    m->setInvalidates(&client, {Json::array({"contacts"})});
    QSignalSpy pending(m, &Mutation::pendingChanged);
    std::exception_ptr seen;
    m->mutate("Ana", {}, [&](std::exception_ptr e) { seen = e; });
    EXPECT_TRUE(m->isPending());
    WAIT_FOR(seen != nullptr);
    EXPECT_EQ(attempts, 1) << "writes are never retried";
    EXPECT_FALSE(m->isPending());
    EXPECT_EQ(m->state(), Mutation::State::Error);
    // One change when the write starts and one when it ends.
    ASSERT_EQ(pending.count(), 2);
    EXPECT_EQ(src.calls, 1) << "a refused write invalidates nothing";

    failNext = false;
    Json result;
    m->mutate("Ana", [&](const Json &r) { result = r; });
    WAIT_FOR(!result.is_null());
    EXPECT_EQ(result, (Json{{"saved", "Ana"}}));
    EXPECT_EQ(src.calls, 2) << "the contacts list is read again";

    // The screen closes while the write runs: it still finishes and invalidates, quietly.
    bool handled = false;
    // Both callbacks set the same flag, so either one running after its screen has closed would be
    // noticed.
    m->mutate("Luis", [&](const Json &) { handled = true; }, [&](std::exception_ptr) { handled = true; });
    screen.reset();
    WAIT_FOR(attempts == 3);
    // The list lost its observer with the screen, so the invalidation shows as a mark on the entry
    // instead of a new fetch.
    WAIT_FOR(client.find(Json::array({"contacts", "list"}))->isInvalidated());
    QTest::qWait(20);
    EXPECT_FALSE(handled);
}

TEST_F(QueryClientTest, PrefetchSkipsFreshDataAndSwallowsFailures)
{
    client.setData(Json::array({"catalog", 1}), "fresh");
    blockOn(client.prefetch(Json::array({"catalog", 1}), src.fetcher()));
    EXPECT_EQ(src.calls, 0);
    // Two failures, because the default options grant one retry. Its one-second delay is real, so
    // this prefetch takes about that long.
    src.script = {std::nullopt, std::nullopt};
    blockOn(client.prefetch(Json::array({"catalog", 2}), src.fetcher()));
    EXPECT_EQ(src.calls, 2);
    // The failure stays readable on the entry although prefetch() did not throw; fetchQuery()
    // below passes its failure on to the caller.
    EXPECT_TRUE(client.find(Json::array({"catalog", 2}))->status() == QueryStatus::Error);
    EXPECT_THROW(blockOn(client.fetchQuery(Json::array({"catalog", 3}), [&]() -> QCoro::Task<Json> {
                     throw ApiError(403, "Sin permiso", nullptr);
                     // Not reached, but a lambda without any co_ keyword would be a plain
                     // function, and the throw would leave the call itself instead of the task.
                     co_return Json();
                 }, QueryOptions{.retry = 0})),
                 ApiError);
}

#include "query_client_test.moc"
