/*
 * Shows one expense in a dialog: a grid of label and value lines, a thin rule, then the formatted
 * amount. openWith does all the work, building a fresh widget tree for the expense it is given and
 * opening the dialog last. The same text is kept in m_lines, so shownLines can report it without
 * reading the widgets.
 */
#include "features/expenses/expense_detail_modal.h"

#include "features/expenses/expense_rows.h"
#include "lib/money_format.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tdx {

ExpenseDetailModal::ExpenseDetailModal(QWidget *anchor) : Modal(anchor, QString(), ModalSize::Md)
{
    setObjectName(QStringLiteral("ExpenseDetailModal"));
    connect(this, &Modal::closeRequested, this, [this] { setOpen(false); });
}

void ExpenseDetailModal::openWith(const Expense &expense, const QString &currency)
{
    setTitle(expenseDetailTitle(expense));
    // Assigned, not appended, so a second opening doesn't carry over the previous expense's lines.
    m_lines = expenseDetailLines(expense);
    auto *content = new QWidget();
    auto *lay = new QVBoxLayout(content);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(12);
    auto *grid = new QGridLayout();
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (const auto &[label, value] : m_lines) {
        auto *l = new QLabel(label, content);
        l->setObjectName(QStringLiteral("Muted"));
        auto *v = new QLabel(value, content);
        // Notes and names are free text: without this, QLabel would guess the format and render
        // something like <b> as markup.
        v->setTextFormat(Qt::PlainText);
        v->setWordWrap(true);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(l, row, 0, Qt::AlignTop);
        grid->addWidget(v, row, 1);
        ++row;
    }
    lay->addLayout(grid);
    auto *rule = new QFrame(content);
    rule->setObjectName(QStringLiteral("DividerRule"));
    rule->setFixedHeight(1);
    lay->addWidget(rule);
    auto *total = new QHBoxLayout();
    auto *label = new QLabel(QStringLiteral("Monto"), content);
    label->setObjectName(QStringLiteral("DetailStrong"));
    const QString amount = fmtMoney(expense.final_total, currency);
    auto *value = new QLabel(amount, content);
    value->setObjectName(QStringLiteral("ExpenseAmount"));
    total->addWidget(label);
    total->addStretch();
    total->addWidget(value);
    lay->addLayout(total);
    // Added only after the grid loop. Added earlier, the amount would also appear as a grid line
    // above the rule.
    m_lines.emplace_back(QStringLiteral("Monto"), amount);
    setContent(content);
    setOpen(true);
}

} // namespace tdx
