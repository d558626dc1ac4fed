// Report endpoints, their figures computed from the sim's own records so tests can reach them:
// the income statement, purchases against sales, taxes and expenses by category, each for a
// period and the whole business or one branch. With the demo seed (no sales, purchases with IVA,
// an expense without category) a period of the last month is a net loss with a tax credit.
// Figures no record can produce (a gross profit above sales) are set by a test through
// State::reportFigures, laid over the computed answer.
#include "sim/report_period.h"
#include "sim/routes.h"

#include <cmath>
#include <map>

namespace tdx::sim {
namespace {

using reports::cents;
using reports::inRange;
using reports::reportMoney;
using reports::Period;
using reports::kIvaRate;
using reports::withOverrides;

double ivaInside(double total) { return total - total / (1 + kIvaRate); }

struct Totals {
    double sales = 0, salesDue = 0, salesDiscount = 0;
    double purchases = 0, purchasesBeforeTax = 0, purchasesDue = 0, purchaseShipping = 0, purchaseAdditional = 0;
    double purchaseTax = 0;
    std::map<std::string, double> purchaseTaxByName;
    double expenses = 0;
};

Totals totalsOf(const State &s, const Period &p)
{
    Totals t;
    for (const SimSale &sale : s.sales) {
        if (sale.status != "final" || sale.isQuotation || !p.covers(sale.locationId, sale.transactionDate)) continue;
        t.sales += sale.finalTotal();
        t.salesDue += std::max(0.0, sale.finalTotal() - sale.totalPaid());
        t.salesDiscount += sale.discountAmount;
    }
    for (const SimPurchase &pu : s.purchases) {
        if (!p.covers(pu.locationId, pu.transactionDate)) continue;
        t.purchases += pu.finalTotal();
        t.purchasesBeforeTax += pu.totalBeforeTax();
        t.purchasesDue += std::max(0.0, pu.finalTotal() - pu.totalPaid());
        t.purchaseShipping += pu.shippingCharges;
        t.purchaseAdditional += pu.expenseValue1 + pu.expenseValue2;
        if (pu.taxAmount() != 0) {
            t.purchaseTax += pu.taxAmount();
            const SimTax *tax = pu.taxId ? s.taxById(*pu.taxId) : nullptr;
            t.purchaseTaxByName[tax ? tax->name : std::string()] += pu.taxAmount();
        }
    }
    for (const SimExpense &e : s.expenses)
        if (p.covers(e.locationId, e.transactionDate)) t.expenses += e.finalTotal;
    return t;
}

} // namespace

void registerReportRoutes(Router &router)
{
    // Query start_date, end_date, location_id (optional). Needs profit_loss_report.view. Gross
    // profit is sales less purchases of the period; net profit takes the expenses off too.
    router.get("/connector/api/profit-loss-report", Access::Session, [](Call &call) {
        requirePermission(call, "profit_loss_report.view");
        const Totals t = totalsOf(call.state, Period(call));
        const double gross = t.sales - t.purchases;
        Json data = {{"total_sell", reportMoney(t.sales)},
                     {"total_purchase", reportMoney(t.purchases)},
                     {"total_expense", reportMoney(t.expenses)},
                     {"gross_profit", reportMoney(gross)},
                     {"net_profit", reportMoney(gross - t.expenses)},
                     {"total_sell_discount", reportMoney(t.salesDiscount)},
                     {"total_purchase_discount", "0.0000"},
                     {"total_sell_return", "0.0000"},
                     {"total_purchase_return", "0.0000"},
                     {"opening_stock", "0.0000"},
                     {"closing_stock", "0.0000"}};
        call.ok({{"data", withOverrides(call.state, "profit-loss", std::move(data))}});
    });

    // Same query. Needs purchase_n_sell_report.view. Totals with and without tax, what is still
    // owed on each side, and the difference of the two.
    router.get("/connector/api/purchase-sell-report", Access::Session, [](Call &call) {
        requirePermission(call, "purchase_n_sell_report.view");
        const Totals t = totalsOf(call.state, Period(call));
        Json data = {{"purchase",
                      {{"total_purchase_inc_tax", reportMoney(t.purchases)},
                       {"total_purchase_exc_tax", reportMoney(t.purchasesBeforeTax)},
                       {"purchase_due", reportMoney(t.purchasesDue)},
                       {"total_shipping_charges", reportMoney(t.purchaseShipping)},
                       {"total_additional_expense", reportMoney(t.purchaseAdditional)}}},
                     {"sell",
                      {{"total_sell_inc_tax", reportMoney(t.sales)},
                       {"total_sell_exc_tax", reportMoney(t.sales - ivaInside(t.sales))},
                       {"invoice_due", reportMoney(t.salesDue)},
                       {"total_shipping_charges", "0.0000"},
                       {"total_additional_expense", "0.0000"}}},
                     {"total_purchase_return", "0.0000"},
                     {"total_sell_return", "0.0000"},
                     {"difference", {{"total", reportMoney(t.sales - t.purchases)}, {"due", reportMoney(t.salesDue - t.purchasesDue)}}}};
        call.ok({{"data", withOverrides(call.state, "purchase-sell", std::move(data))}});
    });

    // Query start_date, end_date, location_id, page (ignored: one page). Needs tax_report.view.
    // Output tax: the IVA inside the period's sales; input tax: the purchases' tax, by tax name
    // (a purchase whose tax is gone lists a null name). Expenses carry no tax in the sim.
    router.get("/connector/api/tax-report", Access::Session, [](Call &call) {
        requirePermission(call, "tax_report.view");
        const Totals t = totalsOf(call.state, Period(call));
        const double output = ivaInside(t.sales);
        Json outputDetails = Json::array();
        if (output != 0) outputDetails.push_back({{"tax_name", "IVA 12%"}, {"tax_amount", reportMoney(output)}});
        Json inputDetails = Json::array();
        for (const auto &[name, amount] : t.purchaseTaxByName)
            inputDetails.push_back({{"tax_name", name.empty() ? Json(nullptr) : Json(name)}, {"tax_amount", reportMoney(amount)}});
        Json data = {{"input_tax", reportMoney(t.purchaseTax)},
                     {"output_tax", reportMoney(output)},
                     {"expense_tax", "0.0000"},
                     {"tax_diff", reportMoney(output - t.purchaseTax)},
                     {"input_tax_details", inputDetails},
                     {"output_tax_details", outputDetails}};
        call.ok({{"data", withOverrides(call.state, "tax", std::move(data))}});
    });

    // Same query. Needs expense_report.view. One row per category in the order the categories
    // were made, expenses without one last under a null category; `total` beside `data`.
    router.get("/connector/api/expense-report", Access::Session, [](Call &call) {
        requirePermission(call, "expense_report.view");
        const Period period(call);
        const State &s = call.state;
        std::map<int, double> byCategory;
        double uncategorised = 0, total = 0;
        bool anyUncategorised = false;
        for (const SimExpense &e : s.expenses) {
            if (!period.covers(e.locationId, e.transactionDate)) continue;
            total += e.finalTotal;
            if (e.categoryId) {
                byCategory[*e.categoryId] += e.finalTotal;
            } else {
                uncategorised += e.finalTotal;
                anyUncategorised = true;
            }
        }
        Json rows = Json::array();
        for (const SimExpenseCategory &c : s.expenseCategories)
            if (const auto it = byCategory.find(c.id); it != byCategory.end())
                rows.push_back({{"category", c.name}, {"total_expense", reportMoney(it->second)}});
        if (anyUncategorised) rows.push_back({{"category", nullptr}, {"total_expense", reportMoney(uncategorised)}});
        call.ok(withOverrides(s, "expense", {{"data", rows}, {"total", reportMoney(total)}}));
    });
}

} // namespace tdx::sim
