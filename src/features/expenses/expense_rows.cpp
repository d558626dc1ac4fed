/*
 * Turns an Expense into the text shown in the list and the detail dialog, without widgets or
 * stored state. Optional texts go through has first, and a missing one gives way to a fallback
 * title, a dash, or no line at all, depending on the field.
 */
#include "features/expenses/expense_rows.h"

#include "components/records/transaction_detail.h"
#include "lib/money_format.h"
#include "lib/report_frame.h"

namespace tdx {

namespace {

QString fallbackTitle(const Expense &e) { return QStringLiteral("Gasto #") + QString::number(e.id); }

// Trimming serves only the test, so "  " counts as missing while a text that passes is shown with
// its own spaces.
bool has(const std::optional<QString> &text) { return text && !text->trimmed().isEmpty(); }

} // namespace

QString expenseRowTitle(const Expense &expense)
{
    if (has(expense.expense_category)) return *expense.expense_category;
    if (has(expense.ref_no)) return *expense.ref_no;
    return fallbackTitle(expense);
}

QString expenseDetailTitle(const Expense &expense) { return has(expense.ref_no) ? *expense.ref_no : fallbackTitle(expense); }

TransactionRow expenseRow(const Expense &expense, const QString &currency)
{
    TransactionRow row;
    row.id = expense.id;
    row.title = expenseRowTitle(expense);
    // The first ten characters are the day: "2024-11-05 14:30:00" gives "2024-11-05". A shorter or
    // empty text passes through unchanged.
    row.subtitle = expense.transaction_date.left(10);
    if (has(expense.additional_notes)) row.subtitle += QStringLiteral(" · ") + *expense.additional_notes;
    row.total = fmtMoney(expense.final_total, currency);
    row.totalTone = theme::Tone::Danger;
    return row;
}

std::vector<std::pair<QString, QString>> expenseDetailLines(const Expense &expense)
{
    const QString none = QStringLiteral("—");
    std::vector<std::pair<QString, QString>> lines;
    lines.emplace_back(QStringLiteral("Categoría"), has(expense.expense_category) ? *expense.expense_category : none);
    lines.emplace_back(QStringLiteral("Fecha"), expense.transaction_date.isEmpty() ? none : shortDateTime(expense.transaction_date));
    QString status = none;
    // Only "paid" is worded here; other statuses take their label from unpaidStatusLabel, and a
    // missing one keeps the dash.
    if (has(expense.payment_status))
        status = *expense.payment_status == QLatin1String("paid") ? QStringLiteral("Pagado") : unpaidStatusLabel(*expense.payment_status);
    lines.emplace_back(QStringLiteral("Estado de pago"), status);
    if (expense.expense_for) lines.emplace_back(QStringLiteral("Para"), expenseForName(*expense.expense_for));
    if (has(expense.additional_notes)) lines.emplace_back(QStringLiteral("Nota"), *expense.additional_notes);
    return lines;
}

} // namespace tdx
