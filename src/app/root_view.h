#pragma once
// The top-level view: spinner until the session is known, then login or the shell.
#include "components/shell/app_shell.h"

#include <QPointer>
#include <QStackedWidget>

#include <optional>

namespace tdx {

struct AppContext;
class AppShell;
class Spinner;

class RootView : public QStackedWidget {
    Q_OBJECT
public:
    explicit RootView(AppContext &ctx, QWidget *parent = nullptr);
    AppShell *shell() const { return m_shell; }
    QWidget *loginScreen() const { return m_login; }
    bool showsSpinner() const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void follow();
    void start();

    AppContext &m_ctx;
    QWidget *m_spinnerPage;
    QPointer<QWidget> m_login;
    QPointer<AppShell> m_shell;
    bool m_started = false;
    // The user of the last shell shown in this run. Another user signing in starts at home, not
    // on the screen the previous one left (it may be one this user may not see); the same user
    // coming back (an expired session) returns to where they were.
    std::optional<long long> m_lastUser;
};

} // namespace tdx
