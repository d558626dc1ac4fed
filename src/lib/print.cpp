#include "lib/print.h"

#include "host/host_error.h"
#include "host/host_facilities.h"
#include "lib/config.h"
#include "lib/logger.h"
#include "lib/money_format.h"
#include "lib/secure_store.h"

#include <QStringList>
#include <algorithm>

namespace tdx {

namespace {

const QString kScope = QStringLiteral("print");

// The quantity as people write it: 2, 1.5, 0.25.
QString qtyText(double qty)
{
    return QString::number(qty, 'g', 15);
}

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
    case U'\n':
    case U'\t': return c;
    default: break;
    }
    // Other control characters would reach the printer as commands.
    if (c < 0x20 || c > 126) return U'?';
    return c;
}

QString joinLines(const QStringList &lines) { return lines.join(QLatin1Char('\n')); }

} // namespace

PaperWidth paperWidthFromSetting(const Json &stored)
{
    return stored.is_string() && stored.get<std::string>() == "58" ? PaperWidth::Mm58 : PaperWidth::Mm80;
}

int charsPerLine(PaperWidth paper) { return paper == PaperWidth::Mm58 ? 32 : 48; }

QString paperWidthName(PaperWidth paper) { return paper == PaperWidth::Mm58 ? QStringLiteral("58") : QStringLiteral("80"); }

QString asciify(const QString &text)
{
    // Composed first, so a decomposed "n" + tilde is one character and becomes one "n".
    const QList<uint> points = text.normalized(QString::NormalizationForm_C).toUcs4();
    QString out;
    out.reserve(points.size());
    for (uint c : points) out.append(QChar(static_cast<char16_t>(asciiFor(static_cast<char32_t>(c)))));
    return out;
}

QString ticketText(const QString &text)
{
    QString flat = text;
    for (QChar &c : flat)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QLatin1Char(' ');
    return asciify(flat);
}

QString TicketLines::center(const QString &text) const
{
    const QString s = ticketText(text);
    const int pad = std::max<int>(0, (width - static_cast<int>(s.size())) / 2);
    return QString(pad, QLatin1Char(' ')) + s;
}

QString TicketLines::row(const QString &left, const QString &right) const
{
    const QString l = ticketText(left);
    const QString r = ticketText(right);
    const int used = static_cast<int>(l.size() + r.size());
    if (used + 1 <= width) return l + QString(width - used, QLatin1Char(' ')) + r;
    const int keep = std::max<int>(0, width - static_cast<int>(r.size()) - 1);
    return l.left(keep) + QLatin1Char(' ') + r;
}

QString TicketLines::rule(QChar ch) const { return QString(width, ch); }

QString layoutReceipt(const ReceiptData &d, int width)
{
    const TicketLines t{width};
    const auto money = [&](double v) { return fmtMoney(v, d.currency); };
    QStringList lines;
    lines << t.center(d.businessName) << t.center(d.locationName) << t.center(d.dateStr)
          << t.center(QStringLiteral("Cliente: ") + d.customerName) << t.rule(QLatin1Char('='));
    for (const ReceiptItem &item : d.items) {
        lines << ticketText(item.name).left(width);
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

QString layoutPacking(const PackingData &d, int width)
{
    const TicketLines t{width};
    QStringList lines;
    lines << t.center(d.businessName) << t.center(QStringLiteral("HOJA DE EMBALAJE")) << t.center(d.locationName)
          << t.center(d.dateStr) << t.center(QStringLiteral("Cliente: ") + d.customerName) << t.rule(QLatin1Char('='));
    for (const ReceiptItem &item : d.items)
        lines << t.row(ticketText(item.name).left(std::max(0, width - 6)), qtyText(item.qty) + QStringLiteral(" u"));
    lines << t.rule(QLatin1Char('=')) << t.center(QStringLiteral("Verificado por: ____________"));
    return joinLines(lines);
}

QString layoutCalibration(PaperWidth paper)
{
    const int w = charsPerLine(paper);
    const TicketLines t{w};
    QString ruler;
    for (int i = 1; i <= w; ++i) ruler += QChar(u'0' + i % 10);
    QStringList lines;
    lines << t.center(QStringLiteral("PRUEBA DE IMPRESION"))
          << t.center(QStringLiteral("Tiendix — %1mm (%2 col)").arg(paperWidthName(paper)).arg(w))
          << t.rule(QLatin1Char('=')) << ruler << t.row(QStringLiteral("Izquierda"), QStringLiteral("Derecha"))
          << t.center(QStringLiteral("Centrado")) << t.rule(QLatin1Char('='))
          << t.center(QStringLiteral("Si esta linea llena el ancho,")) << t.center(QStringLiteral("el formato es correcto."));
    return joinLines(lines);
}

ReceiptPrinter::ReceiptPrinter(SecureStore *store, Printer *printer, Logger *logger)
    : m_store(store), m_printer(printer), m_logger(logger)
{
}

QCoro::Task<PaperWidth> ReceiptPrinter::paperWidth()
{
    const QString key = STORE_KEYS.paperWidth;
    const Json stored = co_await m_store->get(key);
    co_return paperWidthFromSetting(stored);
}

QCoro::Task<> ReceiptPrinter::print(std::function<QString(PaperWidth)> layout)
{
    try {
        const PaperWidth paper = co_await paperWidth();
        const QString key = STORE_KEYS.printerName;
        const Json stored = co_await m_store->get(key);
        QByteArray content = asciify(layout(paper)).toUtf8();
        QString printer = stored.is_string() ? QString::fromStdString(stored.get<std::string>()) : QString();
        co_await m_printer->printText(std::move(content), std::move(printer));
    } catch (const HostError &e) {
        m_logger->error(kScope, QStringLiteral("No se pudo imprimir: ") + e.text());
        throw;
    } catch (const std::exception &e) {
        m_logger->error(kScope, QStringLiteral("No se pudo imprimir: ") + QString::fromUtf8(e.what()));
        throw;
    }
}

QCoro::Task<> ReceiptPrinter::printReceipt(ReceiptData data)
{
    return print([data = std::move(data)](PaperWidth paper) { return layoutReceipt(data, charsPerLine(paper)); });
}

QCoro::Task<> ReceiptPrinter::printPacking(PackingData data)
{
    return print([data = std::move(data)](PaperWidth paper) { return layoutPacking(data, charsPerLine(paper)); });
}

QCoro::Task<> ReceiptPrinter::printTest()
{
    return print([](PaperWidth paper) { return layoutCalibration(paper); });
}

QCoro::Task<QStringList> ReceiptPrinter::listPrinters()
{
    QStringList names;
    try {
        names = co_await m_printer->listPrinters();
    } catch (const HostError &e) {
        m_logger->warn(kScope, QStringLiteral("No se pudieron listar impresoras: ") + e.text());
        names.clear();
    } catch (const std::exception &e) {
        m_logger->warn(kScope, QStringLiteral("No se pudieron listar impresoras: ") + QString::fromUtf8(e.what()));
        names.clear();
    }
    co_return names;
}

} // namespace tdx
