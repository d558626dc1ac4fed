#pragma once
// The top-level view: spinner until the session is known, then login or the shell.
#include "components/shell/app_shell.h"

#include <QPointer>
#include <QStackedWidget>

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
};

} // namespace tdx
