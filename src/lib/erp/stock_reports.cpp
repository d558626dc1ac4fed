/*
 * Fetches the stock adjustment, trending products and branch stock reports and hands each back as
 * JSON. The first two query their own endpoints and pass the answer through a wire reader, while
 * branch stock goes through the catalog's product stock call. The converters give typed access to
 * the totals and the trending rows.
 */
#include "lib/erp/stock_reports.h"

#include "lib/api.h"
#include "lib/erp/catalog.h"
#include "lib/wire.h"

namespace tdx {

namespace {

using wire::put;

} // namespace

void from_json(const Json &j, StockAdjustmentTotals &t)
{
    t.total_amount = wire::num(j, "total_amount");
    t.total_recovered = wire::num(j, "total_recovered");
    t.total_normal = wire::num(j, "total_normal");
    t.total_abnormal = wire::num(j, "total_abnormal");
}

void to_json(Json &j, const StockAdjustmentTotals &t)
{
    j = Json{{"total_amount", t.total_amount},
             {"total_recovered", t.total_recovered},
             {"total_normal", t.total_normal},
             {"total_abnormal", t.total_abnormal}};
}

void from_json(const Json &j, TrendingProductRow &r)
{
    r.product = wire::optText(j, "product");
    r.sku = wire::optText(j, "sku");
    r.unit = wire::optText(j, "unit");
    r.total_unit_sold = wire::num(j, "total_unit_sold");
}

// The texts are optional, but the units sold are written for every row.
void to_json(Json &j, const TrendingProductRow &r)
{
    j = Json::object();
    put(j, "product", r.product);
    put(j, "sku", r.sku);
    put(j, "unit", r.unit);
    j["total_unit_sold"] = r.total_unit_sold;
}

QCoro::Task<Json> getStockAdjustmentReport(ErpClient &api, ReportQuery query)
{
    const QString path = QStringLiteral("connector/api/stock-adjustment-report") + reportQs(query);
    const Json answer = co_await api.get(path);
    co_return wire::readDataObject(answer, "stock-adjustment");
}

QCoro::Task<Json> getTrendingProductsReport(ErpClient &api, ReportQuery query, int limit)
{
    // A single key and value pair in nested braces becomes an object, {"limit": 10} for a limit of
    // 10, not an array.
    const Json extra = {{"limit", limit}};
    const QString path = QStringLiteral("connector/api/trending-products-report") + reportQs(query, extra);
    const Json answer = co_await api.get(path);
    co_return wire::readDataList(answer, "trending-products");
}

QCoro::Task<Json> getBranchStockRows(ErpClient &api, ReportQuery query)
{
    // Only the branch is carried over from the query; its other members have no effect on this
    // report.
    StockFilters filters;
    if (query.location_id) filters.location_id = static_cast<long long>(*query.location_id);
    const std::vector<ProductStockRow> rows = co_await getProductStock(api, filters);
    co_return Json(rows);
}

} // namespace tdx
