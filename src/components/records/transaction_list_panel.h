#pragma once
// The body of a transactions screen: placeholder rows while the list loads, the error panel with
// its retry, a line when there is nothing to show, or the list itself.
#include "components/records/transaction_list.h"

#include <QStackedWidget>

#include <exception>
#include <functional>

class QLabel;

namespace tdx {

class ErrorState;

class TransactionListPanel : public QStackedWidget {
    Q_OBJECT
public:
    TransactionListPanel(const QString &emptyText, int placeholderRows, std::function<void()> retry, QWidget *parent = nullptr);

    void showLoading();
    void showError(std::exception_ptr error);
    // The list, or the empty line when there are no rows.
    void showRows(std::vector<TransactionRow> rows);

    enum class State { Loading, Error, Empty, List };
    State state() const { return m_state; }
    TransactionList *list() const { return m_list; }
    ErrorState *errorState() const { return m_error; }

private:
    void setState(State state);

    State m_state = State::Loading;
    QWidget *m_loading;
    QWidget *m_errorPage;
    ErrorState *m_error;
    QWidget *m_empty;
    TransactionList *m_list;
};

// A screen's heading: its title, a line under it, and an optional action on the right.
QWidget *screenHeading(const QString &title, const QString &lead, QWidget *action, QWidget *parent);

} // namespace tdx
