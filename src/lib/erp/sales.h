#pragma once
// Sales of the ERP: the sale payload and record, submission with its idempotency key and its
// offline fallback into the outbox, later payments, held sales, cash registers and the card
// terminals charged through the ERP.
//
// A sale is money: once a caller has been told a sale is recorded, it reaches the server exactly
// once. Every submission carries a fresh idempotency key that stays in the queued payload, so
// replays are recognised by the server; and a 2xx answer is read for a refusal before a sale
// counts as accepted.
#include "host/json.h"
#include "lib/query_keys.h"
#include "lib/erp/contacts.h"
#include "lib/schemas.h"
#include "lib/send_or_queue.h"

#include <QCoroTask>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tdx {

class Connectivity;
class ErpClient;
class Logger;
class Outbox;
class SecureStore;

// A product line of a sale payload.
struct SellProductLine {
    std::int64_t product_id = 0;
    std::int64_t variation_id = 0;
    double quantity = 0;
    double unit_price = 0;  // tax included, as charged
};

// A payment of a sale payload. The amount goes out rounded to cents.
struct SellPaymentLine {
    double amount = 0;
    QString method;  // cash, card, cheque, bank_transfer, other, custom_pay_1 …
    std::optional<std::int64_t> account_id;
};

// The sale payload. Optional members are sent only when set.
struct SellInput {
    std::int64_t location_id = 0;
    std::int64_t contact_id = 0;
    QString transaction_date;  // local "YYYY-MM-DD HH:MM:SS"
    QString status = QStringLiteral("final");  // "final", or "draft" for a suspended sale
    std::optional<int> is_suspend;
    std::optional<double> discount_amount;
    std::optional<QString> discount_type;  // "fixed", "percentage"
    std::optional<double> change_return;
    std::optional<QString> sale_note;
    std::optional<std::int64_t> commission_agent;
    std::optional<std::int64_t> selling_price_group_id;
    std::optional<QString> idempotency_key;
    std::vector<SellProductLine> products;
    // Absent: not sent. Empty: a sale on credit.
    std::optional<std::vector<SellPaymentLine>> payments;
};

// A product line of a sale as the ERP returns it.
struct SellLine {
    std::int64_t product_id = 0;
    std::int64_t variation_id = 0;
    double quantity = 0;
    std::optional<double> unit_price{};
    std::optional<double> unit_price_inc_tax{};
};

// A payment of a sale as the ERP returns it.
struct SellPaymentRecord {
    double amount = 0;
    bool is_return = false;
    std::optional<QString> method{};   // "cash", "cheque" …
    std::optional<QString> paid_on{};  // "YYYY-MM-DD HH:MM:SS"
};

// A sale as the ERP returns it, or the result of a submission.
struct Sell {
    // The transaction id. Negative: the outbox row (-id) of a queued sale (offline, or sent
    // without an answer that names it).
    std::int64_t id = 0;
    QString transaction_date;
    std::optional<QString> invoice_no;
    double final_total = 0;
    std::optional<QString> payment_status;  // only "paid" counts as settled
    std::optional<int> is_suspend;          // 1 for a suspended sale
    std::optional<int> is_quotation;        // 1 for a CRM quotation
    std::optional<QString> sub_status;      // "quotation", "proforma" for CRM rows
    std::optional<QString> status;
    std::optional<std::int64_t> location_id, contact_id;
    std::optional<double> pay_term_number;
    std::optional<QString> pay_term_type;
    std::optional<Contact> contact;
    std::optional<std::vector<SellLine>> sell_lines;
    std::optional<std::vector<SellPaymentRecord>> payment_lines;
    // The choices a held sale was suspended with, restored when it is resumed.
    std::optional<std::int64_t> commission_agent, selling_price_group_id;
    // Wire `_offline`: queued instead of settled; the sync engine sends it with its key.
    bool offline = false;
};

// A sale list's filters; unset members are not sent.
struct SellQuery {
    std::optional<std::int64_t> location_id, contact_id;
    std::optional<QString> payment_status;
    std::optional<QString> start_date, end_date;  // "YYYY-MM-DD", inclusive
    std::optional<int> per_page, page;
    std::optional<QString> order_by_date;  // "asc", "desc"
};

// A later payment on a sale or purchase.
struct PaymentInput {
    double amount = 0;
    QString method{};
    std::optional<std::int64_t> account_id{};
    // Sent as `idempotency_key`; a fresh one is made when none is given. Every replay of the
    // payment carries the same key, so the server records it once.
    std::optional<QString> idempotency_key{};
};

// A physical card terminal of the outside payment provider.
struct Terminal {
    std::int64_t id = 0;  // the ERP's id, used to charge it
    QString terminal_id;  // the provider's own id
    QString name;
    std::optional<QString> location;
};

struct TerminalList {
    bool enabled = false;
    std::vector<Terminal> terminals;
};

struct TerminalCharge {
    std::int64_t terminal_db_id = 0;
    double amount = 0;
    std::optional<QString> currency;
    std::optional<std::int64_t> transaction_id;
};

struct ChargeResult {
    bool success = false;
    std::optional<QString> message;
    std::optional<QString> id;  // the provider's charge id, text or number
};

