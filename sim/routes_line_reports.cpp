// The paged reports of product lines and payments, computed from the sim's own sales and
// purchases: every line of a final sale or a purchase, every payment of either, and the change a
// sale handed back as a refund row (is_return 1), the way the ERP books it. Newest first; one
// page per request with Laravel's `meta` (current_page, last_page, per_page, total). Query:
// start_date, end_date (against the transaction date, or the payment's date), location_id, page
// (from 1), per_page (25 when absent or not a whole number from 1 to 1000). The program never
// sends per_page; a test or benchmark that needs another page size sets it as the report's
// State::reportFigures member "per_page" ("product-sell" -> {"per_page": 100}).
#include "sim/route_helpers.h"
#include "sim/routes.h"
#include "sim/transaction_wire.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tdx::sim {
namespace {

constexpr int kDefaultPerPage = 25;

struct Filter {
    std::string start, end;
    int location = 0;  // 0: every branch
    int page = 1, perPage = kDefaultPerPage;

    Filter(const Call &call, const std::string &report)
        : start(call.query("start_date").value_or("")), end(call.query("end_date").value_or(""))
    {
        location = wholeQuery(call, "location_id").value_or(0);
        page = std::max(1, wholeQuery(call, "page").value_or(1));
        const auto valid = [](std::optional<int> n) { return n && *n >= 1 && *n <= 1000; };
        if (const auto it = call.state.reportFigures.find(report); it != call.state.reportFigures.end() && it->second.is_object())
            if (const std::optional<int> size = intOf(it->second.value("per_page", Json())); valid(size)) perPage = *size;
        if (const std::optional<int> asked = wholeQuery(call, "per_page"); valid(asked)) perPage = *asked;
    }
    bool covers(int locationId, const std::string &date) const
    {
        const std::string day = date.substr(0, 10);
        return (location == 0 || locationId == location) && (start.empty() || day >= start) && (end.empty() || day <= end);
    }
};

// A row with what orders it: newest first, then the later record first.
struct Sorted {
    std::string date;
    long long order = 0;
    Json row;
};

Json pageOf(std::vector<Sorted> rows, const Filter &f)
{
    std::stable_sort(rows.begin(), rows.end(), [](const Sorted &a, const Sorted &b) {
        return a.date != b.date ? a.date > b.date : a.order > b.order;
    });
    const long long total = (long long)rows.size();
    const long long last = std::max(1LL, (total + f.perPage - 1) / f.perPage);
    Json data = Json::array();
    for (long long i = (long long)(f.page - 1) * f.perPage; i < total && i < (long long)f.page * f.perPage; ++i)
        data.push_back(std::move(rows[std::size_t(i)].row));
    return {{"data", std::move(data)},
            {"meta", {{"current_page", f.page}, {"last_page", last}, {"per_page", f.perPage}, {"total", total}}}};
}

void requireReports(const Call &call)
{
    const auto &perms = call.user().permissions;
    if (std::find(perms.begin(), perms.end(), "purchase_n_sell_report.view") == perms.end())
        throw HttpError(403, "Unauthorized action.");
}

Json nameOf(const State &s, int contactId)
{
    const Json c = contactJson(s, contactId);
    if (!c.is_object()) return nullptr;
    const std::string name = c.value("name", std::string());
    return name.empty() ? Json(nullptr) : Json(name);
}

Json customerGroupOf(const State &s, int contactId)
{
    for (const SimContact &c : s.contacts) {
        if (c.id != contactId) continue;
        const std::optional<int> group = intOf(c.record.value("customer_group_id", Json()));
        if (!group) return nullptr;
        for (const SimCustomerGroup &g : s.customerGroups)
            if (g.id == *group) return g.name;
    }
    return nullptr;
}

// "Harina de trigo" for a single product, "Camisa - Talla M" for a variation of a variable one.
struct LineProduct {
    std::string name;
    Json subSku = nullptr, unit = nullptr;
};

LineProduct productOf(const State &s, int productId, int variationId)
{
    LineProduct out;
    const SimProduct *p = s.productById(productId);
    if (!p) p = s.productOfVariation(variationId);
    if (!p) {
        out.name = "Producto " + std::to_string(productId);
        return out;
    }
    out.name = p->name;
    if (const SimVariation *v = s.variationById(variationId)) {
        if (!v->name.empty() && v->name != "DUMMY") out.name += " - " + v->name;
        if (!v->subSku.empty()) out.subSku = v->subSku;
    }
    if (const SimUnit *u = s.unitById(p->unitId)) out.unit = u->shortName;
    return out;
}

Json methodOf(const SimPayment &p) { return p.method.empty() ? Json(nullptr) : Json(p.method); }

Json paymentRef(const SimPayment &p)
{
    char ref[32];
    std::snprintf(ref, sizeof ref, "PAG-%05d", p.id);
    return ref;
}

bool listedSale(const SimSale &sale) { return sale.status == "final" && !sale.isQuotation; }

} // namespace

