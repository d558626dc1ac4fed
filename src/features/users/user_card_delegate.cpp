/*
 * Draws each user of an item view as a card: a round badge with the initial, the name followed by
 * a status dot, and up to three lines of details. The texts and the active flag come from the
 * model through UserListModel's roles. The delegate also answers tooltip requests over the dot.
 * Painting and hit testing share the same geometry helpers and the same shortened name, and must
 * go on doing so, or the hover area drifts away from the drawn dot.
 */
#include "features/users/user_card_delegate.h"

#include "features/users/user_list_model.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

namespace tdx {

namespace {

// Pixel sizes used by both drawing and hit testing, so a change here moves the two together.
constexpr int kUserPad = 14;
constexpr int kBadge = 40;
constexpr int kUserLine = 19;
constexpr int kDot = 8;

// The theme's colours (resources/theme.qss): cards, borders, text, accent.
const QColor kCardBg(0x15, 0x19, 0x22);
const QColor kCardHover(0x1a, 0x1f, 0x29);
const QColor kBorder(0x23, 0x29, 0x35);
const QColor kFocusBorder(0x6d, 0x5e, 0xfc);
const QColor kBadgeBg(0x24, 0x1f, 0x4d);
const QColor kBadgeText(0xc3, 0xbd, 0xff);
const QColor kUserText(0xe6, 0xe8, 0xee);
const QColor kUserMuted(0x8a, 0x91, 0xa0);
const QColor kActive(0x22, 0xc5, 0x5e);
const QColor kInactive(0x6b, 0x72, 0x80);

// Gives up one pixel at the right and bottom, which keeps the borders of adjoining cards apart: a
// 300 px wide cell holds a 299 px card.
QRect cardRect(const QRect &cell) { return cell.adjusted(0, 0, -1, -1); }

// Used for measuring as well as drawing. The fixed pixel size replaces the view's own, so the
// widths agree in both uses.
QFont nameFont(const QFont &base)
{
    QFont f = base;
    f.setWeight(QFont::DemiBold);
    f.setPixelSize(14);
    return f;
}

// The area right of the badge. It starts 14 + 40 + 12 = 66 px into the card; for a card at x 0
// that is 299 px wide, right() is 298 and the column is 298 - 14 - 66 = 218 px wide.
QRect textColumn(const QRect &card)
{
    const int left = card.left() + kUserPad + kBadge + 12;
    return QRect(left, card.top() + kUserPad, card.right() - kUserPad - left, card.height() - 2 * kUserPad);
}

} // namespace

// Expects the whole cell, since it applies cardRect() itself, and the name as shown, already
// shortened. The name's width is capped at 16 px less than the column: in a 218 px column the dot
// starts at most 202 + 8 = 210 px in and ends exactly at the edge.
QRect UserCardDelegate::statusDotRect(const QRect &card, const QFont &font, const QString &name)
{
    const QRect col = textColumn(cardRect(card));
    const QFontMetrics fm(nameFont(font));
    const int nameWidth = std::min(fm.horizontalAdvance(name), col.width() - kDot - 8);
    return QRect(col.left() + nameWidth + 8, col.top() + (kUserLine - kDot) / 2, kDot, kDot);
}

void UserCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect card = cardRect(option.rect);
    const bool hover = option.state & QStyle::State_MouseOver;
    const bool focus = option.state & QStyle::State_HasFocus;

    QPainterPath frame;
    // The half-pixel inset centres the 1 px border on whole pixels; without it antialiasing would
    // smear the line over two.
    frame.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p->fillPath(frame, hover ? kCardHover : kCardBg);
    p->setPen(QPen(focus ? kFocusBorder : kBorder, 1));
    p->drawPath(frame);

    const QString name = index.data(UserListModel::NameRole).toString();
    const QRect badge(card.left() + kUserPad, card.top() + kUserPad, kBadge, kBadge);
    p->setPen(Qt::NoPen);
    p->setBrush(kBadgeBg);
    p->drawEllipse(badge);
    QFont badgeFont = option.font;
    badgeFont.setPixelSize(17);
    badgeFont.setWeight(QFont::Bold);
    p->setFont(badgeFont);
    p->setPen(kBadgeText);
    p->drawText(badge, Qt::AlignCenter, index.data(UserListModel::InitialRole).toString());

    const QRect col = textColumn(card);
    const QFont nf = nameFont(option.font);
    p->setFont(nf);
    p->setPen(kUserText);
    const QFontMetrics nfm(nf);
    // Leaves 16 px free for the dot and the gap before it. helpEvent() repeats this width, so
    // change both together.
    const QString shownName = nfm.elidedText(name, Qt::ElideRight, col.width() - kDot - 8);
    p->drawText(QRect(col.left(), col.top(), col.width(), kUserLine), Qt::AlignLeft | Qt::AlignVCenter, shownName);

    const bool active = index.data(UserListModel::ActiveRole).toBool();
    p->setPen(Qt::NoPen);
    p->setBrush(active ? kActive : kInactive);
    // Takes option.rect and not card, because statusDotRect() does the inset; passing card would
    // shrink it twice.
    p->drawEllipse(statusDotRect(option.rect, option.font, shownName));

    QFont small = option.font;
    small.setPixelSize(12);
    p->setFont(small);
    const QFontMetrics sfm(small);
    // The detail lines start 21, 40 and 59 px below the column's top. An empty one is skipped
    // without advancing y, so with no email the role name moves up from 59 to 40.
    int y = col.top() + kUserLine + 2;
    for (int role : {int(UserListModel::UsernameRole), int(UserListModel::EmailRole), int(UserListModel::RoleNameRole)}) {
        const QString line = index.data(role).toString();
        if (line.isEmpty()) continue;
        p->setPen(role == UserListModel::EmailRole ? kUserText : kUserMuted);
        p->drawText(QRect(col.left(), y, col.width(), kUserLine), Qt::AlignLeft | Qt::AlignVCenter,
                    sfm.elidedText(line, Qt::ElideRight, col.width()));
        y += kUserLine;
    }
    p->restore();
}

// The size is the same whatever the user's data, so long texts are cut to the column's width in
// paint() and do not stretch the card.
QSize UserCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {kCardWidth, kCardHeight};
}

bool UserCardDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    if (event && event->type() == QEvent::ToolTip && index.isValid()) {
        const QString name = index.data(UserListModel::NameRole).toString();
        const QFontMetrics nfm(nameFont(option.font));
        // The dot follows the shortened name, so the name is shortened here exactly as in paint()
        // before asking where the dot is.
        const QString shown = nfm.elidedText(name, Qt::ElideRight, textColumn(cardRect(option.rect)).width() - kDot - 8);
        // A little slack around the 8 px dot so it can be hovered at all.
        const QRect dot = statusDotRect(option.rect, option.font, shown).adjusted(-4, -4, 4, 4);
        if (dot.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), index.data(UserListModel::StatusTextRole).toString(), view);
            return true;
        }
        // Elsewhere on the card an open tip is closed. Returning true marks the request as handled
        // and keeps the base class from showing a tip of its own.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // Other kinds of help event, and tooltips without a valid index, keep the standard behaviour.
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace tdx
