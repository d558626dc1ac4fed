/*
 * Turns receipts, packing slips and a test ticket into fixed-width text and sends them to the
 * configured printer. The layout functions build their lines with TicketLines, which makes a field
 * printable before measuring it, so padding counts the characters that come out on paper.
 * ReceiptPrinter::print then reads the device settings, runs the layout, encodes the result and
 * hands the bytes to the host's printer; the receipt, packing and test methods differ in the
 * layout they pass to it. Layout and encoding must use the same code page, or characters the
 * layout kept would be replaced afterwards. The drawer pulse bypasses layout and encoding.
 */
#include "lib/print.h"

#include "host/host_error.h"
#include "host/host_facilities.h"
#include "lib/config.h"
#include "lib/logger.h"
#include "lib/money_format.h"
#include "lib/secure_store.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace tdx {

namespace {

const QString kPrintScope = QStringLiteral("print");

// The quantity as people write it: 2, 1.5, 0.25.
QString qtyText(double qty)
{
    // Fifteen significant digits hide binary noise, so 0.1 + 0.2 prints as 0.3, and the 'g' format
    // drops trailing zeros.
    return QString::number(qty, 'g', 15);
}

// Returns exactly one character for each one given, which keeps column widths computed earlier
// valid. A replacement such as "..." for an ellipsis would break that.
char32_t asciiFor(char32_t c)
{
    switch (c) {
    case U'á': return U'a';
    case U'é': return U'e';
    case U'í': return U'i';
    case U'ó': return U'o';
    case U'ú': return U'u';
    case U'ü': return U'u';
    case U'ñ': return U'n';
    case U'Á': return U'A';
    case U'É': return U'E';
    case U'Í': return U'I';
    case U'Ó': return U'O';
    case U'Ú': return U'U';
    case U'Ü': return U'U';
    case U'Ñ': return U'N';
    case U'¿': return U'?';
    case U'¡': return U'!';
    case U'°': return U'o';
    case U'“':
    case U'”': return U'"';
    case U'’': return U'\'';
    case U'–':
    case U'—': return U'-';
    // Line feeds separate the lines of a finished ticket, so they must survive here; ticketText
    // removes them from single fields beforehand.
    case U'\n':
    case U'\t': return c;
    default: break;
    }
    // Other control characters would reach the printer as commands.
    if (c < 0x20 || c > 126) return U'?';
    return c;
}

QString joinLines(const QStringList &lines) { return lines.join(QLatin1Char('\n')); }

// Code page 850, bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kCp850High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};
// The one byte where CP858 differs: the euro sign instead of the dotless i.
constexpr int kCp858EuroByte = 0xD5;

// The page's byte for a character above ASCII, or 0 when the page has none.
unsigned char highByteIn(char32_t c, CodePage page)
{
    // Zero can stand for "none" because real results start at 0x80.
    if (page == CodePage::Ascii || c < 0xA0) return 0;
    if (page == CodePage::Cp858) {
        if (c == U'€') return kCp858EuroByte;
        // In CP858 this byte prints the euro sign, so the dotless i has to be reported as missing;
        // the table search below would otherwise return 0xD5 and print "€" in its place.
        if (c == kCp850High[kCp858EuroByte - 0x80]) return 0;
    }
    for (std::size_t i = 0; i < kCp850High.size(); ++i)
        if (kCp850High[i] == c) return static_cast<unsigned char>(0x80 + i);
    return 0;
}

} // namespace

PaperWidth paperWidthFromSetting(const Json &stored)
{
    // The type is checked first because get would throw on another one. A stored number 58 is not
    // text and therefore gives 80 mm.
    return stored.is_string() && stored.get<std::string>() == "58" ? PaperWidth::Mm58 : PaperWidth::Mm80;
}

int charsPerLine(PaperWidth paper) { return paper == PaperWidth::Mm58 ? 32 : 48; }

QString paperWidthName(PaperWidth paper) { return paper == PaperWidth::Mm58 ? QStringLiteral("58") : QStringLiteral("80"); }

CodePage codePageFromSetting(const Json &stored)
{
    if (!stored.is_string()) return CodePage::Ascii;
    // The reference avoids a copy and is valid only because the value was found to be a string.
    // The comparison is exact, so "CP850" in capitals falls back to ASCII.
    const std::string &name = stored.get_ref<const std::string &>();
    if (name == "cp850") return CodePage::Cp850;
    if (name == "cp858") return CodePage::Cp858;
    return CodePage::Ascii;
}

