// The home screen's figures: the week's buckets, what falls due, the products running out.
#include "lib/dashboard.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace tdx;

namespace {

// The days are cut in this zone, whatever zone the machine running the tests is set to.
const QTimeZone kGuatemala(QByteArrayLiteral("America/Guatemala"));

QDateTime local(int y, int m, int d, int h = 9) { return QDateTime(QDate(y, m, d), QTime(h, 0), kGuatemala); }

Sell dashboardSale(const char *date, double total, const char *status = "paid")
{
    Sell s;
    s.transaction_date = QString::fromLatin1(date);
    s.final_total = total;
    s.payment_status = QString::fromLatin1(status);
    return s;
}

ProductStockRow stockRow(const char *name, double stock, std::optional<double> alert, std::optional<double> sold)
{
    ProductStockRow r;
    r.product = QString::fromUtf8(name);
    r.stock = stock;
    r.alert_quantity = alert;
    r.total_sold = sold;
    return r;
}

// Without termDays both term fields stay unset, which is how a purchase with no credit term looks.
Purchase purchase(const char *date, double total, std::optional<double> termDays, const char *status = "due")
{
    Purchase p;
    p.transaction_date = QString::fromLatin1(date);
    p.final_total = total;
    p.payment_status = QString::fromLatin1(status);
    if (termDays) {
        p.pay_term_number = *termDays;
        p.pay_term_type = QStringLiteral("days");
    }
    return p;
}

} // namespace

TEST(Dashboard, TheWeekFallsIntoSevenLocalDaysAndTheTicketAveragesToday)
{
    // Wednesday 16 December 2026, in the evening: today's last sale is already the 17th in UTC.
    const QDateTime now = local(2026, 12, 16, 21);
    DashboardInputs in;
    // The window is the 10th to the 16th, today included. Today adds 100.10 + 33.35 + 0.10 =
    // 133.55, the last sale being at the very minute of now; with 50 and 999.4 the week makes
    // 1182.95.
    in.week = {dashboardSale("2026-12-10 08:00:00", 999.4), dashboardSale("2026-12-15 10:00:00", 50), dashboardSale("2026-12-16 09:15:00", 100.10),
               dashboardSale("2026-12-16 20:59:00", 33.35), dashboardSale("2026-12-16 21:00:00", 0.10)};
    in.priorWeek = {dashboardSale("2026-12-05", 10), dashboardSale("2026-12-08", 20.5)};
    const DashboardData d = buildDashboard(in, now);

    EXPECT_DOUBLE_EQ(d.salesToday, 133.55);
    EXPECT_DOUBLE_EQ(d.salesYesterday, 50);
    EXPECT_DOUBLE_EQ(d.salesWeek, 1182.95);
    EXPECT_DOUBLE_EQ(d.salesPriorWeek, 30.5);
    EXPECT_DOUBLE_EQ(d.ticketAvgToday, 44.52);  // 133.55 / 3 = 44.5166…
    // The oldest day comes first and days without sales stay in as 0. Values are rounded to whole
    // units, 999.4 to 999 and 133.55 to 134, while the totals above keep their cents.
    const std::vector<TrendPoint> trend = {{"jue", 999}, {"vie", 0},  {"sáb", 0},  {"dom", 0},
                                           {"lun", 0},   {"mar", 50}, {"mié", 134}};
    EXPECT_EQ(d.trend, trend);
    // The inputs give no profit figure, so the result has none, which is different from a profit
    // of 0.
    EXPECT_FALSE(d.netProfitMTD.has_value());

    // No sales today: the average is 0, not a division by zero.
    in.week = {dashboardSale("2026-12-15", 80)};
    EXPECT_DOUBLE_EQ(buildDashboard(in, now).ticketAvgToday, 0);
}

TEST(Dashboard, WhatSurvivesTheSnapshotStore)
{
    DashboardData d;
    d.salesToday = 10.5;
    d.netProfitMTD = -42.25;
    d.trend = {{"lun", 3}};
    // The row has no alert of its own, so the comparison below also covers an empty optional
    // inside a nested record.
    d.lowStock = {stockRow("Café", 2, std::nullopt, 4)};
    const DashboardData back = Json(d).get<DashboardData>();
    EXPECT_DOUBLE_EQ(back.salesToday, 10.5);
    ASSERT_TRUE(back.netProfitMTD);
    EXPECT_DOUBLE_EQ(*back.netProfitMTD, -42.25);
    EXPECT_EQ(back.trend, d.trend);
    EXPECT_EQ(back.lowStock, d.lowStock);

    d.netProfitMTD.reset();  // no permission: stays none, not 0
    EXPECT_FALSE(Json(d).get<DashboardData>().netProfitMTD.has_value());
}

