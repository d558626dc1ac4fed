#include "lib/purchase_totals.h"

#include "lib/dates.h"
#include "lib/money.h"
#include "lib/num.h"

#include <algorithm>
#include <cmath>

namespace tdx {

namespace {

double clampPercent(double pct) { return std::isfinite(pct) ? std::clamp(pct, 0.0, 100.0) : 0.0; }

// A field's text trimmed, none when nothing is left.
std::optional<QString> trimmedText(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// A number field, read as typed money ("1,500" is fifteen hundred): 0 when empty, unreadable or
// ambiguous (the form refuses such a text before anything is sent).
double purchaseFieldNumber(const QString &text) { return readTypedAmount(text).value.value_or(0); }

} // namespace

PurchaseTotals purchaseTotals(const PurchaseForm &form, std::optional<double> taxPercent)
{
    PurchaseTotals out;
    double subtotalCents = 0;
    for (const PurchaseFormLine &line : form.lines) {
        // The cost as typed (up to four decimals) × the kept share × quantity, rounded once per
        // line: a cost rounded to cents first would make 1 000 × 0.125 cost 130.00.
        const double net = mulCost(line.cost, line.qty, 100.0 - clampPercent(line.discountPct));
        out.lineNets.push_back(net);
        subtotalCents += toCents(net);
    }
    const double discountCents = form.discountType == QLatin1String("percentage")
        ? roundHalfUp(subtotalCents * purchaseFieldNumber(form.discountAmount) / 100.0)
        : toCents(purchaseFieldNumber(form.discountAmount));
    const double afterCents = std::max(0.0, subtotalCents - discountCents);
    const double taxCents = taxPercent ? roundHalfUp(afterCents * *taxPercent / 100.0) : 0.0;
    const double totalCents =
        afterCents + taxCents + toCents(purchaseFieldNumber(form.shipping)) + toCents(purchaseFieldNumber(form.expenseAmount));

    out.subtotal = fromCents(subtotalCents);
    out.discount = fromCents(discountCents);
    out.afterDiscount = fromCents(afterCents);
    out.tax = fromCents(taxCents);
    out.total = fromCents(totalCents);
    return out;
}

NewPurchase buildNewPurchase(const PurchaseForm &form, const QTime &now)
{
    NewPurchase p;
    p.location_id = form.locationId;
    p.contact_id = form.contactId;
    p.transaction_date = iso(form.date) + QLatin1Char(' ') + now.toString(QStringLiteral("HH:mm:ss"));
    p.status = form.status;
    p.discount_type = form.discountType;
    p.discount_amount = purchaseFieldNumber(form.discountAmount);
    p.tax_id = form.taxId;
    p.shipping_charges = purchaseFieldNumber(form.shipping);
    p.shipping_details = trimmedText(form.shippingNote);
    p.additional_expense_key_1 = trimmedText(form.expenseConcept);
    if (const double expense = purchaseFieldNumber(form.expenseAmount); expense != 0) p.additional_expense_value_1 = expense;
    if (!form.payTermNumber.trimmed().isEmpty()) {
        // A term is a whole count of days or months; a number too large for one is none.
        const double term = std::trunc(purchaseFieldNumber(form.payTermNumber));
        p.pay_term_number = std::abs(term) < 1e9 ? static_cast<std::int64_t>(term) : 0;
        p.pay_term_type = form.payTermType;
    }
    p.additional_notes = trimmedText(form.notes);
    for (const PurchaseFormLine &line : form.lines) {
        PurchaseProductLine out;
        out.product_id = line.productId;
        out.variation_id = line.variationId;
        out.quantity = line.qty;
        out.purchase_price = line.cost;
        if (const double pct = clampPercent(line.discountPct); pct != 0) out.discount_percent = pct;
        p.products.push_back(out);
    }
    if (const double paid = purchaseFieldNumber(form.paidNow); paid > 0)
        p.payments = std::vector<SellPaymentLine>{{roundMoney(paid), form.paymentMethod, std::nullopt}};
    return p;
}

} // namespace tdx
