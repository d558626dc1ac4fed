/*
 * Switches between a spinner, the login screen and the app shell according to the session's
 * status. The first show starts restoring the session if its status is still unknown. Status
 * changes reach follow(), which builds the login screen or shell when needed and drops the other.
 */
#include "app/root_view.h"

#include "components/shell/app_shell.h"
#include "components/ui/spinner.h"
#include "core/app_context.h"
#include "core/modules/module_registry.h"
#include "core/router.h"
#include "lib/session.h"
#include "features/auth/login_screen.h"
#include "host/async.h"

#include <QVBoxLayout>

namespace tdx {

RootView::RootView(AppContext &ctx, QWidget *parent) : QStackedWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("AppRoot"));
    m_spinnerPage = new QWidget(this);
    auto *lay = new QVBoxLayout(m_spinnerPage);
    lay->addStretch();
    lay->addWidget(new Spinner(36, m_spinnerPage), 0, Qt::AlignCenter);
    lay->addStretch();
    addWidget(m_spinnerPage);
    connect(ctx.session.get(), &Session::statusChanged, this, &RootView::follow);
    // A rejected token ends the session, but only an authenticated one.
    connect(ctx.events.get(), &AppEvents::unauthorized, this, [this] {
        if (m_ctx.session->status() == SessionStatus::Authenticated) spawn(m_ctx.session->expireSession());
    });
    // The signal reports later changes only, so the page for the present status is chosen here.
    follow();
}

bool RootView::showsSpinner() const { return currentWidget() == m_spinnerPage; }

void RootView::showEvent(QShowEvent *e)
{
    QStackedWidget::showEvent(e);
    start();
}

void RootView::start()
{
    // Show events come again whenever the widget reappears after being hidden, but the restore
    // must start only once.
    if (m_started) return;
    m_started = true;
    // First appearance: restore the session from the settings store.
    if (m_ctx.session->status() == SessionStatus::Unknown)
        spawn(m_ctx.auth->hydrate(), [this](std::exception_ptr) {
            // Settings that cannot be read leave the user at the login screen.
            if (m_ctx.session->status() == SessionStatus::Unknown) m_ctx.session->becomeGuest();
        });
}

void RootView::follow()
{
    switch (m_ctx.session->status()) {
    case SessionStatus::Unknown:
        setCurrentWidget(m_spinnerPage);
        break;
    case SessionStatus::Guest:
        // Leaving the session discards the shell but keeps the router's current path.
        if (m_shell) {
            // Deletion waits for the event loop, so a shell whose own code is still on the stack
            // is not destroyed under it. Clearing the pointer at once makes the next sign-in build
            // a new shell.
            m_shell->deleteLater();
            m_shell = nullptr;
        }
        if (!m_login) {
            m_login = new LoginScreen(m_ctx, this);
            addWidget(m_login);
        }
        setCurrentWidget(m_login);
        break;
    case SessionStatus::Authenticated:
        if (m_login) {
            m_login->deleteLater();
            m_login = nullptr;
        }
        if (!m_shell) {
            const std::optional<long long> user =
                m_ctx.session->user() ? std::optional<long long>(m_ctx.session->user()->id) : std::nullopt;
            // If user 7 signs out and in again, the router keeps its path; if user 9 follows user
            // 7, it goes to the home module. On the first sign-in m_lastUser is empty, so a path
            // set before it stays.
            if (m_lastUser && m_lastUser != user) m_ctx.router->replace(m_ctx.modules->homePath());
            m_lastUser = user;
            m_shell = new AppShell(m_ctx, this);
            connect(m_shell, &AppShell::logoutRequested, this, [this] { spawn(m_ctx.auth->logout()); });
            addWidget(m_shell);
        }
        setCurrentWidget(m_shell);
        break;
    }
}

} // namespace tdx
