/*
 * Draws figures with every digit in a column of equal width, so amounts line up from row to row
 * even in a font with proportional digits. Text is split into single digits and runs of other
 * characters; measuring and drawing walk the same pieces, which keeps alignment exact. The shaped
 * pieces live in one cache shared by all callers, meant for the GUI thread. The delegate lets the
 * style draw the cell without text, then puts the figures on top.
 */
#include "components/ui/numeric_delegate.h"

#include <QApplication>
#include <QHash>
#include <QStaticText>
#include <QPainter>
#include <QStyle>

namespace tdx {

namespace {

// One shaped piece of a figure and its advance. Figures repeat the same few pieces ("Q ", ".",
// the digits), so each is shaped once per font instead of once per cell and repaint.
struct Piece {
    QStaticText text;
    int advance = 0;
};

// The reference points into the cache and holds only until the next call, which may insert or
// clear. Use it or copy from it before asking for another piece.
const Piece &pieceFor(const QFont &font, const QFontMetrics &metrics, const QString &text)
{
    static QHash<QString, Piece> cache;
    // Bounds the memory by dropping everything at once; pieces still in use are shaped again on
    // demand.
    if (cache.size() > 4096) cache.clear();
    // The separator keeps the end of the font key from running into the text.
    const QString key = font.key() + QChar(0x1f) + text;
    auto it = cache.find(key);
    if (it == cache.end()) {
        Piece piece;
        piece.text.setText(text);
        piece.text.setTextFormat(Qt::PlainText);
        piece.text.prepare(QTransform(), font);
        piece.advance = metrics.horizontalAdvance(text);
        it = cache.insert(key, piece);
    }
    return *it;
}

// The widest of the ten digits sets the column, so none overflows it. After the first call for a
// font these are plain cache lookups.
int digitAdvance(const QFont &font, const QFontMetrics &fm)
{
    int widest = 0;
    for (char c = '0'; c <= '9'; ++c) widest = std::max(widest, pieceFor(font, fm, QString(QLatin1Char(c))).advance);
    return widest;
}

// One drawable piece: a digit, or a run of anything else drawn as shaped text.
template <typename Fn>
void forEachPiece(const QString &text, Fn fn)
{
    // -1 means no run is open. "Q 1,250.00" comes out as "Q ", "1", ",", "2", "5", "0", ".", "0",
    // "0"; a run is handed over before the digit that ends it, so the order holds.
    qsizetype runStart = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9');
        if (digit) {
            if (runStart >= 0) fn(text.mid(runStart, i - runStart), false);
            runStart = -1;
            fn(text.mid(i, 1), true);
        } else if (runStart < 0) {
            runStart = i;
        }
    }
    // Text that ends in something other than a digit, such as "12%", still has its last run open
    // here.
    if (runStart >= 0) fn(text.mid(runStart), false);
}

// Has to add up exactly what drawTabular() advances. With digits 8 wide, "Q " 14 and each mark 3,
// "Q 1,250.00" is 6 * 8 + 14 + 6 = 68.
int tabularWidth(const QFont &font, const QFontMetrics &metrics, const QString &text)
{
    const int digit = digitAdvance(font, metrics);
    int width = 0;
    forEachPiece(text, [&](const QString &piece, bool isDigit) {
        width += isDigit ? digit : pieceFor(font, metrics, piece).advance;
    });
    return width;
}

} // namespace

int tabularWidth(const QFont &font, const QString &text) { return tabularWidth(font, QFontMetrics(font), text); }

void drawTabular(QPainter &painter, const QRect &rect, Qt::Alignment alignment, const QString &text)
{
    const QFont font = painter.font();
    const QFontMetrics fm = painter.fontMetrics();
    const int digit = digitAdvance(font, fm);
    const int width = tabularWidth(font, fm, text);
    int x = rect.left();
    // QRect::right() is the last pixel inside, hence the + 1: in a rectangle from 0 to 99, a width
    // of 68 starts at 32. Right is tested first, so it wins over centre.
    if (alignment & Qt::AlignRight) x = rect.right() + 1 - width;
    else if (alignment & Qt::AlignHCenter) x = rect.left() + (rect.width() - width) / 2;
    // Static text is placed by its top: the baseline less the ascent.
    const int top = rect.top() + (rect.height() - fm.height()) / 2;
    forEachPiece(text, [&](const QString &run, bool isDigit) {
        const Piece &piece = pieceFor(font, fm, run);
        if (isDigit) {
            // A narrower digit is centred in its column: 6 wide in 8 is shifted by 1, while x
            // still moves on by the full 8.
            painter.drawStaticText(QPoint(x + (digit - piece.advance) / 2, top), piece.text);
            x += digit;
        } else {
            painter.drawStaticText(QPoint(x, top), piece.text);
            x += piece.advance;
        }
    });
}

void NumericDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    // Cleared once copied, or the style would draw the plain text beneath the figures.
    opt.text.clear();
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // Background, selection and focus as any other cell; only the figures are ours.
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    painter->save();
    painter->setFont(opt.font);
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled : QPalette::Normal;
    // A foreground from the model wins even on a selected row; otherwise the palette decides by
    // state.
    const QVariant fg = index.data(Qt::ForegroundRole);
    painter->setPen(fg.canConvert<QBrush>() && fg.isValid()
                        ? fg.value<QBrush>().color()
                        : opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                         : QPalette::Text));
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    // Adding AlignRight keeps figures to the right even when the model asks for left or centre.
    drawTabular(*painter, textRect.adjusted(margin, 0, -margin, 0), opt.displayAlignment | Qt::AlignRight, text);
    painter->restore();
}

QSize NumericDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const int tab = tabularWidth(opt.font, opt.text);
    const int plain = QFontMetrics(opt.font).horizontalAdvance(opt.text);
    // The base hint measures ordinary text. If that is 64 and the columns need 68, the cell grows
    // by 4; it never shrinks.
    s.rwidth() += std::max(0, tab - plain);
    return s;
}

} // namespace tdx
