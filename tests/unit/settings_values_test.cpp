// Values read back from a settings file that was edited by hand or damaged: wrong types read as
// the default, numbers out of range as the nearest sane value, never as undefined conversions.
#include "host/async.h"
#include "host/key_value_store.h"
#include "lib/api.h"
#include "lib/device_settings.h"
#include "lib/pos/pos_store.h"
#include "lib/secure_store.h"
#include "lib/session.h"
#include "support/temp_dir.h"

#include <QFile>
#include <gtest/gtest.h>

#include <limits>

using namespace tdx;

TEST(SettingsValues, HealthTimeOutIsHeldWithinWhatAProbeCanUse)
{
    const std::vector<std::pair<Json, int>> cases = {
        {nullptr, DEFAULT_HEALTH_TIMEOUT_MS},
        {"15000", DEFAULT_HEALTH_TIMEOUT_MS},  // text is no number here
        {0, DEFAULT_HEALTH_TIMEOUT_MS},
        {-5, DEFAULT_HEALTH_TIMEOUT_MS},
        {15000, 15000},
        {15000.6, 15001},
        {0.4, kMinHealthTimeoutMs},      // rounded, it was a 0 ms timer
        {1e-300, kMinHealthTimeoutMs},
        {1e300, kMaxHealthTimeoutMs},    // converted, it was undefined (a 0 ms timer in practice)
        {std::numeric_limits<std::uint64_t>::max(), kMaxHealthTimeoutMs},
    };
    for (const auto &[stored, expected] : cases)
        EXPECT_EQ(healthTimeoutMs(stored, DEFAULT_HEALTH_TIMEOUT_MS), expected) << stored.dump();
}

TEST(SettingsValues, RecordsWithNumbersOutOfRangeRestoreWithoutThem)
{
    test::TempDir dir;
    {
        QFile f(dir.file("tdx.secure.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"tenant_id":"t-1","auth_user":{"id":1e300,"name":"Ana"},
                    "auth_locations":[{"id":-1e300,"name":"Central"},{"id":4,"name":"Norte"}],
                    "pos_open_register":{"id":1e300,"locationId":4,"locationName":"Norte","openedAt":1e300,"initialAmount":50}})");
    }
    MemoryVault vault;
    KeyValueStore kv(dir.path(), &vault, {QStringLiteral("auth_token")});
    SecureStore store(&kv);
    blockOn(store.set("auth_token", "tok"));

    Session session(&store);
    blockOn(session.hydrate());
    ASSERT_EQ(session.status(), SessionStatus::Authenticated);
    EXPECT_EQ(session.user()->id, 0);
    EXPECT_EQ(displayName(session.user()), "Ana");
    ASSERT_EQ(session.locations().size(), 2);
    EXPECT_EQ(session.locations()[0].id, 0);
    EXPECT_EQ(session.locations()[1].id, 4);

    PosState pos(&store);
    blockOn(pos.hydrate());
    ASSERT_TRUE(pos.openRegister().has_value());
    EXPECT_EQ(pos.openRegister()->locationId, 4);
    EXPECT_FALSE(pos.openRegister()->id.has_value());
    EXPECT_EQ(pos.openRegister()->openedAt, 0);

    // A register whose branch is out of range is no register: the gate asks again.
    blockOn(store.set("pos_open_register", Json{{"locationId", 1e300}, {"openedAt", 1}}));
    PosState again(&store);
    blockOn(again.hydrate());
    EXPECT_FALSE(again.openRegister().has_value());
}