QString codePageName(CodePage page)
{
    switch (page) {
    case CodePage::Cp850: return QStringLiteral("cp850");
    case CodePage::Cp858: return QStringLiteral("cp858");
    case CodePage::Ascii: break;
    }
    return QStringLiteral("ascii");
}

std::optional<int> escPosCodeTable(CodePage page)
{
    switch (page) {
    case CodePage::Cp850: return 2;
    case CodePage::Cp858: return 19;
    case CodePage::Ascii: break;
    }
    return std::nullopt;
}

QString printableIn(const QString &text, CodePage page)
{
    if (page == CodePage::Ascii) return asciify(text);
    // Composing first lets a letter with a separate accent match the page's single character.
    // UCS-4 makes a surrogate pair one code point, so an emoji becomes one "?" and not two.
    const QList<uint> points = text.normalized(QString::NormalizationForm_C).toUcs4();
    QString out;
    out.reserve(points.size());
    for (uint point : points) {
        const auto c = static_cast<char32_t>(point);
        // The narrowing loses nothing: a kept character comes from the 16-bit table or is the euro
        // sign, and a transliterated one is ASCII.
        out.append(QChar(static_cast<char16_t>(highByteIn(c, page) ? c : asciiFor(c))));
    }
    return out;
}

QByteArray encodeForPrinter(const QString &text, CodePage page)
{
    // Finished tickets have been through printableIn already; a second pass with the same page
    // leaves them unchanged. Running it here also guarantees that the lookup below finds a byte
    // for text from elsewhere.
    const QString printable = printableIn(text, page);
    QByteArray bytes;
    bytes.reserve(printable.size());
    for (QChar c : printable) {
        const char16_t u = c.unicode();
        // printableIn leaves only ASCII and characters the page has.
        bytes.append(u < 0x80 ? char(u) : char(highByteIn(u, page)));
    }
    return bytes;
}

bool cashDrawerFromSetting(const Json &stored)
{
    if (stored.is_boolean()) return stored.get<bool>();
    if (stored.is_number()) return stored.get<double>() != 0;
    if (stored.is_string()) return stored.get<std::string>() != "false" && stored.get<std::string>() != "0";
    // Null, arrays and objects end up here and count as on.
    return true;
}

QString asciify(const QString &text)
{
    // Composed first, so a decomposed "n" + tilde is one character and becomes one "n".
    const QList<uint> points = text.normalized(QString::NormalizationForm_C).toUcs4();
    QString out;
    out.reserve(points.size());
    for (uint c : points) out.append(QChar(static_cast<char16_t>(asciiFor(static_cast<char32_t>(c)))));
    return out;
}

QString ticketText(const QString &text, CodePage page)
{
    // This happens before printableIn, which lets line feeds and tabs through: one inside a
    // product name would split the line or shift its columns. A space for each control character
    // keeps the length.
    QString flat = text;
    for (QChar &c : flat)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QLatin1Char(' ');
    return printableIn(flat, page);
}

QString TicketLines::center(const QString &text) const
{
    const QString s = ticketText(text, page);
    // A 21-character text on 32 columns gets (32 - 21) / 2 = 5 spaces. The maximum keeps a text
    // wider than the line from asking for negative padding.
    const int pad = std::max<int>(0, (width - static_cast<int>(s.size())) / 2);
    return QString(pad, QLatin1Char(' ')) + s;
}

QString TicketLines::row(const QString &left, const QString &right) const
{
    const QString l = ticketText(left, page);
    const QString r = ticketText(right, page);
    const int used = static_cast<int>(l.size() + r.size());
    // The 1 is the minimum gap: 20 and 11 characters on 32 columns just fit, with one space
    // between.
    if (used + 1 <= width) return l + QString(width - used, QLatin1Char(' ')) + r;
    // The right side, usually an amount, is kept whole. With 25 and 10 characters on 32 columns,
    // keep is 32 - 10 - 1 = 21, and 21 + 1 + 10 fills the line. If the right side alone takes the
    // full width or more, keep is 0 and the line comes out too long.
    const int keep = std::max<int>(0, width - static_cast<int>(r.size()) - 1);
    return l.left(keep) + QLatin1Char(' ') + r;
}

