#pragma once
// How an expense reads in the expenses list and in its detail dialog.
#include "components/records/transaction_list.h"
#include "lib/erp/expenses.h"

#include <utility>
#include <vector>

namespace tdx {

// The category's name, else the reference, else "Gasto #" and the id.
QString expenseRowTitle(const Expense &expense);
// The reference, else "Gasto #" and the id.
QString expenseDetailTitle(const Expense &expense);
// Title; the day and, when there is one, " · " and the note; the amount in red.
TransactionRow expenseRow(const Expense &expense, const QString &currency);
// The detail's lines above the amount, label and value: "Categoría", "Fecha", "Estado de pago",
// "Para" (only for a single staff record) and "Nota" (only when there is one).
std::vector<std::pair<QString, QString>> expenseDetailLines(const Expense &expense);

} // namespace tdx
