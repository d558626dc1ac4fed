// The query keys as stored on the shop's disk: a helper that changed its JSON would orphan every
// persisted entry of its read.
#include "lib/query_client.h"
#include "lib/query_keys.h"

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
    EXPECT_TRUE(queryKeyStartsWith(Json::array({"customer", 7}), keys::customerAll()));
    // "customer" is not a prefix of "customer-search": prefixes compare whole segments.
    EXPECT_FALSE(queryKeyStartsWith(keys::customerSearch(QStringLiteral("Mar")), keys::customerAll()));
}

} // namespace
} // namespace tdx
