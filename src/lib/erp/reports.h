#pragma once
// The ERP's report endpoints: the filters every date-ranged report shares, the paging envelope
// of the paged ones, and the financial reports' figures.
#include "host/json.h"
#include "lib/erp/commerce_records.h"

#include <QCoroTask>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tdx {

class ErpClient;

// Paging information of a paged ERP answer.
struct PageMeta {
    std::int64_t current_page = 1;
    std::int64_t last_page = 1;
    std::int64_t per_page = 0;
    std::int64_t total = 0;
    bool operator==(const PageMeta &) const = default;
};
void from_json(const Json &j, PageMeta &m);
void to_json(Json &j, const PageMeta &m);

// One page of a paged answer: its rows and where it stands. Rows that cannot be read are left
// out rather than failing the page.
template <typename Row>
struct Paged {
    std::vector<Row> data;
    PageMeta meta;
};

// A paged answer {data: [...], meta: {...}}; a missing meta reads as one page of what came.
template <typename Row>
Paged<Row> pagedOf(const Json &answer)
{
    Paged<Row> out;
    if (!answer.is_object()) return out;
    if (const auto it = answer.find("data"); it != answer.end()) out.data = readableRecordsOf<Row>(*it);
    if (const auto it = answer.find("meta"); it != answer.end() && it->is_object()) {
        out.meta = it->template get<PageMeta>();
    } else {
        out.meta.per_page = out.meta.total = std::int64_t(out.data.size());
    }
    return out;
}

// Filters shared by every date-ranged report endpoint. `per_page` is never set by the screens,
// so the ERP's own page size applies.
struct ReportQuery {
    QString start_date{};  // "YYYY-MM-DD", inclusive
    QString end_date{};    // "YYYY-MM-DD", inclusive
    std::optional<std::int64_t> location_id{};  // none: every branch
    std::optional<std::int64_t> page{};
    std::optional<std::int64_t> per_page{};
    bool operator==(const ReportQuery &) const = default;
};

// "?start_date=…&end_date=…&location_id=…&page=…&per_page=…" followed by the members of
// `extra` in their order; empty and absent values are left out, "" when nothing is left.
QString reportQs(const ReportQuery &query, const Json &extra = Json::object());

// ---- financial reports ---------------------------------------------------------------------

// The income statement of a period; every figure read with toNum.
struct ProfitLoss {
    double total_sell = 0, total_purchase = 0, gross_profit = 0, net_profit = 0, total_expense = 0;
    double total_sell_return = 0, total_purchase_return = 0, total_sell_discount = 0, total_purchase_discount = 0;
    double total_sell_shipping_charge = 0, total_sell_additional_expense = 0;
    double opening_stock = 0, closing_stock = 0, total_adjustment = 0, total_reward_amount = 0, total_recovered = 0;
    std::optional<QString> gross_profit_label;
};
void from_json(const Json &j, ProfitLoss &p);

// (The two sides' totals are nested: the purchase form already has a PurchaseTotals of its own.)
struct PurchaseSell {
    struct PurchaseTotals {
        double total_purchase_inc_tax = 0, total_purchase_exc_tax = 0, purchase_due = 0, total_shipping_charges = 0,
               total_additional_expense = 0;
    };
    struct SellTotals {
        double total_sell_inc_tax = 0, total_sell_exc_tax = 0, invoice_due = 0, total_shipping_charges = 0,
               total_additional_expense = 0;
    };
    struct Difference {
        double total = 0, due = 0;
    };
    PurchaseTotals purchase;
    SellTotals sell;
    double total_purchase_return = 0, total_sell_return = 0;
    Difference difference;
};
void from_json(const Json &j, PurchaseSell &p);

struct TaxDetailRow {
    std::optional<QString> tax_name;
    std::optional<double> tax_amount;
};
struct TaxReport {
    double input_tax = 0, output_tax = 0, expense_tax = 0, tax_diff = 0;
    std::vector<TaxDetailRow> input_tax_details, output_tax_details;
};
void from_json(const Json &j, TaxReport &t);

struct ExpenseCategoryRow {
    std::optional<QString> category;  // none: expenses filed under no category
    double total_expense = 0;
};
struct ExpenseReport {
    std::vector<ExpenseCategoryRow> data;
    double total = 0;
};
void from_json(const Json &j, ExpenseReport &e);

// Every read here passes the wire reader's gate: a refusal sent with HTTP 200 or an answer of
// another shape fails the read (ApiError 400, ValidationError) instead of showing zeros.
// GET connector/api/profit-loss-report with start_date, end_date ("YYYY-MM-DD", inclusive) and
// location_id when given: the answer's `data` object (the period's figures, read with toNum).
QCoro::Task<Json> getProfitLoss(ErpClient &api, QString startDate, QString endDate,
                                std::optional<long long> locationId = std::nullopt);
// GET connector/api/purchase-sell-report with the same three fields: its `data` object.
QCoro::Task<Json> getPurchaseSell(ErpClient &api, QString startDate, QString endDate,
                                  std::optional<long long> locationId = std::nullopt);
// GET connector/api/tax-report + reportQs: its `data` object.
QCoro::Task<Json> getTaxReport(ErpClient &api, ReportQuery query);
// GET connector/api/expense-report + reportQs: the whole answer ({data, total}).
QCoro::Task<Json> getExpenseReport(ErpClient &api, ReportQuery query);

} // namespace tdx
