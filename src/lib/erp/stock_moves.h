#pragma once
// Stock moves of the ERP that are neither a sale nor a purchase: adjustments take units out of a
// branch's stock (shrinkage, damage, a count correction) and transfers move units from one branch
// to another. The records as the ERP lists them, the bodies of new ones and the calls.
//
// Neither is queued offline: without a server the registration fails and nothing is sent later.
#include "host/json.h"
#include "lib/query_keys.h"

#include <QCoroTask>
#include <QDate>
#include <QString>
#include <QTime>
#include <cstdint>
#include <optional>
#include <vector>

namespace tdx {

class ErpClient;

// A product line of an adjustment or a transfer, sent and listed alike.
struct StockMoveLine {
    std::int64_t product_id = 0;
    std::int64_t variation_id = 0;
    double quantity = 0;  // units taken out (adjustment) or moved (transfer)
    double unit_price = 0;
};

struct StockAdjustment {
    std::int64_t id = 0;
    std::optional<QString> ref_no;
    QString transaction_date;
    double final_total = 0;  // the value adjusted
    std::optional<QString> adjustment_type;  // "normal", "abnormal"
    std::optional<std::vector<StockMoveLine>> stock_adjustment_lines;
};

struct NewStockAdjustment {
    std::int64_t location_id = 0;
    QString adjustment_type = QStringLiteral("normal");  // "normal", "abnormal"
    QString transaction_date{};                           // local "YYYY-MM-DD HH:MM:SS"
    std::vector<StockMoveLine> products{};
    std::optional<double> total_amount_recovered{};
};

struct StockTransfer {
    std::int64_t id = 0;
    std::optional<QString> ref_no;
    QString transaction_date;
    double final_total = 0;
    std::optional<QString> status;
    std::optional<std::int64_t> location_id;           // origin
    std::optional<std::int64_t> transfer_location_id;  // destination
    std::optional<std::vector<StockMoveLine>> sell_lines;
};

struct NewStockTransfer {
    std::int64_t location_id = 0;           // origin
    std::int64_t transfer_location_id = 0;  // destination
    QString transaction_date{};
    std::optional<QString> status{};  // "completed", "pending", "in_transit"
    std::vector<StockMoveLine> products{};
};

struct StockMoveQuery {
    std::optional<std::int64_t> location_id;  // adjustments only
    std::optional<int> per_page;
};

void to_json(Json &j, const StockMoveLine &l);
void from_json(const Json &j, StockMoveLine &l);
void to_json(Json &j, const StockAdjustment &a);
void from_json(const Json &j, StockAdjustment &a);
void to_json(Json &j, const NewStockAdjustment &a);
void to_json(Json &j, const StockTransfer &t);
void from_json(const Json &j, StockTransfer &t);
void to_json(Json &j, const NewStockTransfer &t);

// "YYYY-MM-DD HH:MM:SS" of the day and the local time, as both forms send it.
QString stockMoveDate(const QDate &day, const QTime &now);

// GET connector/api/stock-adjustment with the query's set members: the `data` list.
QCoro::Task<std::vector<StockAdjustment>> listStockAdjustments(ErpClient &api, StockMoveQuery query = {});
// POST connector/api/stock-adjustment: the stored record's id, read by wire::unwrapWrite (a
// refusal sent with HTTP 200 throws ApiError with the server's words). A success answer that
// names no id ({}, null, a record without a whole id) is recorded all the same: no id. Sent
// once, never retried nor queued.
QCoro::Task<std::optional<std::int64_t>> createStockAdjustment(ErpClient &api, NewStockAdjustment adjustment);
// GET connector/api/stock-transfer with `per_page` when set: the `data` list.
QCoro::Task<std::vector<StockTransfer>> listStockTransfers(ErpClient &api, StockMoveQuery query = {});
// POST connector/api/stock-transfer: as createStockAdjustment.
QCoro::Task<std::optional<std::int64_t>> createStockTransfer(ErpClient &api, NewStockTransfer transfer);

} // namespace tdx

namespace tdx::keys {
namespace name {
inline constexpr std::string_view stockAdjustments = "stock-adjustments";
inline constexpr std::string_view stockTransfers = "stock-transfers";
} // namespace name
// The recent stock adjustments and stock transfers.
inline Json stockAdjustments() { return Json::array({detail::word(name::stockAdjustments)}); }
inline Json stockTransfers() { return Json::array({detail::word(name::stockTransfers)}); }
} // namespace tdx::keys
