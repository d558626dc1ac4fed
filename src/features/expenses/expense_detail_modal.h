#pragma once
// One expense: its category, date, payment state, whom it was for and its note, and under a rule
// the amount in red.
#include "components/ui/modal.h"
#include "lib/erp/expenses.h"

#include <utility>
#include <vector>

namespace tdx {

class ExpenseDetailModal : public Modal {
    Q_OBJECT
public:
    explicit ExpenseDetailModal(QWidget *anchor);

    void openWith(const Expense &expense, const QString &currency);
    // The lines shown, label and value, the amount last.
    const std::vector<std::pair<QString, QString>> &shownLines() const { return m_lines; }

private:
    std::vector<std::pair<QString, QString>> m_lines;
};

} // namespace tdx