void registerLineReportRoutes(Router &router)
{
    // One row per line of the purchases dated in the period: the unit cost after the line's
    // discount and the line's subtotal before the purchase's tax.
    router.get("/connector/api/product-purchase-report", Access::Session, [](Call &call) {
        requireReports(call);
        const Filter f(call, "product-purchase");
        const State &s = call.state;
        std::vector<Sorted> rows;
        long long order = 0;
        for (const SimPurchase &pu : s.purchases) {
            if (!f.covers(pu.locationId, pu.transactionDate)) continue;
            for (const SimPurchaseLine &l : pu.lines) {
                const LineProduct product = productOf(s, l.productId, l.variationId);
                const double unitCost = l.purchasePrice * (100.0 - l.discountPercent) / 100.0;
                rows.push_back({pu.transactionDate, ++order,
                                {{"product_name", product.name},
                                 {"sub_sku", product.subSku},
                                 {"supplier", nameOf(s, pu.contactId)},
                                 {"ref_no", pu.refNo.empty() ? Json(nullptr) : Json(pu.refNo)},
                                 {"unit", product.unit},
                                 {"transaction_date", pu.transactionDate},
                                 {"unit_purchase_price", decimal(unitCost)},
                                 {"purchase_qty", decimal(l.quantity)},
                                 {"subtotal", decimal(unitCost * l.quantity)}}});
            }
        }
        call.ok(pageOf(std::move(rows), f));
    });

    // One row per line of the final sales dated in the period (no drafts, no quotations).
    router.get("/connector/api/product-sell-report", Access::Session, [](Call &call) {
        requireReports(call);
        const Filter f(call, "product-sell");
        const State &s = call.state;
        std::vector<Sorted> rows;
        long long order = 0;
        for (const SimSale &sale : s.sales) {
            if (!listedSale(sale) || !f.covers(sale.locationId, sale.transactionDate)) continue;
            for (const SimSellLine &l : sale.lines) {
                const LineProduct product = productOf(s, l.productId, l.variationId);
                rows.push_back({sale.transactionDate, ++order,
                                {{"product_name", product.name},
                                 {"sub_sku", product.subSku},
                                 {"customer", nameOf(s, sale.contactId)},
                                 {"invoice_no", sale.invoiceNo.empty() ? Json(nullptr) : Json(sale.invoiceNo)},
                                 {"unit", product.unit},
                                 {"transaction_date", sale.transactionDate},
                                 {"unit_sale_price", decimal(l.unitPrice)},
                                 {"sell_qty", decimal(l.quantity)},
                                 {"subtotal", decimal(l.unitPrice * l.quantity)}}});
            }
        }
        call.ok(pageOf(std::move(rows), f));
    });

    // The purchases' payments made in the period, at the purchase's branch.
    router.get("/connector/api/purchase-payment-report", Access::Session, [](Call &call) {
        requireReports(call);
        const Filter f(call, "purchase-payment");
        const State &s = call.state;
        std::vector<Sorted> rows;
        for (const SimPurchase &pu : s.purchases)
            for (const SimPayment &p : pu.payments) {
                const std::string paidOn = p.paidOn.empty() ? pu.transactionDate : p.paidOn;
                if (!f.covers(pu.locationId, paidOn)) continue;
                rows.push_back({paidOn, p.id,
                                {{"supplier", nameOf(s, pu.contactId)},
                                 {"ref_no", pu.refNo.empty() ? Json(nullptr) : Json(pu.refNo)},
                                 {"method", methodOf(p)},
                                 {"payment_ref_no", paymentRef(p)},
                                 {"paid_on", paidOn},
                                 {"amount", decimal(p.amount)}}});
            }
        call.ok(pageOf(std::move(rows), f));
    });

    // The final sales' payments received in the period, and the change each sale gave back as a
    // refund row (is_return 1, in cash, at the sale's time).
    router.get("/connector/api/sell-payment-report", Access::Session, [](Call &call) {
        requireReports(call);
        const Filter f(call, "sell-payment");
        const State &s = call.state;
        std::vector<Sorted> rows;
        long long refunds = 0;
        for (const SimSale &sale : s.sales) {
            if (!listedSale(sale)) continue;
            const Json customer = nameOf(s, sale.contactId);
            const Json group = customerGroupOf(s, sale.contactId);
            const Json invoice = sale.invoiceNo.empty() ? Json(nullptr) : Json(sale.invoiceNo);
            for (const SimPayment &p : sale.payments) {
                const std::string paidOn = p.paidOn.empty() ? sale.transactionDate : p.paidOn;
                if (!f.covers(sale.locationId, paidOn)) continue;
                rows.push_back({paidOn, p.id,
                                {{"customer", customer},
                                 {"invoice_no", invoice},
                                 {"method", methodOf(p)},
                                 {"payment_ref_no", paymentRef(p)},
                                 {"customer_group", group},
                                 {"paid_on", paidOn},
                                 {"is_return", 0},
                                 {"amount", decimal(p.amount)}}});
            }
            if (sale.changeReturn > 0 && f.covers(sale.locationId, sale.transactionDate))
                // Handed back once paid: listed above the sale's payments of the same time.
                rows.push_back({sale.transactionDate, (1LL << 40) + ++refunds,
                                {{"customer", customer},
                                 {"invoice_no", invoice},
                                 {"method", "cash"},
                                 {"payment_ref_no", nullptr},
                                 {"customer_group", group},
                                 {"paid_on", sale.transactionDate},
                                 {"is_return", 1},
                                 {"amount", decimal(sale.changeReturn)}}});
        }
        call.ok(pageOf(std::move(rows), f));
    });
}

} // namespace tdx::sim
