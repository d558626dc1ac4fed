#pragma once
// Purchases of the ERP: goods bought from a supplier into a branch's stock. The records as the
// ERP returns them, the body of a new purchase, the two calls, and the labels of a purchase's
// goods status.
//
// A purchase is never queued offline: without a server its registration fails and nothing is
// sent later, so the person at the counter knows it was not recorded.
#include "host/json.h"
#include "lib/erp/contacts.h"
#include "lib/erp/sales.h"

#include <QCoroTask>
#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tdx {

class ErpClient;

// A product line of a purchase as the ERP returns it.
struct PurchaseLine {
    std::int64_t product_id = 0;
    std::int64_t variation_id = 0;
    double quantity = 0;
    double purchase_price = 0;
};

// A purchase as the ERP returns it.
struct Purchase {
    std::int64_t id = 0;
    std::optional<QString> ref_no;
    QString transaction_date;               // "YYYY-MM-DD HH:MM:SS"
    std::optional<QString> status;          // "received", "pending", "ordered"
    std::optional<QString> payment_status;  // "paid", "due", "partial" …
    double final_total = 0;
    // What the total is made of, when the ERP says: the lines after discounts, the tax, and
    // the shipping and additional expenses added on top.
    std::optional<double> total_before_tax, tax_amount, shipping_charges;
    std::optional<double> additional_expense_value_1, additional_expense_value_2;
    std::optional<std::int64_t> location_id, contact_id;
    std::optional<double> pay_term_number;
    std::optional<QString> pay_term_type;  // "days", "months"
    std::optional<Contact> contact;        // the supplier
    std::optional<std::vector<PurchaseLine>> purchase_lines;
    // What was paid, read like a sale's: a purchase may be partly paid while "due" or "partial".
    std::optional<std::vector<SellPaymentRecord>> payment_lines;
};

// A product line of a new purchase.
struct PurchaseProductLine {
    std::int64_t product_id = 0;
    std::int64_t variation_id = 0;
    double quantity = 0;
    double purchase_price = 0;                // unit cost before the line discount
    std::optional<double> discount_percent;   // 0–100, taken off the unit cost by the ERP
    std::optional<QString> lot_number;
    std::optional<QString> exp_date;
};

// The body of a new purchase. Optional members are left out of the body while unset.
struct NewPurchase {
    std::int64_t location_id = 0;
    std::int64_t contact_id = 0;  // the supplier
    QString transaction_date;     // local "YYYY-MM-DD HH:MM:SS"
    std::optional<QString> ref_no;
    std::optional<QString> status;         // "received", "pending", "ordered"
    std::optional<QString> discount_type;  // "fixed", "percentage"
    std::optional<double> discount_amount; // an amount, or a percentage for "percentage"
    std::optional<std::int64_t> tax_id;
    std::optional<double> shipping_charges;
    std::optional<QString> shipping_details;
    std::optional<QString> additional_expense_key_1;
    std::optional<double> additional_expense_value_1;
    std::optional<QString> additional_expense_key_2;
    std::optional<double> additional_expense_value_2;
    std::optional<std::int64_t> pay_term_number;
    std::optional<QString> pay_term_type;  // "days", "months"
    std::optional<QString> additional_notes;
    std::vector<PurchaseProductLine> products;
    // Payments made at registration. A line without an account goes out with `account_id` null.
    std::optional<std::vector<SellPaymentLine>> payments;
};

// A purchase list's filters; unset members are not sent.
struct PurchaseQuery {
    std::optional<std::int64_t> location_id, contact_id;
    std::optional<int> per_page;
};

void to_json(Json &j, const PurchaseLine &l);
void from_json(const Json &j, PurchaseLine &l);
void to_json(Json &j, const Purchase &p);
void from_json(const Json &j, Purchase &p);
void to_json(Json &j, const PurchaseProductLine &l);
void to_json(Json &j, const NewPurchase &p);

// GET connector/api/purchase with the query's set members: the answer's `data` list, in the
// server's order (newest first); empty when there is none.
QCoro::Task<std::vector<Purchase>> listPurchases(ErpClient &api, PurchaseQuery query = {});
// POST connector/api/purchase with the purchase; the stored purchase, read by wire::unwrapWrite
// (a refusal answered with HTTP 200 throws ApiError 400 with the server's words). Sent once,
// never retried nor queued.
QCoro::Task<Purchase> createPurchase(ErpClient &api, NewPurchase purchase);

// "Recibida", "Pendiente", "Solicitada" for "received", "pending", "ordered"; none for any other
// status.
std::optional<QString> purchaseStatusLabel(const QString &status);

// The day a purchase (or a sale) on credit falls due, from its `transaction_date`,
// `pay_term_number` (number or numeric text) and `pay_term_type`: see dueDate in lib/dates.h.
// None for a record without a date or a term.
std::optional<QDate> dueDate(const Json &record);
std::optional<QDate> dueDate(const Purchase &purchase);

} // namespace tdx
