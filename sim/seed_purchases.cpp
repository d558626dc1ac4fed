/*
 * Builds purchases and sales from small tables of literals and appends them to the state. Both
 * functions first pick contacts by their type and take the first stock-tracked products in catalog
 * order, and both return without adding anything when too few are found. Each row then becomes a
 * record whose lines are filled before its payments, because a payment is a share of the total
 * computed from those lines. Payment ids come from the state's shared counter, while record ids
 * count up from a fixed base and leave nextSaleId alone.
 */
#include "sim/seed_purchases.h"

#include "sim/seed.h"
#include "sim/seed_catalog.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace tdx::sim {
namespace {

// One product line of a seeded purchase; the discount is a percentage taken off this line before
// the purchase's own discount.
struct PurchaseLineSeed {
    int productIndex;  // among the stock-tracked products, in catalog order
    double quantity;
    double discountPercent;
};

struct PurchasePaymentSeed {
    double share;  // of the final total
    const char *method;
};

// One row of the purchase table, filled by position, so the member order matters. Rows may stop
// after payTermType, since the tax, shipping and discount members have defaults.
struct PurchaseSeed {
    bool firstSupplier;  // Molinos Modernos, else Lácteos del Valle
    int locationId;
    int daysAgo;
    const char *status;
    std::vector<PurchaseLineSeed> lines;
    std::vector<PurchasePaymentSeed> payments;
    std::optional<int> payTermNumber;
    const char *payTermType;
    bool withTax = false;
    double shipping = 0;
    double discountPercent = 0;
};

}  // namespace

// Appends six purchases without touching the stock map. The ids restart at the same base on every
// call, so a second call on one state would duplicate them.
void seedPurchases(State &s)
{
    // Zero stands for not found yet, so the first contact of each type wins and later ones are
    // passed over.
    int molinos = 0, lacteos = 0;
    for (const auto &c : s.contacts) {
        const std::string type = c.record.value("type", std::string());
        if (type == "supplier" && !molinos) molinos = c.id;
        if (type == "both" && !lacteos) lacteos = c.id;
    }
    // These pointers stay valid because nothing below adds to s.products. Eight are needed since
    // the table's product indexes run from 0 to 7.
    std::vector<const SimProduct *> tracked;
    for (const auto &p : s.products)
        if (p.enableStock && tracked.size() < 8) tracked.push_back(&p);
    if (!molinos || !lacteos || tracked.size() < 8) return;

    // A row without payments stays unpaid. The first was bought 35 days ago on 30-day terms, so it
    // fell due five days ago; the third, at 10 days of 15, has five days left.
    const std::vector<PurchaseSeed> seeds = {
        {true, demo::kCentralLocationId, 35, "received", {{0, 24, 0}, {1, 12, 0}}, {}, 30, "days"},
        {true, demo::kCentralLocationId, 20, "received", {{2, 48, 5}}, {{1.0, "bank_transfer"}}, {}, "", true, 50},
        {false, demo::kCentralLocationId, 10, "received", {{3, 36, 0}, {4, 20, 0}}, {{1.0, "cash"}}, 15, "days"},
        {false, demo::kCentralLocationId, 6, "received", {{5, 30, 0}}, {{0.5, "cheque"}}, {}, "", false, 0, 5},
        {true, demo::kZona10LocationId, 3, "pending", {{6, 40, 0}, {0, 12, 10}}, {}, 1, "months"},
        {false, demo::kZona10LocationId, 1, "ordered", {{7, 18, 0}}, {}, {}, ""},
    };
    int number = 0;
    for (const PurchaseSeed &seed : seeds) {
        SimPurchase p;
        // Out of the way of the sales' ids, which the tests expect to start at 1.
        p.id = kFirstSeedPurchaseId + number++;
        // number was already raised when the id was taken, so id 900001 goes with OC-00001.
        char ref[32];
        std::snprintf(ref, sizeof ref, "OC-%05d", number);
        p.refNo = ref;
        p.locationId = seed.locationId;
        p.contactId = seed.firstSupplier ? molinos : lacteos;
        p.createdBy = demo::kAdminId;
        p.transactionDate = daysAgoAt(seed.daysAgo, "09:30:00");
        p.status = seed.status;
        if (seed.discountPercent > 0) {
            p.discountType = "percentage";
            p.discountAmount = seed.discountPercent;
        }
        // The rate is copied next to the tax id because the purchase's totals read taxPercent and
        // never look the tax up. If the tax does not exist, the purchase simply carries none.
        if (seed.withTax)
            if (const SimTax *iva = s.taxById(demo::kIvaTaxId)) {
                p.taxId = iva->id;
                p.taxPercent = iva->amount;
            }
        p.shippingCharges = seed.shipping;
        p.payTermNumber = seed.payTermNumber;
        p.payTermType = seed.payTermType;
        for (const PurchaseLineSeed &l : seed.lines) {
            const SimProduct &product = *tracked[std::size_t(l.productIndex)];
            // Relies on every product having at least one variation; with an empty list front()
            // would be undefined.
            const SimVariation &v = product.variations.front();
            // Bought at what the catalog says it costs, else at 70 % of the shelf price.
            const double cost = v.purchasePrice > 0 ? v.purchasePrice : std::round(v.sellPrice * 70.0) / 100.0;
            // The cost is stored before the line discount, which totalBeforeTax takes off: 48
            // units at 10.00 less 5 % count as 456.00.
            p.lines.push_back({product.id, v.id, l.quantity, cost, l.discountPercent, "", ""});
        }
        // Must come after the lines, discount, tax and shipping are set, since finalTotal reads
        // them all. The amount is rounded to cents, so a share of 1.0 equals the total and the
        // purchase reads as paid.
        for (const PurchasePaymentSeed &pay : seed.payments)
            p.payments.push_back({s.nextPaymentId++, std::round(p.finalTotal() * pay.share * 100.0) / 100.0, pay.method,
                                  std::nullopt, p.transactionDate, ""});
        s.purchases.push_back(std::move(p));
    }
}

