// The query keys as stored on the shop's disk: a helper that changed its JSON would orphan every
// persisted entry of its read.
#include "lib/query_client.h"
#include "lib/query_keys.h"
#include "lib/query_persist.h"

#include <gtest/gtest.h>

namespace tdx {
namespace {

TEST(QueryKeys, KeepTheJsonOfTheStoredCache)
{
    struct Case {
        const char *label;
        Json key;
        const char *stored;
    };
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
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.key.dump(), c.stored);
    }
}

TEST(QueryKeys, FamilyPrefixesReachTheirKeysOnly)
{
    EXPECT_TRUE(queryKeyStartsWith(keys::customerSearch(QStringLiteral("Mar")), keys::customerSearchAll()));
    EXPECT_TRUE(queryKeyStartsWith(Json::array({"contacts", "customer"}), keys::contactsAll()));
    EXPECT_TRUE(queryKeyStartsWith(keys::suppliers(), keys::contactsAll()));
    EXPECT_TRUE(queryKeyStartsWith(Json::array({"customer", 7}), keys::customerAll()));
    // "customer" is not a prefix of "customer-search": prefixes compare whole segments.
    EXPECT_FALSE(queryKeyStartsWith(keys::customerSearch(QStringLiteral("Mar")), keys::customerAll()));
}

TEST(QueryKeys, MoneyReadsAreNeverPersisted)
{
    // A balance or a list of sales taken from disk could show a debt already paid.
    EXPECT_TRUE(isVolatileQueryKey(keys::txPayment(40)));
    EXPECT_TRUE(isVolatileQueryKey(keys::sellsRecent()));
    EXPECT_TRUE(isVolatileQueryKey(keys::purchases()));
    EXPECT_FALSE(isVolatileQueryKey(keys::paymentMethods()));
}

} // namespace
} // namespace tdx
