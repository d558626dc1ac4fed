#pragma once
// The printer bridge: frames a finished ticket text with ESC/POS initialise and cut, and hands the
// bytes raw to the system spooler (CUPS `lp`), so the printer renders them with its own font.
// It also sends the odd unframed job (the cash drawer's pulse), selects the character table a ticket
// was encoded in, and lists the installed printers (`lpstat -e`). Layout and encoding are not done here.
#include "host/host_facilities.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace tdx {

struct PrinterBridgeOptions {
    // Where the print submission program is looked for, in order.
    QStringList lpSearchList{QStringLiteral("/usr/bin/lp"), QStringLiteral("/bin/lp"), QStringLiteral("/usr/local/bin/lp")};
    // Looked up on the executable search path.
    QString lpstatProgram = QStringLiteral("lpstat");
    // Empty = the system temporary directory.
    QString tempDir;
    // A spooler program that hangs must not hold a print call forever.
    int printTimeoutMs = 120000;
    int listTimeoutMs = 30000;
};

// ESC @, the content's UTF-8 bytes unchanged, six line feeds, GS V 0 (full cut).
QByteArray printJobBytes(const QByteArray &content);
// The same with ESC t `codeTable` right after ESC @ (which resets the table), for content
// encoded in that character table.
QByteArray printJobBytes(const QByteArray &content, int codeTable);

// The first program of the search list that exists, else the bare name "lp" (found on PATH when run).
QString lpBinary(const PrinterBridgeOptions &options = {});

// True when a printer name can be handed to the spooler: no blanks or control characters, not
// taken for an option (no leading "-"), at most 255 characters. Empty means the default printer.
bool isValidPrinterName(const QString &name);

// Submits one job and waits for the spooler's answer: nullopt when it accepted the job, else the
// error text. Blocks; run it off the event thread. Each job writes its own private file in the
// temporary directory (`tdx-receipt-<pid>-XXXXXX.bin`) and removes it once `lp` has read it, so two
// jobs in flight never share bytes.
std::optional<QString> printTextBlocking(const QByteArray &content, const QString &printer,
                                         const PrinterBridgeOptions &options = {});
// The same for job bytes already complete: they go to the spooler as they are.
std::optional<QString> submitJobBlocking(const QByteArray &job, const QString &printer,
                                         const PrinterBridgeOptions &options = {});

// Printer names as `lpstat -e` reports them; empty when the listing fails. Blocks.
QStringList listPrintersBlocking(const PrinterBridgeOptions &options = {});

// Trimmed, non-empty lines of a listing that are valid printer names, each once.
QStringList parsePrinterList(const QByteArray &output);

// The program's printer on the system spooler. Printing and listing run on a pool of blocking
// threads (a few jobs at once, each in its own file); a job in flight keeps the pool alive even
// when the printer object goes first.
class SpoolerPrinter : public Printer {
public:
    explicit SpoolerPrinter(PrinterBridgeOptions options = {});
    ~SpoolerPrinter() override;

    // Refuses an invalid printer name before any work; else the spooler's answer.
    QCoro::Task<> printText(QByteArray content, QString printer) override;
    QCoro::Task<> printTextInCodeTable(QByteArray content, QString printer, int codeTable) override;
    QCoro::Task<> sendRaw(QByteArray bytes, QString printer) override;
    QCoro::Task<QStringList> listPrinters() override;
    // True when `lp` is at one of the fixed locations of the search list.
    QCoro::Task<bool> printerAvailable() override;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace tdx
