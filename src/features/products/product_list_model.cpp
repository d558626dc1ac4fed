/*
 * Serves the product cards to a view in one of two modes: a count of placeholder rows, or
 * positions in a shared catalog index. Both setters switch mode inside a full model reset, and
 * while placeholders show, data() answers nothing but PlaceholderRole. Texts are read through the
 * index on each call, so the positions must belong to the index handed over with them.
 */
#include "features/products/product_list_model.h"

#include "lib/erp/catalog.h"
#include "lib/money_format.h"

namespace tdx {

ProductListModel::ProductListModel(QObject *parent) : QAbstractListModel(parent) {}

void ProductListModel::showPlaceholders(int count)
{
    beginResetModel();
    m_placeholders = count;
    m_rows.clear();
    endResetModel();
}

void ProductListModel::setProducts(std::shared_ptr<const CatalogIndex> index, std::vector<int> rows,
                                   std::shared_ptr<const StockByProduct> stock, QString currencySymbol)
{
    beginResetModel();
    m_placeholders = 0;
    m_index = std::move(index);
    m_rows = std::move(rows);
    m_stock = std::move(stock);
    m_currency = std::move(currencySymbol);
    endResetModel();
}

const Product *ProductListModel::productAt(int row) const
{
    // The row is checked against m_rows only; the position found there goes to the index as it is.
    if (m_placeholders > 0 || !m_index || row < 0 || row >= int(m_rows.size())) return nullptr;
    return &m_index->at(std::size_t(m_rows[std::size_t(row)]));
}

int ProductListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid()) return 0;
    return m_placeholders > 0 ? m_placeholders : int(m_rows.size());
}

QVariant ProductListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid()) return {};
    if (role == PlaceholderRole) return m_placeholders > 0;
    const Product *p = productAt(index.row());
    if (!p) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case NameRole: return p->name;
    case SkuRole: return p->sku.value_or(QString());
    case PriceTextRole: return fmtMoney(productPrice(*p), m_currency);
    case PhotoUrlRole: return p->image_url.value_or(QString());
    case ProductIdRole: return QVariant::fromValue<qlonglong>(p->id);
    case StockTextRole:
    case StockLevelRole: {
        // Both a missing report and a product without an entry give an invalid value; an entry of
        // zero still gets its text and level.
        if (!m_stock) return {};
        const auto it = m_stock->find(p->id);
        if (it == m_stock->end()) return {};
        if (role == StockTextRole) return stockChipText(it->second);
        return int(stockLevel(it->second));
    }
    default: return {};
    }
}

} // namespace tdx
