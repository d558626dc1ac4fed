/*
 * Lists and registers stock adjustments and transfers over the ERP client, and converts their
 * records to and from JSON. A listing turns its query into a query string and reads the answer's
 * data list into records; a registration serialises its body, posts it once and looks for the new
 * id in the answer. Nothing here touches the outbox, so a failed call reaches the caller as an
 * exception.
 */
#include "lib/erp/stock_moves.h"

#include "lib/api.h"
#include "lib/dates.h"
#include "lib/erp/commerce_records.h"
#include "lib/money.h"
#include "lib/num.h"
#include "lib/wire.h"

#include <stdexcept>

namespace tdx {

namespace {

const QString kAdjustmentPath = QStringLiteral("connector/api/stock-adjustment");
const QString kTransferPath = QStringLiteral("connector/api/stock-transfer");

using wire::member;
using wire::optId;
using wire::optText;
using wire::put;

// Unset filters go in as null, which qs leaves out of the string: with only per_page set to 20,
// that is the one parameter sent.
QString listQuery(const StockMoveQuery &query)
{
    Json q = Json::object();
    q["location_id"] = query.location_id ? Json(*query.location_id) : Json(nullptr);
    q["per_page"] = query.per_page ? Json(*query.per_page) : Json(nullptr);
    return qs(q);
}

// Nothing is returned when the member is missing or is not an array, which keeps "no lines given"
// apart from an empty list.
std::optional<std::vector<StockMoveLine>> linesOf(const Json &record, const char *name)
{
    const Json *lines = member(record, name);
    if (!lines || !lines->is_array()) return std::nullopt;
    return recordsOf<StockMoveLine>(*lines);
}

// The stored record's id. These writes are sent once and never queued, so a success answer
// that names no id still means the ERP stored the move: reporting it as failed would have the
// person record it a second time. Only an explicit refusal (any shape the wire reader knows)
// throws.
std::optional<std::int64_t> stockMoveCreatedId(const Json &answer)
{
    // Must come before the id is looked up, because this is the step that throws on a refusal. An
    // answer of {} passes it and ends as no id.
    const Json record = wire::unwrapWrite(answer);
    const Json *id = member(record, "id");
    return id ? wire::positiveId(*id) : std::nullopt;
}

} // namespace

void to_json(Json &j, const StockMoveLine &l)
{
    j = Json{{"product_id", l.product_id}, {"variation_id", l.variation_id}, {"quantity", l.quantity},
             {"unit_price", roundMoney(l.unit_price)}};
}

void from_json(const Json &j, StockMoveLine &l)
{
    // Starting from a fresh line keeps values of a reused object from surviving when the JSON
    // lacks them; a missing id then reads as 0.
    l = StockMoveLine{};
    l.product_id = optId(j, "product_id").value_or(0);
    l.variation_id = optId(j, "variation_id").value_or(0);
    l.quantity = toNum(j, "quantity");
    l.unit_price = toNum(j, "unit_price");
}

void to_json(Json &j, const StockAdjustment &a)
{
    j = Json::object();
    j["id"] = a.id;
    put(j, "ref_no", a.ref_no);
    j["transaction_date"] = toStd(a.transaction_date);
    j["final_total"] = a.final_total;
    put(j, "adjustment_type", a.adjustment_type);
    // Written only when the record holds lines, so one read without them is written without the
    // key.
    if (a.stock_adjustment_lines) j["stock_adjustment_lines"] = *a.stock_adjustment_lines;
}

void from_json(const Json &j, StockAdjustment &a)
{
    a = StockAdjustment{};
    // Checked after the reset, so anything but an object yields an empty record with id 0.
    if (!j.is_object()) return;
    a.id = optId(j, "id").value_or(0);
    a.ref_no = optText(j, "ref_no");
    a.transaction_date = optText(j, "transaction_date").value_or(QString());
    a.final_total = toNum(j, "final_total");
    a.adjustment_type = optText(j, "adjustment_type");
    a.stock_adjustment_lines = linesOf(j, "stock_adjustment_lines");
}

void to_json(Json &j, const NewStockAdjustment &a)
{
    j = Json::object();
    j["location_id"] = a.location_id;
    j["adjustment_type"] = toStd(a.adjustment_type);
    j["transaction_date"] = toStd(a.transaction_date);
    j["products"] = a.products;
    // Unset and 0 differ here: unset sends no key, while 0 is sent as an amount.
    if (a.total_amount_recovered) j["total_amount_recovered"] = roundMoney(*a.total_amount_recovered);
}

void to_json(Json &j, const StockTransfer &t)
{
    j = Json::object();
    j["id"] = t.id;
    put(j, "ref_no", t.ref_no);
    j["transaction_date"] = toStd(t.transaction_date);
    j["final_total"] = t.final_total;
    put(j, "status", t.status);
    if (t.location_id) j["location_id"] = *t.location_id;
    if (t.transfer_location_id) j["transfer_location_id"] = *t.transfer_location_id;
    if (t.sell_lines) j["sell_lines"] = *t.sell_lines;
}

void from_json(const Json &j, StockTransfer &t)
{
    t = StockTransfer{};
    if (!j.is_object()) return;
    t.id = optId(j, "id").value_or(0);
    t.ref_no = optText(j, "ref_no");
    t.transaction_date = optText(j, "transaction_date").value_or(QString());
    t.final_total = toNum(j, "final_total");
    t.status = optText(j, "status");
    // Both branches stay unset when absent instead of becoming 0 like the record's own id, so
    // to_json can leave them out again.
    t.location_id = optId(j, "location_id");
    t.transfer_location_id = optId(j, "transfer_location_id");
    t.sell_lines = linesOf(j, "sell_lines");
}

void to_json(Json &j, const NewStockTransfer &t)
{
    j = Json::object();
    // Both branch ids are written whatever their value, so the caller has to fill them in; the
    // default of 0 would be sent as it is.
    j["location_id"] = t.location_id;
    j["transfer_location_id"] = t.transfer_location_id;
    j["transaction_date"] = toStd(t.transaction_date);
    put(j, "status", t.status);
    j["products"] = t.products;
}

// 5 March 2024 at 14:07:09 gives "2024-03-05 14:07:09"; the clock is 24-hour and milliseconds are
// dropped.
QString stockMoveDate(const QDate &day, const QTime &now)
{
    return iso(day) + QLatin1Char(' ') + now.toString(QStringLiteral("HH:mm:ss"));
}

// The query is taken by value so that it lives in the coroutine across the await. The client is
// held by reference and must outlive the task.
QCoro::Task<std::vector<StockAdjustment>> listStockAdjustments(ErpClient &api, StockMoveQuery query)
{
    const Json answer = co_await api.get(kAdjustmentPath + listQuery(query));
    co_return recordsOf<StockAdjustment>(wire::list(answer, "data"));
}

QCoro::Task<std::optional<std::int64_t>> createStockAdjustment(ErpClient &api, NewStockAdjustment adjustment)
{
    std::optional<Json> body = Json(adjustment);
    const Json answer = co_await api.post(kAdjustmentPath, std::move(body));
    co_return stockMoveCreatedId(answer);
}

QCoro::Task<std::vector<StockTransfer>> listStockTransfers(ErpClient &api, StockMoveQuery query)
{
    // Changes only this coroutine's own copy; the caller's query keeps its branch.
    query.location_id.reset();  // the transfer list takes no branch
    const Json answer = co_await api.get(kTransferPath + listQuery(query));
    co_return recordsOf<StockTransfer>(wire::list(answer, "data"));
}

QCoro::Task<std::optional<std::int64_t>> createStockTransfer(ErpClient &api, NewStockTransfer transfer)
{
    std::optional<Json> body = Json(transfer);
    const Json answer = co_await api.post(kTransferPath, std::move(body));
    // As with an adjustment, an empty result means stored without a known id, so callers must not
    // treat it as a failure and send the transfer again.
    co_return stockMoveCreatedId(answer);
}

} // namespace tdx
