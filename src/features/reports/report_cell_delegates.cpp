#include "features/reports/report_cell_delegates.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace tdx {

namespace {

constexpr int kChipPadX = 10;
constexpr int kChipHeight = 22;

// Background, selection and focus as any other cell; returns the rect the text goes in.
QRect drawCellBase(QPainter *painter, QStyleOptionViewItem &opt)
{
    opt.text.clear();
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    return style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).adjusted(margin, 0, -margin, 0);
}

} // namespace

void MutedTailDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    const QString lead = index.data(kLeadTextRole).toString();
    if (lead.isEmpty() || !text.startsWith(lead) || lead.size() == text.size()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QRect rect = drawCellBase(painter, opt);
    const QColor ordinary = opt.palette.color(QPalette::Normal, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                                        : QPalette::Text);
    painter->save();
    painter->setFont(opt.font);
    const QFontMetrics fm(opt.font);
    // The lead keeps its room first; the grey tail is cut when the column is too narrow.
    const QString shownLead = fm.elidedText(lead, Qt::ElideRight, rect.width());
    painter->setPen(ordinary);
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, shownLead);
    const int used = fm.horizontalAdvance(shownLead);
    if (shownLead == lead && used < rect.width()) {
        const QRect rest = rect.adjusted(used, 0, 0, 0);
        painter->setPen(theme::kMuted);
        painter->drawText(rest, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(text.mid(lead.size()), Qt::ElideRight, rest.width()));
    }
    painter->restore();
}

void StatusChipDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    const QVariant toneValue = index.data(kChipToneRole);
    if (text.isEmpty() || !toneValue.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QRect rect = drawCellBase(painter, opt);
    const theme::ToneColors colors = theme::toneColors(theme::Tone(toneValue.toInt()));
    QFont font = opt.font;
    // The theme sets its font in pixels; a chip's text is a little smaller than the cell's.
    if (font.pixelSize() > 0) font.setPixelSize(std::max(9, qRound(font.pixelSize() * 0.9)));
    else if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * 0.9);
    font.setWeight(QFont::DemiBold);
    const QFontMetrics fm(font);
    // A pixel to spare: shaped text can measure a fraction wider than its advance, and eliding
    // to the exact advance would cut a label that fits.
    const int needed = fm.horizontalAdvance(text) + 2 * kChipPadX + 2;
    const int width = std::min(rect.width(), needed);
    const QRectF chip(rect.left(), rect.center().y() - kChipHeight / 2.0 + 0.5, width, kChipHeight);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5), kChipHeight / 2.0, kChipHeight / 2.0);
    painter->fillPath(path, colors.background);
    painter->setPen(colors.border);
    painter->drawPath(path);
    painter->setFont(font);
    painter->setPen(colors.text);
    painter->drawText(chip, Qt::AlignCenter, width < needed ? fm.elidedText(text, Qt::ElideRight, width - 2 * kChipPadX) : text);
    painter->restore();
}

QSize StatusChipDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.rwidth() += 2 * kChipPadX;
    return s;
}

} // namespace tdx
