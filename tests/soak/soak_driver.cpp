// tdx-soak-driver: the program's own services (HTTP client, session, connectivity monitor, outbox,
// sync engine, sale and payment calls) making sales and payments against a running erp-sim, the
// way the sale screen does, while tdx-soak-run kills it at random moments and restarts it on the
// same data directory.
//
//   tdx-soak-driver --data DIR --base URL --sales N --payments M --seed S
//                   [--timeout-ms 1500] [--pace-ms 20] [--probe-ms 300] [--drain]
//
// Without --drain: carries on from the journal (see soak_journal.h) until every sale and payment
// has been made, then runs a few syncs.
// With --drain: syncs until two runs in a row leave the same failed rows and nothing else, then
// writes the outbox to DIR/outbox_final.json. Exit status 0 when done.
#include "soak_journal.h"

#include "host/async.h"
#include "lib/erp/sales.h"
#include "lib/pos/counter_writes.h"
#include "lib/services.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QNetworkAccessManager>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>

namespace tdx::soak {
namespace {

struct Args {
    QString data;
    QString base;
    int sales = 100;
    int payments = 30;
    std::uint64_t seed = 1;
    int timeoutMs = 1500;
    int paceMs = 20;
    int probeMs = 300;
    bool drain = false;
};

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: tdx-soak-driver --data DIR --base URL --sales N --payments M --seed S "
                         "[--timeout-ms MS] [--pace-ms MS] [--probe-ms MS] [--drain]\n");
    std::exit(2);
}

Args parseArgs(const QStringList &argv)
{
    Args a;
    for (int i = 1; i < argv.size(); ++i) {
        const QString arg = argv[i];
        auto value = [&]() -> QString {
            if (i + 1 >= argv.size()) usage();
            return argv[++i];
        };
        if (arg == QLatin1String("--data")) a.data = value();
        else if (arg == QLatin1String("--base")) a.base = value();
        else if (arg == QLatin1String("--sales")) a.sales = value().toInt();
        else if (arg == QLatin1String("--payments")) a.payments = value().toInt();
        else if (arg == QLatin1String("--seed")) a.seed = value().toULongLong();
        else if (arg == QLatin1String("--timeout-ms")) a.timeoutMs = value().toInt();
        else if (arg == QLatin1String("--pace-ms")) a.paceMs = value().toInt();
        else if (arg == QLatin1String("--probe-ms")) a.probeMs = value().toInt();
        else if (arg == QLatin1String("--drain")) a.drain = true;
        else usage();
    }
    if (a.data.isEmpty() || a.base.isEmpty()) usage();
    return a;
}

// Appends lines and forces each to disk before the driver goes on.
class JournalWriter {
public:
    explicit JournalWriter(const std::string &path)
    {
        m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (m_fd < 0) {
            std::perror("journal");
            std::exit(3);
        }
    }
    ~JournalWriter() { ::close(m_fd); }

    void write(const Json &entry)
    {
        const std::string line = entry.dump() + "\n";
        // One write() per line: a kill leaves a whole line or none (a torn tail is skipped).
        if (::write(m_fd, line.data(), line.size()) != ssize_t(line.size()) || ::fsync(m_fd) != 0) {
            std::perror("journal");
            std::exit(3);
        }
    }

private:
    int m_fd = -1;
};

// The op plan is a pure function of the seed, so every restart agrees on what op k is.
struct Plan {
    std::vector<char> isPayment;  // per op index
};

Plan makePlan(const Args &a)
{
    Plan p;
    // The first few ops are sales, so that payments find something to pay.
    const int lead = std::min(a.sales, 5);
    std::vector<char> rest(std::size_t(a.sales - lead + a.payments), 0);
    std::fill(rest.begin(), rest.begin() + a.payments, 1);
    std::mt19937_64 rng(a.seed * 7919 + 17);
    std::shuffle(rest.begin(), rest.end(), rng);
    p.isPayment.assign(std::size_t(lead), 0);
    p.isPayment.insert(p.isPayment.end(), rest.begin(), rest.end());
    return p;
}

std::mt19937_64 opRng(const Args &a, int op) { return std::mt19937_64(a.seed * 1000003ull + std::uint64_t(op)); }

// Products 1..80, one or two lines.
std::vector<int> saleProducts(std::mt19937_64 &rng)
{
    const int lines = std::uniform_int_distribution<int>(1, 2)(rng);
    std::vector<int> out;
    for (int i = 0; i < lines; ++i) out.push_back(std::uniform_int_distribution<int>(1, 80)(rng));
    return out;
}

