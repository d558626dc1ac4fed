// A contact's account figures: totals, what is still owed, the products bought most.
#include "lib/contact_account.h"

#include <gtest/gtest.h>

using namespace tdx;

namespace {

Sell accountSale(std::int64_t id, double total, std::optional<QString> status, std::vector<SellPaymentRecord> lines = {},
          std::vector<SellLine> products = {})
{
    Sell s;
    s.id = id;
    s.final_total = total;
    s.payment_status = status;
    s.transaction_date = QStringLiteral("2026-12-01 10:00:00");
    if (!lines.empty()) s.payment_lines = lines;
    s.sell_lines = products;
    return s;
}

} // namespace

TEST(ContactAccount, WhatIsOwedAndWhatIsBoughtMost)
{
    Sell quotation = accountSale(9, 500, std::nullopt);
    quotation.is_quotation = 1;
    const std::vector<Sell> sales = {
        accountSale(1, 100, QStringLiteral("paid"), {{100, false}, {100, true}}, {{.product_id = 7, .quantity = 2}}),  // the return does not count
        accountSale(2, 80, QStringLiteral("partial"), {{30, false}}, {{.product_id = 8, .quantity = 5}, {.product_id = 7, .quantity = 3}}),
        accountSale(3, 20, QStringLiteral("due"), {}, {{.product_id = 1, .quantity = 1}, {.product_id = 2, .quantity = 1},
                                               {.product_id = 3, .quantity = 1}, {.product_id = 4, .quantity = 1}}),
        quotation,
    };
    const AccountSummary a = customerAccount(sales);
    ASSERT_EQ(a.movements.size(), 3u);
    EXPECT_DOUBLE_EQ(a.total, 200);
    EXPECT_DOUBLE_EQ(a.due, 70);  // 0 + 50 + 20
    EXPECT_DOUBLE_EQ(a.movements[0].open, 0);
    EXPECT_EQ(a.movements[0].title, QStringLiteral("#1"));
    EXPECT_EQ(a.movements[0].date, QStringLiteral("2026-12-01"));
    // 7: 5, 8: 5 (7 seen first), then the ones of quantity 1 in order of appearance, five in all.
    EXPECT_EQ(a.mostBought, (std::vector<std::pair<std::int64_t, double>>{{7, 5}, {8, 5}, {1, 1}, {2, 1}, {3, 1}}));

    Purchase p;
    p.id = 4;
    p.ref_no = QStringLiteral("OC-4");
    p.final_total = 200;
    p.payment_status = QStringLiteral("partial");  // no lines to read: all of it is owed
    EXPECT_DOUBLE_EQ(supplierAccount({p}).due, 200);
    // A payment line of 50: 150 still owed, as a sale's lines are read.
    p.payment_lines = std::vector<SellPaymentRecord>{{50, false}};
    const AccountSummary s = supplierAccount({p});
    EXPECT_DOUBLE_EQ(s.due, 150);
    EXPECT_DOUBLE_EQ(s.movements[0].open, 150);
    EXPECT_EQ(s.movements[0].title, QStringLiteral("OC-4"));
    EXPECT_TRUE(s.mostBought.empty());
}
