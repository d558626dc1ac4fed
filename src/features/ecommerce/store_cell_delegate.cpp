/*
 * Paints a table cell in one of three ways, decided by the data roles the model answers: a
 * picture, a status chip, or text with an optional second line. The picture is tried first, then
 * the chip, and each returns at once, so a cell shows just one of them. The width hint follows the
 * same chip-or-text split, so its margins have to stay in step with the ones used for painting.
 */
#include "features/ecommerce/store_cell_delegate.h"

#include "components/ui/status_chip.h"
#include "components/ui/theme_colors.h"
#include "lib/colour.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace tdx {

void StoreCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The text is taken out before the style draws the item, so the style paints the background
    // and selection while the words are drawn once, further down.
    const QString text = opt.text;
    opt.text.clear();
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    const QVariant thumb = index.data(storecell::ThumbRole);
    if (thumb.canConvert<QPixmap>()) {
        const QPixmap pm = thumb.value<QPixmap>();
        if (!pm.isNull()) {
            // Fits the picture in a 40 by 40 box with its proportions kept: 80 by 60 becomes 40 by
            // 30. Smaller pictures are enlarged the same way.
            const QSize size = pm.size().scaled(40, 40, Qt::KeepAspectRatio);
            const QRect target(QPoint(0, 0), size);
            painter->drawPixmap(target.translated(option.rect.center() - target.center()), pm);
        }
        return;
    }
    const QRect r = option.rect.adjusted(12, 0, -12, 0);
    const QVariant chip = index.data(storecell::ChipColourRole);
    if (chip.isValid()) {
        const QColor colour = parseCssColour(chip.toString());
        const QSize size = statusChipSize(option.font, text);
        paintStatusChip(*painter, QPoint(r.left(), r.center().y() - size.height() / 2), text, colour);
        return;
    }
    const QString sub = index.data(storecell::SubRole).toString();
    const Qt::Alignment align = (index.data(storecell::RightRole).toBool() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    painter->save();
    const QFontMetrics fm(option.font);
    if (sub.isEmpty()) {
        painter->setPen(theme::kText);
        if (align & Qt::AlignRight) drawTabular(*painter, r, align, text);
        else painter->drawText(r, align, fm.elidedText(text, Qt::ElideRight, r.width()));
    } else {
        // The two lines meet around the middle of the cell. With a centre at y 27 and a line
        // height of 16, the upper one covers 11 to 26 and the lower one starts at 28.
        const int lineH = fm.height();
        const QRect top(r.left(), r.center().y() - lineH, r.width(), lineH);
        const QRect bottom(r.left(), r.center().y() + 1, r.width(), lineH);
        painter->setPen(theme::kText);
        if (align & Qt::AlignRight) drawTabular(*painter, top, align, text);
        else painter->drawText(top, align, fm.elidedText(text, Qt::ElideRight, r.width()));
        QFont small = option.font;
        small.setPixelSize(11);
        painter->setFont(small);
        painter->setPen(theme::kMuted);
        painter->drawText(bottom, align, QFontMetrics(small).elidedText(sub, Qt::ElideRight, r.width()));
    }
    painter->restore();
}

QSize StoreCellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    if (index.data(storecell::ChipColourRole).isValid()) {
        // The 24 is the 12 px margin that paint leaves on either side.
        s.setWidth(statusChipSize(option.font, index.data().toString()).width() + 24);
        return s;
    }
    const QFontMetrics fm(option.font);
    // The wider of the two lines decides; 32 covers both 12 px margins and 8 px to spare.
    s.setWidth(std::max(fm.horizontalAdvance(index.data().toString()),
                        fm.horizontalAdvance(index.data(storecell::SubRole).toString())) + 32);
    return s;
}

} // namespace tdx
