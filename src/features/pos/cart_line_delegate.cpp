#include "features/pos/cart_line_delegate.h"

#include "features/pos/cart_model.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tdx {

namespace {
const QColor kText(0xe6, 0xe8, 0xee), kMuted(0x8b, 0x93, 0xa3), kBtn(0x23, 0x29, 0x35), kBorder(0x2a, 0x31, 0x3f);
const QColor kDanger(0xf0, 0x8a, 0x93);
constexpr int kBtnSide = 28;
} // namespace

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

QSize CartLineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), kRowHeight};
}

void CartLineDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    p->setPen(kBorder);
    p->drawLine(r.bottomLeft() + QPoint(8, 0), r.bottomRight() - QPoint(8, 0));

    const QRect minus = partRect(r, Part::Minus);
    const QRect plus = partRect(r, Part::Plus);
    const QRect trash = partRect(r, Part::Trash);

    const int textRight = minus.left() - 10;
    QFont nf = option.font;
    nf.setPixelSize(13);
    nf.setWeight(QFont::Medium);
    p->setFont(nf);
    p->setPen(kText);
    const QFontMetrics nfm(nf);
    const QRect nameRect(r.left() + 12, r.top() + 9, textRight - r.left() - 12, nfm.height());
    p->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                nfm.elidedText(index.data(CartModel::NameRole).toString(), Qt::ElideRight, nameRect.width()));
    QFont sf = option.font;
    sf.setPixelSize(12);
    p->setFont(sf);
    p->setPen(kMuted);
    const QString sub = index.data(CartModel::UnitPriceTextRole).toString() + QStringLiteral("  ·  ") +
                        index.data(CartModel::LineTotalTextRole).toString();
    p->drawText(QRect(nameRect.left(), nameRect.bottom() + 4, nameRect.width(), 18), Qt::AlignLeft | Qt::AlignVCenter, sub);

    QFont icons(QStringLiteral("Material Icons"));
    icons.setPixelSize(18);
    auto button = [&](const QRect &b, const QString &glyph, const QColor &color) {
        QPainterPath path;
        path.addRoundedRect(QRectF(b), 7, 7);
        p->fillPath(path, kBtn);
        p->setFont(icons);
        p->setPen(color);
        p->drawText(b, Qt::AlignCenter, glyph);
    };
    button(minus, QStringLiteral("remove"), kText);
    button(plus, QStringLiteral("add"), kText);
    button(trash, QStringLiteral("delete"), kDanger);

    QFont qf = option.font;
    qf.setPixelSize(14);
    qf.setWeight(QFont::DemiBold);
    p->setFont(qf);
    p->setPen(kText);
    p->drawText(QRect(minus.right() + 1, minus.top(), plus.left() - minus.right() - 2, kBtnSide), Qt::AlignCenter,
                index.data(CartModel::QtyTextRole).toString());
    p->restore();
}

bool CartLineDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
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
