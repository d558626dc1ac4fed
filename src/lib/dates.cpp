#include "lib/dates.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace tdx {

QString iso(const QDate &date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString iso(const QDateTime &dateTime)
{
    return iso(dateTime.toLocalTime().date());
}

QDate addDays(const QDate &date, int n)
{
    return date.addDays(n);
}

QDateTime addDays(const QDateTime &dateTime, int n)
{
    // Qt keeps the wall-clock time across a daylight-saving change, as a calendar day step should.
    return dateTime.toLocalTime().addDays(n);
}

QDate localDate(const Clock &clock)
{
    return clock.now().toLocalTime().date();
}

QString today(const Clock &clock)
{
    return iso(localDate(clock));
}

QString yesterday(const Clock &clock)
{
    return iso(localDate(clock).addDays(-1));
}

namespace {

// Year, month and day of the first ten characters, when all three are there and not empty.
bool splitDate(const QString &text, QString &year, QString &month, QString &day)
{
    const QStringList parts = text.left(10).split(QLatin1Char('-'));
    if (parts.size() < 3 || parts[0].isEmpty() || parts[1].isEmpty() || parts[2].isEmpty()) return false;
    year = parts[0];
    month = parts[1];
    day = parts[2];
    return true;
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

DateRange range(const QDate &start, const QDate &end)
{
    return {iso(start), iso(end)};
}

// The first day of the month n months after the date's month (n may be negative).
QDate firstOfMonthAfter(const QDate &date, long long n)
{
    // Months counted from year 0 so the year rolls back (or forward) with plain division.
    const long long index = static_cast<long long>(date.year()) * 12 + (date.month() - 1) + n;
    const int year = static_cast<int>(index >= 0 ? index / 12 : (index - 11) / 12);
    const int month = static_cast<int>(index - static_cast<long long>(year) * 12) + 1;
    return QDate(year, month, 1);
}

QDate mondayOf(const QDate &date)
{
    // Qt counts Monday = 1 … Sunday = 7, so a Sunday belongs to the week that began six days before.
    return date.addDays(1 - date.dayOfWeek());
}

} // namespace

QString fmtDate(const QString &text)
{
    if (text.isEmpty()) return QStringLiteral("—");
    QString year, month, day;
    if (!splitDate(text, year, month, day)) return text;
    return day + QLatin1Char('/') + month + QLatin1Char('/') + year;
}

QString fmtDateTime(const QString &text)
{
    if (text.isEmpty()) return QStringLiteral("—");
    QString year, month, day;
    // A text that is not a date is shown as it stands; appending a "time" to it would repeat
    // characters of the text itself.
    if (!splitDate(text, year, month, day)) return text;
    QString out = day + QLatin1Char('/') + month + QLatin1Char('/') + year;
    const bool hasTime = text.size() >= 16 && (text[10] == QLatin1Char(' ') || text[10] == QLatin1Char('T'))
        && isDigit(text[11]) && isDigit(text[12]) && text[13] == QLatin1Char(':') && isDigit(text[14])
        && isDigit(text[15]);
    if (hasTime) out += QLatin1Char(' ') + text.mid(11, 5);
    return out;
}

DateRange thisWeek(const QDate &reference)
{
    return range(mondayOf(reference), reference);
}

DateRange lastWeekSoFar(const QDate &reference)
{
    return range(mondayOf(reference).addDays(-7), reference.addDays(-7));
}

DateRange monthToDate(const QDate &reference)
{
    return range(QDate(reference.year(), reference.month(), 1), reference);
}

DateRange lastMonth(const QDate &reference)
{
    const QDate firstOfThis(reference.year(), reference.month(), 1);
    const QDate lastOfPrevious = firstOfThis.addDays(-1);
    return range(QDate(lastOfPrevious.year(), lastOfPrevious.month(), 1), lastOfPrevious);
}

DateRange yearToDate(const QDate &reference)
{
    return range(QDate(reference.year(), 1, 1), reference);
}

DateRange lastYear(const QDate &reference)
{
    const int year = reference.year() - 1;
    return range(QDate(year, 1, 1), QDate(year, 12, 31));
}

DateRange lastNDays(int n, const QDate &reference)
{
    return range(reference.addDays(-(static_cast<qint64>(n) - 1)), reference);
}

DateRange lastNMonths(int n, const QDate &reference)
{
    return range(subMonths(reference, n), reference);
}

QDate subMonths(const QDate &reference, int n)
{
    const QDate first = firstOfMonthAfter(reference, -static_cast<long long>(n));
    return QDate(first.year(), first.month(), std::min(reference.day(), first.daysInMonth()));
}

QDate addMonthsRollingOver(const QDate &date, int n)
{
    if (!date.isValid()) return {};
    // Counting the days from the first of the month lets 31 run past a 30-day month's end.
    return firstOfMonthAfter(date, n).addDays(date.day() - 1);
}

std::optional<QDate> dueDate(const QString &transactionDate, double termNumber, const QString &termType)
{
    // A term is a whole count; a million days or months is no term but a damaged record.
    if (!std::isfinite(termNumber)) return std::nullopt;
    const double whole = std::trunc(termNumber);
    if (whole == 0 || std::abs(whole) > 1e6) return std::nullopt;
    const QDate start = QDate::fromString(transactionDate.left(10), Qt::ISODate);
    if (!start.isValid()) return std::nullopt;
    const int n = static_cast<int>(whole);
    const QDate due = termType == QLatin1String("months") ? addMonthsRollingOver(start, n) : start.addDays(n);
    if (!due.isValid()) return std::nullopt;
    return due;
}

} // namespace tdx
