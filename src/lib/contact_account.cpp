/*
 * Turns a contact's sales or purchases into an account summary. Each accepted record becomes a
 * movement through movementOf(), with its total and paid amounts taken from ageingItem(), and
 * addUp() then sums the finished list. The customer side also filters out sales that isRealSale()
 * rejects and ranks products by quantity; the supplier side keeps every purchase and leaves
 * mostBought empty.
 */
#include "lib/contact_account.h"

#include "lib/ageing.h"
#include "lib/money.h"

#include <algorithm>

namespace tdx {

namespace {

AccountMovement movementOf(std::int64_t id, const std::optional<QString> &number, const QString &date, const AgeingItem &item)
{
    AccountMovement m;
    m.id = id;
    // An empty number is treated like a missing one: id 42 without a number is titled "#42".
    m.title = number && !number->isEmpty() ? *number : QStringLiteral("#") + QString::number(id);
    m.date = date.left(10);
    m.total = item.finalTotal;
    // What is paid is read as the ageing reads it: payment lines without returns, else the status.
    m.open = std::max(0.0, subMoney(item.finalTotal, item.paid));
    return m;
}

// Must run after the last movement is added. Since each open amount is already floored at 0, an
// overpaid record (total 100, paid 120) does not lower what is due on the others.
void addUp(AccountSummary &summary)
{
    std::vector<double> totals, dues;
    for (const AccountMovement &m : summary.movements) {
        totals.push_back(m.total);
        dues.push_back(m.open);
    }
    summary.total = sumMoney(totals);
    summary.due = sumMoney(dues);
}

} // namespace

AccountSummary customerAccount(const std::vector<Sell> &sales)
{
    AccountSummary summary;
    std::vector<std::pair<std::int64_t, double>> quantities;  // in order of first appearance
    for (const Sell &sale : sales) {
        if (!isRealSale(sale)) continue;
        summary.movements.push_back(movementOf(sale.id, sale.invoice_no, sale.transaction_date, ageingItem(sale)));
        // The movement is already stored, so a sale without lines still counts in the totals.
        if (!sale.sell_lines) continue;
        for (const SellLine &line : *sale.sell_lines) {
            auto it = std::find_if(quantities.begin(), quantities.end(), [&](const auto &q) { return q.first == line.product_id; });
            if (it == quantities.end()) quantities.emplace_back(line.product_id, line.quantity);
            else it->second += line.quantity;
        }
    }
    // The stable sort keeps first-appearance order for ties: quantities A 3, B 5, C 3 come out as
    // B, A, C.
    std::stable_sort(quantities.begin(), quantities.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    // Without the size test, resize would pad a shorter list with zero entries.
    if (quantities.size() > 5) quantities.resize(5);
    summary.mostBought = std::move(quantities);
    addUp(summary);
    return summary;
}

AccountSummary supplierAccount(const std::vector<Purchase> &purchases)
{
    AccountSummary summary;
    for (const Purchase &p : purchases) summary.movements.push_back(movementOf(p.id, p.ref_no, p.transaction_date, ageingItem(p)));
    addUp(summary);
    return summary;
}

} // namespace tdx
