#pragma once
// Paints one product tile: availability badge, photo (dimmed when out of stock, a placeholder
// icon without one), name on at most two lines, and price.
#include <QStyledItemDelegate>

namespace tdx {

class PhotoCache;

class ProductTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kTileWidth = 164;
    static constexpr int kTileHeight = 196;
    static constexpr int kGap = 10;

    explicit ProductTileDelegate(PhotoCache *photos, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    PhotoCache *m_photos;
};

} // namespace tdx
