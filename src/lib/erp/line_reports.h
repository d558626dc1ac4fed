#pragma once
// The ERP's paged reports of product lines and payments: purchases and sales broken down by
// article, payments made to suppliers and payments received from customers. Each answers one
// page {data: [...], meta: {...}} for a ReportQuery; pagedOf<Row> reads it.
#include "host/json.h"
#include "lib/erp/reports.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace tdx {

class ErpClient;

struct ProductPurchaseRow {
    QString product_name;
    std::optional<QString> sub_sku, supplier, ref_no, unit;
    QString transaction_date;
    double unit_purchase_price = 0, purchase_qty = 0, subtotal = 0;
};
void from_json(const Json &j, ProductPurchaseRow &r);

struct ProductSellRow {
    QString product_name;
    std::optional<QString> sub_sku, customer, invoice_no, unit;
    QString transaction_date;
    double unit_sale_price = 0, sell_qty = 0, subtotal = 0;
};
void from_json(const Json &j, ProductSellRow &r);

struct PurchasePaymentRow {
    std::optional<QString> supplier, ref_no, method, payment_ref_no;
    QString paid_on;  // "YYYY-MM-DD HH:MM:SS"
    double amount = 0;
};
void from_json(const Json &j, PurchasePaymentRow &r);

struct SellPaymentRow {
    std::optional<QString> customer, invoice_no, method, payment_ref_no, customer_group;
    QString paid_on;
    int is_return = 0;  // 1: money handed back to the customer
    double amount = 0;
};
void from_json(const Json &j, SellPaymentRow &r);

// GET connector/api/{product-purchase,product-sell,purchase-payment,sell-payment}-report +
// reportQs: the whole paged answer. A refusal sent with HTTP 200 throws like an error status,
// so it never reads as an empty page.
QCoro::Task<Json> getProductPurchaseReport(ErpClient &api, ReportQuery query);
QCoro::Task<Json> getProductSellReport(ErpClient &api, ReportQuery query);
QCoro::Task<Json> getPurchasePaymentReport(ErpClient &api, ReportQuery query);
QCoro::Task<Json> getSellPaymentReport(ErpClient &api, ReportQuery query);

// A quantity as the reports show it: es-GT digit grouping, up to three decimals without trailing
// zeros, then the unit when there is one ("1,250.5 kg", "12").
QString quantityText(double quantity, const std::optional<QString> &unit = std::nullopt);

} // namespace tdx
