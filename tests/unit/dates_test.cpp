/*
 * Checks date helpers against tables of fixed inputs: ISO text and day steps, dates as shown to
 * the user, report ranges, and the due dates of credit terms. The day or clock is handed in with
 * each call, so results do not depend on when the tests run. Two rules for months live side by
 * side: subMonths clamps to the last day of a short month, while addMonthsRollingOver carries the
 * surplus days into the next one. The ranges follow the first rule and the due dates the second,
 * so the two functions cannot stand in for each other.
 */
#include "lib/dates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace tdx {

// Readable failures for ranges.
[[maybe_unused]] static void PrintTo(const DateRange &r, std::ostream *os)
{
    *os << r.start.toStdString() << " → " << r.end.toStdString();
}

namespace {

QDate d(int y, int m, int day)
{
    return QDate(y, m, day);
}

TEST(Dates, IsoAndDayArithmeticUseLocalCalendarFields)
{
    EXPECT_EQ(iso(d(2024, 3, 5)), QStringLiteral("2024-03-05"));
    // The year is padded to four digits, which keeps ISO texts in date order when compared as
    // text.
    EXPECT_EQ(iso(d(987, 11, 30)), QStringLiteral("0987-11-30"));
    // One second before midnight must keep its own date; a conversion to UTC could move it to
    // another day.
    EXPECT_EQ(iso(QDateTime(d(2024, 12, 31), QTime(23, 59, 59))), QStringLiteral("2024-12-31"));

    struct Case {
        QDate from;
        int n;
        QDate expected;
    };
    // The -366 case crosses two year ends: 365 days back from 1 January 2024 is 1 January 2023,
    // and one more is 31 December 2022.
    const std::vector<Case> cases = {
        {d(2024, 1, 31), 1, d(2024, 2, 1)},
        {d(2024, 12, 31), 1, d(2025, 1, 1)},
        {d(2024, 3, 1), -1, d(2024, 2, 29)},
        {d(2023, 3, 1), -1, d(2023, 2, 28)},
        {d(2024, 1, 1), -366, d(2022, 12, 31)},
        {d(2024, 6, 15), 0, d(2024, 6, 15)},
    };
    for (const auto &c : cases) EXPECT_EQ(addDays(c.from, c.n), c.expected) << iso(c.from).toStdString() << " + " << c.n;

    const QDateTime late(d(2024, 2, 28), QTime(22, 15, 10));
    // With a date and time only the day moves; 28 February plus 2 is 1 March because 2024 has a
    // 29th.
    const QDateTime moved = addDays(late, 2);
    EXPECT_EQ(moved.date(), d(2024, 3, 1));
    EXPECT_EQ(moved.time(), QTime(22, 15, 10));
}

TEST(Dates, TodayAndYesterdayFollowTheClockInLocalTime)
{
    // Half past midnight here and 23:59 below cover both directions: reading the clock in UTC
    // would shift the first in zones ahead of it and the second in zones behind.
    ManualClock clock(QDateTime(d(2025, 1, 1), QTime(0, 30)));
    EXPECT_EQ(today(clock), QStringLiteral("2025-01-01"));
    EXPECT_EQ(yesterday(clock), QStringLiteral("2024-12-31"));
    clock.set(QDateTime(d(2024, 3, 1), QTime(23, 59)));
    EXPECT_EQ(today(clock), QStringLiteral("2024-03-01"));
    EXPECT_EQ(yesterday(clock), QStringLiteral("2024-02-29"));
}

TEST(Dates, FmtDateAndFmtDateTime)
{
    struct Case {
        QString text;
        QString date;
        QString dateTime;
    };
    // The parts of the text are rearranged, not parsed and formatted again: "2024-3-5" gets no
    // zeros, and a time ending in Z is shown as sent, without conversion. Seconds are dropped. A
    // text lacking one of the three parts comes back unchanged, and a null or empty one shows a
    // dash.
    const std::vector<Case> cases = {
        {QStringLiteral("2024-03-05 10:20:30"), QStringLiteral("05/03/2024"), QStringLiteral("05/03/2024 10:20")},
        {QStringLiteral("2024-03-05T10:20:30.000000Z"), QStringLiteral("05/03/2024"), QStringLiteral("05/03/2024 10:20")},
        {QStringLiteral("2024-03-05"), QStringLiteral("05/03/2024"), QStringLiteral("05/03/2024")},
        {QStringLiteral("2024-3-5"), QStringLiteral("5/3/2024"), QStringLiteral("5/3/2024")},
        {QStringLiteral("2024-03"), QStringLiteral("2024-03"), QStringLiteral("2024-03")},
        {QStringLiteral("2024-03-"), QStringLiteral("2024-03-"), QStringLiteral("2024-03-")},
        {QStringLiteral("05/03/2024"), QStringLiteral("05/03/2024"), QStringLiteral("05/03/2024")},
        // Already formatted with a time: shown as it stands, the time not repeated.
        {QStringLiteral("05/03/2024 10:20"), QStringLiteral("05/03/2024 10:20"), QStringLiteral("05/03/2024 10:20")},
        // Something after the date that is not a time is not shown as one.
        {QStringLiteral("2024-03-05 (anulada)"), QStringLiteral("05/03/2024"), QStringLiteral("05/03/2024")},
        {QString(), QStringLiteral("—"), QStringLiteral("—")},
        {QStringLiteral(""), QStringLiteral("—"), QStringLiteral("—")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(fmtDate(c.text), c.date) << c.text.toStdString();
        EXPECT_EQ(fmtDateTime(c.text), c.dateTime) << c.text.toStdString();
    }
}

TEST(Dates, SubMonthsClampsTheDay)
{
    struct Case {
        QDate reference;
        int n;
        QDate expected;
    };
    // The day is kept if the target month has it, otherwise the last day of that month is used.
    // Fourteen months back from February 2024 passes two year ends, and a negative count goes
    // forward, from 31 January to 29 February.
    const std::vector<Case> cases = {
        {d(2024, 3, 31), 1, d(2024, 2, 29)},
        {d(2023, 3, 31), 1, d(2023, 2, 28)},
        {d(2024, 5, 31), 12, d(2023, 5, 31)},
        {d(2024, 7, 31), 1, d(2024, 6, 30)},
        {d(2024, 1, 15), 1, d(2023, 12, 15)},
        {d(2024, 2, 10), 14, d(2022, 12, 10)},
        {d(2024, 1, 31), -1, d(2024, 2, 29)},
        {d(2024, 6, 15), 0, d(2024, 6, 15)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(subMonths(c.reference, c.n), c.expected) << iso(c.reference).toStdString() << " - " << c.n;
}

// Both ends belong to the range, so lastNDays(1) starts and ends on the same day and 7 days up to
// 3 March begin on 26 February. Weeks start on Monday, which puts a Sunday at the end of its week.
// lastWeekSoFar moves both ends back seven days, so a Wednesday is compared with Monday to
// Wednesday of the week before.
TEST(Dates, RangeHelpers)
{
    struct Case {
        const char *label;
        DateRange actual;
        DateRange expected;
    };
    const auto r = [](const char *start, const char *end) {
        return DateRange{QString::fromLatin1(start), QString::fromLatin1(end)};
    };
    // 2024-03-06 is a Wednesday, 2024-03-10 a Sunday, 2024-03-04 a Monday.
    const std::vector<Case> cases = {
        {"thisWeek wednesday", thisWeek(d(2024, 3, 6)), r("2024-03-04", "2024-03-06")},
        {"thisWeek sunday", thisWeek(d(2024, 3, 10)), r("2024-03-04", "2024-03-10")},
        {"thisWeek monday", thisWeek(d(2024, 3, 4)), r("2024-03-04", "2024-03-04")},
        {"thisWeek across months", thisWeek(d(2024, 3, 1)), r("2024-02-26", "2024-03-01")},
        {"lastWeekSoFar", lastWeekSoFar(d(2024, 3, 6)), r("2024-02-26", "2024-02-28")},
        {"lastWeekSoFar sunday", lastWeekSoFar(d(2024, 3, 10)), r("2024-02-26", "2024-03-03")},
        {"monthToDate", monthToDate(d(2024, 3, 15)), r("2024-03-01", "2024-03-15")},
        {"lastMonth january", lastMonth(d(2025, 1, 15)), r("2024-12-01", "2024-12-31")},
        {"lastMonth leap february", lastMonth(d(2024, 3, 31)), r("2024-02-01", "2024-02-29")},
        {"yearToDate", yearToDate(d(2024, 3, 5)), r("2024-01-01", "2024-03-05")},
        {"lastYear", lastYear(d(2024, 3, 5)), r("2023-01-01", "2023-12-31")},
        {"lastNDays 1", lastNDays(1, d(2024, 3, 5)), r("2024-03-05", "2024-03-05")},
        {"lastNDays 7", lastNDays(7, d(2024, 3, 3)), r("2024-02-26", "2024-03-03")},
        {"lastNDays 30 across leap day", lastNDays(30, d(2024, 3, 1)), r("2024-02-01", "2024-03-01")},
        {"lastNMonths clamps", lastNMonths(3, d(2024, 5, 31)), r("2024-02-29", "2024-05-31")},
        {"lastNMonths 12", lastNMonths(12, d(2024, 2, 29)), r("2023-02-28", "2024-02-29")},
    };
    for (const auto &c : cases) EXPECT_EQ(c.actual, c.expected) << c.label;
}


// A credit term counts calendar months and lets a missing day roll into the next month, where
// the report ranges clamp it: the same 31 January gives 2 March here and 29 February there.
TEST(Dates, TermsRollOverWhereRangesClamp)
{
    struct Case {
        QDate from;
        int n;
        QDate expected;
    };
    // A missing day becomes as many days past the end of the month: 31 February 2024 is two days
    // after the 29th, so 2 March, and 3 March in 2023. Going back works the same way, since 31
    // March minus one month also lands on 31 February.
    const std::vector<Case> cases = {
        {d(2024, 1, 31), 1, d(2024, 3, 2)},
        {d(2023, 1, 31), 1, d(2023, 3, 3)},
        {d(2024, 3, 31), 1, d(2024, 5, 1)},
        {d(2024, 1, 15), 1, d(2024, 2, 15)},
        {d(2024, 11, 30), 3, d(2025, 3, 2)},
        {d(2024, 3, 31), -1, d(2024, 3, 2)},
        {d(2024, 5, 10), 0, d(2024, 5, 10)},
        {d(2024, 2, 29), 12, d(2025, 3, 1)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(addMonthsRollingOver(c.from, c.n), c.expected) << iso(c.from).toStdString() << " + " << c.n;
    EXPECT_EQ(subMonths(d(2024, 3, 31), 1), d(2024, 2, 29)) << "the report ranges still clamp";
}

TEST(Dates, DueDateOfACreditTerm)
{
    struct Case {
        const char *label;
        const char *date;
        double term;
        const char *unit;
        std::optional<QDate> expected;
    };
    // Only "months" counts months; another unit, or none, counts days. The fraction is dropped
    // before the term is judged, so 2.9 counts as 2 and 0.5 as no term. A huge or NaN term must be
    // refused before it is turned into an integer, because that conversion is undefined in C++. An
    // empty result means there is no due date, also when the text is not a real date, such as 30
    // February.
    const std::vector<Case> cases = {
        {"months roll over", "2024-01-31 10:00:00", 1, "months", d(2024, 3, 2)},
        {"months roll over, common year", "2023-01-31 08:15:00", 1, "months", d(2023, 3, 3)},
        {"days", "2024-01-10 23:59:59", 15, "days", d(2024, 1, 25)},
        {"unknown unit counts days", "2024-01-10", 15, "weeks", d(2024, 1, 25)},
        {"no unit counts days", "2024-12-20", 30, "", d(2025, 1, 19)},
        {"fraction of a day dropped", "2024-01-10", 2.9, "days", d(2024, 1, 12)},
        {"no term", "2024-01-10 10:00:00", 0, "days", std::nullopt},
        {"under one day", "2024-01-10", 0.5, "days", std::nullopt},
        {"no date", "", 30, "days", std::nullopt},
        {"not a date", "hoy", 30, "days", std::nullopt},
        {"impossible date", "2024-02-30 10:00:00", 30, "days", std::nullopt},
        {"absurd term", "2024-01-10", 1e300, "days", std::nullopt},
        {"not a number", "2024-01-10", std::nan(""), "days", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dueDate(QString::fromLatin1(c.date), c.term, QString::fromLatin1(c.unit)), c.expected) << c.label;
}

} // namespace
} // namespace tdx
