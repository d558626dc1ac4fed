// The seeds the demo and the tests start from.
#include "sim/erp_sim.h"
#include "sim/seed.h"
#include "sim/seed_purchases.h"

#include <gtest/gtest.h>
#include <set>

using namespace tdx::sim;

TEST(Seeds, TheShopHasAWeekOfSalesTheDemoHasNone)
{
    EXPECT_TRUE(buildSeed("demo").sales.empty());  // tests count their sales from id 1

    State shop = buildSeed("shop");
    ASSERT_GE(shop.sales.size(), 8u);
    std::set<std::string> statuses;
    int quotations = 0;
    for (const SimSale &sale : std::vector<SimSale>(shop.sales)) {
        EXPECT_GE(sale.id, kFirstSeedSaleId);
        EXPECT_FALSE(sale.lines.empty());
        EXPECT_GT(sale.finalTotal(), 0);
        EXPECT_NE(shop.contactById(sale.contactId), nullptr);
        quotations += sale.isQuotation;
        if (!sale.isQuotation) statuses.insert(sale.paymentStatus());
    }
    EXPECT_EQ(quotations, 1);
    EXPECT_EQ(statuses, (std::set<std::string>{"paid", "partial", "due"}));
    // A new sale still gets an id of its own.
    EXPECT_LT(shop.nextSaleId, kFirstSeedSaleId);
}
