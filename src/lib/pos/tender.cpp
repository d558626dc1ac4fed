/*
 * Works out the figures of a payment dialog from its rows, which hold the amount as typed text.
 * Row texts pass through rowCents and totals through centsOf, both ending in wholeCents, so sums
 * and comparisons run on integers and major turns the result back for the caller. Nothing is kept
 * between calls: the functions take the rows and total afresh and can be called in any order. A
 * refused text counts as zero in the sums, so anyRowRefused has to be asked separately to tell it
 * from an empty payment.
 */
#include "lib/pos/tender.h"

#include "lib/money.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace tdx {

namespace {

// Beyond any real sale (ten trillion); such a text ("1e30") is read as no amount rather than
// overflowing the integer cents.
constexpr double kMaxCents = 1e15;

// The cast drops any fraction, so rounding is left to toCents. NaN fails the comparison and gives
// 0 as well.
std::int64_t wholeCents(MoneyAmount amount)
{
    const double c = toCents(amount);
    return std::abs(c) < kMaxCents ? static_cast<std::int64_t>(c) : 0;
}

std::int64_t centsOf(double amount) { return wholeCents(amount); }

// Whole cents of a row, its text read as typed money ("1,250.00" is 1250); a negative amount
// or a refused text ("1,5") is no payment.
std::int64_t rowCents(const PaymentRow &row)
{
    return std::max<std::int64_t>(0, wholeCents(readTypedAmount(row.amount).value.value_or(0)));
}

double major(std::int64_t cents) { return fromCents(static_cast<double>(cents)); }

} // namespace

bool anyRowRefused(const std::vector<PaymentRow> &rows)
{
    return std::any_of(rows.begin(), rows.end(), [](const PaymentRow &r) { return readTypedAmount(r.amount).refused(); });
}

std::vector<double> cashSuggestions(double total)
{
    const std::int64_t t = centsOf(total);
    if (t <= 0) return {};
    // There is no 20 and no 200: those notes rarely decide what a customer hands over here.
    static constexpr std::int64_t kSteps[] = {5, 10, 50, 100, 500, 1000};
    std::set<std::int64_t> found{t};
    for (std::int64_t step : kSteps) {
        const std::int64_t s = step * 100;
        // Integer ceiling: a total of 23.40 is 2340, and with s = 500, (2340 + 499) / 500 = 5, so
        // up is 2500.
        const std::int64_t up = (t + s - 1) / s * s;
        if (up > t) found.insert(up);
    }
    std::vector<double> out;
    for (std::int64_t c : found) {
        // The set is ascending and without duplicates, so the cap drops the largest. For 23.40 it
        // holds 23.40, 25, 30, 50, 100, 500 and 1000, and 1000 falls away.
        if (out.size() == 6) break;
        out.push_back(major(c));
    }
    return out;
}

TenderFigures tenderFigures(const std::vector<PaymentRow> &rows, double total)
{
    std::int64_t paid = 0;
    for (const PaymentRow &r : rows) paid += rowCents(r);
    const std::int64_t owed = centsOf(total);
    TenderFigures f;
    f.paid = major(paid);
    // A total of 0 is covered even without rows.
    f.covered = paid >= owed;
    f.change = paid > owed ? major(paid - owed) : 0.0;
    f.pending = f.covered ? 0.0 : major(owed - paid);
    return f;
}

QString owedFor(const std::vector<PaymentRow> &rows, std::size_t rowIndex, double total)
{
    std::int64_t others = 0;
    // An index past the end excludes no row.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (i != rowIndex) others += rowCents(rows[i]);
    return amountText(major(std::max<std::int64_t>(0, centsOf(total) - others)));
}

std::vector<SellPaymentLine> confirmedLines(const std::vector<PaymentRow> &rows,
                                            const std::vector<MethodOption> &options)
{
    std::vector<SellPaymentLine> lines;
    for (const PaymentRow &r : rows) {
        const std::int64_t cents = rowCents(r);
        if (cents <= 0) continue;
        SellPaymentLine line;
        line.amount = major(cents);
        line.method = r.method;
        // With duplicate keys the first option wins, as in methodLabel.
        const auto option = std::find_if(options.begin(), options.end(),
                                          [&](const MethodOption &o) { return o.value == r.method; });
        if (option != options.end()) line.account_id = option->accountId;
        lines.push_back(std::move(line));
    }
    return lines;
}

double cardAmount(const std::vector<PaymentRow> &rows, double total)
{
    std::int64_t card = 0;
    for (const PaymentRow &r : rows)
        if (r.method == kCardMethod) card += rowCents(r);
    return card > 0 ? major(card) : roundMoney(total);
}

QString methodLabel(const std::vector<MethodOption> &options, const QString &key)
{
    for (const MethodOption &o : options)
        if (o.value == key) return o.label;
    return key;
}

std::vector<MethodOption> defaultMethodOptions()
{
    return {{kCashMethod, QStringLiteral("Efectivo"), std::nullopt},
            {kCardMethod, QStringLiteral("Tarjeta"), std::nullopt}};
}

QString amountText(double amount)
{
    const std::int64_t cents = centsOf(amount);
    // The sign is set aside because -5 / 100 is 0 and would lose it; -5 cents becomes "-0.05".
    const std::int64_t whole = std::llabs(cents);
    const QString digits = QStringLiteral("%1.%2").arg(whole / 100).arg(whole % 100, 2, 10, QLatin1Char('0'));
    return cents < 0 ? QLatin1Char('-') + digits : digits;
}

} // namespace tdx
