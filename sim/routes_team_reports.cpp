// The contact, team and activity reports, computed from the sim's own records: each contact's
// purchases, sales and balance; sales by customer group; the sales and expense totals of the
// period; the cash-register sessions with what they took in by payment method; and an activity
// log made of what the records say happened (sales, purchases, expenses, registers opened and
// closed, stock adjustments and transfers). The paged ones answer {data, meta} with 25 rows a page
// unless per_page says otherwise. The register and activity reports cover every branch in the
// ERP's screens, but a location_id sent anyway still filters, as the ERP would: the request log is
// where tests see whether the program sent one.
#include "sim/report_period.h"
#include "sim/route_helpers.h"
#include "sim/routes.h"

#include <algorithm>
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

double numberOf(const Json &record, const char *name)
{
    const auto it = record.find(name);
    if (it == record.end()) return 0;
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) return std::atof(it->get<std::string>().c_str());
    return 0;
}

// The display name as the contact routes compose it.
std::string contactName(const Json &r)
{
    std::string name;
    for (const char *part : {"prefix", "first_name", "middle_name", "last_name"}) {
        const std::string p = textOf(r, part);
        if (p.empty()) continue;
        if (!name.empty()) name += ' ';
        name += p;
    }
    return name.empty() ? textOf(r, "supplier_business_name") : name;
}

bool countedSale(const SimSale &s) { return s.status == "final" && !s.isQuotation; }

std::string userName(const State &s, int userId)
{
    const SimUser *u = s.userById(userId);
    return u ? u->fullName() : std::string();
}

// One page of `rows` as the ERP pages: ?page= from 1, ?per_page= (default 25, -1: all).
Json pageOf(const Call &call, const Json &rows)
{
    const auto number = [&call](const char *name, long fallback) {
        const std::optional<std::string> text = call.query(name);
        return text && !text->empty() ? std::atol(text->c_str()) : fallback;
    };
    const long total = long(rows.size());
    long perPage = number("per_page", 25);
    if (perPage < 0) perPage = std::max(total, 1L);
    if (perPage == 0) perPage = 25;
    const long lastPage = std::max(1L, (total + perPage - 1) / perPage);
    const long page = std::max(1L, number("page", 1));
    Json data = Json::array();
    for (long i = (page - 1) * perPage; i < std::min(total, page * perPage); ++i) data.push_back(rows[std::size_t(i)]);
    return {{"data", data}, {"meta", {{"current_page", page}, {"last_page", lastPage}, {"per_page", perPage}, {"total", total}}}};
}

struct Activity {
    std::string at;
    std::string description;
    std::string subject;
    std::optional<std::string> logName;
    int userId = 0;
};

} // namespace