// The character does not pass through ticketText, so callers must choose one the page can print.
QString TicketLines::rule(QChar ch) const { return QString(width, ch); }

QString layoutReceipt(const ReceiptData &d, int width, CodePage page)
{
    const TicketLines t{width, page};
    const auto money = [&](double v) { return fmtMoney(v, d.currency); };
    QStringList lines;
    lines << t.center(d.businessName) << t.center(d.locationName) << t.center(d.dateStr)
          << t.center(QStringLiteral("Cliente: ") + d.customerName) << t.rule(QLatin1Char('='));
    for (const ReceiptItem &item : d.items) {
        // The cut comes after ticketText, so it counts printed characters and a long name stays on
        // one line.
        lines << ticketText(item.name, page).left(width);
        // The line amount is worked out here, while TOTAL below prints the figure supplied in the
        // data; the two are not reconciled.
        lines << t.row(QStringLiteral("  ") + qtyText(item.qty) + QStringLiteral(" x ") + money(item.price),
                       money(item.price * item.qty));
    }
    lines << t.rule() << t.row(QStringLiteral("TOTAL"), money(d.total)) << t.rule();
    for (const ReceiptPayment &p : d.payments) lines << t.row(p.label, money(p.amount));
    // Change that rounds to nothing (float noise) would print "Vuelto Q 0.00".
    if (d.change >= 0.005) lines << t.row(QStringLiteral("Vuelto"), money(d.change));
    lines << t.rule(QLatin1Char('=')) << t.center(QStringLiteral("Gracias por su compra"));
    return joinLines(lines);
}

QString layoutPacking(const PackingData &d, int width, CodePage page)
{
    const TicketLines t{width, page};
    QStringList lines;
    lines << t.center(d.businessName) << t.center(QStringLiteral("HOJA DE EMBALAJE")) << t.center(d.locationName)
          << t.center(d.dateStr) << t.center(QStringLiteral("Cliente: ") + d.customerName) << t.rule(QLatin1Char('='));
    // The name is limited to 26 characters on 32 columns, leaving room for the gap and a quantity
    // text of up to five characters such as "100 u". For a longer quantity, row cuts the name
    // further.
    for (const ReceiptItem &item : d.items)
        lines << t.row(ticketText(item.name, page).left(std::max(0, width - 6)), qtyText(item.qty) + QStringLiteral(" u"));
    lines << t.rule(QLatin1Char('=')) << t.center(QStringLiteral("Verificado por: ____________"));
    return joinLines(lines);
}

QString layoutCalibration(PaperWidth paper, CodePage page)
{
    const int w = charsPerLine(paper);
    const TicketLines t{w, page};
    QString ruler;
    // Prints the column number modulo 10, so a full ruler ends in 2 on 32 columns and in 8 on 48.
    // A wrapped or short ruler shows that the paper setting does not match the printer.
    for (int i = 1; i <= w; ++i) ruler += QChar(u'0' + i % 10);
    QStringList lines;
    lines << t.center(QStringLiteral("PRUEBA DE IMPRESION"))
          << t.center(QStringLiteral("Tiendix — %1mm (%2 col)").arg(paperWidthName(paper)).arg(w))
          << t.rule(QLatin1Char('=')) << ruler << t.row(QStringLiteral("Izquierda"), QStringLiteral("Derecha"))
          << t.center(QStringLiteral("Centrado")) << t.rule(QLatin1Char('='));
    // Whoever picks a code page sees at once whether the printer carries it.
    if (page != CodePage::Ascii)
        lines << t.center(page == CodePage::Cp858 ? QStringLiteral("Año Niño ¿Sí? ¡Ñandú! €") : QStringLiteral("Año Niño ¿Sí? ¡Ñandú!"))
              << t.rule(QLatin1Char('='));
    lines << t.center(QStringLiteral("Si esta linea llena el ancho,")) << t.center(QStringLiteral("el formato es correcto."));
    return joinLines(lines);
}

ReceiptPrinter::ReceiptPrinter(SecureStore *store, Printer *printer, Logger *logger)
    : m_store(store), m_printer(printer), m_logger(logger)
{
}

