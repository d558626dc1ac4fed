#pragma once
// Paints one product card: the photo (a placeholder icon without one), the name on up to two
// lines, the SKU, the price and the stock chip; or a grey card while the catalog loads.
#include <QStyledItemDelegate>

namespace tdx {

class PhotoCache;

class ProductCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kCardWidth = 200;
    static constexpr int kCardHeight = 244;
    static constexpr int kGap = 14;

    explicit ProductCardDelegate(PhotoCache *photos, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    PhotoCache *m_photos;
};

} // namespace tdx
