/*
 * Stacks four pages, one each for loading, error, empty and list, and shows one at a time. The
 * constructor builds them all up front, so switching only changes the current page and widgets
 * held by callers stay valid. Each show method first puts its content into its page and then goes
 * through setState(), which keeps m_state and the visible page in step. A separate free function
 * builds the heading placed over such a screen.
 */
#include "components/records/transaction_list_panel.h"

#include "components/ui/card.h"
#include "components/ui/error_state.h"
#include "components/ui/skeleton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tdx {

namespace {

// Mimics a transaction row: two bars on the left for title and subtitle, one on the right for the
// total.
QWidget *placeholderRow(QWidget *parent)
{
    auto *row = new QFrame(parent);
    row->setObjectName(QStringLiteral("Card"));
    // 58 px high plus the 6 px layout spacing gives a pitch of 64, the same as kRowHeight, so rows
    // barely shift when the real list replaces these.
    row->setFixedHeight(TransactionRowDelegate::kRowHeight - 6);
    auto *lay = new QHBoxLayout(row);
    lay->setContentsMargins(16, 10, 16, 10);
    auto *text = new QVBoxLayout();
    text->setSpacing(8);
    text->addWidget(new Skeleton(180, 14, row));
    text->addWidget(new Skeleton(240, 10, row));
    lay->addLayout(text);
    lay->addStretch();
    lay->addWidget(new Skeleton(90, 14, row));
    return row;
}

// The trailing stretch takes the spare height; without it the child would be stretched over the
// whole page.
QWidget *topAligned(QWidget *child, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *lay = new QVBoxLayout(page);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(child);
    lay->addStretch();
    return page;
}

} // namespace

TransactionListPanel::TransactionListPanel(const QString &emptyText, int placeholderRows, std::function<void()> retry,
                                           QWidget *parent)
    : QStackedWidget(parent)
{
    m_loading = new QWidget(this);
    auto *loadingLay = new QVBoxLayout(m_loading);
    loadingLay->setContentsMargins(0, 3, 0, 0);
    loadingLay->setSpacing(6);
    for (int i = 0; i < placeholderRows; ++i) loadingLay->addWidget(placeholderRow(m_loading));
    loadingLay->addStretch();
    addWidget(m_loading);

    m_error = new ErrorState(nullptr, std::move(retry), this);
    m_errorPage = topAligned(m_error, this);
    addWidget(m_errorPage);

    auto *emptyCard = new Card(this);
    auto *emptyLabel = new QLabel(emptyText, emptyCard);
    emptyLabel->setObjectName(QStringLiteral("Muted"));
    emptyLabel->setAlignment(Qt::AlignCenter);
    emptyLabel->setContentsMargins(16, 28, 16, 28);
    emptyCard->addPart(emptyLabel);
    m_empty = topAligned(emptyCard, this);
    addWidget(m_empty);

    m_list = new TransactionList(this);
    addWidget(m_list);
    // Selects the page explicitly, so it agrees with m_state whatever order the pages were added
    // in.
    setState(State::Loading);
}

void TransactionListPanel::showLoading() { setState(State::Loading); }

void TransactionListPanel::showError(std::exception_ptr error)
{
    m_error->setError(error);
    setState(State::Error);
}

void TransactionListPanel::showRows(std::vector<TransactionRow> rows)
{
    // Must be read before the move below, after which the vector's contents can't be relied on.
    const bool none = rows.empty();
    m_list->setRows(std::move(rows));
    setState(none ? State::Empty : State::List);
}

void TransactionListPanel::setState(State state)
{
    m_state = state;
    switch (state) {
    case State::Loading: setCurrentWidget(m_loading); break;
    case State::Error: setCurrentWidget(m_errorPage); break;
    case State::Empty: setCurrentWidget(m_empty); break;
    case State::List: setCurrentWidget(m_list); break;
    }
}

QWidget *screenHeading(const QString &title, const QString &lead, QWidget *action, QWidget *parent)
{
    auto *heading = new QWidget(parent);
    auto *row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    auto *text = new QVBoxLayout();
    text->setSpacing(4);
    auto *titleLabel = new QLabel(title, heading);
    titleLabel->setObjectName(QStringLiteral("Title"));
    auto *leadLabel = new QLabel(lead, heading);
    leadLabel->setObjectName(QStringLiteral("Muted"));
    text->addWidget(titleLabel);
    text->addWidget(leadLabel);
    row->addLayout(text, 1);
    if (action) {
        // The heading takes ownership of the action. A null action leaves just the two lines of
        // text.
        action->setParent(heading);
        row->addWidget(action, 0, Qt::AlignVCenter);
    }
    return heading;
}

} // namespace tdx
