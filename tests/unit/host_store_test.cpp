// Settings file and credential store: what survives a restart and what never reaches the disk.
#include "host/async.h"
#include "host/key_value_store.h"
#include "lib/secure_store.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFileInfo>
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

// A settings file that cannot be read must not lock the shop out: it is kept aside, byte for
// byte, the store starts from the defaults without the session's token, and the facade says so.
TEST(SettingsStore, ADamagedFileIsKeptAsideAndTheStoreStartsFromDefaults)
{
    struct Case {
        const char *name;
        QByteArray bytes;  // empty with `folder`: a folder where the file should be
        bool folder = false;
    };
    const std::vector<Case> cases = {
        {"not json", "{ this is not json"},
        {"a list", "[1, 2]"},
        {"empty", ""},
        {"nested 300 deep", QByteArray(300, '[') + QByteArray(300, ']')},
        {"truncated write", R"({"api_base":"http://127.0.0.1:8787","auth_user":{"id":1,"na)"},
        {"a folder", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const QString path = dir.file("tdx.secure.json");
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(path + "/inside"));
        } else {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        MemoryVault vault;
        blockOn(vault.write(KeyValueStore::vaultKey(path, "auth_token"), "\"tok-of-the-lost-session\""));

        Store s(dir.path(), &vault);
        EXPECT_TRUE(blockOn(s.facade.get("api_base")).is_null());
        EXPECT_TRUE(blockOn(s.facade.get("auth_token")).is_null()) << "a token without its tenant and user";
        EXPECT_FALSE(blockOn(vault.read(KeyValueStore::vaultKey(path, "auth_token"))).has_value());

        const auto damage = s.kv.damage(blockOn(s.kv.load("tdx.secure.json")));
        ASSERT_TRUE(damage.has_value());
        EXPECT_TRUE(damage->keptAs.startsWith("tdx.secure.json.damaged-")) << damage->keptAs.toStdString();
        const QString kept = dir.file(damage->keptAs);
        if (c.folder) EXPECT_TRUE(QFileInfo(kept + "/inside").isDir());
        else EXPECT_EQ(test::readAll(kept), c.bytes);
        EXPECT_TRUE(s.facade.damageNotice().contains(damage->keptAs)) << s.facade.damageNotice().toStdString();

        // The store works again from the defaults, the damaged copy untouched.
        blockOn(s.facade.set("printer_paper_width", "58"));
        Store again(dir.path(), &vault);
        EXPECT_EQ(blockOn(again.facade.get("printer_paper_width")), "58");
        EXPECT_TRUE(again.facade.damageNotice().isEmpty());
        if (!c.folder) {
            EXPECT_EQ(test::readAll(kept), c.bytes);
        }
    }
}

// Records the server sends may carry credentials of their own; the file is plain text.
TEST(SettingsStore, CredentialMembersOfStoredRecordsNeverReachTheFile)
{
    test::TempDir dir;
    MemoryVault vault;
    const Json user = {{"id", 7},
                       {"name", "Ana"},
                       {"token", "usr-tok-1"},
                       {"Remember_Token", "usr-tok-2"},
                       {"profile", {{"api_key", "usr-key-3"}, {"city", "Xela"}}},
                       {"devices", Json::array({{{"push_token", "usr-tok-4"}, {"os", "mac"}}})},
                       {"password", "usr-pass-5"}};
    {
        Store s(dir.path(), &vault);
        blockOn(s.facade.set("auth_user", user));
        blockOn(s.facade.set("refresh_token", "usr-tok-6"));
        EXPECT_EQ(blockOn(s.facade.get("auth_user")),
                  (Json{{"id", 7}, {"name", "Ana"}, {"profile", {{"city", "Xela"}}}, {"devices", Json::array({{{"os", "mac"}}})}}));
    }
    const QByteArray file = test::readAll(dir.file("tdx.secure.json"));
    EXPECT_TRUE(file.contains("Xela"));
    for (const char *secret : {"usr-tok", "usr-key", "usr-pass"}) EXPECT_FALSE(file.contains(secret)) << secret;

    // A file an earlier version wrote with a token inside the user is cleaned at the next start.
    {
        QFile f(dir.file("tdx.secure.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"auth_user":{"id":7,"token":"old-usr-tok"},"tenant_id":"t-1"})");
    }
    Store again(dir.path(), &vault);
    EXPECT_EQ(blockOn(again.facade.get("auth_user")), (Json{{"id", 7}}));
    EXPECT_FALSE(test::readAll(dir.file("tdx.secure.json")).contains("old-usr-tok"));
    EXPECT_EQ(blockOn(again.facade.get("tenant_id")), "t-1");
}

// Two data folders of one OS user (the demo beside the shop) never see each other's token.
TEST(SettingsStore, TheCredentialEntryBelongsToOneDataFolder)
{
    test::TempDir shop, demo;
    MemoryVault vault;
    {
        Store s(shop.path(), &vault);
        blockOn(s.facade.set("auth_user", Json{{"id", 1}}));
        blockOn(s.facade.set("auth_token", "shop-token"));
    }
    Store other(demo.path(), &vault);
    EXPECT_TRUE(blockOn(other.facade.get("auth_token")).is_null());
    blockOn(other.facade.set("auth_token", "demo-token"));
    Store shopAgain(shop.path(), &vault);
    EXPECT_EQ(blockOn(shopAgain.facade.get("auth_token")), "shop-token");
}

// Earlier versions kept the token under one entry shared by every folder. The folder whose file
// still holds a signed-in user takes it over once; nobody else reads it afterwards.
TEST(SettingsStore, TheSharedEntryOfEarlierVersionsIsTakenOnceBySignedInFolder)
{
    test::TempDir signedOut, shop, demo;
    auto writeFile = [](const test::TempDir &d, const char *json) {
        QFile f(d.file("tdx.secure.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
    };
    writeFile(signedOut, R"({"api_base":"http://127.0.0.1:8787","tenant_id":"t-1"})");
    writeFile(shop, R"({"tenant_id":"t-1","auth_user":{"id":1}})");
    writeFile(demo, R"({"tenant_id":"t-2","auth_user":{"id":2}})");
    MemoryVault vault;
    blockOn(vault.write("tdx.secure.json:auth_token", "\"legacy-token\""));

    {
        Store s(signedOut.path(), &vault);  // signed out: a token here would belong to someone else
        EXPECT_TRUE(blockOn(s.facade.get("auth_token")).is_null());
    }
    {
        Store s(shop.path(), &vault);  // an installed shop is not signed out by the upgrade
        EXPECT_EQ(blockOn(s.facade.get("auth_token")), "legacy-token");
    }
    EXPECT_FALSE(blockOn(vault.read("tdx.secure.json:auth_token")).has_value());
    Store restarted(shop.path(), &vault);
    EXPECT_EQ(blockOn(restarted.facade.get("auth_token")), "legacy-token");
    Store second(demo.path(), &vault);
    EXPECT_TRUE(blockOn(second.facade.get("auth_token")).is_null());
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
