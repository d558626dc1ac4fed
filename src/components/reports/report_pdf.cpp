/*
 * Lays a report out on paper from top to bottom. reportPdf() sets up the page, draws the title
 * block and the optional chart, then hands each section to drawSection(). They share one PageFlow,
 * which holds the vertical position: a block is preceded by ensure(), drawn at y() and followed by
 * advance(), and that order is what keeps blocks from overlapping or running into the footer.
 * Widths and line counts are measured with the same fonts and on the same device that draw the
 * text, so the measured layout matches the printed one.
 */
#include "components/reports/report_pdf.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>

namespace tdx {

namespace {

const QColor kInk(0x1f, 0x24, 0x2e);
const QColor kMutedInk(0x5d, 0x64, 0x72);
const QColor kRule(0xdd, 0xe1, 0xe8);
const QColor kHeaderFill(0xf1, 0xf3, 0xf7);
const QColor kAccentInk(0x4b, 0x3f, 0xd6);

QFont sized(double points, bool bold = false)
{
    QFont f(QStringLiteral("Inter"));
    f.setPointSizeF(points);
    f.setBold(bold);
    // The font's contextual alternates (a minus or an arrow beside figures) are glyphs with no
    // character of their own: drawn, but lost to anyone reading the file's text. Plain glyphs
    // keep "−", "-" and "→" in the text.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// Draws the pages top to bottom, opening a new page when the next block does not fit.
class PageFlow {
public:
    // Reads the page size once, so the writer's paper, margins and resolution must be set before a
    // PageFlow is made. Coordinates start at the top left of the printable area, not of the sheet.
    PageFlow(QPdfWriter &writer, QPainter &painter) : m_writer(writer), m_p(painter)
    {
        const QRect page = m_writer.pageLayout().paintRectPixels(m_writer.resolution());
        m_width = page.width();
        m_bottom = page.height();
    }
    double width() const { return m_width; }
    double y() const { return m_y; }
    // Room left on the page, and on a whole page.
    double left() const { return m_bottom - footerHeight() - m_y; }
    double page() const { return m_bottom - footerHeight(); }
    void advance(double dy) { m_y += dy; }
    // True when a new page was started.
    bool ensure(double height)
    {
        // At the top of a page the answer is false whatever the height: a block taller than a page
        // would gain nothing from a new one and would leave a blank page behind. Such a block is
        // drawn from the top and runs over.
        if (m_y + height <= m_bottom - footerHeight() || m_y == 0) return false;
        // The footer goes first because it belongs to the page being left, and m_page still holds
        // that page's number.
        footer();
        m_writer.newPage();
        ++m_page;
        m_y = 0;
        return true;
    }
    // ensure() writes a footer only on leaving a page, so the last page gets its own from here.
    // Call it once, after everything is drawn.
    void finish() { footer(); }
    // Converts to device pixels through 25.4 mm to the inch: at 300 dpi, 10 mm is about 118
    // pixels.
    double mm(double millimetres) const { return millimetres * m_writer.resolution() / 25.4; }

private:
    double footerHeight() const { return mm(10); }
    void footer()
    {
        // ensure() can call this in the middle of a caller's drawing, so the caller's font and pen
        // are put back afterwards.
        m_p.save();
        m_p.setFont(sized(8));
        m_p.setPen(kMutedInk);
        m_p.drawText(QRectF(0, m_bottom - footerHeight() + mm(4), m_width, mm(6)), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("Página %1").arg(m_page));
        m_p.restore();
    }

    QPdfWriter &m_writer;
    QPainter &m_p;
    double m_width = 0, m_bottom = 0, m_y = 0;
    int m_page = 1;
};

// The lines `text` takes in `width`, wrapped at words (anywhere inside a word longer than the
// width).
QTextOption wrappingOption(Qt::Alignment alignment)
{
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Must mirror how drawSection() draws a text cell, with the same wrapping mode, width and newline
// replacement. If the two differ, the row is given the wrong height and the text spills over its
// neighbours.
int wrappedLineCount(const QString &text, const QFont &font, double width, QPaintDevice *device)
{
    QString shown = text;
    // QTextLayout does not break at a plain newline, but it does at the Unicode line separator.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font, device);
    layout.setTextOption(wrappingOption(Qt::AlignLeft));
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    // Empty text may yield no line, yet a row is at least one line high.
    return std::max(lines, 1);
}

} // namespace

std::vector<double> reportColumnWidths(const ReportSection &s, double total, const QFontMetricsF &fm, const QFontMetricsF &bold)
{
    const std::size_t n = s.columns.size();
    std::vector<double> w(n, 0);
    // One font height of padding per column. drawSection() takes half of it off on each side, so a
    // cell keeps exactly the width its text was measured at.
    const double pad = fm.height();
    for (std::size_t c = 0; c < n; ++c) w[c] = bold.horizontalAdvance(s.columns[c].header) + pad;
    // A row may have fewer cells than there are columns, and cells beyond the last column are
    // ignored. Bold cells are measured with the bold metrics because they are wider.
    for (const auto &row : s.rows)
        for (std::size_t c = 0; c < n && c < row.size(); ++c)
            w[c] = std::max(w[c], (row[c].bold ? bold : fm).horizontalAdvance(row[c].text) + pad);
    double used = 0;
    for (double x : w) used += x;
    std::vector<std::size_t> text;
    for (std::size_t c = 0; c < n; ++c)
        if (!s.columns[c].numeric) text.push_back(c);
    if (used <= total) {
        // Room to spare goes to the text columns, or to all when every column holds figures.
        std::vector<std::size_t> stretch = text;
        if (stretch.empty())
            for (std::size_t c = 0; c < n; ++c) stretch.push_back(c);
        // With a total of 100, 70 used and two text columns, each of the two grows by 15.
        for (std::size_t c : stretch) w[c] += (total - used) / double(stretch.size());
        return w;
    }
    // Too wide: figures keep their whole width, and so do the text columns narrower than an even
    // share of what is left (a date); only the widest text columns give way, and wrap.
    double figures = 0;
    for (std::size_t c = 0; c < n; ++c)
        if (s.columns[c].numeric) figures += w[c];
    double room = total - figures;
    // Each text column needs at least its padding's worth of room. Below that, sharing the rest
    // would give useless or negative widths. The scale cannot divide by zero, since used is larger
    // than total here.
    if (text.empty() || room < pad * double(text.size())) {
        // Not even the figures fit: everything shrinks alike.
        const double scale = total / used;
        for (double &x : w) x *= scale;
        return w;
    }
    // Narrowest first, so that what a narrow column does not need is passed on to the wider ones.
    // With room 300 and widths 50, 200 and 400, the first share is 100 and 50 fits. That leaves
    // 250 for two columns, so both get 125, and the three add up to 300 again.
    std::sort(text.begin(), text.end(), [&w](std::size_t a, std::size_t b) { return w[a] < w[b]; });
    std::size_t left = text.size();
    for (std::size_t c : text) {
        const double share = room / double(left);
        if (w[c] <= share) {
            room -= w[c];
            --left;
            continue;
        }
        w[c] = share;  // this and every wider one share what is left
        room -= share;
        --left;
    }
    return w;
}

namespace {

void drawSection(QPainter &p, PageFlow &flow, const ReportSection &s)
{
    const QFont body = sized(9.5), strong = sized(9.5, true), heading = sized(12, true);
    // The metrics are bound to the painter's device so that they come out in its pixels. Screen
    // metrics would be several times too small at the PDF's resolution.
    const QFontMetricsF fm(body, p.device()), fmBold(strong, p.device()), fmHeading(heading, p.device());
    const double rowHeight = fm.height() * 1.7;
    const double pad = fm.height() * 0.5;

    // A section that fits on one page is not split: it starts on the next page instead.
    const double whole = (s.title.isEmpty() ? 0 : fmHeading.height() * 1.5) + rowHeight * double(s.rows.size() + 2);
    // The height counts the column header, the rows and the closing gap, with each row taken as
    // one line. A section whose text wraps can therefore turn out taller than this and still be
    // split by the row loop below.
    if (whole > flow.left() && whole <= flow.page()) flow.ensure(whole);
    if (!s.title.isEmpty()) {
        // Keeps the title together with the column header and one row, so a heading is not left
        // alone at the foot of a page.
        flow.ensure(fmHeading.height() * 1.6 + rowHeight * 2);
        p.setFont(heading);
        p.setPen(kInk);
        p.drawText(QPointF(0, flow.y() + fmHeading.ascent()), s.title);
        flow.advance(fmHeading.height() * 1.5);
    }
    if (s.columns.empty()) return;
    const std::vector<double> widths = reportColumnWidths(s, flow.width(), fm, fmBold);

    // Draws at the current position and moves past it, so it serves both the start of the table
    // and each page the table continues on.
    const auto drawHeader = [&] {
        p.fillRect(QRectF(0, flow.y(), flow.width(), rowHeight), kHeaderFill);
        p.setFont(strong);
        p.setPen(kMutedInk);
        double x = 0;
        for (std::size_t c = 0; c < s.columns.size(); ++c) {
            const Qt::Alignment a = (s.columns[c].numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            const QRectF cell(x + pad, flow.y(), widths[c] - 2 * pad, rowHeight);
            p.drawText(cell, a, fmBold.elidedText(s.columns[c].header, Qt::ElideRight, cell.width()));
            x += widths[c];
        }
        flow.advance(rowHeight);
    };
    // Asks for two rows so that the column header is followed by at least one line of content.
    flow.ensure(rowHeight * 2);
    drawHeader();

    // The message takes the place of a single row. The loop below then has nothing to do, and the
    // closing gap is still added.
    if (s.rows.empty()) {
        p.setFont(body);
        p.setPen(kMutedInk);
        p.drawText(QRectF(pad, flow.y(), flow.width() - 2 * pad, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   s.emptyText.isEmpty() ? QStringLiteral("Sin datos para mostrar.") : s.emptyText);
        flow.advance(rowHeight);
    }
    const ReportCell empty;
    for (const auto &row : s.rows) {
        // A text longer than its column wraps onto more lines, and the row grows with it; a
        // figure is never cut short.
        int lines = 1;
        for (std::size_t c = 0; c < s.columns.size(); ++c) {
            const ReportCell &cell = c < row.size() ? row[c] : empty;
            if (s.columns[c].numeric || cell.text.isEmpty()) continue;
            // The width must be the inner width of the box drawn below. The tallest cell decides
            // the row's height.
            lines = std::max(lines, wrappedLineCount(cell.text, cell.bold ? strong : body, widths[c] - 2 * pad, p.device()));
        }
        // The first line already has its padding inside rowHeight, so further lines add only their
        // line spacing: a cell of three lines makes the row rowHeight plus two spacings high.
        const double height = rowHeight + fm.lineSpacing() * double(lines - 1);
        // The header must be drawn before the cells are placed, because it moves flow.y() down by
        // one row.
        if (flow.ensure(height)) drawHeader();
        double x = 0;
        for (std::size_t c = 0; c < s.columns.size(); ++c) {
            const ReportCell &cell = c < row.size() ? row[c] : empty;
            p.setFont(cell.bold ? strong : body);
            p.setPen(cell.bold ? kAccentInk : kInk);
            const Qt::Alignment a = (s.columns[c].numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            const QRectF box(x + pad, flow.y(), widths[c] - 2 * pad, height);
            if (s.columns[c].numeric) {
                p.drawText(box, a, cell.text);
            } else {
                QString shown = cell.text;
                shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
                p.drawText(box, shown, wrappingOption(a));
            }
            x += widths[c];
        }
        flow.advance(height);
        // A pen of width 0 is cosmetic: one device pixel wide at whatever resolution.
        p.setPen(QPen(kRule, 0));
        p.drawLine(QPointF(0, flow.y()), QPointF(flow.width(), flow.y()));
    }
    flow.advance(rowHeight);
}

} // namespace

QByteArray reportPdf(const ReportDocument &document, const std::optional<PdfChart> &chart)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope matters: the painter is destroyed first, then the writer, and the PDF is
        // complete only after that. Returning bytes from inside the scope would hand back an
        // unfinished file.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Portrait);
        // A4 less these margins leaves 178 by 269 mm, about 2102 by 3177 pixels at 300 dpi. The
        // footer then takes 10 mm from the bottom of that height.
        writer.setPageMargins(QMarginsF(16, 16, 16, 12), QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setTitle(document.title);
        writer.setCreator(QStringLiteral("Tiendix"));
        QPainter p(&writer);
        PageFlow flow(writer, p);

        const QFont title = sized(18, true), meta = sized(10);
        const QFontMetricsF fmTitle(title, &writer), fmMeta(meta, &writer);
        p.setFont(title);
        p.setPen(kInk);
        p.drawText(QPointF(0, fmTitle.ascent()), document.title);
        flow.advance(fmTitle.height() * 1.3);
        p.setFont(meta);
        p.setPen(kMutedInk);
        // An absent range or branch becomes an empty string, which the loop skips without leaving
        // a gap.
        for (const QString &line : {document.rangeText.isEmpty() ? QString() : QStringLiteral("Rango: ") + document.rangeText,
                                    document.branchText.isEmpty() ? QString() : QStringLiteral("Ubicación: ") + document.branchText}) {
            if (line.isEmpty()) continue;
            p.drawText(QPointF(0, flow.y() + fmMeta.ascent()), line);
            flow.advance(fmMeta.height() * 1.4);
        }
        flow.advance(flow.mm(4));
        p.setPen(QPen(kRule, 0));
        p.drawLine(QPointF(0, flow.y()), QPointF(flow.width(), flow.y()));
        flow.advance(flow.mm(6));

        if (chart && !chart->bars.empty()) {
            const QFont heading = sized(12, true);
            const QFontMetricsF fmHeading(heading, &writer);
            const double height = flow.mm(70);
            // Heading and chart are reserved as one block so that a page break cannot separate
            // them.
            flow.ensure(fmHeading.height() * 1.5 + height);
            p.setFont(heading);
            p.setPen(kInk);
            p.drawText(QPointF(0, flow.y() + fmHeading.ascent()), chart->title);
            flow.advance(fmHeading.height() * 1.5);
            p.setFont(sized(8.5));
            BarChart::paint(p, QRectF(0, flow.y(), flow.width(), height), chart->bars, -1, BarChart::Ink::paper());
            flow.advance(height + flow.mm(8));
        }
        for (const ReportSection &s : document.sections) drawSection(p, flow, s);
        flow.finish();
    }
    return bytes;
}

} // namespace tdx
