/*
 * Paints one contact card per list cell straight from the model's roles, with no widgets per row.
 * paint() draws the rounded frame first, then moves a y position down through title, code, phone
 * and mail, cutting each text to the card's inner width. sizeHint() returns the cell size set on
 * the delegate, whatever the index, so the texts don't change a card's size.
 */
#include "features/contacts/contact_card_delegate.h"

#include "components/ui/icon.h"
#include "components/ui/theme_colors.h"
#include "features/contacts/contact_card_model.h"

#include <QPainter>
#include <QPainterPath>

namespace tdx {

namespace {

constexpr int kContactPad = 14;
constexpr int kContactLine = 20;

// A font is sized in points or in pixels, and Qt reports -1 for the unit not in use, so the one in
// use is scaled. Pixels are rounded: 13 px at 0.9 gives 11.7 + 0.5, cut to 12.
QFont scaledFont(const QFont &base, qreal factor, bool bold)
{
    QFont f = base;
    if (base.pointSizeF() > 0) f.setPointSizeF(base.pointSizeF() * factor);
    else f.setPixelSize(int(base.pixelSize() * factor + 0.5));
    f.setBold(bold);
    return f;
}

} // namespace

void ContactCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The gap between cards is part of each cell, on its right and bottom.
    const QRect card = option.rect.adjusted(0, 0, -kGap, -kGap);
    const bool hover = option.state & QStyle::State_MouseOver;
    const bool focus = option.state & QStyle::State_HasFocus;
    QPainterPath frame;
    // Half a pixel inwards centres the 1-pixel pen on whole pixels, so the border stays sharp and
    // inside the card.
    frame.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p->fillPath(frame, hover ? theme::kCardHover : theme::kCardBg);
    p->setPen(QPen(focus ? theme::kFocusBorder : theme::kBorder, 1));
    p->drawPath(frame);

    const int left = card.left() + kContactPad;
    const int width = std::max(0, card.width() - 2 * kContactPad);
    int y = card.top() + 12;
    const QFont title = scaledFont(option.font, 1.05, true);
    p->setFont(title);
    p->setPen(theme::kText);
    p->drawText(QRect(left, y, width, 22), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(title).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));
    y += 22;
    const QFont small = scaledFont(option.font, 0.9, false);
    const QString code = index.data(ContactCardModel::CodeRole).toString();
    if (!code.isEmpty()) {
        p->setFont(small);
        p->setPen(theme::kMuted);
        p->drawText(QRect(left, y, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(small).elidedText(code, Qt::ElideRight, width));
    }
    // Moves on even without a code, so the phone line starts at the same height on each card.
    y += 22;
    const QFont icons = iconFont(14);
    const std::pair<QString, QString> lines[] = {
        {QStringLiteral("phone"), index.data(ContactCardModel::MobileRole).toString()},
        {QStringLiteral("mail"), index.data(ContactCardModel::EmailRole).toString()},
    };
    for (const auto &[icon, text] : lines) {
        // An empty line takes no height: a mail without a phone moves up to the first line.
        if (text.isEmpty()) continue;
        p->setPen(theme::kMuted);
        p->setFont(icons);
        p->drawText(QRect(left, y, 18, kContactLine), Qt::AlignLeft | Qt::AlignVCenter, icon);
        p->setFont(small);
        p->setPen(theme::kText);
        p->drawText(QRect(left + 22, y, width - 22, kContactLine), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(small).elidedText(text, Qt::ElideRight, width - 22));
        y += kContactLine;
    }
    p->restore();
}

QSize ContactCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const { return m_cell; }

} // namespace tdx
