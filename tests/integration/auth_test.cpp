// Login, logout, restore and the background refreshes against erp-sim.
#include "lib/config.h"
#include "lib/schemas.h"
#include "support/sim_env.h"

#include <QTest>
#include <gtest/gtest.h>

#include "support/wait.h"

using namespace tdx;
using sim::Fault;

TEST(Auth, LoginStoresTheSessionAndRefreshesPermissionsInTheBackground)
{
    test::SimEnv env;
    env.login(sim::demo::kCashierUser);
    EXPECT_EQ(env.session->status(), SessionStatus::Authenticated);
    EXPECT_EQ(env.session->tenant(), QString(sim::demo::kTenant));
    EXPECT_EQ(BusinessRef(env.session.get()).currencySymbol(), "Q");
    EXPECT_EQ(BusinessRef(env.session.get()).businessName(), sim::demo::kBusinessName);
    ASSERT_EQ(env.session->locations().size(), 1);

    // Token in the credential store only; the rest in the file.
    const QByteArray file = test::readAll(env.dataDir() + "/tdx.secure.json");
    // Read back through the store, so the checks below search the file for the token really
    // issued.
    const std::string token = blockOn(env.store->get(STORE_KEYS.token)).get<std::string>();
    EXPECT_FALSE(token.empty());
    EXPECT_FALSE(file.contains(token.c_str()));
    EXPECT_TRUE(file.contains("auth_user"));
    EXPECT_TRUE(file.contains("tenant_id"));
    EXPECT_TRUE(blockOn(env.vault.read(KeyValueStore::vaultKey(env.dataDir() + "/tdx.secure.json", STORE_KEYS.token))).has_value());

    // `login` returns before the refreshes finish. Without this wait the positive check would fail
    // on an empty list, and the negative one would pass without proving anything.
    WAIT_TRUE(env.session->permissions().contains("sell.create"));
    WAIT_TRUE(env.session->fel().has_value());
    EXPECT_TRUE(env.session->hasPermission("sell.create"));
    EXPECT_FALSE(env.session->hasPermission("profit_loss_report.view"));
    EXPECT_TRUE(blockOn(env.store->get(STORE_KEYS.permissions)).is_array());
}

TEST(Auth, ALoginWithoutTenantStoresNullAndSendsNoTenantHeader)
{
    test::SimEnv env;
    // A tenant left from before makes the null below meaningful: the login has to overwrite it,
    // not merely skip it.
    blockOn(env.store->set(STORE_KEYS.tenant, "old-tenant"));
    // The canned login reply must carry a token the simulator knows, because the session goes on
    // to make real requests with it.
    const std::string token = env.sim.issueToken(sim::demo::kAdminUser);
    env.sim.addFault(Fault::reply("/api/pos/auth/login", 200, R"({"token":")" + token + R"(","user":{"id":1,"name":"Ana"}})", "application/json", 1));
    env.login();
    EXPECT_TRUE(blockOn(env.store->get(STORE_KEYS.tenant)).is_null());
    EXPECT_FALSE(env.session->tenant().has_value());
    // Drops the requests logged up to here, so the loop judges only those sent after the tenant
    // became null.
    env.sim.clearRequests();
    blockOn(env.api->get("connector/api/business-details"));
    for (const auto &r : env.sim.requests()) EXPECT_FALSE(r.hasHeader("X-Tenant")) << r.path;
}

TEST(Auth, FailedLoginsStoreNothing)
{
    struct Case {
        std::string reply;
        int status;
        bool validation;
    };
    const std::vector<Case> cases = {
        {"", 0, false},                                      // the real endpoint, wrong password
        {R"({"token":"","tenant":"x"})", 200, true},         // empty token
        {R"({"tenant":"x","user":{"id":1}})", 200, true},    // no token at all
        {R"([{"token":"abc"}])", 200, true},                 // not an object
    };
    // Each case gets its own environment, so a token or user stored by one cannot affect the next.
    for (const Case &c : cases) {
        test::SimEnv env;
        // Status 0 means no canned reply: the simulator's own login endpoint answers the wrong
        // password with 401, an `ApiError`. The other cases answer 200 with an unusable body and
        // must end as `ValidationError`.
        if (c.status) env.sim.addFault(Fault::reply("/api/pos/auth/login", c.status, c.reply));
        try {
            blockOn(env.auth->login("admin", c.status ? sim::demo::kPassword : "incorrecta"));
            ADD_FAILURE() << c.reply;
        } catch (const ValidationError &e) {
            EXPECT_TRUE(c.validation);
            EXPECT_EQ(e.message(), "Respuesta inválida del servidor (login).");
        } catch (const ApiError &e) {
            EXPECT_FALSE(c.validation);
            EXPECT_EQ(e.status, 401);
        }
        EXPECT_TRUE(blockOn(env.store->get(STORE_KEYS.token)).is_null());
        EXPECT_TRUE(blockOn(env.store->get(STORE_KEYS.user)).is_null());
        EXPECT_NE(env.session->status(), SessionStatus::Authenticated);
        // The rejected response's token never reaches the log.
        for (const LogEntry &e : env.logger->entries())
            if (e.data) {
                // "abc" is the token in the list-shaped reply. Searching the dumped data finds it
                // at any depth, as a value or inside a longer text.
                EXPECT_EQ(e.data->dump().find("abc"), std::string::npos) << e.data->dump();
            }
    }
}

