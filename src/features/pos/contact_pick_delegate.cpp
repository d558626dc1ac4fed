/*
 * Draws a contact row in two halves, each text cut at the right when too long, over a rounded
 * frame that is filled for the hovered or focused row and outlined only for the focused one. Both
 * texts come from the index by role, so its model must answer ContactPickModel's DetailRole.
 */
#include "features/pos/contact_pick_delegate.h"

#include "features/pos/contact_pick_model.h"

#include <QPainter>
#include <QPainterPath>

namespace tdx {

namespace {
// The theme's colours (resources/theme.qss).
const QColor kHover(0x1e, 0x23, 0x30);
const QColor kPickFocus(0x6d, 0x5e, 0xfc);
const QColor kPickText(0xe6, 0xe8, 0xee);
const QColor kPickMuted(0x8a, 0x91, 0xa0);
constexpr int kPadX = 10;
} // namespace

void ContactPickDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // One pixel off the top and bottom leaves a two-pixel gap between neighbouring frames.
    const QRect r = option.rect.adjusted(0, 1, 0, -1);
    if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus)) {
        QPainterPath frame;
        // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps it
        // sharp.
        frame.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p->fillPath(frame, kHover);
        if (option.state & QStyle::State_HasFocus) {
            p->setPen(QPen(kPickFocus, 1));
            p->drawPath(frame);
        }
    }
    const QRect text = r.adjusted(kPadX, 4, -kPadX, -4);
    const int half = text.height() / 2;

    QFont nameFont = option.font;
    nameFont.setWeight(QFont::DemiBold);
    p->setFont(nameFont);
    p->setPen(kPickText);
    const QRect nameRect(text.left(), text.top(), text.width(), half);
    p->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(nameFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));

    QFont detailFont = option.font;
    detailFont.setPixelSize(12);
    p->setFont(detailFont);
    p->setPen(kPickMuted);
    // The detail takes what the halving leaves: a 44-pixel row gives 44 - 2 - 8 = 34, so 17 each,
    // and an odd height puts the spare pixel here.
    const QRect detailRect(text.left(), text.top() + half, text.width(), text.height() - half);
    p->drawText(detailRect, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(detailFont).elidedText(index.data(ContactPickModel::DetailRole).toString(), Qt::ElideRight,
                                                    text.width()));
    p->restore();
}

QSize ContactPickDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), kRowHeight};
}

} // namespace tdx
