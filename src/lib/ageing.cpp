/*
 * Reduces sales and purchases to one common item and adds up what is still owed per contact and
 * per age. Each ageingItem() overload fills in contact, date, total and paid amount;
 * computeAgeing() then drops what is settled, places each open balance in a bucket by its age, and
 * sorts and totals the rows. The current time is passed in, so the same items and clock give the
 * same report.
 */
#include "lib/ageing.h"

#include "lib/money.h"

#include <QHash>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <map>

namespace tdx {

namespace {

bool isPaid(const std::optional<QString> &status) { return status && *status == QLatin1String("paid"); }

// The embedded contact wins over the separate id when its own id is positive. Without either the
// result is 0, and computeAgeing() gathers all such items in one row.
std::int64_t contactOf(const std::optional<Contact> &contact, const std::optional<std::int64_t> &contactId)
{
    if (contact && contact->id > 0) return contact->id;
    return contactId.value_or(0);
}

// Paid: the payment lines that are not returns, or the whole total when the transaction comes
// without lines and its status says "paid".
double ageingPaidOf(const std::optional<std::vector<SellPaymentRecord>> &lines, bool settled, double finalTotal)
{
    // A list that is present but empty is not the same as no list: it counts as nothing paid, even
    // with status "paid".
    if (!lines) return settled ? finalTotal : 0;
    std::vector<double> amounts;
    for (const SellPaymentRecord &line : *lines)
        if (!line.is_return) amounts.push_back(line.amount);
    return sumMoney(amounts);
}

} // namespace

AgeingItem ageingItem(const Sell &sale)
{
    AgeingItem item;
    item.contactId = contactOf(sale.contact, sale.contact_id);
    if (sale.contact) item.contactName = sale.contact->name;
    item.transactionDate = sale.transaction_date;
    item.finalTotal = sale.final_total;
    item.settled = isPaid(sale.payment_status);
    item.paid = ageingPaidOf(sale.payment_lines, item.settled, sale.final_total);
    return item;
}

AgeingItem ageingItem(const Purchase &purchase)
{
    AgeingItem item;
    item.contactId = contactOf(purchase.contact, purchase.contact_id);
    if (purchase.contact) {
        const Contact &c = *purchase.contact;
        item.contactName = c.supplier_business_name && !c.supplier_business_name->isEmpty() ? *c.supplier_business_name : c.name;
    }
    item.transactionDate = purchase.transaction_date;
    item.finalTotal = purchase.final_total;
    item.settled = isPaid(purchase.payment_status);
    item.paid = ageingPaidOf(purchase.payment_lines, item.settled, purchase.final_total);
    return item;
}

std::optional<int> ageInDays(const QString &transactionDate, const QDateTime &now)
{
    const QDate date = QDate::fromString(transactionDate.left(10), Qt::ISODate);
    if (!date.isValid()) return std::nullopt;
    // In the clock's own zone; copying `now` keeps it without building a time zone per call.
    QDateTime midnight = now;
    midnight.setDate(date);
    midnight.setTime(QTime(0, 0));
    const qint64 ms = midnight.msecsTo(now);
    // Floor, not truncation, matters for future dates: at 18:00, tomorrow's midnight is -0.25 days
    // away, which must give -1 and not 0.
    return int(std::floor(double(ms) / (24.0 * 60 * 60 * 1000)));
}

// Upper limits are inclusive: 30 is still bucket 0 and 31 is bucket 1. Negative ages, from future
// dates, fall in bucket 0.
int ageingBucket(int days)
{
    if (days <= 30) return 0;
    if (days <= 60) return 1;
    if (days <= 90) return 2;
    return 3;
}

AgeingReport computeAgeing(const std::vector<AgeingItem> &items, const QDateTime &now)
{
    std::map<std::int64_t, CustomerAgeing> byContact;
    std::vector<std::int64_t> order;  // first seen first, for a stable sort of equal totals
    // A year holds at most 366 dates: each local midnight is worked out once.
    QHash<QStringView, int> daysByDate;
    const bool plainDays = !now.timeZone().hasDaylightTime();
    for (const AgeingItem &item : items) {
        if (item.settled) continue;
        const double due = subMoney(item.finalTotal, item.paid);
        // Drops rounding remainders and overpayments. A total of 100 with 120 paid gives -20 and
        // is skipped, so it does not lower the contact's other debts.
        if (due <= 0.0001) continue;
        // The key is a view into the item's own text, valid because `items` outlives the map and
        // is not changed here.
        const QStringView date = QStringView(item.transactionDate).left(10);
        auto known = daysByDate.constFind(date);
        if (known == daysByDate.cend()) {
            // Where clocks never change (Guatemala), whole days since local midnight are calendar
            // days: no local-time conversion, which costs microseconds each.
            const QDate day = QDate::fromString(date.toString(), Qt::ISODate);
            // An unreadable date counts as 0 days, so its balance still appears, in the first
            // bucket. Where clocks change the two ways can differ: with one 23-hour day in
            // between, 00:30 ten dates later is 239.5 hours, which ageInDays() rounds down to 9.
            const int days = !day.isValid()      ? 0
                             : plainDays ? int(day.daysTo(now.date()))
                                         : ageInDays(date.toString(), now).value_or(0);
            known = daysByDate.insert(date, days);
        }
        const int bucket = ageingBucket(*known);
        auto [it, added] = byContact.try_emplace(item.contactId);
        CustomerAgeing &row = it->second;
        // The first open item of a contact fixes the row's name; later items only add amounts.
        if (added) {
            row.contactId = item.contactId;
            row.name = item.contactName && !item.contactName->isEmpty() ? *item.contactName : QStringLiteral("—");
            order.push_back(item.contactId);
        }
        row.buckets[std::size_t(bucket)] = addMoney(row.buckets[std::size_t(bucket)], due);
        row.total = addMoney(row.total, due);
    }
    AgeingReport report;
    // The map is sorted by id, so the rows are taken in first-seen order for the stable sort to
    // keep among equal totals.
    for (std::int64_t id : order) report.rows.push_back(byContact[id]);
    std::stable_sort(report.rows.begin(), report.rows.end(),
                     [](const CustomerAgeing &a, const CustomerAgeing &b) { return a.total > b.total; });
    for (const CustomerAgeing &row : report.rows)
        for (int b = 0; b < kAgeingBuckets; ++b) report.buckets[std::size_t(b)] = addMoney(report.buckets[std::size_t(b)], row.buckets[std::size_t(b)]);
    report.total = sumMoney(report.buckets);
    return report;
}

} // namespace tdx
