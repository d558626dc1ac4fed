/*
 * Serves the lines of a cart it only points to as rows for a list view, working out texts and
 * totals on each request instead of storing them. The cart must outlive the model, and whoever
 * changes it must call reload() afterwards, since nothing here watches it.
 */
#include "features/pos/cart_model.h"

#include "lib/money.h"
#include "lib/money_format.h"

namespace tdx {

CartModel::CartModel(const Cart *cart, QObject *parent) : QAbstractListModel(parent), m_cart(cart) {}

void CartModel::setCurrencySymbol(const QString &symbol)
{
    m_symbol = symbol;
    reload();
}

void CartModel::reload()
{
    // Carts hold a handful of lines; a reset keeps the rows honest after any change.
    beginResetModel();
    endResetModel();
}

int CartModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cart->lines().size());
}

QVariant CartModel::data(const QModelIndex &index, int role) const
{
    // The size is read from the live cart, so an index kept from before a line was removed yields
    // an empty value instead of reading past the end.
    if (!index.isValid() || index.row() >= int(m_cart->lines().size())) return {};
    const CartLine &l = m_cart->lines()[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:  // the whole name, also when the line shows it cut
    case NameRole: return l.product.name;
    case Qt::AccessibleTextRole:
        return l.product.name + QStringLiteral(", cantidad ") + QString::number(l.qty, 'g', 10) + QStringLiteral(", ") +
               fmtMoney(mulMoney(l.price, l.qty), m_symbol);
    case UnitPriceTextRole: return fmtMoney(l.price, m_symbol) + QStringLiteral(" c/u");
    case QtyRole: return l.qty;
    // Up to ten significant digits without trailing zeros: 2 gives "2" and 1.5 gives "1.5".
    case QtyTextRole: return QString::number(l.qty, 'g', 10);
    case LineTotalTextRole: return fmtMoney(mulMoney(l.price, l.qty), m_symbol);
    case VariationRole: return l.variationId;
    default: return {};
    }
}

} // namespace tdx
