#include "host/printing/printer_bridge.h"

#include "host/host_error.h"
#include "host/printing/blocking_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <QThreadPool>

#include <algorithm>
#include <memory>

namespace tdx {

namespace {

const QString kCannotRun = QStringLiteral("no se pudo ejecutar la impresión: ");
const QString kRefused = QStringLiteral("La impresora rechazó el trabajo (¿está encendida y en línea?).");
const QString kBadPrinter = QStringLiteral("argumento inválido: `printer` no es un nombre de impresora válido");

QString tempDirOf(const PrinterBridgeOptions &options)
{
    return options.tempDir.isEmpty() ? QDir::tempPath() : options.tempDir;
}

} // namespace

QByteArray printJobBytes(const QByteArray &content)
{
    QByteArray job;
    job.reserve(content.size() + 11);
    job.append("\x1b\x40", 2);     // ESC @: initialise
    job.append(content);
    job.append(6, '\n');           // feed past the cutter
    job.append("\x1d\x56\x00", 3); // GS V 0: full cut
    return job;
}

QByteArray printJobBytes(const QByteArray &content, int codeTable)
{
    QByteArray job = printJobBytes(content);
    // ESC t n after ESC @: initialising puts the printer back on its default table.
    const char select[] = {'\x1b', 't', char(codeTable & 0xff)};
    job.insert(2, select, 3);
    return job;
}

QString lpBinary(const PrinterBridgeOptions &options)
{
    for (const QString &path : options.lpSearchList)
        if (QFileInfo::exists(path)) return path;
    return QStringLiteral("lp");
}

bool isValidPrinterName(const QString &name)
{
    if (name.size() > 255 || name.startsWith(QLatin1Char('-'))) return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    });
}

std::optional<QString> printTextBlocking(const QByteArray &content, const QString &printer,
                                         const PrinterBridgeOptions &options)
{
    return submitJobBlocking(printJobBytes(content), printer, options);
}

std::optional<QString> submitJobBlocking(const QByteArray &job, const QString &printer,
                                         const PrinterBridgeOptions &options)
{
    // The name becomes one argument of its own (never shell text); still refuse what lp could
    // read as an option or what no queue can be called.
    if (!isValidPrinterName(printer)) return kBadPrinter;

    // A file of its own per job, private to this user (0600), so concurrent jobs never see each
    // other's bytes and nobody else can read or redirect a ticket through a guessed name.
    const QString pattern = QDir(tempDirOf(options))
                                .filePath(QStringLiteral("tdx-receipt-%1-XXXXXX.bin").arg(QCoreApplication::applicationPid()));
    QTemporaryFile file(pattern);
    if (!file.open()) return QStringLiteral("archivo temporal: ") + file.errorString();
    if (file.write(job) != job.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.close();
        return QStringLiteral("escritura: ") + reason;
    }
    file.close();  // stays on disk until `file` goes out of scope, after lp has read it

    QStringList args;
    if (!printer.isEmpty()) args << QStringLiteral("-d") << printer;
    args << QStringLiteral("-o") << QStringLiteral("raw") << file.fileName();

    QProcess lp;
    lp.setStandardInputFile(QProcess::nullDevice());
    lp.start(lpBinary(options), args);
    if (!lp.waitForStarted(-1)) return kCannotRun + lp.errorString();
    if (!lp.waitForFinished(options.printTimeoutMs)) {
        lp.kill();
        lp.waitForFinished(-1);
        return kCannotRun + QStringLiteral("el programa de impresión no terminó a tiempo");
    }
    if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
        const QString message = QString::fromUtf8(lp.readAllStandardError()).trimmed();
        return message.isEmpty() ? kRefused : message;
    }
    return std::nullopt;
}

QStringList parsePrinterList(const QByteArray &output)
{
    QStringList names;
    for (const QString &line : QString::fromUtf8(output).split(QLatin1Char('\n'))) {
        const QString name = line.trimmed();
        // Only names print_text would accept: a listing line that is a message ("lpstat: …"),
        // an option-like or an over-long name is no printer to offer.
        if (!name.isEmpty() && isValidPrinterName(name) && !names.contains(name)) names << name;
    }
    return names;
}