TEST(Auth, LogoutEndsTheSessionEvenOfflineAndKeepsTheTenant)
{
    test::SimEnv env;
    env.login();
    bool cleared = false;
    env.session->addCacheClearer([&]() -> QCoro::Task<> {
        cleared = true;
        co_return;
    });
    // The logout request gets no answer, so everything checked below has to happen on this side
    // alone.
    env.sim.addFault(Fault::drop("/api/pos/auth/logout"));
    blockOn(env.auth->logout());
    EXPECT_EQ(env.session->status(), SessionStatus::Guest);
    // A logout by choice must not look like a session the server ended.
    EXPECT_FALSE(env.session->sessionExpired());
    EXPECT_TRUE(cleared);
    // A removed key reads as null. The tenant is left out of this list because it has to survive,
    // as checked after the loop.
    for (const QString &k : {STORE_KEYS.token, STORE_KEYS.user, STORE_KEYS.business, STORE_KEYS.locations,
                             STORE_KEYS.permissions, STORE_KEYS.felConfig})
        EXPECT_TRUE(blockOn(env.store->get(k)).is_null()) << k.toStdString();
    EXPECT_EQ(blockOn(env.store->get(STORE_KEYS.tenant)), sim::demo::kTenant);
}

TEST(Auth, HydrateRestoresAStoredSessionAndGuestsWithoutToken)
{
    test::SimEnv env;
    // Nothing is stored yet, so hydrating has no token to restore and settles on `Guest`.
    blockOn(env.auth->hydrate());
    EXPECT_EQ(env.session->status(), SessionStatus::Guest);

    env.login();
    // Permissions arrive after the login returns; waiting makes the later comparison one of filled
    // lists instead of two empty ones.
    WAIT_TRUE(!env.session->permissions().isEmpty());
    // A new process over the same files.
    Session restored(env.store.get());
    // `restored` shares only the store with `env.session`, so whatever matches below was read from
    // what the login and its refreshes saved.
    blockOn(restored.hydrate());
    EXPECT_EQ(restored.status(), SessionStatus::Authenticated);
    EXPECT_EQ(displayName(restored.user()), displayName(env.session->user()));
    EXPECT_EQ(restored.permissions(), env.session->permissions());
    EXPECT_EQ(restored.locations().size(), env.session->locations().size());
}

TEST(Session, PermissionsAndDisplayNames)
{
    // Builds a user from just the fields a case is about; the omitted ones stay absent, which
    // `displayName` must tell from a filled name.
    auto user = [](std::optional<QString> role, std::optional<QString> name = {}, std::optional<QString> first = {},
                   std::optional<QString> surname = {}, std::optional<QString> username = {}) {
        AuthUser u;
        u.role = role;
        u.name = name;
        u.first_name = first;
        u.surname = surname;
        u.username = username;
        return u;
    };
    // Each layer holds a pointer to the one before it, so the vault, the stores and the session
    // must be declared in this order to be destroyed in reverse.
    MemoryVault vault;
    test::TempDir dir;
    KeyValueStore kv(dir.path(), &vault, {});
    SecureStore store(&kv);
    Session s(&store);
    struct Case {
        std::optional<QString> role;
        QStringList perms;
        bool expected;
    };
    // A role starting with "admin" in either letter case passes with no permissions at all. Other
    // roles, and a missing one, depend on the list, where case counts: "Sell.View" does not grant
    // "sell.view".
    for (const Case &c : std::vector<Case>{{QString("Administrador"), {}, true},
                                           {QString("ADMIN de tienda"), {}, true},
                                           {QString("Cajero"), {}, false},
                                           {QString("Cajero"), {"sell.view"}, true},
                                           {QString("Cajero"), {"Sell.View"}, false},
                                           {std::nullopt, {"sell.view"}, true}}) {
        s.becomeAuthenticated(user(c.role), std::nullopt, std::nullopt, {});
        // The session is reused between cases, so the list is replaced each time; otherwise the
        // "Sell.View" case would still hold the "sell.view" of the case before it.
        s.setPermissions(c.perms);
        EXPECT_EQ(s.hasPermission("sell.view"), c.expected) << c.role.value_or("-").toStdString();
    }
    // These lines fix the order of preference: `name`, then first name and surname joined by a
    // space, then `username`, then "Usuario". An empty text counts as absent, so `name` "" with
    // "Ana" and "López" gives "Ana López"; no user at all gives "" and not "Usuario".
    EXPECT_EQ(displayName(std::nullopt), "");
    EXPECT_EQ(displayName(user({}, QString("Ana López"), QString("A"))), "Ana López");
    EXPECT_EQ(displayName(user({}, QString(""), QString("Ana"), QString("López"))), "Ana López");
    EXPECT_EQ(displayName(user({}, {}, QString("Ana"))), "Ana");
    EXPECT_EQ(displayName(user({}, {}, QString(""), QString(""), QString("ana.l"))), "ana.l");
    EXPECT_EQ(displayName(user({})), "Usuario");
}
