// tdx-soak-run: the fault soak. Starts tdx-erp-sim with seeded chaos, runs tdx-soak-driver on one
// data directory and kills it with SIGKILL after a random number of operations (fixed seed),
// at a random moment inside the last one, restarting it until
// it has made every sale and payment and its outbox has settled; then turns the chaos off, lets
// a last driver drain the outbox, and compares what the program reported (the journal) and what
// it still holds (the outbox) with what the server recorded.
//
//   tdx-soak-run --sim PATH --driver PATH --work DIR [--sales 1000] [--payments 200]
//                [--rate 0.2] [--seed 1] [--min-kills 20] [--kill-min-ops 1]
//                [--kill-max-ops 10] [--kill-jitter-ms 200] [--timeout-ms 1500] [--burst 2]
//
// A life ends once the driver has begun --kill-min-ops to --kill-max-ops new operations (read
// from its journal), after a further 0 to --kill-jitter-ms: kills follow the work done, so a
// fast machine makes as many as a slow one. A life that begins nothing for a minute is killed too.
//
// --burst 1 makes a dropped connection last one request only (the program must not resend a
// write by itself, so that changes nothing it reports).
//
// Exit status 0 when no sale or payment was lost, duplicated or invented, every refusal ended
// where it should, and at least --min-kills kills happened. Sales and payments are matched to
// the server's records by their idempotency keys.
#include "soak_journal.h"

#include <httplib.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace tdx::soak {
namespace {

using Clock = std::chrono::steady_clock;

struct Args {
    std::string sim, driver, work;
    int sales = 1000;
    int payments = 200;
    double rate = 0.2;
    std::uint64_t seed = 1;
    int minKills = 20;
    int killMinOps = 1;
    int killMaxOps = 10;
    int killJitterMs = 200;
    int timeoutMs = 1500;
    int burst = 2;
};

// Products the sim refuses with HTTP 200, and the message it answers.
const std::map<int, std::string> kRefused = {
    {7, "Producto descontinuado: no se puede vender"},
    {23, "Stock insuficiente para Producto 23 en Sucursal Central (disponible: 0)"},
    {38, "Producto bloqueado por auditoría de inventario"},
};

[[noreturn]] void usage()
{
    std::cerr << "usage: tdx-soak-run --sim PATH --driver PATH --work DIR [--sales N] [--payments M] [--rate R]\n"
                 "                    [--seed S] [--min-kills K] [--kill-min-ops N] [--kill-max-ops N]\n"
                 "                    [--kill-jitter-ms MS] [--timeout-ms MS] [--burst B]\n";
    std::exit(2);
}

Args parseArgs(int argc, char **argv)
{
    Args a;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage();
            return argv[++i];
        };
        if (arg == "--sim") a.sim = value();
        else if (arg == "--driver") a.driver = value();
        else if (arg == "--work") a.work = value();
        else if (arg == "--sales") a.sales = std::stoi(value());
        else if (arg == "--payments") a.payments = std::stoi(value());
        else if (arg == "--rate") a.rate = std::stod(value());
        else if (arg == "--seed") a.seed = std::stoull(value());
        else if (arg == "--min-kills") a.minKills = std::stoi(value());
        else if (arg == "--kill-min-ops") a.killMinOps = std::stoi(value());
        else if (arg == "--kill-max-ops") a.killMaxOps = std::stoi(value());
        else if (arg == "--kill-jitter-ms") a.killJitterMs = std::stoi(value());
        else if (arg == "--timeout-ms") a.timeoutMs = std::stoi(value());
        else if (arg == "--burst") a.burst = std::stoi(value());
        else usage();
    }
    if (a.sim.empty() || a.driver.empty() || a.work.empty() || a.killMinOps < 1 || a.killMaxOps < a.killMinOps ||
        a.killJitterMs < 0)
        usage();
    return a;
}

