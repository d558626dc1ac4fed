/*
 * Maps sales, payments and payment terminals to and from the ERP's JSON and makes the calls around
 * them, cash registers included. createSell, addTransactionPayment and closeCashRegister go
 * through sendOrQueue: each builds a body with an idempotency key, then reports either a delivered
 * write or one left in the queue. The other calls go directly to ErpClient. Record parsing is
 * lenient, with defaults for missing members and skipped list items, so the sale lists check the
 * answer's shape before they parse its rows.
 */
#include "lib/erp/sales.h"

#include "lib/api.h"
#include "lib/config.h"
#include "lib/connectivity.h"
#include "lib/logger.h"
#include "lib/num.h"
#include "lib/outbox.h"
#include "lib/secure_store.h"
#include "lib/erp/payment_operation.h"
#include "lib/erp/register_close_operation.h"
#include "lib/erp/sell_operation.h"
#include "lib/sell_result.h"
#include "lib/send_or_queue.h"
#include "lib/wire.h"

#include <algorithm>
#include <cmath>

namespace tdx {

namespace {

const QString kSellPath = QStringLiteral("connector/api/sell");
const QString kSellScope = QStringLiteral("sell");

using wire::member;
using wire::optFlag;
using wire::optNum;
using wire::optText;
std::optional<std::int64_t> optInt(const Json &j, const char *key) { return wire::optId(j, key); }
bool boolOf(const Json &j, const char *key) { return wire::flag(j, key); }

// Rounds to two decimals, halves away from zero: 0.125 becomes 12.5, then 13, then 0.13, and
// -0.125 becomes -0.13.
double cents(double v) { return std::round(v * 100.0) / 100.0; }

using wire::put;

template <typename T>
void putValue(Json &j, const char *key, const std::optional<T> &v)
{
    // An unset member writes no key at all, so the reader can tell "not given" from a given 0.
    if (v) j[key] = *v;
}

template <typename T>
std::optional<std::vector<T>> optList(const Json &j, const char *key)
{
    const Json *v = member(j, key);
    // Absent and empty stay different: no array under the key gives none, while [] gives an empty
    // list. Items that are not objects are dropped, so [{…}, null, 5] yields one entry.
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<T> out;
    for (const Json &item : *v)
        if (item.is_object()) out.push_back(item.get<T>());
    return out;
}

std::vector<Sell> sellList(const Json &answer)
{
    std::vector<Sell> out;
    // A refusal or another shape fails the read: no rows would read as no sales.
    const Json &data = wire::readDataList(answer, "sell-list");
    // A stray row that is not an object is skipped without failing the list, since the list's own
    // shape has already been checked.
    for (const Json &row : data)
        if (row.is_object()) out.push_back(row.get<Sell>());
    return out;
}

} // namespace

// ---- records ----

void to_json(Json &j, const SellProductLine &l)
{
    j = Json{{"product_id", l.product_id}, {"variation_id", l.variation_id}, {"quantity", l.quantity},
             {"unit_price", l.unit_price}};
}

void from_json(const Json &j, SellProductLine &l)
{
    l = SellProductLine{};
    l.product_id = optInt(j, "product_id").value_or(0);
    l.variation_id = optInt(j, "variation_id").value_or(0);
    l.quantity = toNum(j, "quantity");
    l.unit_price = toNum(j, "unit_price");
}

void to_json(Json &j, const SellPaymentLine &p)
{
    j = Json{{"amount", cents(p.amount)}, {"method", toStd(p.method)}};
    // Left out when unset, unlike in addTransactionPayment, which sends a null account.
    if (p.account_id) j["account_id"] = *p.account_id;
}

void from_json(const Json &j, SellPaymentLine &p)
{
    p = SellPaymentLine{};
    p.amount = toNum(j, "amount");
    p.method = optText(j, "method").value_or(QString());
    p.account_id = optInt(j, "account_id");
}

void to_json(Json &j, const SellInput &s)
{
    // The members assigned directly are in every body, even at 0 or empty; those behind a check or
    // a put helper appear only when set.
    j = Json::object();
    j["location_id"] = s.location_id;
    j["contact_id"] = s.contact_id;
    j["transaction_date"] = toStd(s.transaction_date);
    j["status"] = toStd(s.status);
    putValue(j, "is_suspend", s.is_suspend);
    if (s.discount_amount) j["discount_amount"] = cents(*s.discount_amount);
    put(j, "discount_type", s.discount_type);
    if (s.change_return) j["change_return"] = cents(*s.change_return);
    put(j, "sale_note", s.sale_note);
    putValue(j, "commission_agent", s.commission_agent);
    putValue(j, "selling_price_group_id", s.selling_price_group_id);
    put(j, "idempotency_key", s.idempotency_key);
    j["products"] = s.products;
    // An unset list leaves the key out, while an empty one goes out as []. from_json keeps the
    // same difference.
    if (s.payments) j["payments"] = *s.payments;
}

void from_json(const Json &j, SellInput &s)
{
    s = SellInput{};
    s.location_id = optInt(j, "location_id").value_or(0);
    s.contact_id = optInt(j, "contact_id").value_or(0);
    s.transaction_date = optText(j, "transaction_date").value_or(QString());
    // A body without a status reads as a final sale, not as a draft.
    s.status = optText(j, "status").value_or(QStringLiteral("final"));
    s.is_suspend = optFlag(j, "is_suspend");
    s.discount_amount = optNum(j, "discount_amount");
    s.discount_type = optText(j, "discount_type");
    s.change_return = optNum(j, "change_return");
    s.sale_note = optText(j, "sale_note");
    s.commission_agent = optInt(j, "commission_agent");
    s.selling_price_group_id = optInt(j, "selling_price_group_id");
    s.idempotency_key = optText(j, "idempotency_key");
    // Unlike payments, products has no unset state: a missing list reads as an empty one.
    s.products = optList<SellProductLine>(j, "products").value_or(std::vector<SellProductLine>{});
    s.payments = optList<SellPaymentLine>(j, "payments");
}

void to_json(Json &j, const SellLine &l)
{
    j = Json{{"product_id", l.product_id}, {"variation_id", l.variation_id}, {"quantity", l.quantity}};
    putValue(j, "unit_price", l.unit_price);
    putValue(j, "unit_price_inc_tax", l.unit_price_inc_tax);
}

void from_json(const Json &j, SellLine &l)
{
    l = SellLine{};
    l.product_id = optInt(j, "product_id").value_or(0);
    l.variation_id = optInt(j, "variation_id").value_or(0);
    l.quantity = toNum(j, "quantity");
    l.unit_price = optNum(j, "unit_price");
    l.unit_price_inc_tax = optNum(j, "unit_price_inc_tax");
}

void to_json(Json &j, const SellPaymentRecord &p)
{
    // The flag goes out as 1 or 0 rather than as a boolean, and boolOf reads it back.
    j = Json{{"amount", p.amount}, {"is_return", p.is_return ? 1 : 0}};
    put(j, "method", p.method);
    put(j, "paid_on", p.paid_on);
}

void from_json(const Json &j, SellPaymentRecord &p)
{
    p.amount = toNum(j, "amount");
    p.is_return = boolOf(j, "is_return");
    p.method = optText(j, "method");
    p.paid_on = optText(j, "paid_on");
}

void to_json(Json &j, const Sell &s)
{
    j = Json::object();
    // An id of 0 stands for "no id". It is left out here, and from_json turns the missing key back
    // into 0.
    if (s.id != 0) j["id"] = s.id;
    j["transaction_date"] = toStd(s.transaction_date);
    put(j, "invoice_no", s.invoice_no);
    j["final_total"] = s.final_total;
    put(j, "payment_status", s.payment_status);
    putValue(j, "is_suspend", s.is_suspend);
    putValue(j, "is_quotation", s.is_quotation);
    put(j, "sub_status", s.sub_status);
    put(j, "status", s.status);
    putValue(j, "location_id", s.location_id);
    putValue(j, "contact_id", s.contact_id);
    putValue(j, "pay_term_number", s.pay_term_number);
    put(j, "pay_term_type", s.pay_term_type);
    if (s.contact) j["contact"] = *s.contact;
    if (s.sell_lines) j["sell_lines"] = *s.sell_lines;
    if (s.payment_lines) j["payment_lines"] = *s.payment_lines;
    putValue(j, "commission_agent", s.commission_agent);
    putValue(j, "selling_price_group_id", s.selling_price_group_id);
    // Marks a sale that is still in the local queue, and is written only when true. The mark has
    // to survive a round trip through JSON, or a queued sale would read back as a stored one.
    if (s.offline) j["_offline"] = true;
}

void from_json(const Json &j, Sell &s)
{
    // The reset is needed: an answer that is not an object returns on the next line, and a missing
    // contact is never assigned, so values of an earlier sale would otherwise remain.
    s = Sell{};
    if (!j.is_object()) return;
    s.id = optInt(j, "id").value_or(0);
    s.transaction_date = optText(j, "transaction_date").value_or(QString());
    s.invoice_no = optText(j, "invoice_no");
    s.final_total = toNum(j, "final_total");
    s.payment_status = optText(j, "payment_status");
    s.is_suspend = optFlag(j, "is_suspend");
    s.is_quotation = optFlag(j, "is_quotation");
    s.sub_status = optText(j, "sub_status");
    s.status = optText(j, "status");
    s.location_id = optInt(j, "location_id");
    s.contact_id = optInt(j, "contact_id");
    s.pay_term_number = optNum(j, "pay_term_number");
    s.pay_term_type = optText(j, "pay_term_type");
    // A contact that is null or a bare id is ignored, and the supplier or customer is then known
    // only by contact_id.
    if (const Json *c = member(j, "contact"); c && c->is_object()) s.contact = c->get<Contact>();
    s.sell_lines = optList<SellLine>(j, "sell_lines");
    s.payment_lines = optList<SellPaymentRecord>(j, "payment_lines");
    s.commission_agent = optInt(j, "commission_agent");
    s.selling_price_group_id = optInt(j, "selling_price_group_id");
    s.offline = boolOf(j, "_offline");
}

void to_json(Json &j, const Terminal &t)
{
    j = Json{{"id", t.id}, {"terminal_id", toStd(t.terminal_id)}, {"name", toStd(t.name)}};
    put(j, "location", t.location);
}

void from_json(const Json &j, Terminal &t)
{
    t = Terminal{};
    t.id = optInt(j, "id").value_or(0);
    t.terminal_id = optText(j, "terminal_id").value_or(QString());
    t.name = optText(j, "name").value_or(QString());
    t.location = optText(j, "location");
}

void to_json(Json &j, const TerminalList &t) { j = Json{{"enabled", t.enabled}, {"terminals", t.terminals}}; }

void from_json(const Json &j, TerminalList &t)
{
    t = TerminalList{};
    t.enabled = boolOf(j, "enabled");
    t.terminals = optList<Terminal>(j, "terminals").value_or(std::vector<Terminal>{});
}

void to_json(Json &j, const ChargeResult &r)
{
    j = Json{{"success", r.success}};
    put(j, "message", r.message);
    put(j, "id", r.id);
}

void from_json(const Json &j, ChargeResult &r)
{
    r = ChargeResult{};
    // Only a JSON boolean is accepted. A 1 or a "true" leaves the member at its default, so a
    // loosely typed value never decides whether a charge went through.
    if (const Json *s = member(j, "success"); s && s->is_boolean()) r.success = s->get<bool>();
    r.message = optText(j, "message");
    r.id = optText(j, "id");
}

// ---- helpers ----

bool isRealSale(const Sell &sale)
{
    // Either mark is enough to rule a sale out: the flag set to 1, or the sub-status. An unset
    // flag counts as 0.
    if (sale.is_quotation.value_or(0) == 1) return false;
    if (sale.sub_status) {
        // Case and surrounding spaces are ignored, so " Proforma " is recognised too.
        const QString sub = sale.sub_status->trimmed().toLower();
        if (sub == QLatin1String("quotation") || sub == QLatin1String("proforma")) return false;
    }
    return true;
}

std::optional<std::int64_t> openedRegisterId(const Json &answer)
{
    // The id nested in `data` is preferred, and the top-level one is tried when that is missing or
    // not above 0: {"data": {"id": 0}, "id": 7} gives 7.
    if (const Json *data = member(answer, "data"); data && data->is_object())
        if (auto id = optInt(*data, "id"); id && *id > 0) return id;
    if (auto id = optInt(answer, "id"); id && *id > 0) return id;
    return std::nullopt;
}

// ---- calls ----

QCoro::Task<Sell> createSell(SaleServices s, SellInput input)
{
    // Settled before the body is built, so the request, a queued copy and the log line carry the
    // same key. The log line below dereferences it and relies on this assignment.
    input.idempotency_key = idempotencyKeyFor(input.idempotency_key);
    Json sells = Json::array();
    // The endpoint takes a list of sales, so the single sale is wrapped in `sells`.
    sells.push_back(Json(input));
    Json body = Json::object();
    body["sells"] = std::move(sells);

    // The body keeps its key, so every replay of this sale is the same sale to the server.
    static const SellOperation operation;
    // Empty because a sale's path needs no id, whereas a payment or a register close puts its
    // target in meta.
    const Json meta = Json::object();
    const WriteDelivery delivery = co_await sendOrQueue(s, operation, body, meta);
    if (!delivery.queued) co_return delivery.record.get<Sell>();
    const std::int64_t row = delivery.row;
    if (s.logger)
        s.logger->info(kSellScope, QStringLiteral("Venta en cola #%1, se enviará al reconectar").arg(row),
                       Json{{"row", row}, {"idempotency_key", toStd(*input.idempotency_key)}});
    Sell queued;
    // Queue row 12 becomes id -12, which cannot be confused with a positive id from the server and
    // still leads back to the row.
    queued.id = -row;
    queued.offline = true;
    // Only what the input states directly is copied. The total, the invoice number, the lines and
    // the payments stay at their defaults, so this record is no source for them.
    queued.transaction_date = input.transaction_date;
    queued.status = input.status;
    queued.is_suspend = input.is_suspend;
    queued.location_id = input.location_id;
    queued.contact_id = input.contact_id;
    co_return queued;
}

// Goes out as a PUT without passing through sendOrQueue. No idempotency key is made here either:
// the body has one only if the input does.
QCoro::Task<Sell> updateSell(ErpClient &api, Logger &logger, std::int64_t id, SellInput input)
{
    Json sale = Json(input);
    sale.erase("location_id");  // a sale stays where it was made
    const QString path = QStringLiteral("connector/api/sell/%1").arg(id);
    std::optional<Json> body = std::move(sale);
    const Json answer = co_await api.put(path, std::move(body));
    co_return parseSellResult(answer, logger).get<Sell>();
}

QCoro::Task<> attachSaleToRegister(ErpClient &api, std::int64_t id)
{
    const QString path = QStringLiteral("api/pos/sell/%1/attach-register").arg(id);
    // The path already names the sale, so the body is an empty object.
    std::optional<Json> body = Json::object();
    const Json answer = co_await api.post(path, std::move(body));
    // A refusal can arrive as an ordinary answer. Since nothing is returned, this check is the
    // only way the caller learns of it.
    wire::throwIfRefused(answer);
}

QCoro::Task<std::vector<Sell>> listSells(ErpClient &api, SellQuery query)
{
    // Unset filters are stored as null, and qs leaves those out of the query.
    Json q = Json::object();
    q["location_id"] = query.location_id ? Json(*query.location_id) : Json(nullptr);
    q["contact_id"] = query.contact_id ? Json(*query.contact_id) : Json(nullptr);
    q["payment_status"] = query.payment_status ? Json(toStd(*query.payment_status)) : Json(nullptr);
    q["start_date"] = query.start_date ? Json(toStd(*query.start_date)) : Json(nullptr);
    q["end_date"] = query.end_date ? Json(toStd(*query.end_date)) : Json(nullptr);
    q["per_page"] = query.per_page ? Json(*query.per_page) : Json(nullptr);
    q["page"] = query.page ? Json(*query.page) : Json(nullptr);
    q["order_by_date"] = query.order_by_date ? Json(toStd(*query.order_by_date)) : Json(nullptr);
    const QString path = kSellPath + qs(q);
    const Json answer = co_await api.get(path);
    std::vector<Sell> rows = sellList(answer);
    // Filtering happens after the server has cut the page: 50 rows with 3 quotations among them
    // come back as 47. A page shorter than per_page therefore does not prove that it is the last.
    std::erase_if(rows, [](const Sell &sale) { return !isRealSale(sale); });
    co_return rows;
}

QCoro::Task<Sell> getSellById(ErpClient &api, std::int64_t id)
{
    const QString path = QStringLiteral("connector/api/sell/%1").arg(id);
    const Json answer = co_await api.get(path);
    const Json *data = member(answer, "data");
    std::optional<Json> record = data ? wire::record(*data) : std::nullopt;
    // Parsing a missing record would give a blank sale with id 0, so its absence is raised as an
    // error instead.
    if (!record) throw ValidationError(QStringLiteral("sell"), SchemaIssues{{QStringLiteral("data"), QStringLiteral("objeto")}});
    co_return record->get<Sell>();
}

QCoro::Task<std::vector<Sell>> listHeldSales(ErpClient &api, std::int64_t locationId)
{
    // The limit of 100 counts drafts, before the filter below: 100 drafts of which 30 are
    // suspended give 30 rows, newest first.
    const QString path =
        QStringLiteral("connector/api/sell?status=draft&location_id=%1&per_page=100&order_by_date=desc").arg(locationId);
    const Json answer = co_await api.get(path);
    std::vector<Sell> rows = sellList(answer);
    // A draft that is not flagged as suspended is not waiting at the counter.
    std::erase_if(rows, [](const Sell &sale) { return sale.is_suspend.value_or(0) != 1; });
    co_return rows;
}

QCoro::Task<PaymentInfo> getTransactionPayment(ErpClient &api, Logger &logger, std::int64_t id)
{
    const QString path = QStringLiteral("connector/api/transaction/%1/payment").arg(id);
    const Json answer = co_await api.get(path);
    // value() throws on anything but an object, hence the check. Other answers become null, which
    // leaves the verdict to the schema check below.
    const Json data = answer.is_object() ? answer.value("data", Json()) : Json();
    co_return parseOrThrow<PaymentInfo>(paymentInfoSchema, data, QStringLiteral("payment-info"), logger);
}

QCoro::Task<Json> addTransactionPayment(SaleServices s, std::int64_t transactionId, PaymentInput payment)
{
    const QString key = idempotencyKeyFor(payment.idempotency_key);
    Json body = Json::object();
    body["amount"] = cents(payment.amount);
    body["method"] = toStd(payment.method);
    // Sent even without an account, as an explicit null.
    body["account_id"] = payment.account_id ? Json(*payment.account_id) : Json(nullptr);
    body["idempotency_key"] = toStd(key);
    // The transaction goes in meta, not in the body, and is stored with the item if the payment
    // has to wait.
    const Json meta = PaymentOperation::meta(transactionId);

    static const PaymentOperation operation;
    const WriteDelivery delivery = co_await sendOrQueue(s, operation, body, meta);
    if (!delivery.queued) co_return delivery.record;
    const std::int64_t row = delivery.row;
    if (s.logger)
        s.logger->info(kSellScope, QStringLiteral("Pago en cola #%1, se enviará al reconectar").arg(row),
                       Json{{"row", row}, {"transactionId", transactionId}, {"idempotency_key", toStd(key)}});
    // A queued payment has no server record yet, so the result holds nothing but this mark, and
    // callers must look for it before reading other members.
    Json queued = Json::object();
    queued["_offline"] = true;
    co_return queued;
}

QCoro::Task<TerminalList> getTerminals(ErpClient &api)
{
    const QString path = QStringLiteral("api/pos/recurrente/terminals");
    const Json answer = co_await api.get(path);
    // Some deployments wrap the object in `data`.
    if (answer.is_object() && !answer.contains("terminals"))
        if (const Json *data = member(answer, "data"); data && data->is_object()) co_return data->get<TerminalList>();
    co_return answer.is_object() ? answer.get<TerminalList>() : TerminalList{};
}

QCoro::Task<ChargeResult> chargeTerminal(ErpClient &api, TerminalCharge charge)
{
    Json body = Json::object();
    body["terminal_db_id"] = charge.terminal_db_id;
    body["amount"] = cents(charge.amount);
    // The currency and the transaction are left out when unset, not sent as null.
    if (charge.currency) body["currency"] = toStd(*charge.currency);
    if (charge.transaction_id) body["transaction_id"] = *charge.transaction_id;
    const QString path = QStringLiteral("api/pos/recurrente/charge");
    std::optional<Json> payload = std::move(body);
    const Json answer = co_await api.post(path, std::move(payload));
    // A refusal in the answer's body is not thrown here, unlike in openCashRegister. The caller
    // has to look at `success` and `message`. An answer that is not an object gives a default
    // result.
    co_return answer.is_object() ? answer.get<ChargeResult>() : ChargeResult{};
}

QCoro::Task<Json> openCashRegister(ErpClient &api, OpenRegisterInput input)
{
    Json body = Json::object();
    body["status"] = "open";
    body["location_id"] = input.location_id;
    body["initial_amount"] = cents(input.initial_amount);
    const QString path = QStringLiteral("connector/api/cash-register");
    std::optional<Json> payload = std::move(body);
    const Json answer = co_await api.post(path, std::move(payload));
    // Runs before the return, so a refusal is not taken for an opened register. The answer then
    // goes back whole, in the form openedRegisterId reads.
    wire::throwIfRefused(answer);
    co_return answer;
}

QCoro::Task<CloseDelivery> closeCashRegister(SaleServices s, std::int64_t registerId, double closingAmount, QString note)
{
    Json body = Json::object();
    body["closing_amount"] = cents(closingAmount);
    // A blank note is left out altogether, and "  falta 5  " goes out as "falta 5".
    if (!note.trimmed().isEmpty()) body["closing_note"] = toStd(note.trimmed());
    // The caller supplies no key, so one is requested for each call. It is stored in the body, and
    // a queued close therefore keeps the key it was given here.
    body["idempotency_key"] = toStd(idempotencyKeyFor(std::nullopt));
    const Json meta = RegisterCloseOperation::meta(registerId);

    // Behind the tenant's queued sales: the server must have every sale before the close.
    static const RegisterCloseOperation operation;
    // This is the one write here that asks for a place in the order. Sales and payments use
    // sendOrQueue's default.
    const WriteDelivery delivery = co_await sendOrQueue(s, operation, body, meta, SendOrder::BehindQueued);
    if (!delivery.queued) co_return CloseDelivery::Sent;
    const std::int64_t row = delivery.row;
    if (s.logger)
        s.logger->info(kSellScope, QStringLiteral("Cierre de caja en cola #%1, se enviará tras las ventas").arg(row),
                       Json{{"row", row}, {"registerId", registerId}});
    co_return CloseDelivery::Queued;
}

} // namespace tdx
