#pragma once
// The new-purchase form as values: the totals it shows while the buyer types, and the body it
// sends. Both are pure, so the screen only gathers the fields and the rules are tested here.
//
// The totals are for information only: the ERP computes the stored totals itself. They are
// computed on whole cents so that what the buyer sees adds up to the cent.
#include "lib/erp/purchases.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <cstdint>
#include <optional>
#include <vector>

namespace tdx {

// One product variation of the form.
struct PurchaseFormLine {
    std::int64_t productId = 0;
    std::int64_t variationId = 0;
    double qty = 1;          // whole number ≥ 1
    double cost = 0;         // unit cost
    double discountPct = 0;  // line discount, 0–100 (values outside are clamped)
};

// The form's fields. Texts are what the fields hold; an unreadable number counts as 0.
struct PurchaseForm {
    std::int64_t locationId = 0;
    std::int64_t contactId = 0;
    QDate date;
    QString status = QStringLiteral("received");  // "received", "pending", "ordered"
    std::vector<PurchaseFormLine> lines;           // in the order first added
    QString discountType = QStringLiteral("fixed");  // "fixed", "percentage"
    QString discountAmount;
    std::optional<std::int64_t> taxId;
    QString shipping;
    QString payTermNumber;                       // empty: no term
    QString payTermType = QStringLiteral("days");  // "days", "months"
    QString expenseConcept;
    QString expenseAmount;
    QString shippingNote;
    QString notes;
    QString paymentMethod = QStringLiteral("cash");
    QString paidNow;  // empty or 0: nothing paid, the purchase stays pending
};

struct PurchaseTotals {
    std::vector<double> lineNets;  // per line: cost × (1 − discount%) × qty
    double subtotal = 0;
    double discount = 0;
    double afterDiscount = 0;  // never below 0
    double tax = 0;
    double total = 0;          // after discount + tax + shipping + additional expense
};

// The totals of the form; `taxPercent` is the chosen tax's `amount`, none without tax.
PurchaseTotals purchaseTotals(const PurchaseForm &form, std::optional<double> taxPercent);

// The body of the purchase: `transaction_date` is the form's date with the local time `now`;
// the shipping note, the expense concept and the notes trimmed and left out when empty; the
// expense amount left out when empty or 0; the payment term left out (number and unit) when
// its number is empty; a line's discount left out when 0; `payments` only when something is
// paid now, one line of the chosen method with `account_id` null.
NewPurchase buildNewPurchase(const PurchaseForm &form, const QTime &now);

} // namespace tdx
