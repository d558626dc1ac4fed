#include "features/pos/sale_ticket.h"

#include "host/async.h"
#include "lib/erp/catalog.h"
#include "lib/money.h"
#include "lib/pos/checkout.h"
#include "lib/services.h"

#include <QPointer>
#include <cmath>

namespace tdx {

QString stockShortageText(const QString &name, double available)
{
    const double n = std::max(0.0, std::floor(available));
    return QStringLiteral("Sin stock suficiente de \"%1\": %2 disponible(s).").arg(name, QString::number(qint64(n)));
}

SaleTicket::SaleTicket(Services &services, OpenRegister reg, QObject *parent)
    : QObject(parent), m_services(services), m_reg(std::move(reg))
{
}

std::vector<SellProductLine> SaleTicket::productLines() const
{
    return productLinesOf(m_cart);
}

void SaleTicket::setStrictMode(bool strict) { m_strict = strict; }

void SaleTicket::setReserved(Json reserved) { m_reserved = std::move(reserved); }

void SaleTicket::setPriceGroupsOffered(bool offered) { m_groupsOffered = offered; }

StockServices SaleTicket::stockServices() const
{
    return StockServices{m_services.api.get(), m_services.connectivity.get(), m_services.clock.get()};
}

// ---- lines -------------------------------------------------------------------------------

QCoro::Task<> SaleTicket::addProduct(Product product)
{
    const auto variation = firstVariation(product);
    if (!variation) co_return;
    const long long variationId = variation->id;
    // A damaged price (1e308 from a broken record) would charge nothing or overflow the total.
    if (!isSaneAmount(productPriceForGroup(product, m_priceGroup))) {
        setError(QStringLiteral("El precio de \"%1\" no es válido; revíselo en el ERP.").arg(product.name));
        co_return;
    }
    QPointer<SaleTicket> self(this);
    const bool strict = m_strict;
    std::optional<double> available;
    if (strict) {
        available = co_await resolveAvailable(stockServices(), m_live, product, m_reg.locationId, m_reserved);
        if (!self) co_return;
        if (available && m_cart.qtyOf(variationId) + 1 > *available) {
            setError(stockShortageText(product.name, *available));
            co_return;
        }
    } else {
        refreshStockInBackground(product);
    }
    setError({});
    // Re-checked against the cart as it is now: two quick taps both checked against the same
    // figure must not together pass it.
    if (strict && available && m_cart.qtyOf(variationId) + 1 > *available) co_return;
    m_cart.addOne(product, variationId, productPriceForGroup(product, m_priceGroup));
    emit changed();
    emit figuresChanged();
}

void SaleTicket::refreshStockInBackground(const Product &product)
{
    // The counter never waits for the figure; the badges show it once it lands.
    QPointer<SaleTicket> self(this);
    auto task = [](QPointer<SaleTicket> self, StockServices services, std::shared_ptr<LiveStock> live, Product product,
                   long long loc, Json reserved) -> QCoro::Task<> {
        co_await resolveAvailable(services, live, product, loc, reserved);
        if (self) emit self->figuresChanged();
    };
    spawn(task(self, stockServices(), m_live, product, m_reg.locationId, m_reserved));
}

QCoro::Task<> SaleTicket::changeQty(long long variationId, double qty)
{
    const CartLine *line = m_cart.line(variationId);
    if (!line) co_return;
    if (qty > line->qty) {
        const Product product = line->product;
        if (m_strict) {
            QPointer<SaleTicket> self(this);
            const auto available = co_await resolveAvailable(stockServices(), m_live, product, m_reg.locationId, m_reserved);
            if (!self) co_return;
            if (available && qty > *available) {
                setError(stockShortageText(product.name, *available));
                co_return;
            }
        } else {
            refreshStockInBackground(product);
        }
    }
    setError({});
    m_cart.setQty(variationId, qty);
    emit changed();
}

// ---- customer and prices -----------------------------------------------------------------

void SaleTicket::setCustomer(const std::optional<Contact> &contact)
{
    m_customer = contact;
    if (contact && m_groupsOffered) {
        std::optional<long long> group;
        if (contact->selling_price_group_id) group = *contact->selling_price_group_id;
        setPriceGroup(group);
    }
    emit changed();
}

void SaleTicket::chooseCustomer(const Contact &contact)
{
    m_customerChosen = true;
    setCustomer(contact);
}

void SaleTicket::setPriceGroup(std::optional<long long> groupId)
{
    if (groupId && *groupId == 0) groupId.reset();
    if (groupId == m_priceGroup) return;
    m_priceGroup = groupId;
    m_cart.reprice(m_priceGroup);
    emit changed();
    emit figuresChanged();
}

void SaleTicket::setCommissionAgent(std::optional<long long> userId)
{
    if (userId == m_agent) return;
    m_agent = userId;
    emit changed();
}

// ---- the ticket as a whole ---------------------------------------------------------------

void SaleTicket::resume(const Sell &sale, const CatalogIndex &catalog)
{
    m_cart.replace(heldSaleCart(sale, catalog, m_priceGroup));
    m_heldId = sale.id;
    if (sale.contact && sale.contact->id) chooseCustomer(*sale.contact);
    setError({});
    emit changed();
}

void SaleTicket::reset()
{
    m_cart.clear();
    m_heldId.reset();
    setError({});
    emit changed();
}

void SaleTicket::setError(const QString &text)
{
    m_error = text;
    emit messageChanged();
}

void SaleTicket::setSuccess(const QString &text, bool printable)
{
    m_success = text;
    m_printable = printable;
    emit messageChanged();
}

} // namespace tdx
