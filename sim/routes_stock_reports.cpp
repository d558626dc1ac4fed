// The stock-adjustment totals and the best sellers of a period, computed from the sim's own
// stock adjustments and sales, for the whole business or one branch. Query: start_date,
// end_date (against the transaction date, both inclusive), location_id; the best sellers also
// take `limit` (a whole number from 1; absent or anything else: every product sold). A test may
// lay figures over the adjustment totals through State::reportFigures["stock-adjustment"].
#include "sim/report_period.h"
#include "sim/route_helpers.h"
#include "sim/routes.h"
#include "sim/transaction_wire.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace tdx::sim {
namespace {

using reports::Period;

}  // namespace

void registerStockReportRoutes(Router &router)
{
    // Needs stock_report.view. Every figure over the period's adjustments: their totals, what was
    // recovered, and the totals of the normal and the abnormal ones (untyped ones count in neither).
    router.get("/connector/api/stock-adjustment-report", Access::Session, [](Call &call) {
        requirePermission(call, "stock_report.view");
        const Period period(call);
        double total = 0, recovered = 0, normal = 0, abnormal = 0;
        for (const SimStockMove &m : call.state.stockAdjustments) {
            if (!period.covers(m.locationId, m.transactionDate)) continue;
            total += m.finalTotal();
            recovered += m.totalAmountRecovered;
            if (m.adjustmentType == "normal") normal += m.finalTotal();
            if (m.adjustmentType == "abnormal") abnormal += m.finalTotal();
        }
        Json data = {{"total_amount", money(total)},
                     {"total_recovered", money(recovered)},
                     {"total_normal", money(normal)},
                     {"total_abnormal", money(abnormal)}};
        const auto it = call.state.reportFigures.find("stock-adjustment");
        if (it != call.state.reportFigures.end() && it->second.is_object())
            for (const auto &[name, value] : it->second.items()) data[name] = value;
        call.ok({{"data", data}});
    });

    // Needs trending_product_report.view. Units sold per product over the period's final sales
    // (quotations left out), most first; ties in catalog order.
    router.get("/connector/api/trending-products-report", Access::Session, [](Call &call) {
        requirePermission(call, "trending_product_report.view");
        const Period period(call);
        const State &s = call.state;
        std::map<int, double> units;  // product id -> units sold
        for (const SimSale &sale : s.sales) {
            if (sale.status != "final" || sale.isQuotation || !period.covers(sale.locationId, sale.transactionDate)) continue;
            for (const SimSellLine &line : sale.lines) units[line.productId] += line.quantity;
        }
        std::vector<std::pair<int, double>> ranked(units.begin(), units.end());
        std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
        const std::optional<int> limit = wholeQuery(call, "limit");
        if (limit && *limit >= 1 && std::size_t(*limit) < ranked.size()) ranked.resize(std::size_t(*limit));
        Json rows = Json::array();
        for (const auto &[productId, sold] : ranked) {
            const SimProduct *p = s.productById(productId);
            const SimUnit *unit = p ? s.unitById(p->unitId) : nullptr;
            std::string sku = p ? p->sku : std::string();
            if (sku.empty() && p && !p->variations.empty()) sku = p->variations.front().subSku;
            rows.push_back({{"product", p ? Json(p->name) : Json(nullptr)},
                            {"sku", sku.empty() ? Json(nullptr) : Json(sku)},
                            {"unit", unit ? Json(unit->shortName) : Json(nullptr)},
                            {"total_unit_sold", decimal(sold)}});
        }
        call.ok({{"data", rows}});
    });
}

}  // namespace tdx::sim
