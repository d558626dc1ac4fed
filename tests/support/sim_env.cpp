#include "support/sim_env.h"

#include "lib/config.h"
#include "lib/query_persist.h"

namespace tdx::test {

SimEnv::SimEnv(bool realRetryDelays)
{
    sim.start();
    http = std::make_unique<HttpService>(QStringList{base()}, dir.path() + QStringLiteral("/cache"));
    keyValue = std::make_unique<KeyValueStore>(dataDir(), &vault, QSet<QString>{STORE_KEYS.token});
    sql = std::make_unique<SqlService>(dataDir());
    store = std::make_unique<SecureStore>(keyValue.get());
    storage = std::make_unique<InterfaceStorage>(dataDir() + QStringLiteral("/ui-storage"));
    logger = std::make_unique<Logger>(clock);
    events = std::make_unique<AppEvents>();
    api = std::make_unique<ErpClient>(http.get(), store.get(), events.get());
    if (!realRetryDelays) api->setRetryBaseDelayMs(30);
    session = std::make_unique<Session>(store.get());
    auth = std::make_unique<Auth>(session.get(), api.get(), store.get(), logger.get());
    outbox = std::make_unique<Outbox>(sql.get(), storage.get(), &clock, logger.get());
    sync = std::make_unique<SyncEngine>(outbox.get(), api.get(), store.get(), nullptr, logger.get());
    queryClient = std::make_unique<QueryClient>(&clock);
    offlineDb = std::make_unique<OfflineDb>(sql.get(), storage.get(), &clock);
    registerQueryCacheClearing(*session, *queryClient, *storage);
    blockOn(store->set(STORE_KEYS.apiBase, base().toStdString()));
}

SimEnv::~SimEnv() { sim.stop(); }

void SimEnv::login(const char *user) { blockOn(auth->login(QString::fromLatin1(user), QString::fromLatin1(sim::demo::kPassword))); }

} // namespace tdx::test
