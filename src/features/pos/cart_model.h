#pragma once
// The ticket's lines for the cart list: name, unit price, quantity and line total.
#include "lib/pos/sale_catalog.h"

#include <QAbstractListModel>

namespace tdx {

class CartModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        UnitPriceTextRole,  // "{price} c/u"
        QtyRole,            // double
        QtyTextRole,
        LineTotalTextRole,
        VariationRole,  // long long
    };

    explicit CartModel(const Cart *cart, QObject *parent = nullptr);
    void setCurrencySymbol(const QString &symbol);
    // The cart changed underneath: lines added, removed, re-priced.
    void reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    const Cart *m_cart;
    QString m_symbol = QStringLiteral("Q");
};

} // namespace tdx
