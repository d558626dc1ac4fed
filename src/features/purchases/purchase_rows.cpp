/*
 * Turns a purchase record into display data: a row for the list and a detail with lines, summary
 * and payments. Both are built from the same title, subtitle and chip helpers, so a purchase reads
 * alike in the two places. The functions keep no state and only read the record, whose optional
 * fields are either left out or replaced by a fallback text.
 */
#include "features/purchases/purchase_rows.h"

#include "lib/dates.h"
#include "lib/money.h"
#include "lib/money_format.h"
#include "lib/report_frame.h"

#include <algorithm>

namespace tdx {

namespace {

// The status field decides, not the sum of the payments. A missing status or any other value
// counts as unpaid, which makes the row payable and adds the due date to the detail.
bool isPaid(const Purchase &p) { return p.payment_status && *p.payment_status == QLatin1String("paid"); }

Chip paymentChip(const Purchase &p)
{
    return isPaid(p) ? Chip{QStringLiteral("Pagada"), theme::Tone::Success} : Chip{QStringLiteral("Por pagar"), theme::Tone::Warning};
}

std::vector<Chip> chipsOf(const Purchase &p)
{
    std::vector<Chip> chips;
    // A status without a known label gets no chip rather than showing its raw key. The payment
    // chip is always added, so the list is never empty.
    if (p.status)
        if (const std::optional<QString> label = purchaseStatusLabel(*p.status)) chips.push_back({*label, theme::Tone::Muted});
    chips.push_back(paymentChip(p));
    return chips;
}

QString subtitleOf(const Purchase &p)
{
    // Keeps the first ten characters, the length of a yyyy-MM-dd date, which drops a time that
    // follows; a shorter text stays whole.
    return supplierName(p.contact ? &*p.contact : nullptr) + QStringLiteral(" · ") + p.transaction_date.left(10);
}

} // namespace

// Accepts null, and skips empty names as well as missing ones, so the result is never an empty
// text.
QString supplierName(const Contact *supplier)
{
    if (supplier && supplier->supplier_business_name && !supplier->supplier_business_name->isEmpty())
        return *supplier->supplier_business_name;
    if (supplier && !supplier->name.isEmpty()) return supplier->name;
    return QStringLiteral("Proveedor");
}

QString purchaseTitle(const Purchase &purchase)
{
    if (purchase.ref_no && !purchase.ref_no->isEmpty()) return *purchase.ref_no;
    // Without a reference the id stands in: id 42 reads "Compra #42".
    return QStringLiteral("Compra #") + QString::number(purchase.id);
}

TransactionRow purchaseRow(const Purchase &purchase, const QString &currency)
{
    TransactionRow row;
    row.id = purchase.id;
    row.title = purchaseTitle(purchase);
    row.subtitle = subtitleOf(purchase);
    row.chips = chipsOf(purchase);
    row.total = fmtMoney(purchase.final_total, currency);
    row.payable = !isPaid(purchase);
    return row;
}

TransactionDetail purchaseDetail(const Purchase &purchase, const QString &currency)
{
    TransactionDetail d;
    d.title = purchaseTitle(purchase);
    d.subtitle = subtitleOf(purchase);
    d.badges = chipsOf(purchase);
    if (purchase.purchase_lines) {
        for (const PurchaseLine &line : *purchase.purchase_lines) {
            DetailLine l;
            // Ids of zero or less are left unset, so the detail doesn't take them for real
            // products.
            if (line.product_id > 0) l.product_id = line.product_id;
            if (line.variation_id > 0) l.variation_id = line.variation_id;
            l.quantity = line.quantity;
            l.purchase_price = line.purchase_price;
            d.lines.push_back(l);
        }
    }
    // What the total is made of, then what was paid, what is left and when it falls due.
    const auto money = [&currency](double v) { return fmtMoney(v, currency); };
    if (purchase.total_before_tax) d.summary.push_back({QStringLiteral("Subtotal (sin impuesto)"), money(*purchase.total_before_tax), false});
    if (purchase.tax_amount) d.summary.push_back({QStringLiteral("Impuesto"), money(*purchase.tax_amount), false});
    if (purchase.shipping_charges && *purchase.shipping_charges > 0)
        d.summary.push_back({QStringLiteral("Envío"), money(*purchase.shipping_charges), false});
    // A missing expense counts as 0, so 30 and nothing gives 30; the row appears only if the sum
    // is positive.
    const double extra = addMoney(purchase.additional_expense_value_1.value_or(0), purchase.additional_expense_value_2.value_or(0));
    if (extra > 0) d.summary.push_back({QStringLiteral("Gastos adicionales"), money(extra), false});
    d.summary.push_back({QStringLiteral("Total"), money(purchase.final_total), true});
    // Missing payment lines give no paid or balance row, while an empty list gives 0 paid and the
    // full total as balance.
    if (purchase.payment_lines) {
        std::vector<DetailPayment> payments;
        std::vector<double> amounts;
        for (const SellPaymentRecord &pay : *purchase.payment_lines) {
            // Returned payments are neither listed nor counted. With a total of 500, payments of
            // 200 and 100 and a return of 50, paid is 300 and the balance 200.
            if (pay.is_return) continue;
            QString label = paymentMethodLabel(pay.method.value_or(QString()));
            if (pay.paid_on && !pay.paid_on->isEmpty()) label += QStringLiteral(" · ") + fmtDate(*pay.paid_on);
            payments.push_back({label, pay.amount});
            amounts.push_back(pay.amount);
        }
        const double paid = sumMoney(amounts);
        d.summary.push_back({QStringLiteral("Pagado"), money(paid), false});
        // Overpayment shows as 0, not as a negative balance: 120 paid on 100 gives -20, raised to
        // 0.
        d.summary.push_back({QStringLiteral("Saldo"), money(std::max(0.0, subMoney(purchase.final_total, paid))), false});
        if (!payments.empty()) d.payments = std::move(payments);  // no "Pagos" heading over nothing
    }
    if (!isPaid(purchase)) {
        const std::optional<QDate> due = dueDate(purchase);
        d.summary.push_back({QStringLiteral("Vence"), due ? due->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("Sin plazo"), false});
    }
    return d;
}

} // namespace tdx