// Appends eleven records with the same pattern as the purchases, but needs ten tracked products
// because the indexes here reach 9.
void seedRecentSales(State &s)
{
    std::vector<int> customers;
    for (const auto &c : s.contacts) {
        const std::string type = c.record.value("type", std::string());
        if (type == "customer" || type == "both") customers.push_back(c.id);
    }
    std::vector<const SimProduct *> tracked;
    for (const auto &p : s.products)
        if (p.enableStock && tracked.size() < 10) tracked.push_back(&p);
    if (customers.empty() || tracked.size() < 10) return;

    struct SaleSeed {
        int daysAgo;
        const char *time;
        int location;
        std::vector<std::pair<int, double>> lines;  // tracked product, quantity
        double paidShare;                            // of the total; 0 = on credit
        const char *method;
        int isQuotation = 0;
        const char *subStatus = "";
    };
    const std::vector<SaleSeed> seeds = {
        {0, "08:12:40", demo::kCentralLocationId, {{0, 2}, {3, 1}}, 1.0, "cash"},
        {0, "10:47:05", demo::kCentralLocationId, {{1, 6}}, 1.0, "card"},
        {0, "11:30:18", demo::kZona10LocationId, {{2, 3}, {4, 2}, {5, 1}}, 0.0, "cash"},
        {1, "09:05:51", demo::kCentralLocationId, {{6, 12}}, 0.5, "cash"},
        {1, "16:22:09", demo::kCentralLocationId, {{7, 1}, {8, 2}}, 1.0, "cash"},
        {2, "13:40:33", demo::kZona10LocationId, {{9, 24}}, 0.0, "cash"},
        {3, "10:15:00", demo::kCentralLocationId, {{0, 4}}, 1.0, "bank_transfer"},
        {4, "17:55:12", demo::kCentralLocationId, {{3, 10}, {1, 2}}, 1.0, "card"},
        {5, "12:01:44", demo::kCentralLocationId, {{5, 5}}, 0.0, "cash", 1, "quotation"},
        {6, "09:48:27", demo::kZona10LocationId, {{8, 3}}, 1.0, "cash"},
        {20, "15:10:00", demo::kCentralLocationId, {{2, 30}}, 0.0, "cash"},
    };
    int number = 0;
    for (const SaleSeed &seed : seeds) {
        SimSale sale;
        sale.id = kFirstSeedSaleId + number++;
        char invoice[32];
        // An earlier invoice series: the sim numbers new sales FAC- and their id, from 1.
        std::snprintf(invoice, sizeof invoice, "FA-%05d", number);
        sale.invoiceNo = invoice;
        sale.locationId = seed.location;
        // Spreads the sales over the customers in turn. number is already 1 for the first sale, so
        // with three customers the positions run 1, 2, 0, 1; with a single customer the remainder
        // is always 0.
        sale.contactId = customers[std::size_t(number) % customers.size()];
        sale.createdBy = demo::kAdminId;
        sale.transactionDate = daysAgoAt(seed.daysAgo, seed.time);
        sale.status = "final";
        sale.isQuotation = seed.isQuotation;
        sale.subStatus = seed.subStatus;
        for (const auto &[index, quantity] : seed.lines) {
            const SimProduct &product = *tracked[std::size_t(index)];
            const SimVariation &v = product.variations.front();
            // A sale line holds the price with tax included, so the sale's total adds no tax of
            // its own.
            sale.lines.push_back({product.id, v.id, quantity, v.sellPriceIncTax});
        }
        // A share of 0 adds no payment at all, which leaves the sale due and uses up no payment
        // id.
        if (seed.paidShare > 0)
            sale.payments.push_back({s.nextPaymentId++, std::round(sale.finalTotal() * seed.paidShare * 100.0) / 100.0,
                                     seed.method, std::nullopt, sale.transactionDate, ""});
        s.sales.push_back(std::move(sale));
    }
}

}  // namespace tdx::sim
