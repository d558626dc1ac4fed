/*
 * Paints one cart line and turns clicks on its drawn buttons into signals. The buttons are not
 * widgets: partRect computes their places from the row rectangle, and both paint and editorEvent
 * use it, so what is drawn and what reacts always match. The name gets up to two lines to the left
 * of the buttons, with unit price and line total beneath. The colours are fixed here and do not
 * follow the view's palette.
 */
#include "features/pos/cart_line_delegate.h"

#include "features/pos/cart_model.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tdx {

namespace {
const QColor kCartText(0xe6, 0xe8, 0xee), kCartMuted(0x8b, 0x93, 0xa3), kCartBtn(0x23, 0x29, 0x35), kCartBorder(0x2a, 0x31, 0x3f);
const QColor kDanger(0xf0, 0x8a, 0x93);
const QColor kSelected(0x1d, 0x22, 0x2d), kCartFocus(0x9d, 0x94, 0xff);  // the theme's focus ring
// Side of both the drawn button and its click area.
constexpr int kBtnSide = 28;
} // namespace

// Lays the buttons out from the right edge inwards. For a row at x 0, 300 wide, right() is 299, so
// trash starts at 263, plus at 225 and minus at 157. With a height of 64 they start 18 below the
// top.
QRect CartLineDelegate::partRect(const QRect &row, Part part)
{
    const int y = row.top() + (row.height() - kBtnSide) / 2;
    const int trashX = row.right() - 8 - kBtnSide;
    const int plusX = trashX - 10 - kBtnSide;
    const int minusX = plusX - 40 - kBtnSide;  // the quantity sits between minus and plus
    switch (part) {
    case Part::Minus: return {minusX, y, kBtnSide, kBtnSide};
    case Part::Plus: return {plusX, y, kBtnSide, kBtnSide};
    case Part::Trash: return {trashX, y, kBtnSide, kBtnSide};
    }
    return {};
}

// The space left of the minus button, with margins of 12 and 10: in a 300-wide row it starts at 12
// and is 135 wide. The height allows two lines; paint moves the top afterwards to centre the
// block.
QRect CartLineDelegate::nameRect(const QRect &row, int lineHeight)
{
    const int textRight = partRect(row, Part::Minus).left() - 10;
    return {row.left() + 12, row.top(), textRight - row.left() - 12, 2 * lineHeight};
}

// Anything that measures a name must use this font, or the line breaks will not match what paint
// draws.
QFont CartLineDelegate::nameFont(const QFont &base)
{
    QFont f = base;
    f.setPixelSize(13);
    f.setWeight(QFont::Medium);
    return f;
}

QStringList CartLineDelegate::nameLines(const QString &name, const QFontMetrics &metrics, int width)
{
    // Line breaks and repeated spaces become single spaces, so the name breaks only where
    // nameLines decides.
    const QString text = name.simplified();
    if (width <= 0 || metrics.horizontalAdvance(text) <= width) return {text};
    // The longest start that fits, broken after a word when there is one.
    int cut = 0;
    for (int i = 1; i <= text.size(); ++i) {
        if (metrics.horizontalAdvance(text.left(i)) > width) break;
        cut = i;
    }
    // The search includes the position just after the cut, so a word that ends exactly there stays
    // whole. If 12 characters of "Coca Cola Zero 600ml" fit, the space at 9 is found and the lines
    // are "Coca Cola" and "Zero 600ml". Without a space the word itself is split.
    const int space = text.lastIndexOf(QLatin1Char(' '), cut);
    if (space > 0) cut = space;
    const QString first = text.left(cut).trimmed();
    const QString rest = text.mid(cut).trimmed();
    // The end of a name tells sizes and flavours apart: keep both ends, cut the middle.
    return {first, metrics.elidedText(rest, Qt::ElideMiddle, width)};
}

QSize CartLineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), kRowHeight};
}

void CartLineDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view paints its other rows with the same painter, so pens, fonts and hints are restored
    // at the end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    const bool keyboardLine = (option.state & QStyle::State_HasFocus) != 0;
    if (option.state & (QStyle::State_Selected | QStyle::State_HasFocus)) {
        QPainterPath line;
        line.addRoundedRect(QRectF(r.adjusted(2, 2, -2, -2)), 8, 8);
        p->fillPath(line, kSelected);
        if (keyboardLine) {
            p->setPen(QPen(kCartFocus, 2));
            p->drawPath(line);
        }
    }
    // Sets the pen again, since the focus ring may have left a wide one in the ring's colour.
    p->setPen(kCartBorder);
    p->drawLine(r.bottomLeft() + QPoint(8, 0), r.bottomRight() - QPoint(8, 0));

    const QRect minus = partRect(r, Part::Minus);
    const QRect plus = partRect(r, Part::Plus);
    const QRect trash = partRect(r, Part::Trash);

    const QFont nf = nameFont(option.font);
    const QFontMetrics nfm(nf);
    const int lineHeight = nfm.height();
    QRect names = nameRect(r, lineHeight);
    const QStringList lines = nameLines(index.data(CartModel::NameRole).toString(), nfm, names.width());
    // Name and figures as one block, centred in the row.
    constexpr int kSubHeight = 18, kGap = 3;
    // With a line height of 16, a one-line name makes a block of 16 + 3 + 18 = 37 and a two-line
    // name one of 53; in a row 64 high the latter starts 5 below the top.
    const int block = int(lines.size()) * lineHeight + kGap + kSubHeight;
    names.moveTop(r.top() + (r.height() - block) / 2);
    p->setFont(nf);
    p->setPen(kCartText);
    for (int i = 0; i < lines.size(); ++i)
        p->drawText(QRect(names.left(), names.top() + i * lineHeight, names.width(), lineHeight),
                    Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
    QFont sf = option.font;
    sf.setPixelSize(12);
    p->setFont(sf);
    p->setPen(kCartMuted);
    const QString sub = index.data(CartModel::UnitPriceTextRole).toString() + QStringLiteral("  ·  ") +
                        index.data(CartModel::LineTotalTextRole).toString();
    p->drawText(QRect(names.left(), names.top() + int(lines.size()) * lineHeight + kGap, names.width(), kSubHeight),
                Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(sf).elidedText(sub, Qt::ElideRight, names.width()));

    // This font draws whole words as symbols, so "remove", "add" and "delete" appear as icons;
    // without the font they would show as plain words.
    QFont icons(QStringLiteral("Material Icons"));
    icons.setPixelSize(18);
    auto button = [&](Part part, const QRect &b, const QString &glyph, const QColor &color) {
        QPainterPath path;
        path.addRoundedRect(QRectF(b), 7, 7);
        p->fillPath(path, kCartBtn);
        // The ring marks the part chosen by keyboard, and only in the focused row, since
        // m_keyboardPart is shared by all rows.
        if (keyboardLine && part == m_keyboardPart) {
            p->setPen(QPen(kCartFocus, 2));
            p->drawPath(path);
        }
        p->setFont(icons);
        p->setPen(color);
        p->drawText(b, Qt::AlignCenter, glyph);
    };
    button(Part::Minus, minus, QStringLiteral("remove"), kCartText);
    button(Part::Plus, plus, QStringLiteral("add"), kCartText);
    button(Part::Trash, trash, QStringLiteral("delete"), kDanger);

    QFont qf = option.font;
    qf.setPixelSize(14);
    qf.setWeight(QFont::DemiBold);
    p->setFont(qf);
    p->setPen(kCartText);
    // The quantity is centred in the gap between the buttons: with minus at 157 and plus at 225,
    // it starts at 185 and is 39 wide.
    p->drawText(QRect(minus.right() + 1, minus.top(), plus.left() - minus.right() - 2, kBtnSide), Qt::AlignCenter,
                index.data(CartModel::QtyTextRole).toString());
    p->restore();
}

bool CartLineDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    // Acts on release of the left button. The signal carries the variation's id, not the row, so
    // the receiver doesn't depend on the line's position. Returning true marks the click as
    // handled; other events and clicks outside the three parts go to the base class.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton) {
            const long long variation = index.data(CartModel::VariationRole).toLongLong();
            for (Part part : {Part::Minus, Part::Plus, Part::Trash}) {
                if (partRect(option.rect, part).contains(me->position().toPoint())) {
                    emit partClicked(variation, part);
                    return true;
                }
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace tdx
