#pragma once
// Receipts, packing slips and the calibration ticket for thermal receipt printers. The printer
// renders plain text with its own font (font A), so a ticket is a list of lines exactly as wide as
// the paper holds characters, transliterated to ASCII (the printers use a legacy code page, and
// "Ano" reads better than mangled UTF-8). The host's printer bridge frames and spools the text.
#include "host/json.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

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

// The layout primitives for a line of `width` characters. Texts are made printable first (see
// ticketText), so lengths count what the printer prints.
struct TicketLines {
    int width;
    // Left padding of floor((width − length) / 2), nothing on the right; a longer text is not cut.
    QString center(const QString &text) const;
    // Left and right at the two edges; when they do not fit with one space between, the left is cut.
    QString row(const QString &left, const QString &right) const;
    QString rule(QChar ch = QLatin1Char('-')) const;
};

// One field as it is printed: composed accents, control characters (a line feed inside a
// product name, an ESC) as spaces, then asciify.
QString ticketText(const QString &text);

// Finished tickets, lines joined by a single line feed without a final one, already ASCII.
QString layoutReceipt(const ReceiptData &data, int width);
QString layoutPacking(const PackingData &data, int width);
QString layoutCalibration(PaperWidth paper);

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

private:
    QCoro::Task<> print(std::function<QString(PaperWidth)> layout);

    SecureStore *m_store;
    Printer *m_printer;
    Logger *m_logger;
};

} // namespace tdx