void registerTeamReportRoutes(Router &router)
{
    // Query start_date, end_date, location_id, page, per_page. Needs contacts_report.view. Every
    // contact, with the period's purchases and sales; `due` is what the contact still owes on
    // its sales less what is still owed to it on purchases, plus its opening balance (a negative
    // opening balance is money the business owes). Change handed back over a sale's total (or
    // overpaid on a purchase) is no balance: each transaction owes at least nothing.
    router.get("/connector/api/customer-supplier-report", Access::Session, [](Call &call) {
        requirePermission(call, "contacts_report.view");
        const Period period(call);
        const State &s = call.state;
        Json rows = Json::array();
        for (const SimContact &c : s.contacts) {
            double invoiced = 0, invoiceDue = 0, purchased = 0, purchaseDue = 0;
            for (const SimSale &sale : s.sales) {
                if (sale.contactId != c.id || !countedSale(sale) || !period.covers(sale.locationId, sale.transactionDate)) continue;
                invoiced += sale.finalTotal();
                invoiceDue += std::max(0.0, sale.finalTotal() - sale.totalPaid());
            }
            for (const SimPurchase &p : s.purchases) {
                if (p.contactId != c.id || !period.covers(p.locationId, p.transactionDate)) continue;
                purchased += p.finalTotal();
                purchaseDue += std::max(0.0, p.finalTotal() - p.totalPaid());
            }
            const double opening = numberOf(c.record, "opening_balance");
            const auto business = c.record.find("supplier_business_name");
            rows.push_back({{"id", c.id},
                            {"name", contactName(c.record)},
                            {"supplier_business_name", business != c.record.end() ? *business : Json(nullptr)},
                            {"contact_type", textOf(c.record, "type")},
                            {"total_purchase", reportMoney(purchased)},
                            {"total_purchase_return", "0.0000"},
                            {"total_invoice", reportMoney(invoiced)},
                            {"total_sell_return", "0.0000"},
                            {"opening_balance_due", reportMoney(opening)},
                            {"due", reportMoney(invoiceDue - purchaseDue + opening)}});
        }
        call.ok(pageOf(call, rows));
    });

    // Same query without paging. Needs contacts_report.view. The period's sales by the
    // customer's group, in the groups' order; customers in no group (or a group since removed)
    // last, under a null name.
    router.get("/connector/api/customer-group-report", Access::Session, [](Call &call) {
        requirePermission(call, "contacts_report.view");
        const Period period(call);
        State &s = call.state;
        std::map<int, double> byGroup;
        double ungrouped = 0;
        bool anyUngrouped = false;
        for (const SimSale &sale : s.sales) {
            if (!countedSale(sale) || !period.covers(sale.locationId, sale.transactionDate)) continue;
            std::optional<int> group;
            if (const SimContact *c = s.contactById(sale.contactId)) {
                const auto it = c->record.find("customer_group_id");
                if (it != c->record.end() && it->is_number_integer()) group = it->get<int>();
            }
            const bool known = group && std::any_of(s.customerGroups.begin(), s.customerGroups.end(),
                                                    [&](const SimCustomerGroup &g) { return g.id == *group; });
            if (known) {
                byGroup[*group] += sale.finalTotal();
            } else {
                ungrouped += sale.finalTotal();
                anyUngrouped = true;
            }
        }
        Json rows = Json::array();
        for (const SimCustomerGroup &g : s.customerGroups)
            if (const auto it = byGroup.find(g.id); it != byGroup.end())
                rows.push_back({{"name", g.name}, {"total_sell", reportMoney(it->second)}});
        if (anyUngrouped) rows.push_back({{"name", nullptr}, {"total_sell", reportMoney(ungrouped)}});
        call.ok({{"data", rows}});
    });

    // Same query. Needs sales_representative.view. The period's sales before IVA (the sim books
    // no returns, so gross and net agree) and its expenses.
    router.get("/connector/api/sales-representative-report", Access::Session, [](Call &call) {
        requirePermission(call, "sales_representative.view");
        const Period period(call);
        const State &s = call.state;
        double sales = 0, expenses = 0;
        for (const SimSale &sale : s.sales)
            if (countedSale(sale) && period.covers(sale.locationId, sale.transactionDate)) sales += sale.finalTotal();
        for (const SimExpense &e : s.expenses)
            if (period.covers(e.locationId, e.transactionDate)) expenses += e.finalTotal;
        const double beforeTax = sales / (1 + kIvaRate);
        Json data = {{"total_sell_exc_tax", reportMoney(beforeTax)},
                     {"total_sell_return_exc_tax", "0.0000"},
                     {"total_sell", reportMoney(beforeTax)},
                     {"total_expense", reportMoney(expenses)}};
        call.ok({{"data", withOverrides(s, "sales-representative", std::move(data))}});
    });

    // Query start_date, end_date, page, per_page. Needs register_report.view. The registers
    // opened in the period, newest first, with the payments of the sales attached to each by
    // method (custom methods count as "other").
    router.get("/connector/api/register-report", Access::Session, [](Call &call) {
        requirePermission(call, "register_report.view");
        const Period period(call);
        const State &s = call.state;
        std::vector<const SimCashRegister *> registers;
        for (const SimCashRegister &r : s.registers)
            if (period.covers(r.locationId, r.openedAt)) registers.push_back(&r);
        std::stable_sort(registers.begin(), registers.end(),
                         [](const SimCashRegister *a, const SimCashRegister *b) { return a->openedAt > b->openedAt; });
        Json rows = Json::array();
        for (const SimCashRegister *r : registers) {
            std::map<std::string, double> byMethod;
            for (const SimSale &sale : s.sales) {
                if (sale.registerId != r->id || !countedSale(sale)) continue;
                for (const SimPayment &p : sale.payments) {
                    const bool known = p.method == "cash" || p.method == "card" || p.method == "cheque" || p.method == "bank_transfer";
                    byMethod[known ? p.method : "other"] += p.amount;
                }
            }
            double total = 0;
            for (const auto &[method, amount] : byMethod) total += amount;
            const SimLocation *location = s.locationById(r->locationId);
            rows.push_back({{"id", r->id},
                            {"user_name", userName(s, r->userId)},
                            {"location_name", location ? Json(location->name) : Json(nullptr)},
                            {"status", r->status},
                            {"created_at", r->openedAt},
                            {"closed_at", r->closedAt.empty() ? Json(nullptr) : Json(r->closedAt)},
                            {"total_cash_payment", reportMoney(byMethod["cash"])},
                            {"total_card_payment", reportMoney(byMethod["card"])},
                            {"total_cheque_payment", reportMoney(byMethod["cheque"])},
                            {"total_bank_transfer_payment", reportMoney(byMethod["bank_transfer"])},
                            {"total_other_payment", reportMoney(byMethod["other"])},
                            {"total", reportMoney(total)}});
        }
        call.ok(pageOf(call, rows));
    });

    // Query start_date, end_date, page, per_page. What the records say happened in the period,
    // newest first: sales and purchases "created", expenses "added", registers "created" when
    // opened and "updated" when closed, stock adjustments and transfers in words of their own.
    // A record made by a user the business no longer has lists an empty `created_by`.
    router.get("/connector/api/activity-log-report", Access::Session, [](Call &call) {
        const Period period(call);
        const State &s = call.state;
        std::vector<Activity> events;
        const auto add = [&](int locationId, const std::string &at, std::string description, const char *subject,
                             std::optional<std::string> logName, int userId) {
            if (!at.empty() && period.covers(locationId, at))
                events.push_back({at, std::move(description), subject, std::move(logName), userId});
        };
        for (const SimSale &sale : s.sales)
            if (!sale.isQuotation) add(sale.locationId, sale.transactionDate, "created", "Sell", "default", sale.createdBy);
        for (const SimPurchase &p : s.purchases) add(p.locationId, p.transactionDate, "created", "Purchase", "default", p.createdBy);
        for (const SimExpense &e : s.expenses) add(e.locationId, e.transactionDate, "added", "Expense", "default", e.createdBy);
        for (const SimCashRegister &r : s.registers) {
            add(r.locationId, r.openedAt, "created", "CashRegister", std::nullopt, r.userId);
            if (r.status == "close") add(r.locationId, r.closedAt, "updated", "CashRegister", std::nullopt, r.userId);
        }
        for (const SimStockMove &m : s.stockAdjustments)
            add(m.locationId, m.transactionDate, "Ajuste de inventario", "StockAdjustment", "default", m.createdBy);
        for (const SimStockMove &m : s.stockTransfers)
            add(m.locationId, m.transactionDate, "Traslado entre sucursales", "StockTransfer", "default", m.createdBy);
        std::stable_sort(events.begin(), events.end(), [](const Activity &a, const Activity &b) { return a.at > b.at; });
        Json rows = Json::array();
        int id = int(events.size());
        for (const Activity &e : events) {
            Json row = {{"id", id--},
                        {"description", e.description},
                        {"subject_type", e.subject},
                        {"created_by", userName(s, e.userId)},
                        {"created_at", e.at}};
            if (e.logName) row["log_name"] = *e.logName;
            rows.push_back(std::move(row));
        }
        call.ok(pageOf(call, rows));
    });
}

} // namespace tdx::sim