QStringList listPrintersBlocking(const PrinterBridgeOptions &options)
{
    QProcess lpstat;
    lpstat.setStandardInputFile(QProcess::nullDevice());
    lpstat.start(options.lpstatProgram, {QStringLiteral("-e")});
    if (!lpstat.waitForStarted(-1)) return {};
    if (!lpstat.waitForFinished(options.listTimeoutMs)) {
        lpstat.kill();
        lpstat.waitForFinished(-1);
        return {};
    }
    if (lpstat.exitStatus() != QProcess::NormalExit || lpstat.exitCode() != 0) return {};
    return parsePrinterList(lpstat.readAllStandardOutput());
}

// What the jobs share: the options and the pool the spooler programs block on.
struct SpoolerPrinter::State {
    PrinterBridgeOptions options;
    QThreadPool pool;
};

// The jobs are free coroutines holding the state, not members: they never touch the printer
// object after their first suspension, so a job in flight outlives it.
namespace {

// `job`: the complete bytes of the job, framed or not by the caller.
QCoro::Task<> submitJob(std::shared_ptr<SpoolerPrinter::State> state, QByteArray job, QString printer)
{
    if (!isValidPrinterName(printer)) throw HostError(kBadPrinter);
    // The bytes go to the printer exactly as the caller gave them.
    std::function<std::optional<QString>()> work = [job, printer, options = state->options] {
        return submitJobBlocking(job, printer, options);
    };
    std::optional<QString> failure;
    try {
        QCoro::Task<std::optional<QString>> job = runBlocking<std::optional<QString>>(state->pool, std::move(work));
        failure = co_await std::move(job);
    } catch (const std::exception &e) {
        throw HostError(kCannotRun + QString::fromUtf8(e.what()));
    } catch (...) {
        throw HostError(kCannotRun + QStringLiteral("error desconocido"));
    }
    if (failure) throw HostError(*failure);
}

QCoro::Task<QStringList> listPrintersJob(std::shared_ptr<SpoolerPrinter::State> state)
{
    std::function<QStringList()> work = [options = state->options] { return listPrintersBlocking(options); };
    QStringList names;
    try {
        QCoro::Task<QStringList> job = runBlocking<QStringList>(state->pool, std::move(work));
        names = co_await std::move(job);
    } catch (...) {
        // Never fails: an unusable spooler shows as no printers.
        names.clear();
    }
    co_return names;
}

} // namespace

SpoolerPrinter::SpoolerPrinter(PrinterBridgeOptions options) : m_state(std::make_shared<State>())
{
    m_state->options = std::move(options);
    // A few jobs may be in flight at once; each only waits on a spooler program.
    m_state->pool.setMaxThreadCount(4);
}

SpoolerPrinter::~SpoolerPrinter() = default;

QCoro::Task<> SpoolerPrinter::printText(QByteArray content, QString printer)
{
    return submitJob(m_state, printJobBytes(content), std::move(printer));
}

QCoro::Task<> SpoolerPrinter::printTextInCodeTable(QByteArray content, QString printer, int codeTable)
{
    return submitJob(m_state, printJobBytes(content, codeTable), std::move(printer));
}

QCoro::Task<> SpoolerPrinter::sendRaw(QByteArray bytes, QString printer)
{
    return submitJob(m_state, std::move(bytes), std::move(printer));
}

QCoro::Task<QStringList> SpoolerPrinter::listPrinters() { return listPrintersJob(m_state); }

QCoro::Task<bool> SpoolerPrinter::printerAvailable()
{
    const QStringList &list = m_state->options.lpSearchList;
    co_return std::any_of(list.begin(), list.end(), [](const QString &p) { return QFileInfo::exists(p); });
}

} // namespace tdx
