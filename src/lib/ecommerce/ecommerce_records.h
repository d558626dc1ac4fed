#pragma once
// The online store's records as the ERP sends them (connector/api/ecommerce), the bodies the
// console writes, and how statuses are named and coloured.
#include "host/json.h"
#include "lib/erp/reports.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tdx::ecommerce {

// A list row of an order.
struct Order {
    std::int64_t id = 0;
    QString uuid;
    QString order_type;
    QString status;  // pending, paid, processing, shipped, delivered, cancelled, refunded, failed
    QString status_label;
    QString payment_status;  // pending, paid, failed, refunded
    QString payment_status_label;
    std::optional<QString> payment_gateway;
    double total = 0;
    QString total_formatted;
    std::optional<QString> currency;
    std::optional<QString> customer_name, customer_email, customer_phone;
    std::int64_t items_count = 0;
    std::optional<QString> tracking_number;
    std::optional<std::int64_t> transaction_id;
    std::optional<QString> invoice_no;
    std::optional<QString> created_at;
};

struct OrderItem {
    QString name;
    double quantity = 0;
    double unit_price = 0;
    double total = 0;
};

struct Address {
    QString line1, line2, city, state, zip, country;
};

struct OrderContact {
    std::int64_t id = 0;
    QString name;
};

struct OrderDetail : Order {
    double subtotal = 0, tax_amount = 0, shipping_amount = 0, discount_amount = 0;
    std::optional<QString> shipping_method;
    std::optional<Address> shipping_address, billing_address;
    std::optional<QString> payment_id;
    std::vector<OrderItem> items;
    std::optional<OrderContact> contact;
};

struct StoreProduct {
    std::int64_t id = 0;  // the store entry: every store-product call names this one
    std::int64_t product_id = 0;
    std::optional<std::int64_t> variation_id;
    QString display_name;
    std::optional<QString> sku, category, display_image;
    double display_price = 0;
    QString price_type;  // default, group, custom
    QString price_type_label;
    std::optional<double> custom_price;
    std::optional<std::int64_t> selling_price_group_id;
    bool published = false;
    bool featured = false;
    bool show_stock = false;
    double stock = 0;
    std::optional<std::int64_t> sort_order;
};

// An ERP product the store does not carry yet.
struct AvailableProduct {
    std::int64_t id = 0;
    QString name;
    std::optional<QString> sku;
    QString type;
    std::optional<QString> category;
    std::int64_t variations_count = 0;
    double price = 0;
    std::optional<QString> image;
};

struct EcommerceStatus {
    bool module_active = false;
    bool is_active = false;
    std::optional<QString> store_name, store_slug, custom_domain, currency;
};

struct Dashboard {
    std::int64_t product_count = 0, published_count = 0, order_count = 0, pending_orders = 0, paid_orders = 0,
                 need_fulfillment = 0;
    double total_revenue = 0;
    std::vector<Order> recent_orders;
};

struct IdName {
    std::int64_t id = 0;
    QString name;
};

struct ValueLabel {
    QString value, label;
};

struct EcommerceMeta {
    std::vector<IdName> categories, price_groups;
    std::vector<ValueLabel> price_types;
};

// A page of orders with the server's status tables, in the order the server sent them.
struct OrdersPage {
    std::vector<Order> data;
    PageMeta meta;
    std::vector<std::pair<QString, QString>> statuses, payment_statuses;
};

struct StoreProductsPage {
    std::vector<StoreProduct> data;
    PageMeta meta;
    std::int64_t published_count = 0, total_count = 0;
};

struct AvailableProductsPage {
    std::vector<AvailableProduct> data;
    PageMeta meta;
};

struct OrderQuery {
    QString status, payment_status, search, date_from, date_to;
    std::optional<std::int64_t> per_page, page;
};

struct StoreProductQuery {
    QString search;
    std::optional<std::int64_t> category_id;
    QString published;  // "1", "0" or empty
    std::optional<std::int64_t> page;
};

struct AvailableQuery {
    QString search;
    std::optional<std::int64_t> category_id;
    QString type;
    std::optional<std::int64_t> page;
};

struct StatusChange {
    bool success = false;
    std::optional<Order> order;
};

struct TransactionResult {
    bool success = false;
    std::optional<QString> invoice_no;
    std::optional<std::int64_t> transaction_id;
    std::optional<QString> msg;
};

// Every member optional; a member left unset is not sent. `custom_price` and
// `selling_price_group_id` are sent as null when set to "none" (the outer optional set, the
// inner one empty).
struct ProductUpdateInput {
    std::optional<QString> custom_name, custom_description, price_type;
    std::optional<std::optional<double>> custom_price;
    std::optional<std::optional<std::int64_t>> selling_price_group_id;
    std::optional<bool> published, featured, show_stock;
    std::optional<std::int64_t> sort_order;
};

struct BulkStoreInput {
    std::vector<std::int64_t> product_ids;
    std::optional<QString> price_type;
    std::optional<double> custom_price;
    std::optional<std::int64_t> selling_price_group_id;
    std::optional<bool> published, featured;
};

struct ProductUpdateResult {
    bool success = false;
    std::optional<StoreProduct> product;
};

void from_json(const Json &j, Order &o);
void from_json(const Json &j, OrderItem &i);
void from_json(const Json &j, OrderDetail &o);
void from_json(const Json &j, StoreProduct &p);
void from_json(const Json &j, AvailableProduct &p);
void from_json(const Json &j, EcommerceStatus &s);
void from_json(const Json &j, Dashboard &d);
void from_json(const Json &j, EcommerceMeta &m);
void to_json(Json &j, const ProductUpdateInput &in);
void to_json(Json &j, const BulkStoreInput &in);

// The order statuses and payment statuses in the order the console lists them, with their
// Spanish label and CSS colour.
struct StatusStyle {
    const char *key;
    const char *label;
    const char *colour;
};
const std::vector<StatusStyle> &orderStatuses();
const std::vector<StatusStyle> &paymentStatuses();
// The colour of a status; empty for an unknown one (the chip then paints its default).
QString orderStatusColour(const QString &status);
QString paymentStatusColour(const QString &status);
// The label of the console's own table; the key itself for an unknown one.
QString orderStatusLabel(const QString &status);

// "#" and the first 8 characters of the uuid.
QString shortUuid(const QString &uuid);
// The first 16 characters of `created_at` ("YYYY-MM-DD HH:MM").
QString shortCreatedAt(const std::optional<QString> &createdAt);
// The buyer's name, or "Consumidor Final".
QString customerOf(const Order &order);
// The non-empty members of an address joined by ", "; empty for none.
QString addressText(const std::optional<Address> &address);

// The public store's address: "https://" + the custom domain when there is one; else the store
// origin + "/tienda/" + the slug when both are known; else none.
std::optional<QString> publicStoreAddress(const EcommerceStatus &status, const QString &storeOrigin);

} // namespace tdx::ecommerce
