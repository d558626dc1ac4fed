/*
 * Serves the chosen catalog rows to item views, working out each price and badge when it is asked
 * for. setContext() brings the catalog, stock and price group, setRows() the positions in that
 * catalog, and data() joins them through productAt(). Positions mean something only in the catalog
 * they were picked from, so a new catalog leaves the model empty until setRows() is called.
 */
#include "features/pos/product_grid_model.h"

#include "lib/money.h"

#include "lib/erp/catalog.h"
#include "lib/money_format.h"

#include <cmath>

namespace tdx {

ProductGridModel::ProductGridModel(QObject *parent) : QAbstractListModel(parent) {}

void ProductGridModel::setContext(Context context)
{
    // Compares the pointers, not the contents: a rebuilt index with equal products still counts as
    // new.
    const bool catalogChanged = context.catalog != m_ctx.catalog;
    if (catalogChanged) beginResetModel();
    m_ctx = std::move(context);
    if (catalogChanged) {
        // Old positions could name other products or run past the end of the new index, so they go
        // before the reset ends and views read again.
        m_rows.clear();
        endResetModel();
    } else {
        refreshFigures();
    }
}

void ProductGridModel::setRows(std::vector<int> rows)
{
    // A reset makes views drop their selection, so an unchanged result skips it.
    if (rows == m_rows) return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void ProductGridModel::refreshFigures()
{
    // Names no roles, which tells views that all of them may have changed.
    if (!m_rows.empty()) emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

const Product *ProductGridModel::productAt(int row) const
{
    if (!m_ctx.catalog || row < 0 || row >= int(m_rows.size())) return nullptr;
    return &m_ctx.catalog->at(std::size_t(m_rows[std::size_t(row)]));
}

int ProductGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QString ProductGridModel::badgeText(double available)
{
    if (!isSaneAmount(available)) return {};  // a damaged figure says nothing, least of all a count
    if (available <= 0) return QStringLiteral("Agotado");
    // Stock may be fractional (kilos); whole figures print without decimals.
    const double whole = std::floor(available);
    // 3.0 gives "3 disp." and 2.5 gives "2.50 disp.".
    const QString n = whole == available ? QString::number(qint64(whole)) : QString::number(available, 'f', 2);
    return n + QStringLiteral(" disp.");
}

QVariant ProductGridModel::data(const QModelIndex &index, int role) const
{
    const Product *p = productAt(index.row());
    if (!p) return {};
    // Looked up only by the roles that need stock. Until live figures are set, an empty LiveStock
    // stands in for them.
    auto available = [&]() -> std::optional<double> {
        static const LiveStock none;
        return availableFor(*p, m_ctx.locationId, m_ctx.live ? *m_ctx.live : none, m_ctx.reserved);
    };
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return p->name;
    case SkuRole: return p->sku.value_or(QString());
    case PriceTextRole: return fmtMoney(productPriceForGroup(*p, m_ctx.priceGroupId), m_ctx.currencySymbol);
    case AvailableRole: {
        auto a = available();
        return a ? QVariant(*a) : QVariant();
    }
    case BadgeTextRole: {
        auto a = available();
        return a ? badgeText(*a) : QString();
    }
    case OutOfStockRole: {
        auto a = available();
        // A product without a figure is never out of stock.
        return a && *a <= 0;
    }
    case PhotoUrlRole: return p->image_url.value_or(QString());
    case CatalogRowRole: return m_rows[std::size_t(index.row())];
    default: return {};
    }
}

QHash<int, QByteArray> ProductGridModel::roleNames() const
{
    return {{NameRole, "name"},         {SkuRole, "sku"},           {PriceTextRole, "priceText"},
            {AvailableRole, "available"}, {BadgeTextRole, "badge"},   {OutOfStockRole, "outOfStock"},
            {PhotoUrlRole, "photoUrl"},   {CatalogRowRole, "catalogRow"}};
}

} // namespace tdx
