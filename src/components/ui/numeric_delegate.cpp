#include "components/ui/numeric_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace tdx {

namespace {

int digitAdvance(const QFontMetrics &fm)
{
    int widest = 0;
    for (char c = '0'; c <= '9'; ++c) widest = std::max(widest, fm.horizontalAdvance(QLatin1Char(c)));
    return widest;
}

// One drawable piece: a digit, or a run of anything else drawn as shaped text.
template <typename Fn>
void forEachPiece(const QString &text, Fn fn)
{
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
    if (runStart >= 0) fn(text.mid(runStart), false);
}

} // namespace

int tabularWidth(const QFontMetrics &metrics, const QString &text)
{
    const int digit = digitAdvance(metrics);
    int width = 0;
    forEachPiece(text, [&](const QString &piece, bool isDigit) { width += isDigit ? digit : metrics.horizontalAdvance(piece); });
    return width;
}

void drawTabular(QPainter &painter, const QRect &rect, Qt::Alignment alignment, const QString &text)
{
    const QFontMetrics fm = painter.fontMetrics();
    const int digit = digitAdvance(fm);
    const int width = tabularWidth(fm, text);
    int x = rect.left();
    if (alignment & Qt::AlignRight) x = rect.right() + 1 - width;
    else if (alignment & Qt::AlignHCenter) x = rect.left() + (rect.width() - width) / 2;
    const int baseline = rect.top() + (rect.height() - fm.height()) / 2 + fm.ascent();
    forEachPiece(text, [&](const QString &piece, bool isDigit) {
        if (isDigit) {
            painter.drawText(QPoint(x + (digit - fm.horizontalAdvance(piece)) / 2, baseline), piece);
            x += digit;
        } else {
            painter.drawText(QPoint(x, baseline), piece);
            x += fm.horizontalAdvance(piece);
        }
    });
}

void NumericDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // Background, selection and focus as any other cell; only the figures are ours.
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    painter->save();
    painter->setFont(opt.font);
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled : QPalette::Normal;
    const QVariant fg = index.data(Qt::ForegroundRole);
    painter->setPen(fg.canConvert<QBrush>() && fg.isValid()
                        ? fg.value<QBrush>().color()
                        : opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                         : QPalette::Text));
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    drawTabular(*painter, textRect.adjusted(margin, 0, -margin, 0), opt.displayAlignment | Qt::AlignRight, text);
    painter->restore();
}

QSize NumericDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const int tab = tabularWidth(QFontMetrics(opt.font), opt.text);
    const int plain = QFontMetrics(opt.font).horizontalAdvance(opt.text);
    s.rwidth() += std::max(0, tab - plain);
    return s;
}

} // namespace tdx
