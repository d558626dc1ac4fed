#pragma once
// Calendar dates and date ranges for filters and reports. Dates travel to and from the ERP as
// "YYYY-MM-DD" text; all arithmetic is in the computer's local time zone, never UTC. Helpers that
// need "now" take the Clock, so tests can pin the day.
#include "lib/clock.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace tdx {

// Both ends "YYYY-MM-DD", both inclusive.
struct DateRange {
    QString start;
    QString end;
    bool operator==(const DateRange &) const = default;
};

// "YYYY-MM-DD" from the local calendar fields.
QString iso(const QDate &date);
QString iso(const QDateTime &dateTime);

// n calendar days later (n may be negative); a date-time keeps its local time of day.
QDate addDays(const QDate &date, int n);
QDateTime addDays(const QDateTime &dateTime, int n);

// The clock's current day in the local calendar, and its ISO text; yesterday is one day earlier.
QDate localDate(const Clock &clock);
QString today(const Clock &clock);
QString yesterday(const Clock &clock);

// "2024-03-05…" → "05/03/2024" with the fields exactly as written; "—" for an empty text; a text
// that is not year-month-day comes back unchanged.
QString fmtDate(const QString &text);
// fmtDate followed by " HH:MM" when the text carries a time after the date (" " or "T" then
// "HH:MM"), as written, with no time-zone conversion.
QString fmtDateTime(const QString &text);

// Ranges ending on (or around) a reference day; weeks start on Monday.
DateRange thisWeek(const QDate &reference);
DateRange lastWeekSoFar(const QDate &reference);
DateRange monthToDate(const QDate &reference);
DateRange lastMonth(const QDate &reference);
DateRange yearToDate(const QDate &reference);
DateRange lastYear(const QDate &reference);
// The last n days including the reference day.
DateRange lastNDays(int n, const QDate &reference);
// subMonths(reference, n) → reference.
DateRange lastNMonths(int n, const QDate &reference);

// The reference moved back n calendar months, the day clamped to the length of the resulting
// month: 31 March 2024 − 1 → 29 February 2024.
QDate subMonths(const QDate &reference, int n);

// The date moved n calendar months (n may be negative), a day the resulting month lacks rolling
// over into the next month the way a credit term is counted: 31 January 2024 + 1 → 2 March 2024,
// 31 January 2023 + 1 → 3 March 2023. Unlike subMonths, which clamps.
QDate addMonthsRollingOver(const QDate &date, int n);

// When a credit invoice falls due: the day of `transactionDate` (its first ten characters,
// "YYYY-MM-DD") plus `termNumber` months when `termType` is "months", else plus that many days.
// None without a readable date, for a term of 0, or for a term too large to be a date.
std::optional<QDate> dueDate(const QString &transactionDate, double termNumber, const QString &termType);

} // namespace tdx