// Starts a program with stdout and stderr appended to `log` (or stdout into a pipe).
pid_t spawnProcess(const std::vector<std::string> &argv, const std::string &log, int *stdoutPipe = nullptr)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int fds[2] = {-1, -1};
    if (stdoutPipe) {
        if (pipe(fds) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    std::vector<char *> args;
    for (const auto &s : argv) args.push_back(const_cast<char *>(s.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
    if (stdoutPipe) {
        close(fds[1]);
        *stdoutPipe = fds[0];
    }
    return pid;
}

// The sim's first line: "tdx-erp-sim listening on http://127.0.0.1:PORT (seed demo)".
int readSimPort(int fd)
{
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') line += c;
    const auto colon = line.rfind(':');
    if (line.find("listening on") == std::string::npos || colon == std::string::npos)
        throw std::runtime_error("tdx-erp-sim did not start: " + line);
    return std::atoi(line.c_str() + colon + 1);
}

Json call(httplib::Client &c, const std::string &method, const std::string &path, const Json &body = nullptr)
{
    httplib::Result r = method == "GET"      ? c.Get(path.c_str())
                        : method == "DELETE" ? c.Delete(path.c_str())
                        : method == "PUT"    ? c.Put(path.c_str(), body.dump(), "application/json")
                        : method == "PATCH"  ? c.Patch(path.c_str(), body.dump(), "application/json")
                                             : c.Post(path.c_str(), body.dump(), "application/json");
    if (!r || r->status >= 300) throw std::runtime_error("sim control " + method + " " + path + " failed");
    return Json::parse(r->body);
}

struct Tally {
    int salesMade = 0, recorded = 0, unconfirmed = 0, queued = 0, refused = 0, errors = 0, inDoubt = 0;
    int queuedThenRefused = 0, inDoubtOnServer = 0, inDoubtAbsent = 0;
    int onServer = 0, duplicates = 0, lost = 0, unexpected = 0, refusalMismatch = 0, leftInOutbox = 0;
    int paymentsMade = 0, paySent = 0, payQueued = 0, payFailed = 0, payInDoubt = 0, paySkipped = 0;
    int paymentsOnServer = 0, paymentsDuplicated = 0, paymentsLost = 0, paymentsUnexpected = 0;
    // Extra copies by what the program reported: a payment reported as sent (it never went
    // through the outbox) can only have been doubled below the program, by a resend of the
    // network layer; a queued one by a replay of a request the server had already committed.
    std::map<std::string, int> duplicatedBy;
    std::vector<std::string> problems;
};

void problem(Tally &t, const std::string &what)
{
    if (t.problems.size() < 40) t.problems.push_back(what);
}

// The message the sim refuses a sale with: that of its first refused line, if any.
std::optional<std::string> expectedRefusal(const std::vector<int> &products)
{
    for (int p : products)
        if (auto it = kRefused.find(p); it != kRefused.end()) return it->second;
    return std::nullopt;
}

Tally check(const JournalState &journal, const Json &outbox, const Json &serverSales, const std::set<int> &baseline)
{
    Tally t;
    std::map<std::string, int> serverByKey;
    std::map<std::string, int> paymentsByKey;  // the driver's payments (bank transfers) by key
    for (const Json &s : serverSales) {
        if (baseline.contains(s.value("id", 0))) continue;
        ++t.onServer;
        ++serverByKey[s.value("idempotency_key", "")];
        for (const Json &p : s.value("payments", Json::array()))
            if (p.value("method", "") == "bank_transfer") ++paymentsByKey[p.value("idempotency_key", "")];
    }
    std::map<std::string, const Json *> outboxByKey;
    int outboxPayments = 0;
    for (const Json &row : outbox) {
        if (row.value("kind", "") == "payment") {
            ++outboxPayments;
            continue;
        }
        const Json payload = row.value("payload", Json());
        if (payload.is_object() && payload.contains("sells") && !payload["sells"].empty())
            outboxByKey[payload["sells"][0].value("idempotency_key", "")] = &row;
    }

    std::set<std::string> journalKeys;
    for (const auto &[op, e] : journal.sales) {
        ++t.salesMade;
        journalKeys.insert(e.key);
        const int count = serverByKey.contains(e.key) ? serverByKey[e.key] : 0;
        const Json *row = outboxByKey.contains(e.key) ? outboxByKey[e.key] : nullptr;
        const auto refusal = expectedRefusal(e.products);
        const std::string label = "sale op " + std::to_string(op) + " (" + outcomeName(e.outcome) + ", key " + e.key + ")";
        if (count > 1) {
            ++t.duplicates;
            problem(t, label + ": on the server " + std::to_string(count) + " times");
        }
        // A refused sale that was queued ends failed in the outbox with the server's words.
        auto failedWithRefusal = [&] {
            return row && row->value("status", "") == "failed" && refusal && row->value("error", Json()) == Json(*refusal);
        };
        switch (e.outcome) {
        case Outcome::Recorded:
        case Outcome::Unconfirmed:
            (e.outcome == Outcome::Recorded ? t.recorded : t.unconfirmed)++;
            if (count == 0) {
                ++t.lost;
                problem(t, label + ": reported recorded, not on the server");
            }
            if (row) {
                ++t.leftInOutbox;
                problem(t, label + ": reported recorded, still in the outbox");
            }
            break;
        case Outcome::Queued:
            ++t.queued;
            if (refusal) {
                if (count == 0 && failedWithRefusal()) {
                    ++t.queuedThenRefused;
                } else {
                    ++t.refusalMismatch;
                    problem(t, label + ": a refused product, but not failed in the outbox with \"" + *refusal + "\"");
                }
            } else if (count == 0) {
                ++t.lost;
                problem(t, label + ": reported queued, never reached the server");
            } else if (row) {
                ++t.leftInOutbox;
                problem(t, label + ": on the server and still in the outbox");
            }
            break;
        case Outcome::Refused:
            ++t.refused;
            if (count > 0 || row || !refusal || e.message != *refusal) {
                ++t.refusalMismatch;
                problem(t, label + ": refused with \"" + e.message + "\"; on server " + std::to_string(count) +
                               (row ? ", in the outbox" : ""));
            }
            break;
        case Outcome::Error:
            ++t.errors;
            if (count > 0 || row) {
                ++t.unexpected;
                problem(t, label + ": reported failed (" + e.message + ") but recorded or queued");
            }
            break;
        case Outcome::None:
            ++t.inDoubt;
            // Killed between the call and its report: the cashier was told nothing we know of.
            // It may be on the server (once) or not; if queued, it must have been delivered or,
            // when refused, be failed in the outbox.
            if (count == 1) ++t.inDoubtOnServer;
            else if (count == 0) ++t.inDoubtAbsent;
            if (row && !(refusal && failedWithRefusal())) {
                ++t.leftInOutbox;
                problem(t, label + ": in doubt and still waiting in the outbox");
            }
            if (refusal && count > 0) {
                ++t.refusalMismatch;
                problem(t, label + ": a refused product on the server");
            }
            break;
        }
    }
    for (const auto &[key, count] : serverByKey)
        if (!journalKeys.contains(key)) {
            t.unexpected += count;
            problem(t, "sale on the server the driver never made (key \"" + key + "\")");
        }
    for (const auto &[key, row] : outboxByKey)
        if (!journalKeys.contains(key)) problem(t, "outbox row the driver never made (key \"" + key + "\")");

    std::set<std::string> made;
    for (const auto &[op, p] : journal.payments) {
        ++t.paymentsMade;
        made.insert(p.key);
        const int count = paymentsByKey.contains(p.key) ? paymentsByKey[p.key] : 0;
        t.paymentsOnServer += count;
        const std::string label = "payment op " + std::to_string(op) + " (" + outcomeName(p.outcome) + ")";
        switch (p.outcome) {
        case Outcome::Recorded:
        case Outcome::Queued:
            (p.outcome == Outcome::Recorded ? t.paySent : t.payQueued)++;
            if (count == 0) {
                ++t.paymentsLost;
                problem(t, label + ": reported made, not on the server");
            }
            break;
        case Outcome::None: ++t.payInDoubt; break;
        default:
            ++t.payFailed;
            if (count > 0) {
                ++t.paymentsUnexpected;
                problem(t, label + ": reported failed (" + p.message + ") but on the server");
            }
            continue;
        }
        if (count > 1) {
            t.paymentsDuplicated += count - 1;
            t.duplicatedBy[outcomeName(p.outcome)] += count - 1;
            problem(t, label + ": on the server " + std::to_string(count) + " times");
        }
    }
    t.paySkipped = int(journal.skipped.size());
    for (const auto &[key, count] : paymentsByKey)
        if (!made.contains(key)) {
            t.paymentsUnexpected += count;
            problem(t, "payment on the server the driver never made");
        }
    if (outboxPayments > 0) {
        t.leftInOutbox += outboxPayments;
        problem(t, std::to_string(outboxPayments) + " payment(s) left failed in the outbox");
    }
    return t;
}

}  // namespace
}  // namespace tdx::soak

int main(int argc, char **argv)
{
    using namespace tdx::soak;
    const Args a = parseArgs(argc, argv);
    namespace fs = std::filesystem;
    fs::remove_all(a.work);
    fs::create_directories(a.work + "/data");
    const std::string data = a.work + "/data";
    const std::string driverLog = a.work + "/driver.log";
    const auto started = Clock::now();

    int simOut = -1;
    const pid_t sim = spawnProcess({a.sim, "--port", "0", "--seed", "demo"}, a.work + "/sim.log", &simOut);
    auto stopSim = [sim] {
        kill(sim, SIGTERM);
        waitpid(sim, nullptr, 0);
    };
    int status = 1;
    try {
        const int port = readSimPort(simOut);
        const std::string base = "http://127.0.0.1:" + std::to_string(port);
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(30);

        std::set<int> baseline;
        // Named: a loop over a member of the temporary answer would outlive it.
        const Json before = call(c, "GET", "/__sim/sales");
        for (const Json &s : before["data"]) baseline.insert(s.value("id", 0));
        Json refused = Json::object();
        for (const auto &[id, msg] : kRefused) refused[std::to_string(id)] = msg;
        call(c, "PUT", "/__sim/refused-products", refused);
        // Stock refusals would depend on the order sales arrive in; the refused products above
        // are the known subset.
        call(c, "PATCH", "/__sim/business", {{"allow_overselling", true}});
        call(c, "POST", "/__sim/chaos",
             {{"seed", a.seed}, {"rate", a.rate}, {"delay_ms", a.timeoutMs + 1500}, {"path", "/connector/api/"},
              {"method", "POST"}, {"burst", a.burst}});

        const std::vector<std::string> driverArgs = {
            a.driver,   "--data",         data,
            "--base",   base,             "--sales",
            std::to_string(a.sales),      "--payments",
            std::to_string(a.payments),   "--seed",
            std::to_string(a.seed),       "--timeout-ms",
            std::to_string(a.timeoutMs)};

        std::mt19937_64 rng(a.seed ^ 0x5eedULL);
        int kills = 0, lives = 0, crashes = 0;
        for (;;) {
            ++lives;
            const pid_t pid = spawnProcess(driverArgs, driverLog);
            // The life ends a number of operations after the ones already begun, plus a jitter so
            // the kill lands anywhere inside the last one (before, during or after its request).
            const std::string journalPath = data + "/journal.jsonl";
            const int startOps = readJournal(journalPath).nextOp;
            const int lifeOps = std::uniform_int_distribution<int>(a.killMinOps, a.killMaxOps)(rng);
            const int jitterMs = std::uniform_int_distribution<int>(0, a.killJitterMs)(rng);
            auto deadline = Clock::now() + std::chrono::minutes(1);
            bool counted = false;
            int st = 0;
            bool exited = false;
            while (Clock::now() < deadline) {
                if (waitpid(pid, &st, WNOHANG) == pid) {
                    exited = true;
                    break;
                }
                if (!counted && readJournal(journalPath).nextOp - startOps >= lifeOps) {
                    counted = true;
                    deadline = Clock::now() + std::chrono::milliseconds(jitterMs);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
            }
            if (!exited) {
                kill(pid, SIGKILL);
                waitpid(pid, &st, 0);
                ++kills;
                continue;
            }
            if (WIFEXITED(st) && WEXITSTATUS(st) == 0) break;
            ++crashes;
            std::cerr << "soak: driver life " << lives << " ended with status " << st << " (see " << driverLog << ")\n";
            if (crashes >= 3) throw std::runtime_error("the driver keeps failing");
        }

        const Json chaos = call(c, "DELETE", "/__sim/chaos")["data"];
        // The outbox's last rows go out without faults; what stays failed was refused.
        const pid_t drainer = spawnProcess([&] {
            auto v = driverArgs;
            v.push_back("--drain");
            return v;
        }(), driverLog);
        int st = 0;
        waitpid(drainer, &st, 0);
        if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) throw std::runtime_error("the final drain failed (see " + driverLog + ")");

        const JournalState journal = readJournal(data + "/journal.jsonl");
        std::ifstream outboxFile(data + "/outbox_final.json");
        const Json outbox = Json::parse(outboxFile);
        const Json server = call(c, "GET", "/__sim/sales")["data"];
        const Tally t = check(journal, outbox, server, baseline);
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();

        std::printf("soak: %d sales, %d payments, fault rate %.0f %%, seed %llu\n", a.sales, a.payments, a.rate * 100,
                    static_cast<unsigned long long>(a.seed));
        std::printf("  driver lives %d, SIGKILLs %d, run time %.1f s\n", lives, kills, seconds);
        std::printf("  chaos: %s\n", chaos.is_object() ? chaos.value("stats", Json()).dump().c_str() : "null");
        std::printf("  sales made %d: recorded %d, unconfirmed %d, queued %d (then refused %d), refused %d, "
                    "failed (5xx) %d, in doubt %d (on server %d, absent %d)\n",
                    t.salesMade, t.recorded, t.unconfirmed, t.queued, t.queuedThenRefused, t.refused, t.errors,
                    t.inDoubt, t.inDoubtOnServer, t.inDoubtAbsent);
        std::printf("  sales on the server %d: duplicated %d, lost %d, not made by the driver %d, "
                    "refusals out of place %d, left in the outbox %d\n",
                    t.onServer, t.duplicates, t.lost, t.unexpected, t.refusalMismatch, t.leftInOutbox);
        std::printf("  payments made %d (skipped %d): sent %d, queued %d, failed %d, in doubt %d\n", t.paymentsMade,
                    t.paySkipped, t.paySent, t.payQueued, t.payFailed, t.payInDoubt);
        std::string by;
        for (const auto &[outcome, n] : t.duplicatedBy) by += (by.empty() ? "" : ", ") + outcome + " " + std::to_string(n);
        std::printf("  payments on the server %d: duplicated %d (by report: %s), lost %d, not made by the driver %d\n",
                    t.paymentsOnServer, t.paymentsDuplicated, by.empty() ? "none" : by.c_str(), t.paymentsLost,
                    t.paymentsUnexpected);
        for (const auto &p : t.problems) std::printf("  PROBLEM: %s\n", p.c_str());

        const bool ok = t.duplicates == 0 && t.lost == 0 && t.unexpected == 0 && t.refusalMismatch == 0 &&
                        t.leftInOutbox == 0 && t.paymentsLost == 0 && t.paymentsDuplicated == 0 &&
                        t.paymentsUnexpected == 0 && t.problems.empty();
        if (kills < a.minKills) std::printf("  PROBLEM: only %d kills (wanted at least %d)\n", kills, a.minKills);
        std::printf("soak: %s\n", ok && kills >= a.minKills ? "PASS" : "FAIL");
        status = ok && kills >= a.minKills ? 0 : 1;
    } catch (const std::exception &e) {
        std::cerr << "soak: " << e.what() << "\n";
        status = 1;
    }
    stopSim();
    return status;
}