QCoro::Task<PaperWidth> ReceiptPrinter::paperWidth()
{
    // The key is a local of the coroutine, so it stays alive while the read is suspended. The two
    // settings readers below do the same.
    const QString key = STORE_KEYS.paperWidth;
    const Json stored = co_await m_store->get(key);
    co_return paperWidthFromSetting(stored);
}

QCoro::Task<CodePage> ReceiptPrinter::codePage()
{
    const QString key = STORE_KEYS.printerCodePage;
    const Json stored = co_await m_store->get(key);
    co_return codePageFromSetting(stored);
}

QCoro::Task<QString> ReceiptPrinter::printerName()
{
    const QString key = STORE_KEYS.printerName;
    const Json stored = co_await m_store->get(key);
    // A value that is not text gives an empty name, which is passed to the host's printer as it
    // is.
    co_return stored.is_string() ? QString::fromStdString(stored.get<std::string>()) : QString();
}

QCoro::Task<> ReceiptPrinter::openDrawer()
{
    try {
        // Reading the name inside the try means a failing settings store is logged like a failing
        // printer.
        QString printer = co_await printerName();
        // The pulse goes out raw because encodeForPrinter would turn its control bytes into "?".
        co_await m_printer->sendRaw(kDrawerPulse, std::move(printer));
    } catch (const HostError &e) {
        m_logger->warn(kPrintScope, QStringLiteral("No se pudo abrir el cajón: ") + e.text());
        throw;
    } catch (const std::exception &e) {
        m_logger->warn(kPrintScope, QStringLiteral("No se pudo abrir el cajón: ") + QString::fromUtf8(e.what()));
        throw;
    }
}

// The layout is taken by value so that it, and any ticket data it captured, lives in the coroutine
// until the settings have been read.
QCoro::Task<> ReceiptPrinter::print(std::function<QString(PaperWidth, CodePage)> layout)
{
    try {
        // The settings are read again for every job, so a change takes effect with the next ticket
        // without rebuilding this object.
        const PaperWidth paper = co_await paperWidth();
        const CodePage page = co_await codePage();
        QString printer = co_await printerName();
        // The layout runs inside the try too, so an exception from it is logged and rethrown like
        // a printer failure.
        QByteArray content = encodeForPrinter(layout(paper, page), page);
        if (const std::optional<int> table = escPosCodeTable(page))
            co_await m_printer->printTextInCodeTable(std::move(content), std::move(printer), *table);
        else
            co_await m_printer->printText(std::move(content), std::move(printer));
    } catch (const HostError &e) {
        m_logger->error(kPrintScope, QStringLiteral("No se pudo imprimir: ") + e.text());
        throw;
    } catch (const std::exception &e) {
        m_logger->error(kPrintScope, QStringLiteral("No se pudo imprimir: ") + QString::fromUtf8(e.what()));
        throw;
    }
}

QCoro::Task<> ReceiptPrinter::printReceipt(ReceiptData data)
{
    // The data is moved into the lambda, which print then owns. Capturing it by reference would
    // leave it dangling, since this function returns before the job has to be finished.
    return print([data = std::move(data)](PaperWidth paper, CodePage page) { return layoutReceipt(data, charsPerLine(paper), page); });
}

QCoro::Task<> ReceiptPrinter::printPacking(PackingData data)
{
    return print([data = std::move(data)](PaperWidth paper, CodePage page) { return layoutPacking(data, charsPerLine(paper), page); });
}

QCoro::Task<> ReceiptPrinter::printTest()
{
    return print([](PaperWidth paper, CodePage page) { return layoutCalibration(paper, page); });
}

// Unlike printing, a failure here is not rethrown, so a caller cannot tell it from a machine
// without printers except by the log.
QCoro::Task<QStringList> ReceiptPrinter::listPrinters()
{
    QStringList names;
    try {
        names = co_await m_printer->listPrinters();
    } catch (const HostError &e) {
        m_logger->warn(kPrintScope, QStringLiteral("No se pudieron listar impresoras: ") + e.text());
        names.clear();
    } catch (const std::exception &e) {
        m_logger->warn(kPrintScope, QStringLiteral("No se pudieron listar impresoras: ") + QString::fromUtf8(e.what()));
        names.clear();
    }
    co_return names;
}

} // namespace tdx
