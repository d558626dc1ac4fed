/*
 * Turns the argument list into one CommandLine: an action, the text to print and the route to
 * open. Errors are settled first and return early, then help, then version; otherwise the action
 * stays Run. Nothing is printed here and the program is not ended, which is left to the caller.
 */
#include "app/command_line.h"

#include "lib/config.h"

#include <QCommandLineParser>

namespace tdx {

namespace {

QString helpText()
{
    return QStringLiteral(
               "Uso: tiendix [opciones]\n"
               "%1 %2: punto de venta y administración de la tienda, con ventas sin conexión.\n"
               "\n"
               "Opciones:\n"
               "  --route RUTA    Abre RUTA al iniciar sesión (p. ej. /sales, /pos).\n"
               "  -h, --help      Muestra esta ayuda y termina.\n"
               "  -v, --version   Muestra la versión y termina.\n"
               "\n"
               "Si Tiendix ya está abierto con la misma carpeta de datos, la ventana abierta pasa al\n"
               "frente (y abre la RUTA indicada) en lugar de iniciar otro programa.\n")
        .arg(APP.name, QStringLiteral("v") + APP.version);
}

} // namespace

CommandLine readCommandLine(const QStringList &arguments)
{
    QCommandLineParser p;
    // Our own help and version options: Qt's built-in ones print English texts.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    // Naming a value makes the option require one, so a bare `--route` at the end fails to parse.
    const QCommandLineOption route(QStringLiteral("route"), QString(), QStringLiteral("ruta"));
    p.addOptions({help, version, route});

    CommandLine out;
    // parse() reports a failure by its result, where process() would print its own message and end
    // the program.
    if (!p.parse(arguments)) {
        out.action = CommandLine::Action::Error;
        const QStringList unknown = p.unknownOptionNames();
        // With no unknown name to blame, the failure is put down to --route, the one option that
        // takes a value.
        out.text = unknown.isEmpty()
                       ? QStringLiteral("tiendix: falta el valor de una opción (--route RUTA).\n")
                       : QStringLiteral("tiendix: opción desconocida: %1\n").arg(unknown.first());
        out.text += QStringLiteral("Use «tiendix --help» para ver las opciones.\n");
        return out;
    }
    // Comes before the help check, so `tiendix --help /sales` is an error, not help.
    if (!p.positionalArguments().isEmpty()) {
        out.action = CommandLine::Action::Error;
        out.text = QStringLiteral("tiendix: argumento inesperado: %1\nUse «tiendix --help» para ver las opciones.\n")
                       .arg(p.positionalArguments().first());
        return out;
    }
    if (p.isSet(help)) {
        out.action = CommandLine::Action::Help;
        out.text = helpText();
    } else if (p.isSet(version)) {
        out.action = CommandLine::Action::Version;
        out.text = QStringLiteral("%1 %2\n").arg(APP.name, APP.version);
    }
    // A repeated option yields its last value: `--route /pos --route /sales` gives /sales.
    out.route = p.value(route);
    return out;
}

} // namespace tdx