TEST(Dashboard, LowStockKeepsWhatSellsAndRunsOut)
{
    // A row stays if it has sales and its stock is at or under its limit: its own alert when above
    // 0, otherwise 5. Out of stock is not enough by itself, as "No se vende" shows with 0 in stock
    // and 0 sold.
    std::vector<ProductStockRow> rows = {
        stockRow("Sin alerta, se vende", 3, std::nullopt, 5),  // 3 ≤ 5
        stockRow("Alerta propia 2", 3, 2, 5),                   // 3 > 2: fine
        stockRow("No se vende", 0, std::nullopt, 0),
        stockRow("Sin ventas registradas", 1, std::nullopt, std::nullopt),
        stockRow("Alerta 0 cuenta como ninguna", 5, 0, 1),
        stockRow("Agotado", -2, 10, 1),
        stockRow("Empate, después", 3, 4, 1),
    };
    std::vector<QString> names;
    for (const ProductStockRow &r : lowStockRows(rows)) names.push_back(*r.product);
    // Lowest stock first: -2, 3, 3, 5. The two rows with 3 keep the order in which they came.
    const std::vector<QString> expected = {"Agotado", "Sin alerta, se vende", "Empate, después", "Alerta 0 cuenta como ninguna"};
    EXPECT_EQ(names, expected);

    std::vector<ProductStockRow> many;
    // Stocks run from 12 down to 1 and every row qualifies. Keeping 1 to 8 shows that the rows are
    // sorted before the list is cut; cutting first would leave 12 to 5.
    for (int i = 0; i < 12; ++i) many.push_back(stockRow("p", 12 - i, 20, 1));
    const std::vector<ProductStockRow> kept = lowStockRows(many);
    ASSERT_EQ(kept.size(), std::size_t(kLowStockRows));
    EXPECT_DOUBLE_EQ(kept.front().stock, 1);
    EXPECT_DOUBLE_EQ(kept.back().stock, 8);
}

TEST(Dashboard, WhatFallsDueByTomorrowNight)
{
    const QDateTime now = local(2026, 12, 16, 10);

    // Credit sale of 100 from yesterday on a one-day term, 30 paid and 10 given back: 70 due today.
    Sell credit = dashboardSale("2026-12-15 12:00:00", 100, "partial");
    credit.pay_term_number = 1;
    credit.pay_term_type = QStringLiteral("days");
    // The line marked true is a return and is left out of the sum: 100 - 30 = 70, not 80.
    credit.payment_lines = std::vector<SellPaymentRecord>{{30, false}, {10, true}};
    Sell later = dashboardSale("2026-12-16", 40, "due");  // due in three days
    later.pay_term_number = 3;
    later.pay_term_type = QStringLiteral("days");
    const Sell noTerm = dashboardSale("2026-12-01", 15.25, "due");  // a credit without a term is due now
    const Sell settled = dashboardSale("2026-12-01", 99, "paid");
    Sell overpaid = dashboardSale("2026-12-10", 20, "partial");
    // The status still says partial, but the lines cover the full 20, so nothing is left to count.
    overpaid.payment_lines = std::vector<SellPaymentRecord>{{20, false}};
    // 70 from the credit and 15.25 from the sale without a term. The one due on the 19th is too
    // late, the paid one is skipped by its status and the covered one adds 0.
    EXPECT_DOUBLE_EQ(dueSoonTotal(std::vector<Sell>{credit, later, noTerm, settled, overpaid}, now), 85.25);

    // Overdue by a month, 200 of which 50 were paid: 150 is what counts, as for a sale.
    Purchase partlyPaid = purchase("2026-10-01", 200, 45, "partial");
    partlyPaid.payment_lines = std::vector<SellPaymentRecord>{{50, false}};
    const std::vector<Purchase> purchases = {
        purchase("2026-12-16", 500, 2),         // due the day after tomorrow: not yet
        purchase("2026-12-16", 60, 1),          // tomorrow
        partlyPaid,
        purchase("2026-12-01", 75, std::nullopt, "paid"),
    };
    // 150 + 60. The 500 falls due on the 18th, the first day outside the limit.
    EXPECT_DOUBLE_EQ(dueSoonTotal(purchases, now), 210);
    // Just before midnight the limit is still the start of the 18th.
    EXPECT_DOUBLE_EQ(dueSoonTotal(purchases, local(2026, 12, 16, 23)), 210);
    // One hour later it is the 17th, the limit moves to the start of the 19th, and the 500 comes
    // in: 210 + 500 = 710.
    EXPECT_DOUBLE_EQ(dueSoonTotal(purchases, local(2026, 12, 17, 0)), 710);
}

TEST(Dashboard, GreetingFollowsTheLocalHour)
{
    struct Case {
        int hour;
        const char *name;
        const char *text;
    };
    // The greeting changes at 12 and at 19. Only the first word of the trimmed name is used, and a
    // name that is empty or all spaces gives "bienvenido".
    const Case cases[] = {
        {0, "Andrea López", "Buenos días, Andrea."},
        {11, "  Andrea", "Buenos días, Andrea."},
        {12, "José", "Buenas tardes, José."},
        {18, "", "Buenas tardes, bienvenido."},
        {19, "Ana María", "Buenas noches, Ana."},
        {23, "   ", "Buenas noches, bienvenido."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dashboardGreeting(c.hour, QString::fromUtf8(c.name)), QString::fromUtf8(c.text)) << c.hour << c.name;
}
