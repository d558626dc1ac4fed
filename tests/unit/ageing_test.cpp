// Who owes what and for how long: the buckets, the amounts paid, the grouping by contact.
#include "lib/ageing.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace tdx;

namespace {

const QTimeZone kAgeingZone(QByteArrayLiteral("America/Guatemala"));

QDateTime at(const char *when) { return QDateTime::fromString(QString::fromLatin1(when), Qt::ISODate).toTimeZone(kAgeingZone); }

QDateTime ageingLocal(int y, int m, int d, int h = 9, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min), kAgeingZone); }

AgeingItem item(std::int64_t contact, const char *date, double total, double paid = 0, bool settled = false)
{
    return {contact, QStringLiteral("Contacto %1").arg(contact), QString::fromLatin1(date), total, paid, settled};
}

} // namespace

TEST(Ageing, DaysCountFromLocalMidnightOfTheDate)
{
    struct Case {
        const char *date;
        QDateTime now;
        int days;
    };
    const Case cases[] = {
        {"2026-12-16 23:59:00", ageingLocal(2026, 12, 16, 0, 1), 0},     // same day, whatever the time
        {"2026-12-15", ageingLocal(2026, 12, 16, 0, 0), 1},
        {"2026-01-31 10:00:00", ageingLocal(2026, 3, 1), 29},            // across a short February
        {"2024-01-31", ageingLocal(2024, 3, 1), 30},                     // leap year
        {"2026-11-30T18:00:00", ageingLocal(2026, 12, 31, 23, 59), 31},  // on the 31st
        {"2025-12-31", ageingLocal(2026, 3, 31), 90},
        {"2025-12-30", ageingLocal(2026, 3, 31), 91},
        // 00:30 in Guatemala is already the next day in UTC: still the same local day.
        {"2026-06-01", at("2026-06-02T06:30:00Z"), 1},
    };
    for (const Case &c : cases) EXPECT_EQ(ageInDays(QString::fromLatin1(c.date), c.now), c.days) << c.date;
    EXPECT_FALSE(ageInDays(QStringLiteral("ayer"), ageingLocal(2026, 1, 1)));

    for (const auto &[days, bucket] : std::vector<std::pair<int, int>>{{0, 0}, {30, 0}, {31, 1}, {60, 1}, {61, 2}, {90, 2}, {91, 3}, {400, 3}})
        EXPECT_EQ(ageingBucket(days), bucket) << days;
}

TEST(Ageing, PaidAmountsOfSalesAndPurchases)
{
    Sell sale;
    sale.final_total = 100;
    sale.payment_status = QStringLiteral("partial");
    sale.payment_lines = std::vector<SellPaymentRecord>{{30, false}, {10, true}};
    EXPECT_DOUBLE_EQ(ageingItem(sale).paid, 30);  // the return line does not count

    Sell settled;
    settled.final_total = 55.5;
    settled.payment_status = QStringLiteral("paid");
    EXPECT_DOUBLE_EQ(ageingItem(settled).paid, 55.5);
    EXPECT_TRUE(ageingItem(settled).settled);

    Purchase purchase;
    purchase.final_total = 200;
    purchase.payment_status = QStringLiteral("partial");
    purchase.contact_id = 12;
    const AgeingItem p = ageingItem(purchase);
    EXPECT_DOUBLE_EQ(p.paid, 0);  // no lines to read: nothing paid
    EXPECT_EQ(p.contactId, 12);

    // A purchase's payment lines are read as a sale's.
    purchase.payment_lines = std::vector<SellPaymentRecord>{{50, false}, {20, true}};
    EXPECT_DOUBLE_EQ(ageingItem(purchase).paid, 50);
    Purchase paid;
    paid.final_total = 75;
    paid.payment_status = QStringLiteral("paid");
    EXPECT_DOUBLE_EQ(ageingItem(paid).paid, 75);

    // The ageing of suppliers owes only what the lines leave.
    purchase.transaction_date = QStringLiteral("2026-12-01");
    const AgeingReport r = computeAgeing({ageingItem(purchase)}, QDateTime(QDate(2026, 12, 10), QTime(10, 0)));
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_DOUBLE_EQ(r.total, 150);
}

TEST(Ageing, GroupsByContactIntoBucketsLargestFirst)
{
    const QDateTime now = ageingLocal(2026, 12, 16, 11);
    const std::vector<AgeingItem> items = {
        item(1, "2026-11-01", 100, 30),              // 45 days: 70 in 31–60
        item(2, "2026-12-06", 40),                   // 10 days
        item(2, "2026-10-27", 25.25),                // 50 days: same row, other bucket
        item(3, "2026-01-01", 10, 0, true),          // paid: skipped
        item(4, "2026-12-01", 20, 19.99995),         // nothing left: skipped
        item(0, "2026-08-01", 5),                    // no contact: its own row
    };
    const AgeingReport r = computeAgeing(items, now);
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(r.rows[0].contactId, 1);
    EXPECT_EQ(r.rows[0].buckets, (std::array<double, 4>{0, 70, 0, 0}));
    EXPECT_EQ(r.rows[1].contactId, 2);
    EXPECT_EQ(r.rows[1].buckets, (std::array<double, 4>{40, 25.25, 0, 0}));
    EXPECT_DOUBLE_EQ(r.rows[1].total, 65.25);
    EXPECT_EQ(r.rows[2].contactId, 0);
    EXPECT_EQ(r.rows[2].buckets, (std::array<double, 4>{0, 0, 0, 5}));
    EXPECT_EQ(r.buckets, (std::array<double, 4>{40, 95.25, 0, 5}));
    EXPECT_DOUBLE_EQ(r.total, 140.25);
}
