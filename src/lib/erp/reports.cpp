/*
 * Fetches the ERP's financial reports and turns report JSON into typed figures. Each get call
 * builds its query, awaits the GET and passes the answer through a wire reader, then hands back
 * Json; turning that into a struct with from_json is a separate step for the caller. The parsers
 * fill in for missing sections and skip rows that are not objects, so the check of the answer's
 * shape belongs in the get calls, before any parsing.
 */
#include "lib/erp/reports.h"

#include "lib/api.h"
#include "lib/wire.h"

namespace tdx {

namespace {

std::int64_t wholeOr(const Json &record, const char *name, std::int64_t fallback)
{
    const std::optional<long long> v = wire::optId(record, name);
    return v ? std::int64_t(*v) : fallback;
}

const Json &objectOr(const Json &record, const char *name)
{
    // Static because a reference to it is returned and must outlive the call. In the other case
    // the reference points into `record`, so the caller has to keep that alive while using the
    // result.
    static const Json empty = Json::object();
    const Json *m = wire::member(record, name);
    return m && m->is_object() ? *m : empty;
}

std::vector<TaxDetailRow> taxRows(const Json &record, const char *name)
{
    std::vector<TaxDetailRow> out;
    for (const Json &row : wire::list(record, name)) {
        // A row that is not an object is skipped and the others kept. A row without a name or an
        // amount still counts, with that member unset.
        if (!row.is_object()) continue;
        out.push_back({wire::optText(row, "tax_name"), wire::optNum(row, "tax_amount")});
    }
    return out;
}

} // namespace

void from_json(const Json &j, PageMeta &m)
{
    // The fallbacks describe a single page: {"total": 40} alone reads as page 1 of 1, with
    // per_page 0 and total 40.
    m.current_page = wholeOr(j, "current_page", 1);
    m.last_page = wholeOr(j, "last_page", 1);
    m.per_page = wholeOr(j, "per_page", 0);
    m.total = wholeOr(j, "total", 0);
}

void to_json(Json &j, const PageMeta &m)
{
    j = Json{{"current_page", m.current_page}, {"last_page", m.last_page}, {"per_page", m.per_page}, {"total", m.total}};
}

QString reportQs(const ReportQuery &query, const Json &extra)
{
    Json q = Json::object();
    q["start_date"] = query.start_date.toStdString();
    q["end_date"] = query.end_date.toStdString();
    // An unset filter is stored as null, which qs leaves out of the query. Its name is still taken
    // in `q`, and that matters for the merge with `extra` below.
    q["location_id"] = query.location_id ? Json(*query.location_id) : Json(nullptr);
    q["page"] = query.page ? Json(*query.page) : Json(nullptr);
    q["per_page"] = query.per_page ? Json(*query.per_page) : Json(nullptr);
    // The shared filters win over `extra`, even when unset: with no page in the query, an extra
    // {"page": 3, "brand": 7} adds only brand, because `page` is already a key holding null.
    if (extra.is_object())
        for (const auto &[name, value] : extra.items())
            if (!q.contains(name)) q[name] = value;
    return qs(q);
}

void from_json(const Json &j, ProfitLoss &p)
{
    const auto n = [&j](const char *name) { return wire::num(j, name); };
    p.total_sell = n("total_sell");
    p.total_purchase = n("total_purchase");
    p.gross_profit = n("gross_profit");
    p.net_profit = n("net_profit");
    p.total_expense = n("total_expense");
    p.total_sell_return = n("total_sell_return");
    p.total_purchase_return = n("total_purchase_return");
    p.total_sell_discount = n("total_sell_discount");
    p.total_purchase_discount = n("total_purchase_discount");
    p.total_sell_shipping_charge = n("total_sell_shipping_charge");
    p.total_sell_additional_expense = n("total_sell_additional_expense");
    p.opening_stock = n("opening_stock");
    p.closing_stock = n("closing_stock");
    p.total_adjustment = n("total_adjustment");
    p.total_reward_amount = n("total_reward_amount");
    p.total_recovered = n("total_recovered");
    p.gross_profit_label = wire::optText(j, "gross_profit_label");
}

void from_json(const Json &j, PurchaseSell &p)
{
    // A missing section becomes an empty object, so the reads below need no check of their own.
    const Json &purchase = objectOr(j, "purchase");
    p.purchase.total_purchase_inc_tax = wire::num(purchase, "total_purchase_inc_tax");
    p.purchase.total_purchase_exc_tax = wire::num(purchase, "total_purchase_exc_tax");
    p.purchase.purchase_due = wire::num(purchase, "purchase_due");
    p.purchase.total_shipping_charges = wire::num(purchase, "total_shipping_charges");
    p.purchase.total_additional_expense = wire::num(purchase, "total_additional_expense");
    const Json &sell = objectOr(j, "sell");
    p.sell.total_sell_inc_tax = wire::num(sell, "total_sell_inc_tax");
    p.sell.total_sell_exc_tax = wire::num(sell, "total_sell_exc_tax");
    p.sell.invoice_due = wire::num(sell, "invoice_due");
    p.sell.total_shipping_charges = wire::num(sell, "total_shipping_charges");
    p.sell.total_additional_expense = wire::num(sell, "total_additional_expense");
    // Both return totals sit at the top level of the answer, outside the `purchase` and `sell`
    // sections.
    p.total_purchase_return = wire::num(j, "total_purchase_return");
    p.total_sell_return = wire::num(j, "total_sell_return");
    const Json &difference = objectOr(j, "difference");
    p.difference.total = wire::num(difference, "total");
    p.difference.due = wire::num(difference, "due");
}

void from_json(const Json &j, TaxReport &t)
{
    t.input_tax = wire::num(j, "input_tax");
    t.output_tax = wire::num(j, "output_tax");
    t.expense_tax = wire::num(j, "expense_tax");
    t.tax_diff = wire::num(j, "tax_diff");
    t.input_tax_details = taxRows(j, "input_tax_details");
    t.output_tax_details = taxRows(j, "output_tax_details");
}

void from_json(const Json &j, ExpenseReport &e)
{
    // Rows are appended below, so a report parsed into twice would otherwise hold both sets.
    e.data.clear();
    for (const Json &row : wire::list(j, "data")) {
        if (!row.is_object()) continue;
        e.data.push_back({wire::optText(row, "category"), wire::num(row, "total_expense")});
    }
    // Taken from the answer rather than summed from the rows, so a skipped row does not change it.
    e.total = wire::num(j, "total");
}

// The dates come by value because the coroutine keeps its own copies across the await. `api` is
// only a reference and has to outlive the task.
QCoro::Task<Json> getProfitLoss(ErpClient &api, QString startDate, QString endDate, std::optional<long long> locationId)
{
    Json q = Json::object();
    q["start_date"] = startDate.toStdString();
    q["end_date"] = endDate.toStdString();
    q["location_id"] = locationId ? Json(*locationId) : Json(nullptr);
    const QString path = QStringLiteral("connector/api/profit-loss-report") + qs(q);
    const Json answer = co_await api.get(path);
    co_return wire::readDataObject(answer, "profit-loss");
}

QCoro::Task<Json> getPurchaseSell(ErpClient &api, QString startDate, QString endDate, std::optional<long long> locationId)
{
    Json q = Json::object();
    q["start_date"] = startDate.toStdString();
    q["end_date"] = endDate.toStdString();
    q["location_id"] = locationId ? Json(*locationId) : Json(nullptr);
    const QString path = QStringLiteral("connector/api/purchase-sell-report") + qs(q);
    const Json answer = co_await api.get(path);
    co_return wire::readDataObject(answer, "purchase-sell");
}

QCoro::Task<Json> getTaxReport(ErpClient &api, ReportQuery query)
{
    const QString path = QStringLiteral("connector/api/tax-report") + reportQs(query);
    const Json answer = co_await api.get(path);
    co_return wire::readDataObject(answer, "tax");
}

QCoro::Task<Json> getExpenseReport(ErpClient &api, ReportQuery query)
{
    const QString path = QStringLiteral("connector/api/expense-report") + reportQs(query);
    const Json answer = co_await api.get(path);
    // Called for its check alone. The list it returns is dropped, and the whole answer goes back
    // so that the caller gets `total` beside `data`.
    wire::readDataList(answer, "expense-report");
    co_return answer;
}

} // namespace tdx
