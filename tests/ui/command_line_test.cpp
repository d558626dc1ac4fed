// `tiendix --version`, `--help` and wrong options, through the built program: they answer in
// Spanish without a display (no platform plugin is chosen) and never open the data folder.
#include "ui/built_programs.h"
#include "lib/config.h"
#include "support/temp_dir.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

using namespace tdx;

namespace {

struct ProgramRun {
    int code = -1;
    QString out, err;
};

ProgramRun runProgram(const QStringList &args, const QString &home)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No display of any kind: the answers must not need one.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home);
    p.setProcessEnvironment(env);
    p.start(tdx::test::appBinary(), args);
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(ProgramCommandLine, AnswersWithoutADisplayAndInSpanish)
{
    struct Case {
        QStringList args;
        int code;
        QString out;  // expected stdout (exact), or the start of it for help
        QString err;  // a piece of stderr
    };
    const Case cases[] = {
        {{"--version"}, 0, QStringLiteral("Tiendix %1\n").arg(APP.version), {}},
        {{"-v"}, 0, QStringLiteral("Tiendix %1\n").arg(APP.version), {}},
        {{"--help"}, 0, QStringLiteral("Uso: tiendix [opciones]\n"), {}},
        {{"-h", "--route", "/pos"}, 0, QStringLiteral("Uso: tiendix [opciones]\n"), {}},
        {{"--nada"}, 2, {}, QStringLiteral("opción desconocida: nada")},
        {{"--route"}, 2, {}, QStringLiteral("--route RUTA")},
        {{"suelto"}, 2, {}, QStringLiteral("argumento inesperado: suelto")},
    };
    for (const Case &c : cases) {
        test::TempDir home;
        const ProgramRun r = runProgram(c.args, home.path());
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(c.out)) << r.out.toStdString();
        if (c.out.isEmpty()) {
            EXPECT_TRUE(r.out.isEmpty());
        }
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
        // Nothing was created: the answer came before any service started.
        EXPECT_FALSE(QFileInfo::exists(home.file(APP.bundleId)));
    }
}
