#pragma once
// The products of the branch catalog after the search and the filters: at most 80 for the grid
// or 20 for the counter drop-down, each with its price under the chosen group and its
// availability badge.
#include "lib/pos/sale_catalog.h"

#include <QAbstractListModel>
#include <memory>

namespace tdx {

class ProductGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        SkuRole,
        PriceTextRole,
        AvailableRole,   // double, or invalid for an untracked product
        BadgeTextRole,   // "Agotado", "{n} disp." or empty
        OutOfStockRole,  // bool
        PhotoUrlRole,
        CatalogRowRole,  // position in the catalog index
    };

    explicit ProductGridModel(QObject *parent = nullptr);

    struct Context {
        std::shared_ptr<const CatalogIndex> catalog;
        std::shared_ptr<const LiveStock> live;
        Json reserved = Json::object();
        long long locationId = 0;
        std::optional<long long> priceGroupId;
        QString currencySymbol = QStringLiteral("Q");
    };
    void setContext(Context context);  // prices and badges change; rows stay
    void setRows(std::vector<int> rows);
    // Badges or prices may have changed (a stock reading, a new reservation).
    void refreshFigures();

    const std::vector<int> &rows() const { return m_rows; }
    const Product *productAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // "Agotado" at 0 or less, else "{n} disp.".
    static QString badgeText(double available);

private:
    Context m_ctx;
    std::vector<int> m_rows;
};

} // namespace tdx
