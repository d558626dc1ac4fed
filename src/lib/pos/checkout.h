#pragma once
// The pure half of finishing a sale: the default customer, the sale payloads, the payments a
// card terminal leaves, the cart of a retrieved held sale and the receipt.
#include "lib/erp/contacts.h"
#include "lib/erp/sales.h"
#include "lib/pos/sale_catalog.h"
#include "lib/pos/tender.h"
#include "lib/print.h"

#include <QDateTime>
#include <optional>
#include <vector>

namespace tdx {

// The final consumer among the answers of a "Consumidor Final" search: the first whose name
// reads "consumidor final", "cf" or walk-in; else the first of the list; none for an empty list.
std::optional<Contact> pickDefaultCustomer(const std::vector<Contact> &contacts);
// "Consumidor Final", "CF" and the like: a name that stands for no one in particular.
bool isFinalConsumerName(const QString &name);

// Payment options of a branch: its enabled methods, or cash and card when it lists none.
std::vector<MethodOption> methodOptionsFor(const std::optional<LocationDetail> &location);

// One product line per cart line, in cart order.
std::vector<SellProductLine> productLinesOf(const Cart &cart);

// "YYYY-MM-DD HH:MM:SS" in local time.
QString saleDateOf(const QDateTime &now);
// The es-GT date and time with seconds, as printed on receipts.
QString receiptDateOf(const QDateTime &now);

struct SaleChoices {
    std::optional<std::int64_t> contactId;
    std::optional<long long> commissionAgent;
    std::optional<long long> priceGroupId;
};
// A suspended draft for the branch: no payments, no change.
SellInput suspendedSale(const Cart &cart, std::int64_t locationId, const SaleChoices &choices, const QString &date);
// A final sale with its payments and change; `locationId` is set only for a new sale (an update
// of a held sale sends none).
SellInput finalSale(const Cart &cart, std::optional<std::int64_t> locationId, const SaleChoices &choices,
                    const QString &date, std::vector<SellPaymentLine> payments, double change);

// What a terminal that settled `cardAmount` leaves: that card line, and cash for the rest.
std::vector<SellPaymentLine> terminalPayments(double cardAmount, double total, const std::vector<MethodOption> &options);

// The cart of a held sale: catalog products where the catalog has them, "Producto #id"
// placeholders otherwise; recorded prices, or catalog prices under the group when none.
std::vector<CartLine> heldSaleCart(const Sell &sale, const CatalogIndex &catalog, std::optional<long long> priceGroupId);

struct ReceiptContext {
    QString businessName, locationName, dateStr, currency;
    std::optional<QString> customerName;
    std::vector<MethodOption> options;
};
ReceiptData receiptFor(const Cart &cart, const ReceiptContext &context, const std::vector<SellPaymentLine> &payments,
                       double change);

} // namespace tdx
