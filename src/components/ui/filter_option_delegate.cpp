/*
 * Paints one option row by hand: a rounded highlight, the indented name and a check mark at the
 * right. Text, indent and selection are read from the model through its roles, so the delegate
 * keeps no state.
 */
#include "components/ui/filter_option_delegate.h"

#include "components/ui/filter_option_model.h"
#include "components/ui/icon.h"

#include <QPainter>

namespace tdx {

namespace {
constexpr int kOptionRowHeight = 32;
constexpr int kCheckSize = 16;
constexpr int kRightPad = 10;
} // namespace

void FilterOptionDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The painter is shared with the view and other rows, so its pen, brush and font are restored
    // at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect.adjusted(4, 1, -4, -1);
    const bool selected = index.data(FilterOptionModel::SelectedRole).toBool();
    // The keyboard's current row and the row under the mouse look the same. This is separate from
    // the chosen option, which comes from the model.
    const bool hot = option.state & (QStyle::State_MouseOver | QStyle::State_Selected);
    if (hot) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0x26, 0x2c, 0x3a));
        painter->drawRoundedRect(r, 6, 6);
    }

    const int indent = index.data(FilterOptionModel::IndentRole).toInt();
    // Room for the check is kept on unselected rows too, so names are cut at the same place. In a
    // 200 px row with a 26 px indent, the text gets 200 - 26 - 32 = 142 px.
    QRect text = option.rect.adjusted(indent, 0, -(kRightPad + kCheckSize + 6), 0);
    QFont font = option.font;
    if (selected) font.setWeight(QFont::DemiBold);
    painter->setFont(font);
    painter->setPen(selected ? QColor(0xc3, 0xbd, 0xff) : option.palette.color(QPalette::Text));
    // Measured with the font actually drawn, since the heavier weight makes a name wider.
    const QString name = QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight, text.width());
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, name);

    if (selected) {
        painter->setFont(iconFont(kCheckSize));
        painter->setPen(QColor(0x9d, 0x94, 0xff));
        const QRect check(option.rect.right() - kRightPad - kCheckSize, option.rect.center().y() - kCheckSize / 2,
                          kCheckSize, kCheckSize);
        // This is an icon's name drawn in the icon font, not text to translate.
        painter->drawText(check, Qt::AlignCenter, QStringLiteral("check"));
    }
    painter->restore();
}

QSize FilterOptionDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int indent = index.data(FilterOptionModel::IndentRole).toInt();
    const int text = option.fontMetrics.horizontalAdvance(index.data().toString());
    return {indent + text + kRightPad + kCheckSize + 6, kOptionRowHeight};
}

} // namespace tdx
