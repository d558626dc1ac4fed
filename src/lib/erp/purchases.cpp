/*
 * Carries purchases between the ERP's JSON and the program's structs, lists and creates them, and
 * derives a status label and a due date. Two shapes are kept apart: Purchase is what the ERP
 * returns and is written back with its amounts unchanged, while NewPurchase is the body of a
 * creation and has its amounts rounded on the way out. createPurchase joins them, posting the
 * second and reading the answer as the first.
 */
#include "lib/erp/purchases.h"

#include "lib/api.h"
#include "lib/erp/commerce_records.h"
#include "lib/dates.h"
#include "lib/money.h"
#include "lib/num.h"
#include "lib/wire.h"

namespace tdx {

namespace {

const QString kPurchasePath = QStringLiteral("connector/api/purchase");

using wire::member;
using wire::optId;
using wire::optNum;
using wire::optText;

using wire::put;

// An unset value leaves the key out altogether; it is not sent as null.
void putId(Json &j, const char *key, const std::optional<std::int64_t> &v)
{
    if (v) j[key] = *v;
}

// Amounts go out in cents, as the form computed them.
void putMoney(Json &j, const char *key, const std::optional<double> &v)
{
    if (v) j[key] = roundMoney(*v);
}

} // namespace

// ---- records ----

void to_json(Json &j, const PurchaseLine &l)
{
    j = Json{{"product_id", l.product_id}, {"variation_id", l.variation_id}, {"quantity", l.quantity},
             {"purchase_price", l.purchase_price}};
}

void from_json(const Json &j, PurchaseLine &l)
{
    l = PurchaseLine{};
    // A line without a readable product or variation gets id 0 rather than failing, so 0 has to be
    // treated as "no id" by whoever uses the line.
    l.product_id = optId(j, "product_id").value_or(0);
    l.variation_id = optId(j, "variation_id").value_or(0);
    l.quantity = toNum(j, "quantity");
    l.purchase_price = toNum(j, "purchase_price");
}

void to_json(Json &j, const Purchase &p)
{
    j = Json::object();
    j["id"] = p.id;
    put(j, "ref_no", p.ref_no);
    j["transaction_date"] = toStd(p.transaction_date);
    put(j, "status", p.status);
    put(j, "payment_status", p.payment_status);
    j["final_total"] = p.final_total;
    put(j, "total_before_tax", p.total_before_tax);
    put(j, "tax_amount", p.tax_amount);
    put(j, "shipping_charges", p.shipping_charges);
    put(j, "additional_expense_value_1", p.additional_expense_value_1);
    put(j, "additional_expense_value_2", p.additional_expense_value_2);
    putId(j, "location_id", p.location_id);
    putId(j, "contact_id", p.contact_id);
    put(j, "pay_term_number", p.pay_term_number);
    put(j, "pay_term_type", p.pay_term_type);
    if (p.contact) j["contact"] = *p.contact;
    // Written only when set, so a purchase read without its lines does not turn into one with an
    // empty list when it is serialised.
    if (p.purchase_lines) j["purchase_lines"] = *p.purchase_lines;
    if (p.payment_lines) j["payment_lines"] = *p.payment_lines;
}

void from_json(const Json &j, Purchase &p)
{
    // Needed before the conditional assignments below: the contact and both lists are touched only
    // when the JSON has the right shape, so a reused Purchase would otherwise keep those of the
    // previous record. Anything but an object leaves the default purchase, with id 0.
    p = Purchase{};
    if (!j.is_object()) return;
    p.id = optId(j, "id").value_or(0);
    p.ref_no = optText(j, "ref_no");
    p.transaction_date = optText(j, "transaction_date").value_or(QString());
    p.status = optText(j, "status");
    p.payment_status = optText(j, "payment_status");
    p.final_total = toNum(j, "final_total");
    p.total_before_tax = optNum(j, "total_before_tax");
    p.tax_amount = optNum(j, "tax_amount");
    p.shipping_charges = optNum(j, "shipping_charges");
    p.additional_expense_value_1 = optNum(j, "additional_expense_value_1");
    p.additional_expense_value_2 = optNum(j, "additional_expense_value_2");
    p.location_id = optId(j, "location_id");
    p.contact_id = optId(j, "contact_id");
    p.pay_term_number = optNum(j, "pay_term_number");
    p.pay_term_type = optText(j, "pay_term_type");
    if (const Json *c = member(j, "contact"); c && c->is_object()) p.contact = c->get<Contact>();
    // An array, even an empty one, sets the member; an absent, null or otherwise shaped value
    // leaves it unset. Callers can thus tell a purchase without lines from an answer that did not
    // include them.
    if (const Json *lines = member(j, "purchase_lines"); lines && lines->is_array())
        p.purchase_lines = recordsOf<PurchaseLine>(*lines);
    if (const Json *paid = member(j, "payment_lines"); paid && paid->is_array())
        p.payment_lines = recordsOf<SellPaymentRecord>(*paid);
}

void to_json(Json &j, const PurchaseProductLine &l)
{
    j = Json{{"product_id", l.product_id}, {"variation_id", l.variation_id}, {"quantity", l.quantity},
             {"purchase_price", roundCost(l.purchase_price)}};  // a cost goes as typed: 0.125, not 0.13
    put(j, "discount_percent", l.discount_percent);
    put(j, "lot_number", l.lot_number);
    put(j, "exp_date", l.exp_date);
}

void to_json(Json &j, const NewPurchase &p)
{
    j = Json::object();
    j["location_id"] = p.location_id;
    j["contact_id"] = p.contact_id;
    j["transaction_date"] = toStd(p.transaction_date);
    put(j, "ref_no", p.ref_no);
    put(j, "status", p.status);
    put(j, "discount_type", p.discount_type);
    // A percentage is no amount of money: it goes out as given.
    put(j, "discount_amount", p.discount_amount);
    putId(j, "tax_id", p.tax_id);
    // Unlike the discount above, this is an amount of money, so it is rounded to cents, as are the
    // two additional expenses below. A shipping charge of 10.126 goes out as 10.13.
    putMoney(j, "shipping_charges", p.shipping_charges);
    put(j, "shipping_details", p.shipping_details);
    put(j, "additional_expense_key_1", p.additional_expense_key_1);
    putMoney(j, "additional_expense_value_1", p.additional_expense_value_1);
    put(j, "additional_expense_key_2", p.additional_expense_key_2);
    putMoney(j, "additional_expense_value_2", p.additional_expense_value_2);
    // Not an id: putId serves here because the term is an optional whole number and must also be
    // left out while unset.
    putId(j, "pay_term_number", p.pay_term_number);
    put(j, "pay_term_type", p.pay_term_type);
    put(j, "additional_notes", p.additional_notes);
    // Always written, even when there are no products, in contrast to the payments below, whose
    // key is missing while they are unset. Each element goes through the to_json of
    // PurchaseProductLine, which applies the cost rounding.
    j["products"] = p.products;
    if (p.payments) {
        Json payments = Json::array();
        for (const SellPaymentLine &line : *p.payments) {
            Json one = line;
            // The ERP books a payment without an account to none only when told so explicitly.
            if (!line.account_id) one["account_id"] = nullptr;
            payments.push_back(std::move(one));
        }
        j["payments"] = std::move(payments);
    }
}

// ---- calls ----

QCoro::Task<std::vector<Purchase>> listPurchases(ErpClient &api, PurchaseQuery query)
{
    Json q = Json::object();
    // Unset filters are put in as null for qs to drop, so an empty query asks for purchases of
    // every branch and contact.
    q["location_id"] = query.location_id ? Json(*query.location_id) : Json(nullptr);
    q["contact_id"] = query.contact_id ? Json(*query.contact_id) : Json(nullptr);
    q["per_page"] = query.per_page ? Json(*query.per_page) : Json(nullptr);
    const Json answer = co_await api.get(kPurchasePath + qs(q));
    co_return recordsOf<Purchase>(wire::readDataList(answer, "purchase-list"));
}

// Takes the purchase by value because the coroutine may suspend while the caller's own object goes
// away. The client is held by reference and must live until the task ends.
QCoro::Task<Purchase> createPurchase(ErpClient &api, NewPurchase purchase)
{
    std::optional<Json> body = Json(purchase);
    const Json answer = co_await api.post(kPurchasePath, std::move(body));
    // unwrapWrite throws on a refusal sent with HTTP 200. Reading the answer directly would turn
    // such a refusal into a default Purchase with id 0, which looks like a result.
    co_return wire::unwrapWrite(answer).get<Purchase>();
}

// ---- helpers ----

std::optional<QString> purchaseStatusLabel(const QString &status)
{
    if (status == QLatin1String("received")) return QStringLiteral("Recibida");
    if (status == QLatin1String("pending")) return QStringLiteral("Pendiente");
    if (status == QLatin1String("ordered")) return QStringLiteral("Solicitada");
    return std::nullopt;
}

// Takes the three values from a raw record, for callers that have not read it into a Purchase, and
// leaves the calculation to the overload that receives them one by one. Both overloads here only
// gather its arguments, so a change to the due-date rule belongs there.
std::optional<QDate> dueDate(const Json &record)
{
    return dueDate(wire::text(record, "transaction_date"), toNum(record, "pay_term_number"),
                   wire::text(record, "pay_term_type"));
}

std::optional<QDate> dueDate(const Purchase &purchase)
{
    // A purchase without a payment term passes 0 and an empty type on, so it is the called
    // overload that decides what a missing term means.
    return dueDate(purchase.transaction_date, purchase.pay_term_number.value_or(0),
                   purchase.pay_term_type.value_or(QString()));
}

} // namespace tdx
