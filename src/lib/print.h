#pragma once
// Receipts, packing slips and the calibration ticket for thermal receipt printers. The printer
// renders plain text with its own font (font A), so a ticket is a list of lines exactly as wide as
// the paper holds characters, transliterated to ASCII (the printers use a legacy code page, and
// "Ano" reads better than mangled UTF-8) unless the device is set to a code page the printer carries
// (CP850 / CP858), in which case the accents are kept and the text is encoded in it. The host's
// printer bridge frames and spools the text. The cash drawer, wired to the printer, opens through
// it as well.
#include "host/json.h"

#include <QCoroTask>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tdx {

class Logger;
class Printer;
class SecureStore;

struct ReceiptItem {
    QString name;
    double qty = 0;
    double price = 0;  // unit price
};

struct ReceiptPayment {
    QString label;
    double amount = 0;
};

// A sale receipt.
struct ReceiptData {
    QString businessName;
    QString locationName;
    QString dateStr;  // date and time, already formatted by the caller
    QString customerName;
    QString currency;  // symbol printed before every amount
    QList<ReceiptItem> items;
    double total = 0;
    QList<ReceiptPayment> payments;
    double change = 0;
};

// A packing slip: products and quantities, no prices (item prices are ignored).
struct PackingData {
    QString businessName;
    QString locationName;
    QString dateStr;
    QString customerName;
    QList<ReceiptItem> items;
};

enum class PaperWidth { Mm58, Mm80 };

// The `printer_paper_width` setting: the text "58" is 58 mm; anything else, absent included, 80 mm.
PaperWidth paperWidthFromSetting(const Json &stored);
// Characters per line in font A: 32 on 58 mm paper, 48 on 80 mm.
int charsPerLine(PaperWidth paper);
// "58" or "80".
QString paperWidthName(PaperWidth paper);

// Transliteration to printable ASCII, one character for one so laid-out widths hold: Spanish
// accents and ñ lose their marks, ¿ ¡ ° and typographic quotes and dashes become their ASCII
// look-alikes, any other character above 126 becomes "?". Line feeds and tabs stay; other
// control characters (ESC, GS… which the printer would obey as commands) also become "?".
QString asciify(const QString &text);

// The character table a ticket is printed in (`printer_code_page`). ASCII, the default, sends
// transliterated text as always; CP850 and CP858 (CP850 with "€" in place of the dotless "ı")
// keep the accents, ñ, ¿ and ¡ that most receipt printers carry in those tables.
enum class CodePage { Ascii, Cp850, Cp858 };

// The setting's text "cp850" or "cp858"; anything else, absent included, is ASCII.
CodePage codePageFromSetting(const Json &stored);
// "ascii", "cp850" or "cp858": the stored text.
QString codePageName(CodePage page);
// n of ESC t n that selects the page on the printer: 2 for CP850, 19 for CP858; none for ASCII,
// which selects nothing (the printers' default table holds ASCII).
std::optional<int> escPosCodeTable(CodePage page);

// What of `text` the page can print, one character for one: its own characters stay (control
// characters apart), every other one is transliterated as asciify does. For ASCII it is asciify.
QString printableIn(const QString &text, CodePage page);
// The bytes of printableIn(text, page), one per character, in the page's encoding. For ASCII the
// same bytes as asciify(text).toUtf8().
QByteArray encodeForPrinter(const QString &text, CodePage page);

// ESC p 0 25 250: a pulse on the drawer connector's pin 2, 50 ms on and 500 ms off, which opens
// the cash drawer wired to the receipt printer.
inline const QByteArray kDrawerPulse = QByteArray("\x1b\x70\x00\x19\xfa", 5);
// The `cash_drawer_enabled` setting: the drawer opens unless it is stored as off (false, 0,
// "false", "0"); absent means on.
bool cashDrawerFromSetting(const Json &stored);

// The layout primitives for a line of `width` characters. Texts are made printable first (see
// ticketText), so lengths count what the printer prints.
struct TicketLines {
    int width;
    CodePage page = CodePage::Ascii;
    // Left padding of floor((width − length) / 2), nothing on the right; a longer text is not cut.
    QString center(const QString &text) const;
    // Left and right at the two edges; when they do not fit with one space between, the left is cut.
    QString row(const QString &left, const QString &right) const;
    QString rule(QChar ch = QLatin1Char('-')) const;
};

// One field as it is printed: composed accents, control characters (a line feed inside a
// product name, an ESC) as spaces, then what the page can print (asciify for ASCII).
QString ticketText(const QString &text, CodePage page = CodePage::Ascii);

// Finished tickets, lines joined by a single line feed without a final one, already printable in
// `page` (ASCII: already ASCII). The calibration ticket of a code page adds a line of accents to
// check the printer's table with.
QString layoutReceipt(const ReceiptData &data, int width, CodePage page = CodePage::Ascii);
QString layoutPacking(const PackingData &data, int width, CodePage page = CodePage::Ascii);
QString layoutCalibration(PaperWidth paper, CodePage page = CodePage::Ascii);

// Lays tickets out at the device's paper width and sends them to the device's printer through the
// host's printer. Failures are logged (scope "print") and rethrown for the caller to show.
class ReceiptPrinter {
public:
    // All three must outlive the printer.
    ReceiptPrinter(SecureStore *store, Printer *printer, Logger *logger);

    QCoro::Task<> printReceipt(ReceiptData data);
    QCoro::Task<> printPacking(PackingData data);
    QCoro::Task<> printTest();
    // Installed printers; empty (and a warning logged) when they cannot be listed.
    QCoro::Task<QStringList> listPrinters();

    // The configured paper width (settings store).
    QCoro::Task<PaperWidth> paperWidth();
    // The configured code page (settings store).
    QCoro::Task<CodePage> codePage();

    // Sends the drawer pulse to the device's printer as a job of its own. A failure is logged
    // (scope "print", warning: the sale it follows stands) and rethrown for the caller to show.
    QCoro::Task<> openDrawer();

    // Any other ticket (a register report): `layout` gets the device's paper and code page.
    QCoro::Task<> print(std::function<QString(PaperWidth, CodePage)> layout);

private:
    QCoro::Task<QString> printerName();

    SecureStore *m_store;
    Printer *m_printer;
    Logger *m_logger;
};

} // namespace tdx
