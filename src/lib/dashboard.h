#pragma once
// The home screen's figures, computed here from the ERP's raw lists: today's and the week's sales
// against their previous periods, the average ticket, the month's net profit, what falls due to
// be collected and paid by tomorrow, the seven-day trend and the products running out.
#include "host/json.h"
#include "lib/erp/commerce_records.h"
#include "lib/erp/purchases.h"
#include "lib/erp/sales.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace tdx {

class ErpClient;

// The alert level of a product that has none of its own.
inline constexpr double kLowStockThreshold = 5;
inline constexpr int kLowStockRows = 8;

struct TrendPoint {
    QString label;  // "dom", "lun" … of the day
    double value = 0;  // the day's sales, rounded to a whole number
    bool operator==(const TrendPoint &) const = default;
};

// The reads besides this week's sales, each of which may fail on its own; a card built on a read
// that failed says so instead of showing zeros or an all-clear.
enum class DashboardRead { PriorWeek, Stock, Profit, DueSales, Purchases };

struct DashboardData {
    double salesToday = 0, salesYesterday = 0, salesWeek = 0, salesPriorWeek = 0, ticketAvgToday = 0;
    std::optional<double> netProfitMTD;
    double collectSoon = 0, paySoon = 0;
    std::vector<TrendPoint> trend;  // seven points, oldest first
    std::vector<ProductStockRow> lowStock;
    // Wire `failed`: the reads that failed, by name ("prior_week", "stock", "profit",
    // "due_sales", "purchases"); a copy saved before it existed reads as none.
    std::vector<DashboardRead> failed;
    bool readFailed(DashboardRead read) const;
};
void to_json(Json &j, const DashboardData &d);
void from_json(const Json &j, DashboardData &d);

// What the six reads brought; a read that failed or was not made is empty (or none), and a read
// that failed is named in `failed`.
struct DashboardInputs {
    std::vector<Sell> week;  // today − 6 … today
    std::vector<Sell> priorWeek;
    std::optional<double> netProfit;
    std::vector<ProductStockRow> stock;
    std::vector<Sell> dueSales;
    std::vector<Purchase> purchases;
    std::vector<DashboardRead> failed;
};

// `now`: the local clock; its date is today.
DashboardData buildDashboard(const DashboardInputs &in, const QDateTime &now);

// "dom" … "sáb".
QString shortWeekday(const QDate &date);
// Rows with stock at or below their alert (5 when they have none) that have sold something,
// lowest stock first, ties in the server's order, at most eight.
std::vector<ProductStockRow> lowStockRows(const std::vector<ProductStockRow> &rows);
// What is still owed on the unpaid transactions due before the day after tomorrow (overdue
// included; a credit without a term is due now). `now` gives the local midnight of today.
double dueSoonTotal(const std::vector<Sell> &sales, const QDateTime &now);
double dueSoonTotal(const std::vector<Purchase> &purchases, const QDateTime &now);

// "Buenos días, Andrea." by the hour of the local clock and the first word of the name.
QString dashboardGreeting(int hour, const QString &displayName);

// The six reads, started together; each settles on its own and only the first (this week's
// sales) fails the load. Without `withProfit` the profit, due-sales and purchase reads are not
// made.
QCoro::Task<DashboardData> loadDashboard(ErpClient &api, bool withProfit, QDateTime now);

} // namespace tdx
