#pragma once
// Paints one user card: the initial in a round badge, the name with its status dot, then the
// user name, the e-mail and the role, each when present.
#include <QStyledItemDelegate>

namespace tdx {

class UserCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kCardWidth = 300;
    static constexpr int kCardHeight = 112;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // "Activo" or "Inactivo" over the status dot.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Where the status dot of a card drawn in `card` sits.
    static QRect statusDotRect(const QRect &card, const QFont &font, const QString &name);
};

} // namespace tdx
