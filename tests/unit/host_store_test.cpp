// Settings file and credential store: what survives a restart and what never reaches the disk.
#include "host/async.h"
#include "host/key_value_store.h"
#include "lib/secure_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace tdx;

namespace {
const QSet<QString> kSecret{QStringLiteral("auth_token")};

struct Store {
    Store(const QString &dir, SecretVault *vault) : kv(dir, vault, kSecret), facade(&kv) {}
    KeyValueStore kv;
    SecureStore facade;
};
} // namespace

TEST(SettingsStore, ValuesSurviveRestartWithTheirJsonForm)
{
    test::TempDir dir;
    MemoryVault vault;
    const std::vector<std::pair<QString, Json>> values = {
        {"flag_false", false},           {"explicit_null", nullptr},
        {"text", "Sucursal Central"},    {"number", 12.5},
        {"list", Json::array({1, "a"})}, {"record", Json{{"id", 3}, {"name", "Zona 10"}}},
    };
    {
        Store s(dir.path(), &vault);
        for (const auto &[k, v] : values) blockOn(s.facade.set(k, v));
        blockOn(s.facade.set("gone", "x"));
        blockOn(s.facade.remove("gone"));
    }
    Store again(dir.path(), &vault);  // a new process reads the file from disk
    for (const auto &[k, v] : values) EXPECT_EQ(blockOn(again.facade.get(k)), v) << k.toStdString();
    EXPECT_TRUE(blockOn(again.facade.get("never_written")).is_null());
    EXPECT_TRUE(blockOn(again.facade.get("gone")).is_null());
    // false is not null, and null is stored as a present key.
    EXPECT_FALSE(blockOn(again.facade.get("flag_false")).is_null());
    EXPECT_TRUE(again.kv.get(blockOn(again.kv.load("tdx.secure.json")), "explicit_null").has_value());
}

TEST(SettingsStore, FirstStartHasNoFileUntilTheFirstSave)
{
    test::TempDir dir;
    MemoryVault vault;
    Store s(dir.path() + "/nested/data", &vault);
    EXPECT_TRUE(blockOn(s.facade.get("api_base")).is_null());
    EXPECT_FALSE(QFile::exists(dir.path() + "/nested/data/tdx.secure.json"));
    blockOn(s.facade.set("api_base", "http://127.0.0.1:8787"));
    EXPECT_TRUE(QFile::exists(dir.path() + "/nested/data/tdx.secure.json"));
}

TEST(SettingsStore, TokenNeverReachesTheFile)
{
    test::TempDir dir;
    MemoryVault vault;
    const std::string token = "tok_9f8e7d6c5b4a_secret";
    {
        Store s(dir.path(), &vault);
        blockOn(s.facade.set("auth_token", token));
        blockOn(s.facade.set("tenant_id", "t-1"));
        EXPECT_EQ(blockOn(s.facade.get("auth_token")), token);
    }
    const QByteArray bytes = test::readAll(dir.file("tdx.secure.json"));
    EXPECT_TRUE(bytes.contains("tenant_id"));
    EXPECT_FALSE(bytes.contains(token.c_str()));
    EXPECT_FALSE(bytes.contains("auth_token"));

    Store again(dir.path(), &vault);
    EXPECT_EQ(blockOn(again.facade.get("auth_token")), token);
    blockOn(again.facade.remove("auth_token"));
    Store third(dir.path(), &vault);
    EXPECT_TRUE(blockOn(third.facade.get("auth_token")).is_null());
}

TEST(SettingsStore, TokenPlantedInTheFileIsIgnored)
{
    test::TempDir dir;
    QFile f(dir.file("tdx.secure.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"auth_token":"planted","api_base":"x"})");
    f.close();
    MemoryVault vault;
    Store s(dir.path(), &vault);
    EXPECT_TRUE(blockOn(s.facade.get("auth_token")).is_null());
    EXPECT_EQ(blockOn(s.facade.get("api_base")), "x");
}

TEST(SettingsStore, ACorruptFileFailsTheCallInsteadOfLosingSettings)
{
    test::TempDir dir;
    QFile f(dir.file("tdx.secure.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{ this is not json");
    f.close();
    MemoryVault vault;
    Store s(dir.path(), &vault);
    EXPECT_ANY_THROW(blockOn(s.facade.get("api_base")));
    EXPECT_EQ(test::readAll(dir.file("tdx.secure.json")), QByteArray("{ this is not json"));
}

// The real OS credential store (Secret Service under scripts/test).
TEST(SettingsStore, TokenRoundTripsThroughTheCredentialStore)
{
    test::TempDir dir;
    const std::string token = "tok_keychain_" + std::to_string(QDateTime::currentMSecsSinceEpoch());
    {
        KeychainVault vault(QStringLiteral("lat.tiendix.desktop.test"));
        Store s(dir.path(), &vault);
        blockOn(s.facade.set("auth_token", token));
        if (vault.usingMemoryFallback()) GTEST_SKIP() << "no credential store on this machine";
    }
    KeychainVault fresh(QStringLiteral("lat.tiendix.desktop.test"));  // nothing in memory
    Store again(dir.path(), &fresh);
    EXPECT_EQ(blockOn(again.facade.get("auth_token")), token);
    EXPECT_FALSE(test::readAll(dir.file("tdx.secure.json")).contains(token.c_str()));
    blockOn(again.facade.remove("auth_token"));
    KeychainVault third(QStringLiteral("lat.tiendix.desktop.test"));
    Store gone(dir.path(), &third);
    EXPECT_TRUE(blockOn(gone.facade.get("auth_token")).is_null());
}
