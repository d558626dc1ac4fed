// The keys as stored on the shop's disk: a query-key helper that changed its JSON would orphan
// every persisted entry of its read; a settings or storage key that changed would lose what an
// installation already keeps under it (its register, its printer, its queued sales).
#include "lib/query_client.h"
#include "lib/query_keys.h"
#include "lib/config.h"
#include "lib/erp/business_admin.h"
#include "lib/erp/expenses.h"
#include "lib/erp/sales.h"
#include "lib/erp/stock_moves.h"
#include "lib/offline_db.h"
#include "lib/outbox.h"
#include "lib/pos/branch_catalog.h"
#include "lib/pos/pos_keys.h"
#include "lib/pos/pos_store.h"
#include "lib/query_persist.h"

#include <gtest/gtest.h>

namespace tdx {
namespace {

// The comparison is made on the serialized text, not on JSON values, so it also catches changes
// that a comparison by value would let through, such as 3 becoming 3.0.
TEST(QueryKeys, KeepTheJsonOfTheStoredCache)
{
    struct Case {
        const char *label;
        Json key;
        // The exact compact text, without spaces between segments, as dump() writes it.
        const char *stored;
    };
    // The arguments are chosen so that mistakes show. reservedStock(3, 2) takes two different
    // numbers, so swapping them would give ["reserved-stock",2,3] and fail. sellById takes text
    // and keeps it quoted, "105", while product(12) stores a bare number; changing either type
    // would make another key. contactTx turns its flag into a word, "supplier" for true and
    // "customer" for false. suppliers() sits under "contacts", which puts it within reach of the
    // contactsAll() prefix.
    const Case cases[] = {
        {"usersAll", keys::usersAll(), R"(["users-all"])"},
        {"users", keys::users(), R"(["users"])"},
        {"location", keys::location(3), R"(["location",3])"},
        {"invoiceFormats", keys::invoiceFormats(), R"(["invoice-formats"])"},
        {"allowOverselling", keys::allowOverselling(), R"(["allow-overselling"])"},
        {"priceGroups", keys::priceGroups(), R"(["price-groups"])"},
        {"categories", keys::categories(), R"(["categories"])"},
        {"brands", keys::brands(), R"(["brands"])"},
        {"cfDefault", keys::cfDefault(), R"(["cf-default"])"},
        {"terminals", keys::terminals(), R"(["terminals"])"},
        {"reservedStock", keys::reservedStock(3, 2), R"(["reserved-stock",3,2])"},
        {"heldSales", keys::heldSales(3), R"(["held-sales",3])"},
        {"customerSearch", keys::customerSearch(QStringLiteral("Pérez")), R"(["customer-search","Pérez"])"},
        {"paymentMethods", keys::paymentMethods(), R"(["payment-methods"])"},
        {"paymentAccounts", keys::paymentAccounts(), R"(["payment-accounts"])"},
        {"taxes", keys::taxes(), R"(["taxes"])"},
        {"suppliers", keys::suppliers(), R"(["contacts","supplier"])"},
        {"product", keys::product(12), R"(["product",12])"},
        {"txPayment", keys::txPayment(40), R"(["tx-payment",40])"},
        {"sellsRecent", keys::sellsRecent(), R"(["sells","recent"])"},
        {"sellById", keys::sellById(QStringLiteral("105")), R"(["sell-by-id","105"])"},
        {"purchases", keys::purchases(), R"(["purchases"])"},
        {"units", keys::units(), R"(["units"])"},
        {"stockAll", keys::stockAll(), R"(["stock-all"])"},
        {"ageingSells", keys::ageingSells(), R"(["ageing","sells"])"},
        {"ageingPurchases", keys::ageingPurchases(), R"(["ageing","purchases"])"},
        {"contactFull", keys::contactFull(7), R"(["contact-full",7])"},
        {"contactFields", keys::contactFields(), R"(["contact-fields"])"},
        {"contactTx customer", keys::contactTx(false, 7), R"(["contact-tx","customer",7])"},
        {"contactTx supplier", keys::contactTx(true, 8), R"(["contact-tx","supplier",8])"},
        {"expenses", keys::expenses(), R"(["expenses"])"},
        {"expenseCategories", keys::expenseCategories(), R"(["expense-cats"])"},
        {"stockAdjustments", keys::stockAdjustments(), R"(["stock-adjustments"])"},
        {"stockTransfers", keys::stockTransfers(), R"(["stock-transfers"])"},
        // The family prefixes that invalidate the keys above.
        {"sellsAll", keys::sellsAll(), R"(["sells"])"},
        {"sellByIdAll", keys::sellByIdAll(), R"(["sell-by-id"])"},
        {"customerSearchAll", keys::customerSearchAll(), R"(["customer-search"])"},
        {"contactsAll", keys::contactsAll(), R"(["contacts"])"},
        {"customerAll", keys::customerAll(), R"(["customer"])"},
        {"contactTxAll", keys::contactTxAll(), R"(["contact-tx"])"},
    };
    for (const Case &c : cases) {
        // Adds the label to a failure message, which would otherwise show just the two texts.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.key.dump(), c.stored);
    }
}

// The expected names are written out a second time on purpose: comparing a constant with itself
// would let a rename pass unnoticed. A new name here means that a value saved under the old one is
// no longer found.
TEST(StoredKeys, KeepTheNamesAnInstallationAlreadyUses)
{
    struct Case {
        const char *label;
        // QString, because the rows mix constants with keys built at run time, such as the
        // snapshot fallbacks.
        QString key;
        const char *stored;
    };
    // The outbox and the snapshots name the same database, "sqlite:tdx.offline.db", through two
    // separate constants. Each has its own row, so changing one of them alone fails here. The
    // catalog has a database to itself. The snapshot fallback joins its parts with dots: "sales"
    // and "t-1" give "tdx.snap.sales.t-1", and without a tenant an underscore takes the last
    // place, so the key keeps the same number of parts.
    const Case cases[] = {
        {"apiBase", STORE_KEYS.apiBase, "api_base"},
        {"token", STORE_KEYS.token, "auth_token"},
        {"tenant", STORE_KEYS.tenant, "tenant_id"},
        {"user", STORE_KEYS.user, "auth_user"},
        {"business", STORE_KEYS.business, "auth_business"},
        {"locations", STORE_KEYS.locations, "auth_locations"},
        {"permissions", STORE_KEYS.permissions, "auth_permissions"},
        {"felConfig", STORE_KEYS.felConfig, "auth_fel_config"},
        {"autoPrint", STORE_KEYS.autoPrint, "auto_print_receipt"},
        {"healthTimeout", STORE_KEYS.healthTimeout, "health_timeout_ms"},
        {"printerName", STORE_KEYS.printerName, "printer_name"},
        {"paperWidth", STORE_KEYS.paperWidth, "printer_paper_width"},
        {"printerCodePage", STORE_KEYS.printerCodePage, "printer_code_page"},
        {"cashDrawer", STORE_KEYS.cashDrawer, "cash_drawer_enabled"},
        {"customerDisplay", STORE_KEYS.customerDisplay, "customer_display_enabled"},
        {"customerDisplayScreen", STORE_KEYS.customerDisplayScreen, "customer_display_screen"},
        {"open register", kOpenRegisterKey, "pos_open_register"},
        {"settings file", QString::fromLatin1(kSettingsFile), "tdx.secure.json"},
        {"outbox database", Outbox::kAddress, "sqlite:tdx.offline.db"},
        {"snapshot database", OFFLINE_DB_ADDRESS, "sqlite:tdx.offline.db"},
        {"catalog database", CATALOG_DB_ADDRESS, "sqlite:tdx.catalog.db"},
        {"outbox fallback list", Outbox::kFallbackKey, "tdx.outbox.v1"},
        {"query cache", QUERY_CACHE_STORAGE_KEY, "tdx.query-cache.v1"},
        {"snapshot fallback", OfflineDb::fallbackKey(QStringLiteral("sales"), QStringLiteral("t-1")), "tdx.snap.sales.t-1"},
        {"snapshot fallback, no tenant", OfflineDb::fallbackKey(QStringLiteral("sales"), std::nullopt), "tdx.snap.sales._"},
    };
    // The label is streamed into the message because all rows share this one line.
    for (const Case &c : cases) EXPECT_EQ(c.key, QString::fromUtf8(c.stored)) << c.label;
}

TEST(QueryKeys, FamilyPrefixesReachTheirKeysOnly)
{
    // The key is ["customer-search","Mar"] and the prefix ["customer-search"]: the first segments
    // are equal, and what follows in the key is free.
    EXPECT_TRUE(queryKeyStartsWith(keys::customerSearch(QStringLiteral("Mar")), keys::customerSearchAll()));
    // Written out by hand, to check that the prefix also reaches contact lists other than the
    // supplier one.
    EXPECT_TRUE(queryKeyStartsWith(Json::array({"contacts", "customer"}), keys::contactsAll()));
    EXPECT_TRUE(queryKeyStartsWith(keys::suppliers(), keys::contactsAll()));
    // The number after "customer" does not matter to the match, so one prefix covers every
    // customer id.
    EXPECT_TRUE(queryKeyStartsWith(Json::array({"customer", 7}), keys::customerAll()));
    // "customer" is not a prefix of "customer-search": prefixes compare whole segments.
    EXPECT_FALSE(queryKeyStartsWith(keys::customerSearch(QStringLiteral("Mar")), keys::customerAll()));
}

TEST(QueryKeys, MoneyReadsAreNeverPersisted)
{
    // A balance or a list of sales taken from disk could show a debt already paid.
    EXPECT_TRUE(isVolatileQueryKey(keys::txPayment(40)));
    // ["sells","recent"] has a word, not an id, as its second segment, and counts as volatile all
    // the same.
    EXPECT_TRUE(isVolatileQueryKey(keys::sellsRecent()));
    EXPECT_TRUE(isVolatileQueryKey(keys::purchases()));
    // The counterpart to the checks above: a rule that called every key volatile would pass those,
    // and then nothing would be saved at all.
    EXPECT_FALSE(isVolatileQueryKey(keys::paymentMethods()));
}

} // namespace
} // namespace tdx