// The program's services on the soak's data folder, built as the program builds them; the
// device network is never watched (always online) and credentials stay in memory.
struct Services : tdx::Services {
    explicit Services(const Args &a) : tdx::Services(options(a))
    {
        // The program waits 20 s for an answer; the soak shortens that wait through the network
        // layer, so a slow answer fails the same way (no answer: OfflineError), only sooner.
        http->network()->setTransferTimeout(a.timeoutMs);
        // The counter's writes, as its module's setup registers them in the program.
        registerCounterWrites(*writes);
    }

    static ServiceOptions options(const Args &a)
    {
        ServiceOptions o;
        o.paths = HostPaths{a.data, a.data + QStringLiteral("/cache")};
        o.origin = a.base;
        o.vault = std::make_unique<MemoryVault>();
        return o;
    }

    SaleServices sale() { return SaleServices{api.get(), connectivity.get(), outbox.get(), secureStore.get(), logger.get()}; }
};

QCoro::Task<> loginUntilDone(Services &s)
{
    // Login is not faulted, but the sim may still be starting.
    for (int attempt = 0;; ++attempt) {
        try {
            const QString user = QStringLiteral("admin");
            const QString password = QStringLiteral("tiendix123");
            co_await s.auth->login(user, password);
            co_return;
        } catch (const std::exception &e) {
            if (attempt > 50) throw;
        }
        co_await sleepMs(200);
    }
}

// One run of the sync engine, waiting for a run someone else started to end first.
QCoro::Task<> syncOnce(Services &s)
{
    while (s.sync->syncing()) co_await sleepMs(20);
    co_await s.sync->sync();
}

// True when no row is waiting: the outbox is empty or holds only failed rows.
QCoro::Task<bool> onlyFailedLeft(Services &s)
{
    const std::vector<OutboxItem> rows = co_await s.outbox->all();
    for (const OutboxItem &r : rows)
        if (r.status != OutboxStatus::Failed) co_return false;
    co_return true;
}

// The transaction id when the program reported the sale as recorded, else 0.
QCoro::Task<std::int64_t> makeSale(Services &s, JournalWriter &journal, int op, std::vector<int> products)
{
    SellInput in;
    in.location_id = 1;
    in.contact_id = 1;
    in.transaction_date = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    in.status = QStringLiteral("final");
    // The key createSell would make itself, made here so the journal knows it before the call.
    in.idempotency_key = newIdempotencyKey();
    double total = 0;
    for (int p : products) {
        SellProductLine line;
        line.product_id = p;
        line.variation_id = p;
        line.quantity = 1;
        line.unit_price = 5 + p / 4.0;
        total += line.unit_price;
        in.products.push_back(line);
    }
    SellPaymentLine cash;
    cash.amount = total;
    cash.method = QStringLiteral("cash");
    in.payments = std::vector<SellPaymentLine>{cash};

    journal.write({{"t", "sale"}, {"op", op}, {"key", in.idempotency_key->toStdString()}, {"products", products}});
    Json report = {{"t", "sale_report"}, {"op", op}};
    std::int64_t recordedId = 0;
    try {
        const Sell sold = co_await createSell(s.sale(), std::move(in));
        if (sold.offline) {
            report["outcome"] = outcomeName(Outcome::Queued);
            report["id"] = -sold.id;
        } else {
            report["outcome"] = outcomeName(Outcome::Recorded);
            report["id"] = sold.id;
            recordedId = sold.id;
        }
    } catch (const ApiError &e) {
        report["outcome"] = outcomeName(e.status == 400 ? Outcome::Refused : Outcome::Error);
        report["status"] = e.status;
        report["message"] = e.message.toStdString();
    } catch (const std::exception &e) {
        report["outcome"] = outcomeName(Outcome::Error);
        report["message"] = e.what();
    }
    journal.write(report);
    co_return recordedId;
}

QCoro::Task<> makePayment(Services &s, JournalWriter &journal, int op, std::int64_t transaction)
{
    // The key addTransactionPayment would make itself, made here so the journal knows it first.
    const int amountCents = 100 + op;
    PaymentInput pay;
    pay.amount = amountCents / 100.0;
    pay.method = QStringLiteral("bank_transfer");
    pay.idempotency_key = newIdempotencyKey();
    journal.write({{"t", "payment"}, {"op", op}, {"key", pay.idempotency_key->toStdString()}, {"transaction", transaction},
                   {"amount_cents", amountCents}});
    Json report = {{"t", "payment_report"}, {"op", op}};
    try {
        const Json answer = co_await addTransactionPayment(s.sale(), transaction, pay);
        const bool queued = answer.is_object() && answer.value("_offline", false);
        report["outcome"] = outcomeName(queued ? Outcome::Queued : Outcome::Recorded);
    } catch (const ApiError &e) {
        report["outcome"] = outcomeName(e.status == 400 ? Outcome::Refused : Outcome::Error);
        report["status"] = e.status;
        report["message"] = e.message.toStdString();
    } catch (const std::exception &e) {
        report["outcome"] = outcomeName(Outcome::Error);
        report["message"] = e.what();
    }
    journal.write(report);
}

