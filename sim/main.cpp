// tdx-erp-sim: the local ERP server as a process, for the demo and for manual testing.
//   tdx-erp-sim [--port 8787] [--seed demo]
#include "sim/erp_sim.h"
#include "sim/seed.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <pthread.h>
#include <string>

namespace {

// The stream is a parameter because requested help goes to standard output, while the reminder
// after a bad argument goes to standard error.
void usage(std::ostream &out)
{
    out << "usage: tdx-erp-sim [--port N] [--seed NAME]\n"
           "  --port N     port on 127.0.0.1 (default 8787; 0 = any free port)\n"
           "  --seed NAME  initial data:";
    for (const auto &name : tdx::sim::seedNames()) out << ' ' << name;
    out << " demo:N (the demo shop with N products)";
    out << " (default demo)\n";
}

}  // namespace

int main(int argc, char **argv)
{
    tdx::sim::Options options;
    options.port = 8787;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Captures i by reference and advances it, so the loop does not read the value as an
        // option. For "--port 9000", i goes from 1 to 2 here and the loop continues at 3. A
        // missing value ends the process with status 2.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "tdx-erp-sim: " << arg << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--port") {
            try {
                // std::stoi throws both for text without a leading number and for a number too
                // large for int; either ends in the message below.
                options.port = std::stoi(value());
            } catch (const std::exception &) {
                std::cerr << "tdx-erp-sim: --port needs a number\n";
                return 2;
            }
            if (options.port < 0 || options.port > 65535) {
                std::cerr << "tdx-erp-sim: --port out of range\n";
                return 2;
            }
        } else if (arg == "--seed") {
            options.seed = value();
        } else if (arg == "-h" || arg == "--help") {
            usage(std::cout);
            return 0;
        } else {
            std::cerr << "tdx-erp-sim: unknown argument " << arg << "\n";
            usage(std::cerr);
            return 2;
        }
    }

    // Block the stop signals before any server thread exists, so every thread inherits the mask
    // and the main thread alone receives them through sigwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed raises SIGPIPE, whose default action would end
    // the process. Ignored, it leaves the write to fail with an error.
    std::signal(SIGPIPE, SIG_IGN);

    // An unknown seed throws from the constructor and a port that cannot be bound from start().
    // Both exit with status 1, whereas command line mistakes exit with 2.
    try {
        tdx::sim::ErpSim sim(options);
        sim.start();
        // scripts wait for this line; keep its shape.
        std::cout << "tdx-erp-sim listening on " << sim.baseUrl() << " (seed " << options.seed << ")" << std::endl;
        std::cout << "  demo users: " << tdx::sim::demo::kAdminUser << " / " << tdx::sim::demo::kPassword
                  << " (Administrador), " << tdx::sim::demo::kCashierUser << " / " << tdx::sim::demo::kPassword
                  << " (Cajero); tenant " << tdx::sim::demo::kTenant << std::endl;

        int received = 0;
        // Blocks until SIGINT or SIGTERM. One that arrived during startup stayed pending because
        // of the mask and is picked up here at once, so an early stop request is not lost.
        sigwait(&stopSignals, &received);
        sim.stop();
        std::cout << "tdx-erp-sim stopped" << std::endl;
    } catch (const std::exception &e) {
        std::cerr << "tdx-erp-sim: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
