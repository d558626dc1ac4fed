#pragma once
// The ERP's stock and product report endpoints behind the "Inventario" reports: the stock of a
// branch (from the product stock report), the stock-adjustment totals of a period and the best
// sellers of a period.
#include "host/json.h"
#include "lib/erp/reports.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace tdx {

class ErpClient;

// What the period's stock adjustments came to; every figure read with toNum.
struct StockAdjustmentTotals {
    double total_amount = 0, total_recovered = 0, total_normal = 0, total_abnormal = 0;
};
void from_json(const Json &j, StockAdjustmentTotals &t);
void to_json(Json &j, const StockAdjustmentTotals &t);

// One best seller of a period.
struct TrendingProductRow {
    std::optional<QString> product, sku, unit;
    double total_unit_sold = 0;
};
void from_json(const Json &j, TrendingProductRow &r);
void to_json(Json &j, const TrendingProductRow &r);

inline constexpr int kTrendingLimit = 25;

// GET connector/api/stock-adjustment-report + reportQs: its `data` object (no object: every
// figure 0).
QCoro::Task<Json> getStockAdjustmentReport(ErpClient &api, ReportQuery query);
// GET connector/api/trending-products-report + reportQs with `limit` after the query: its `data`
// list, best first (no list: none).
QCoro::Task<Json> getTrendingProductsReport(ErpClient &api, ReportQuery query, int limit = kTrendingLimit);
// The product stock report (getProductStock) of the query's branch, or of every branch without
// one, as the JSON list of its rows: what the stock report and the article list read.
QCoro::Task<Json> getBranchStockRows(ErpClient &api, ReportQuery query);

} // namespace tdx
