#pragma once
// The products screen's cards: positions in the whole catalog's index, with the stock summed over
// the chosen branches. Nothing is copied per product; a card's texts are made when it is painted.
#include "lib/pos/sale_catalog.h"
#include "lib/product_stock.h"

#include <QAbstractListModel>
#include <memory>
#include <vector>

namespace tdx {

class ProductListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        SkuRole,
        PriceTextRole,
        PhotoUrlRole,
        StockTextRole,   // "Agotado", the figure, or empty without rows in scope
        StockLevelRole,  // int of StockLevel, or invalid without rows in scope
        ProductIdRole,
        PlaceholderRole,  // bool: a card standing in while the catalog loads
    };

    explicit ProductListModel(QObject *parent = nullptr);

    // `count` grey cards and nothing else.
    void showPlaceholders(int count);
    void setProducts(std::shared_ptr<const CatalogIndex> index, std::vector<int> rows,
                     std::shared_ptr<const StockByProduct> stock, QString currencySymbol);

    bool placeholders() const { return m_placeholders > 0; }
    const std::vector<int> &rows() const { return m_rows; }
    // The product of a card, or null (a placeholder, a row out of range).
    const Product *productAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    int m_placeholders = 0;
    std::shared_ptr<const CatalogIndex> m_index;
    std::vector<int> m_rows;
    std::shared_ptr<const StockByProduct> m_stock;
    QString m_currency = QStringLiteral("Q");
};

} // namespace tdx
