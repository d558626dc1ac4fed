#include "sim/seed_purchases.h"

#include "sim/seed.h"
#include "sim/seed_catalog.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace tdx::sim {
namespace {

// Today minus `days`, at a fixed morning time.
std::string daysAgo(int days, const char *time)
{
    std::time_t t = std::time(nullptr) - std::time_t(days) * 86400;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %s", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, time);
    return buf;
}

struct LineSpec {
    int productIndex;  // among the stock-tracked products, in catalog order
    double quantity;
    double discountPercent;
};

struct PaymentSpec {
    double share;  // of the final total
    const char *method;
};

struct PurchaseSpec {
    bool firstSupplier;  // Molinos Modernos, else Lácteos del Valle
    int locationId;
    int daysAgo;
    const char *status;
    std::vector<LineSpec> lines;
    std::vector<PaymentSpec> payments;
    std::optional<int> payTermNumber;
    const char *payTermType;
    bool withTax = false;
    double shipping = 0;
    double discountPercent = 0;
};

}  // namespace

void seedPurchases(State &s)
{
    int molinos = 0, lacteos = 0;
    for (const auto &c : s.contacts) {
        const std::string type = c.record.value("type", std::string());
        if (type == "supplier" && !molinos) molinos = c.id;
        if (type == "both" && !lacteos) lacteos = c.id;
    }
    std::vector<const SimProduct *> tracked;
    for (const auto &p : s.products)
        if (p.enableStock && tracked.size() < 8) tracked.push_back(&p);
    if (!molinos || !lacteos || tracked.size() < 8) return;

    const std::vector<PurchaseSpec> specs = {
        {true, demo::kCentralLocationId, 35, "received", {{0, 24, 0}, {1, 12, 0}}, {}, 30, "days"},
        {true, demo::kCentralLocationId, 20, "received", {{2, 48, 5}}, {{1.0, "bank_transfer"}}, {}, "", true, 50},
        {false, demo::kCentralLocationId, 10, "received", {{3, 36, 0}, {4, 20, 0}}, {{1.0, "cash"}}, 15, "days"},
        {false, demo::kCentralLocationId, 6, "received", {{5, 30, 0}}, {{0.5, "cheque"}}, {}, "", false, 0, 5},
        {true, demo::kZona10LocationId, 3, "pending", {{6, 40, 0}, {0, 12, 10}}, {}, 1, "months"},
        {false, demo::kZona10LocationId, 1, "ordered", {{7, 18, 0}}, {}, {}, ""},
    };
    int number = 0;
    for (const PurchaseSpec &spec : specs) {
        SimPurchase p;
        // Out of the way of the sales' ids, which the tests expect to start at 1.
        p.id = kFirstSeedPurchaseId + number++;
        char ref[32];
        std::snprintf(ref, sizeof ref, "OC-%05d", number);
        p.refNo = ref;
        p.locationId = spec.locationId;
        p.contactId = spec.firstSupplier ? molinos : lacteos;
        p.createdBy = demo::kAdminId;
        p.transactionDate = daysAgo(spec.daysAgo, "09:30:00");
        p.status = spec.status;
        if (spec.discountPercent > 0) {
            p.discountType = "percentage";
            p.discountAmount = spec.discountPercent;
        }
        if (spec.withTax)
            if (const SimTax *iva = s.taxById(demo::kIvaTaxId)) {
                p.taxId = iva->id;
                p.taxPercent = iva->amount;
            }
        p.shippingCharges = spec.shipping;
        p.payTermNumber = spec.payTermNumber;
        p.payTermType = spec.payTermType;
        for (const LineSpec &l : spec.lines) {
            const SimProduct &product = *tracked[std::size_t(l.productIndex)];
            const SimVariation &v = product.variations.front();
            // Bought at what the catalog says it costs, else at 70 % of the shelf price.
            const double cost = v.purchasePrice > 0 ? v.purchasePrice : std::round(v.sellPrice * 70.0) / 100.0;
            p.lines.push_back({product.id, v.id, l.quantity, cost, l.discountPercent, "", ""});
        }
        for (const PaymentSpec &pay : spec.payments)
            p.payments.push_back({s.nextPaymentId++, std::round(p.finalTotal() * pay.share * 100.0) / 100.0, pay.method,
                                  std::nullopt, p.transactionDate, ""});
        s.purchases.push_back(std::move(p));
    }
}

}  // namespace tdx::sim
