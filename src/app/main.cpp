// Tiendix desktop: one window, one event thread.
#include "app/command_line.h"
#include "app/root_view.h"
#include "app/second_start.h"
#include "components/shell/app_shell.h"
#include "app/startup.h"
#include "core/app_context.h"
#include "host/host_paths.h"
#include "host/instance_guard.h"
#include "host/main_window.h"
#include "host/theme.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const tdx::CommandLine cl = tdx::readCommandLine(arguments);
    switch (cl.action) {
    case tdx::CommandLine::Action::Help:
    case tdx::CommandLine::Action::Version:
        std::fputs(cl.text.toLocal8Bit().constData(), stdout);
        return 0;
    case tdx::CommandLine::Action::Error:
        std::fputs(cl.text.toLocal8Bit().constData(), stderr);
        return 2;
    case tdx::CommandLine::Action::Run:
        break;
    }

    // One program per data folder: a second start hands its route over and ends, before it
    // opens the database or needs a display.
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QString::fromLatin1(tdx::kBundleId));
    tdx::InstanceGuard guard(tdx::HostPaths::standard().dataDir);
    if (!guard.claim()) {
        QCoreApplication second(argc, argv);
        if (guard.handOver(cl.route)) return 0;
        std::fputs("tiendix: Tiendix ya está abierto con esta carpeta de datos y no responde.\n", stderr);
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Tiendix"));
    // Ties the window to the installed launcher (its icon and name in the task bar).
    QGuiApplication::setDesktopFileName(QString::fromLatin1(tdx::kBundleId));
    QApplication::setApplicationVersion(QStringLiteral(TDX_VERSION));
    tdx::applyTheme(app);
    // Qt's own dialogs and buttons (file choosers, "Cancel", "OK") in Spanish, when the system
    // has Qt's translations; without them they stay as Qt ships them.
    QTranslator qtSpanish;
    if (qtSpanish.load(QLocale(QLocale::Spanish, QLocale::Guatemala), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtSpanish);

    std::unique_ptr<tdx::AppContext> ctx;
    try {
        ctx = tdx::AppContext::create();
        tdx::startUp(*ctx);
        tdx::openStartRoute(*ctx, cl.route);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tiendix: no se pudo iniciar: %s\n", e.what());
        return 101;
    }
    auto *root = new tdx::RootView(*ctx);
    tdx::MainWindow window(root);
    window.show();
    tdx::answerSecondStarts(guard, window, *ctx);
    if (!guard.listen())
        std::fputs("tiendix: no se pudo escuchar a un segundo inicio; se sigue sin esa función.\n", stderr);
    const int rc = app.exec();
    return rc;
}
