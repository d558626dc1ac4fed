// Tiendix desktop: one window, one event thread.
#include "app/root_view.h"
#include "components/shell/app_shell.h"
#include "app/startup.h"
#include "core/app_context.h"
#include "host/main_window.h"
#include "host/theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QString());
    QApplication::setApplicationName(QString::fromLatin1(tdx::kBundleId));
    QApplication::setApplicationDisplayName(QStringLiteral("Tiendix"));
    QApplication::setApplicationVersion(QStringLiteral(TDX_VERSION));
    tdx::applyTheme(app);

    QCommandLineParser args;
    args.addHelpOption();
    args.addVersionOption();
    const QCommandLineOption route(QStringLiteral("route"), QStringLiteral("Ruta que se abre al iniciar sesión (p. ej. /sales)."),
                                   QStringLiteral("ruta"));
    args.addOption(route);
    args.process(app);

    std::unique_ptr<tdx::AppContext> ctx;
    try {
        ctx = tdx::AppContext::create();
        tdx::startUp(*ctx);
        tdx::openStartRoute(*ctx, args.value(route));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tiendix: no se pudo iniciar: %s\n", e.what());
        return 101;
    }
    auto *root = new tdx::RootView(*ctx);
    tdx::MainWindow window(root);
    window.show();
    const int rc = app.exec();
    return rc;
}
