/*
 * Turns a cart, the choices made for a sale and its payments into the values sent to the ERP or
 * printed, and a stored sale back into cart lines. Both sale payloads start from baseSale, which
 * takes its lines from productLinesOf, and then set their own location, status and suspend flag.
 * Dates arrive as finished strings, made beforehand by saleDateOf or receiptDateOf. No state is
 * kept between calls, so the results depend on the arguments and, for dates, on the machine's time
 * zone.
 */
#include "lib/pos/checkout.h"

#include "lib/erp/catalog.h"
#include "lib/money.h"

#include <QLocale>
#include <QRegularExpression>

namespace tdx {

bool isFinalConsumerName(const QString &name)
{
    // The first and last patterns match anywhere in the name, but "cf" must be the whole of it:
    // "CF" matches and "CFO Servicios" does not. Without the trim below, " CF " would miss the
    // anchored pattern.
    static const QRegularExpression finalConsumer(QStringLiteral("consumidor final|^cf$|walk.?in"),
                                                  QRegularExpression::CaseInsensitiveOption);
    return finalConsumer.match(name.trimmed()).hasMatch();
}

std::optional<Contact> pickDefaultCustomer(const std::vector<Contact> &contacts)
{
    // front() on an empty vector is undefined, so an empty list has to leave before the fallback
    // at the end.
    if (contacts.empty()) return std::nullopt;
    for (const Contact &c : contacts)
        if (isFinalConsumerName(c.name)) return c;
    return contacts.front();
}

std::vector<MethodOption> methodOptionsFor(const std::optional<LocationDetail> &location)
{
    std::vector<MethodOption> out;
    if (location && location->payment_methods)
        for (const LocationPaymentMethod &m : *location->payment_methods)
            out.push_back(MethodOption{m.name, m.label.isEmpty() ? m.name : m.label, m.account_id});
    // Reached with no location, with no method list and with an empty list alike, so the caller
    // gets the defaults in each of these cases.
    if (out.empty()) out = defaultMethodOptions();
    return out;
}

std::vector<SellProductLine> productLinesOf(const Cart &cart)
{
    std::vector<SellProductLine> out;
    for (const CartLine &l : cart.lines())
        out.push_back(SellProductLine{l.product.id, l.variationId, l.qty, l.price});
    return out;
}

QString saleDateOf(const QDateTime &now)
{
    return now.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString receiptDateOf(const QDateTime &now)
{
    const QLocale gt(QLocale::Spanish, QLocale::Guatemala);
    const QDateTime local = now.toLocalTime();
    // Starts from the locale's own pattern, so order and any day-period mark stay as the locale
    // has them: "HH:mm" would become "HH:mm:ss". A pattern that already has seconds is left alone.
    QString time = gt.timeFormat(QLocale::ShortFormat);
    // The short form stops at minutes; receipts carry seconds.
    if (!time.contains(QLatin1Char('s'))) time.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
    return gt.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') + gt.toString(local.time(), time);
}

namespace {
SellInput baseSale(const Cart &cart, const SaleChoices &choices, const QString &date)
{
    SellInput s;
    // A sale with no chosen contact carries id 0.
    s.contact_id = choices.contactId.value_or(0);
    s.transaction_date = date;
    s.commission_agent = choices.commissionAgent;
    s.selling_price_group_id = choices.priceGroupId;
    s.products = productLinesOf(cart);
    return s;
}
} // namespace

// Unlike finalSale, this needs a real location id, and it leaves payments and change at the
// defaults of SellInput.
SellInput suspendedSale(const Cart &cart, std::int64_t locationId, const SaleChoices &choices, const QString &date)
{
    SellInput s = baseSale(cart, choices, date);
    s.location_id = locationId;
    s.status = QStringLiteral("draft");
    s.is_suspend = 1;
    return s;
}

SellInput finalSale(const Cart &cart, std::optional<std::int64_t> locationId, const SaleChoices &choices,
                    const QString &date, std::vector<SellPaymentLine> payments, double change)
{
    SellInput s = baseSale(cart, choices, date);
    // No location becomes 0 here, which is how the update of a held sale arrives.
    s.location_id = locationId.value_or(0);
    s.status = QStringLiteral("final");
    s.is_suspend = 0;
    s.change_return = change;
    s.payments = std::move(payments);
    return s;
}

// With a total of 100.00 and 60.00 on the card, this gives a card line of 60.00 and a cash line of
// 40.00. A card amount equal to or above the total gives the card line alone.
std::vector<SellPaymentLine> terminalPayments(double cardAmount, double total, const std::vector<MethodOption> &options)
{
    // A method missing from the options yields no account, but its payment line is still made.
    auto accountOf = [&](const QString &key) -> std::optional<std::int64_t> {
        for (const MethodOption &o : options)
            if (o.value == key) return o.accountId;
        return std::nullopt;
    };
    std::vector<SellPaymentLine> out;
    out.push_back(SellPaymentLine{roundMoney(cardAmount), QStringLiteral("card"), accountOf(QStringLiteral("card"))});
    // Compared in cents rather than as doubles, so binary rounding noise does not by itself call
    // for a cash line.
    if (toCents(cardAmount) < toCents(total))
        out.push_back(SellPaymentLine{subMoney(total, cardAmount), QStringLiteral("cash"), accountOf(QStringLiteral("cash"))});
    return out;
}

std::vector<CartLine> heldSaleCart(const Sell &sale, const CatalogIndex &catalog, std::optional<long long> priceGroupId)
{
    std::vector<CartLine> out;
    if (!sale.sell_lines) return out;
    for (const SellLine &l : *sale.sell_lines) {
        CartLine line;
        if (const Product *p = catalog.byId(l.product_id)) {
            line.product = *p;
        } else {
            // The id is kept even without a catalog entry, because productLinesOf needs it when
            // the cart is sent again.
            line.product.id = l.product_id;
            line.product.name = QStringLiteral("Producto #") + QString::number(l.product_id);
        }
        line.variationId = l.variation_id;
        line.qty = l.quantity;
        // Each step treats 0 like an absent price: tax-inclusive price first, then the plain unit
        // price, then the catalog. With no tax-inclusive price and a unit price of 12.50, the line
        // gets 12.50 and the catalog is not asked.
        double price = l.unit_price_inc_tax.value_or(0);
        if (price == 0) price = l.unit_price.value_or(0);
        if (price == 0) price = productPriceForGroup(line.product, priceGroupId);
        line.price = price;
        // A variation appears once in a cart: a repeated one adds up.
        auto same = std::find_if(out.begin(), out.end(), [&](const CartLine &c) { return c.variationId == line.variationId; });
        // Only the quantity is added, so 2 and 3 become one line of 5. The first line's product,
        // price and place in the order stay.
        if (same != out.end()) same->qty += line.qty;
        else out.push_back(std::move(line));
    }
    return out;
}

ReceiptData receiptFor(const Cart &cart, const ReceiptContext &c, const std::vector<SellPaymentLine> &payments, double change)
{
    ReceiptData r;
    r.businessName = c.businessName;
    r.locationName = c.locationName;
    r.dateStr = c.dateStr;
    // Only an absent name gets the default; one that is present but empty is kept.
    r.customerName = c.customerName.value_or(QStringLiteral("Consumidor Final"));
    r.currency = c.currency;
    for (const CartLine &l : cart.lines()) r.items.append(ReceiptItem{l.product.name, l.qty, l.price});
    r.total = cart.total();
    for (const SellPaymentLine &p : payments) r.payments.append(ReceiptPayment{methodLabel(c.options, p.method), p.amount});
    r.change = change;
    return r;
}

} // namespace tdx
