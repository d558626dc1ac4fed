#pragma once
// "Usuarios": the staff directory of the business, with an edit dialog per user.
#include "features/users/user_edit_dialog.h"

#include <QPointer>
#include <QWidget>

class QListView;
class QStackedWidget;

namespace tdx {

struct AppContext;
class ErrorState;
class Input;
class QueryObserver;
class UserListModel;

class UsersScreen : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Error, Empty, List };
    static constexpr int kPlaceholderCards = 6;

    explicit UsersScreen(AppContext &ctx, QWidget *parent = nullptr);

    State state() const { return m_state; }
    Input *searchField() const { return m_search; }
    QListView *listView() const { return m_list; }
    UserListModel *model() const { return m_model; }
    ErrorState *errorState() const { return m_error; }
    QWidget *loadingPage() const { return m_loading; }
    QWidget *emptyPage() const { return m_empty; }
    // The edit dialog of the last card opened, while it exists.
    UserEditDialog *editor() const { return m_editor; }

    // Opens "Editar usuario" for the row of the (filtered) list.
    void openEditor(int row);

private:
    void refresh();
    void setState(State state);

    AppContext &m_ctx;
    QueryObserver *m_query = nullptr;
    UserListModel *m_model;
    Input *m_search;
    QStackedWidget *m_pages;
    QWidget *m_loading;
    ErrorState *m_error;
    QWidget *m_empty;
    QListView *m_list;
    QPointer<UserEditDialog> m_editor;
    State m_state = State::Loading;
};

// The module table's component for "users".
QWidget *makeUsersScreen(AppContext &ctx, QWidget *parent);

} // namespace tdx
