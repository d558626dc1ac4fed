/*
 * Listens for the guard's route requests and answers each by raising the window before opening the
 * route.
 */
#include "app/second_start.h"

#include "app/startup.h"
#include "core/app_context.h"
#include "host/instance_guard.h"

#include <QPointer>
#include <QWidget>

namespace tdx {

void answerSecondStarts(InstanceGuard &guard, QWidget &window, AppContext &ctx)
{
    QPointer<QWidget> w(&window);
    QObject::connect(&guard, &InstanceGuard::routeRequested, &window, [w, &ctx](const QString &route) {
        if (!w) return;
        // Clears only the minimised bit, so a maximised window comes back maximised.
        w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        w->show();
        w->raise();
        w->activateWindow();
        openStartRoute(ctx, route);
    });
}

} // namespace tdx