QCoro::Task<int> runOps(Services &s, const Args &a)
{
    const std::string journalPath = (a.data + QStringLiteral("/journal.jsonl")).toStdString();
    JournalState st = readJournal(journalPath);
    JournalWriter journal(journalPath);

    co_await loginUntilDone(s);
    // As at the program's start-up: the server coming back drains the outbox; a check now and
    // on every failure; a sync run now. The probe also runs every --probe-ms (not only every
    // 20 s), so that offline spells end at soak speed, as they would between a cashier's sales.
    SyncEngine *sync = s.sync.get();
    s.connectivity->setOnRecovered([sync] { sync->syncInBackground(); });
    s.connectivity->startConnectivity();
    s.sync->startSync();
    QTimer probe;
    Connectivity *connectivity = s.connectivity.get();
    QObject::connect(&probe, &QTimer::timeout, [connectivity] { spawn(connectivity->check().then([](bool) {})); });
    probe.start(a.probeMs);

    std::vector<std::int64_t> recorded;
    for (const auto &[op, e] : st.sales)
        if (e.outcome == Outcome::Recorded && e.id > 0) recorded.push_back(e.id);

    const Plan plan = makePlan(a);
    for (int op = st.nextOp; op < int(plan.isPayment.size()); ++op) {
        std::mt19937_64 rng = opRng(a, op);
        if (plan.isPayment[std::size_t(op)]) {
            if (recorded.empty()) {
                journal.write({{"t", "payment_skipped"}, {"op", op}});
                continue;
            }
            const std::int64_t tx = recorded[std::uniform_int_distribution<std::size_t>(0, recorded.size() - 1)(rng)];
            co_await makePayment(s, journal, op, tx);
        } else {
            std::vector<int> products = saleProducts(rng);
            // Payments go to sales the program reported as recorded in this or an earlier life.
            const std::int64_t id = co_await makeSale(s, journal, op, std::move(products));
            if (id > 0) recorded.push_back(id);
        }
        if (a.paceMs > 0) co_await sleepMs(a.paceMs);
    }

    // Every sale and payment made: a few sync runs in this life, where kills may still land.
    // Under chaos a run rarely gets through a long queue (refused rows are retried on every run
    // and any unanswered request ends it), so what still waits goes out in the final drain.
    for (int round = 0; round < 5; ++round) {
        co_await syncOnce(s);
        if (co_await onlyFailedLeft(s)) break;
        co_await sleepMs(100);
    }
    co_return 0;
}

QCoro::Task<int> drain(Services &s, const Args &a)
{
    co_await loginUntilDone(s);
    std::set<std::int64_t> lastFailed;
    bool settledOnce = false;
    for (int round = 0; round < 100; ++round) {
        co_await syncOnce(s);
        const std::vector<OutboxItem> rows = co_await s.outbox->all();
        std::set<std::int64_t> failed;
        bool waiting = false;
        for (const OutboxItem &r : rows) {
            if (r.status == OutboxStatus::Failed) failed.insert(r.id);
            else waiting = true;
        }
        if (!waiting && settledOnce && failed == lastFailed) {
            Json out = Json::array();
            for (const OutboxItem &r : rows) out.push_back(r);
            QFile file(a.data + QStringLiteral("/outbox_final.json"));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) co_return 1;
            file.write(QByteArray::fromStdString(out.dump(1)));
            co_return 0;
        }
        settledOnce = !waiting;
        lastFailed = failed;
        co_await sleepMs(200);
    }
    std::fprintf(stderr, "tdx-soak-driver: the outbox never settled\n");
    co_return 1;
}

}  // namespace
}  // namespace tdx::soak

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const tdx::soak::Args args = tdx::soak::parseArgs(app.arguments());
    QDir().mkpath(args.data);
    tdx::soak::Services services(args);
    try {
        return args.drain ? tdx::blockOn(tdx::soak::drain(services, args)) : tdx::blockOn(tdx::soak::runOps(services, args));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tdx-soak-driver: %s\n", e.what());
        return 1;
    }
}