struct OpenRegisterInput {
    std::int64_t location_id = 0;
    double initial_amount = 0;
};

void to_json(Json &j, const SellProductLine &l);
void from_json(const Json &j, SellProductLine &l);
void to_json(Json &j, const SellPaymentLine &p);
void from_json(const Json &j, SellPaymentLine &p);
void to_json(Json &j, const SellInput &s);
void from_json(const Json &j, SellInput &s);
void to_json(Json &j, const SellLine &l);
void from_json(const Json &j, SellLine &l);
void to_json(Json &j, const SellPaymentRecord &p);
void from_json(const Json &j, SellPaymentRecord &p);
void to_json(Json &j, const Sell &s);
void from_json(const Json &j, Sell &s);
void to_json(Json &j, const Terminal &t);
void from_json(const Json &j, Terminal &t);
void to_json(Json &j, const TerminalList &t);
void from_json(const Json &j, TerminalList &t);
void to_json(Json &j, const ChargeResult &r);
void from_json(const Json &j, ChargeResult &r);

// What the sales API's writes with an offline fallback need (send_or_queue.h).
using SaleServices = WriteServices;

// False for the CRM quotations and proformas the ERP mixes into its sale lists.
bool isRealSale(const Sell &sale);

// Submits a sale with the caller's idempotency key or a fresh one. When the monitor knows the
// server is down, or the sale is in doubt (sent without a final answer: no answer, a time-out,
// 502/503/504, an answer that is not the ERP's), the body is queued with its key for the sync
// engine and the result is {id: -row id, offline: true}. Otherwise the answer is read by
// parseSellResult: a refusal throws ApiError (400 for a refusal in a 2xx body, else the
// server's status) and nothing is queued. A failing enqueue throws: the sale is then neither
// sent nor recorded.
QCoro::Task<Sell> createSell(SaleServices services, SellInput input);
// PUT connector/api/sell/{id} with the sale itself (no `location_id`, no key added); read by
// parseSellResult; no offline fallback.
QCoro::Task<Sell> updateSell(ErpClient &api, Logger &logger, std::int64_t id, SellInput input);
// Links a sale to the cashier's open register so the register's summary counts it.
QCoro::Task<> attachSaleToRegister(ErpClient &api, std::int64_t id);
// GET connector/api/sell with the query's set members; quotations and proformas dropped.
QCoro::Task<std::vector<Sell>> listSells(ErpClient &api, SellQuery query = {});
// GET connector/api/sell/{id}: the sale, whatever its kind.
QCoro::Task<Sell> getSellById(ErpClient &api, std::int64_t id);
// The location's suspended drafts, newest first, at most 100.
QCoro::Task<std::vector<Sell>> listHeldSales(ErpClient &api, std::int64_t locationId);

// GET connector/api/transaction/{id}/payment, validated (scope "payment-info"): a malformed
// answer throws ValidationError rather than feeding a balance.
QCoro::Task<PaymentInfo> getTransactionPayment(ErpClient &api, Logger &logger, std::int64_t id);
// POST connector/api/transaction/{id}/payment with amount, method, account_id and the
// payment's idempotency key; the server's answer ({"data": PaymentInfo}). Queued like a sale,
// with the same key, when the server is down or the payment is in doubt ({"_offline": true}).
// A refusal sent as HTTP 200 throws ApiError 400.
QCoro::Task<Json> addTransactionPayment(SaleServices services, std::int64_t transactionId, PaymentInput payment);

// GET api/pos/recurrente/terminals.
QCoro::Task<TerminalList> getTerminals(ErpClient &api);
// POST api/pos/recurrente/charge. A declined card is success false with the provider's message.
QCoro::Task<ChargeResult> chargeTerminal(ErpClient &api, TerminalCharge charge);

// POST connector/api/cash-register: the server's answer (the id in `data.id` or at the top).
QCoro::Task<Json> openCashRegister(ErpClient &api, OpenRegisterInput input);
// The register id of openCashRegister's answer: `data.id`, else the top-level `id`.
std::optional<std::int64_t> openedRegisterId(const Json &answer);
// The counted close of a register: POST api/pos/cash-register/{id}/close with
// `closing_amount`, `closing_note` (when given) and an idempotency key of its own. While any
// write of the tenant waits in the outbox, or the server is known to be away, the close is
// queued behind them, so the server has the register's sales before its close; an answer in
// doubt queues it too. A refusal throws, as the HTTP client would have thrown it.
enum class CloseDelivery { Sent, Queued };
QCoro::Task<CloseDelivery> closeCashRegister(SaleServices services, std::int64_t registerId, double closingAmount,
                                            QString note = {});

} // namespace tdx

namespace tdx::keys {
namespace name {
inline constexpr std::string_view sellById = "sell-by-id";
} // namespace name
// A sale looked up by the number typed in the sales list's search box, and all of them.
inline Json sellById(const QString &text) { return Json::array({detail::word(name::sellById), text.toStdString()}); }
inline Json sellByIdAll() { return Json::array({detail::word(name::sellById)}); }
} // namespace tdx::keys
