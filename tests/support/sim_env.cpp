/*
 * Builds the program's services around an in-process sim: simOptions turns the server's folder and
 * address into ServiceOptions, which the Services base takes over.
 */
#include "support/sim_env.h"

#include "lib/pos/counter_writes.h"

namespace tdx::test {

namespace {
ServiceOptions simOptions(const SimServer &server)
{
    ServiceOptions o;
    o.paths = HostPaths::under(server.dir.path());
    o.origin = server.base();
    o.vault = std::make_unique<MemoryVault>();
    o.clock = std::make_unique<ManualClock>();
    return o;
}
} // namespace

SimServer::SimServer() { sim.start(); }

SimServer::~SimServer() { sim.stop(); }

// SimServer is the first base, so the sim has started before simOptions asks for its address. The
// casts below rely on simOptions having supplied exactly these clock and vault types.
SimEnv::SimEnv(bool realRetryDelays)
    : Services(simOptions(*this)),
      clock(static_cast<ManualClock &>(*Services::clock)),
      vault(static_cast<MemoryVault &>(*Services::vault)),
      store(secureStore)
{
    if (!realRetryDelays) api->setRetryBaseDelayMs(30);
    // The counter's writes, as its module's setup registers them in the program.
    registerCounterWrites(*writes);
}

void SimEnv::login(const char *user) { blockOn(auth->login(QString::fromLatin1(user), QString::fromLatin1(sim::demo::kPassword))); }

} // namespace tdx::test
