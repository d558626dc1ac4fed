#pragma once
// Tender arithmetic of the payment dialog: cash suggestions, paid / pending / change, what each
// row may still owe, and the payment lines a confirmation hands on. Every figure is computed in
// whole cents (lib/money.h) so the change the cashier counts out matches the lines recorded.
#include "lib/erp/sales.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tdx {

// One payment method offered at the counter, in the location's order.
struct MethodOption {
    QString value;  // method key: cash, card, cheque, custom_pay_1 …
    QString label;
    std::optional<std::int64_t> accountId;  // the payment account the method books to
};

// One payment row of the dialog: a method key and the amount field's text as typed.
struct PaymentRow {
    QString method;
    QString amount;
};

inline const QString kCashMethod = QStringLiteral("cash");
inline const QString kCardMethod = QStringLiteral("card");

// Notes a customer is likely to hand over for `total`: the total itself, then the total rounded
// up to the next multiple of 5, 10, 50, 100, 500 and 1000 when that is above it; ascending, at
// most six. None for a total of 0 or less.
std::vector<double> cashSuggestions(double total);

struct TenderFigures {
    double paid = 0;     // the rows' amounts added up
    double change = 0;   // paid beyond the total, else 0
    double pending = 0;  // what is still owed, 0 once covered
    bool covered = false;
};

// Figures of the rows against `total`. Amounts are read as typed money (commas group thousands).
// A row whose amount reads as less than 0, or is refused, counts as 0: it is never sent as a
// payment, so it must not shrink the change either.
TenderFigures tenderFigures(const std::vector<PaymentRow> &rows, double total);

// Whether a row's amount is typed ambiguously ("1,5"): the dialog says why and confirms nothing
// until it is corrected.
bool anyRowRefused(const std::vector<PaymentRow> &rows);

// What the other rows leave owed for row `rowIndex`: the total minus their amounts, 0 when they
// already cover it, with two decimals ("25.00").
QString owedFor(const std::vector<PaymentRow> &rows, std::size_t rowIndex, double total);

// The payment lines of a confirmation: rows of more than 0 cents, in order, the amount rounded to
// cents (50 → 50.00), with the account of the method's option (none when no option has it). A
// cash line carries the whole amount tendered; the change travels separately.
std::vector<SellPaymentLine> confirmedLines(const std::vector<PaymentRow> &rows,
                                            const std::vector<MethodOption> &options);

// The amount to send to a card terminal: the card rows added up, or the whole total when they add
// up to nothing.
double cardAmount(const std::vector<PaymentRow> &rows, double total);

// The label of the option for `key`, else the key itself.
QString methodLabel(const std::vector<MethodOption> &options, const QString &key);

// The options when the location lists none: cash "Efectivo" and card "Tarjeta", without account.
std::vector<MethodOption> defaultMethodOptions();

// An amount rounded to cents and written with two decimals and a point, no grouping ("1234.50"),
// as the amount fields hold it.
QString amountText(double amount);

} // namespace tdx
