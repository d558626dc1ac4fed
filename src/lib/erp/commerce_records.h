#pragma once
// Catalog and reference records as the ERP sends them: branches, the business, price groups,
// the product taxonomy, products with their variations and stock, payment methods and
// accounts. Wire names stay snake_case; numbers that may come as numeric text are read with
// toNum; unknown members are ignored and optional members are std::optional (null counts as
// absent). to_json writes what was read, so a record survives the query cache's JSON copy.
#include "host/json.h"
#include "lib/wire.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace tdx {


// A branch of the business.
struct BusinessLocation {
    long long id = 0;
    QString name;
    std::optional<QString> location_id;  // the business's own code for the branch
    bool operator==(const BusinessLocation &) const = default;
};

// One payment method enabled at a branch.
struct LocationPaymentMethod {
    QString name;   // method key: cash, card, cheque, bank_transfer, other, custom_pay_1 ...
    QString label;  // the business's label, shown to the cashier
    std::optional<long long> account_id;  // account its payments are booked to
    bool operator==(const LocationPaymentMethod &) const = default;
};

struct LocationDetail : BusinessLocation {
    std::optional<std::vector<LocationPaymentMethod>> payment_methods;  // only those enabled here
    std::optional<QString> mobile, email, city, website;
    std::optional<long long> invoice_scheme_id, invoice_layout_id;
    bool operator==(const LocationDetail &) const = default;
};

struct BusinessCurrency {
    std::optional<QString> code, symbol;
    bool operator==(const BusinessCurrency &) const = default;
};

struct BusinessDetails {
    QString name;
    std::optional<BusinessCurrency> currency;
    std::optional<QString> currency_symbol;
    // The point-of-sale settings object as sent; only allow_overselling is read from it.
    std::optional<Json> pos_settings;
    bool operator==(const BusinessDetails &) const = default;
};

// Selling price group.
struct PriceGroup {
    long long id = 0;
    QString name;
    bool operator==(const PriceGroup &) const = default;
};

struct Category {
    long long id = 0;
    QString name;
    std::optional<long long> parent_id;
    std::optional<QString> short_code;
    std::optional<std::vector<Category>> sub_categories;
    bool operator==(const Category &) const = default;
};

// A category flattened for pickers, which indent by level (0 for a root).
struct CategoryOption {
    long long id = 0;
    QString name;
    int level = 0;
    bool operator==(const CategoryOption &) const = default;
};

struct Brand {
    long long id = 0;
    QString name;
    bool operator==(const Brand &) const = default;
};

struct Unit {
    long long id = 0;
    QString actual_name;  // full name, shown in pickers
    QString short_name;
    bool operator==(const Unit &) const = default;
};

struct Tax {
    long long id = 0;
    QString name;
    double amount = 0;  // rate in percent
    bool operator==(const Tax &) const = default;
};

// One row of the stock report: one variation at one branch.
struct ProductStockRow {
    std::optional<long long> product_id, variation_id;
    std::optional<QString> product, sku, unit;
    std::optional<long long> location_id;
    std::optional<QString> location_name, category_name;
    double stock = 0;  // available now
    std::optional<double> alert_quantity, total_sold, unit_price;
    std::optional<QString> product_image_url;
    bool operator==(const ProductStockRow &) const = default;
};

struct StockFilters {
    std::optional<long long> location_id, category_id, brand_id, product_id;
};

// A variation's price under a selling price group.
struct GroupPrice {
    long long price_group_id = 0;
    double price_inc_tax = 0;
    bool operator==(const GroupPrice &) const = default;
};

// A variation's stock at one branch.
struct VariationLocationDetail {
    // Compared as a number: the ERP sends it as 3 or as "3".
    std::optional<long long> location_id;
    double qty_available = 0;
    bool operator==(const VariationLocationDetail &) const = default;
};

// A sellable variation; sale lines and stock are keyed by its id.
struct ProductVariationRow {
    long long id = 0;
    std::optional<QString> name, sub_sku;
    std::optional<double> sell_price_inc_tax;
    std::optional<double> default_sell_price;  // before tax; used only without the above
    std::optional<double> default_purchase_price;  // before tax; what a new purchase starts from
    std::optional<QString> variation_value;
    std::optional<std::vector<GroupPrice>> group_prices;
    // Absent when the product does not track stock. The sale screen's catalog is read for one
    // branch, so a tracked variation carries that branch's row.
    std::optional<std::vector<VariationLocationDetail>> variation_location_details;
    bool operator==(const ProductVariationRow &) const = default;
};

struct ProductVariationGroup {
    std::optional<std::vector<ProductVariationRow>> variations;
    bool operator==(const ProductVariationGroup &) const = default;
};

struct ProductUnitRef {
    std::optional<QString> actual_name;
    bool operator==(const ProductUnitRef &) const = default;
};

struct NamedRef {
    std::optional<QString> name;
    bool operator==(const NamedRef &) const = default;
};

struct Product {
    long long id = 0;
    QString name;
    std::optional<QString> sku;  // also the barcode a scan is matched against
    std::optional<QString> type;
    std::optional<QString> image_url;
    std::optional<long long> category_id, brand_id;
    // 1 when the ERP tracks stock; 0 or absent for services and open items, which the stock
    // guard never blocks. Numeric text ("1") counts as the number.
    std::optional<int> enable_stock;
    std::optional<ProductUnitRef> unit;
    std::optional<NamedRef> brand, category;
    std::optional<std::vector<ProductVariationGroup>> product_variations;
    bool operator==(const Product &) const = default;
};

struct ProductQuery {
    std::optional<long long> location_id, category_id, brand_id;
    std::optional<QString> name;
    std::optional<int> per_page, page;
};

// Payload of createProduct.
struct NewProduct {
    QString name;
    long long unit_id = 0;
    std::optional<long long> category_id, brand_id;
    std::optional<long long> tax;  // id of the tax that applies
    std::optional<QString> sku;
    std::optional<double> single_dpp;          // purchase price, before tax
    std::optional<double> single_dsp_inc_tax;  // selling price, tax included
    std::optional<double> alert_quantity;
    std::optional<int> enable_stock;
    std::optional<QString> image;  // base64 data URL
};

// Payload of updateProduct: only the members given are sent; the rest keep their values.
struct ProductChanges {
    std::optional<QString> name;
    std::optional<long long> unit_id, category_id, brand_id, tax;
    std::optional<QString> sku;
    std::optional<double> single_dpp, single_dsp_inc_tax, alert_quantity;
    std::optional<int> enable_stock;
    std::optional<QString> image;
};

struct NewCategory {
    QString name;
    std::optional<long long> parent_id;
    std::optional<QString> short_code;
};

struct NewBrand {
    QString name;
    std::optional<QString> description;
};

struct PaymentAccount {
    long long id = 0;
    QString name;
    std::optional<QString> account_number;
    bool operator==(const PaymentAccount &) const = default;
};

// The business's payment methods: method key to label ("cash" → "Efectivo"), in the order
// the server sent them.
struct PaymentMethodCatalog {
    std::vector<std::pair<QString, QString>> entries;
    std::optional<QString> label(const QString &key) const;
    bool operator==(const PaymentMethodCatalog &) const = default;
};

void from_json(const Json &j, BusinessLocation &r);
void to_json(Json &j, const BusinessLocation &r);
void from_json(const Json &j, LocationPaymentMethod &r);
void to_json(Json &j, const LocationPaymentMethod &r);
void from_json(const Json &j, LocationDetail &r);
void to_json(Json &j, const LocationDetail &r);
void from_json(const Json &j, BusinessCurrency &r);
void to_json(Json &j, const BusinessCurrency &r);
void from_json(const Json &j, BusinessDetails &r);
void to_json(Json &j, const BusinessDetails &r);
void from_json(const Json &j, PriceGroup &r);
void to_json(Json &j, const PriceGroup &r);
void from_json(const Json &j, Category &r);
void to_json(Json &j, const Category &r);
void from_json(const Json &j, CategoryOption &r);
void to_json(Json &j, const CategoryOption &r);
void from_json(const Json &j, Brand &r);
void to_json(Json &j, const Brand &r);
void from_json(const Json &j, Unit &r);
void to_json(Json &j, const Unit &r);
void from_json(const Json &j, Tax &r);
void to_json(Json &j, const Tax &r);
void from_json(const Json &j, ProductStockRow &r);
void to_json(Json &j, const ProductStockRow &r);
void to_json(Json &j, const StockFilters &r);
void from_json(const Json &j, GroupPrice &r);
void to_json(Json &j, const GroupPrice &r);
void from_json(const Json &j, VariationLocationDetail &r);
void to_json(Json &j, const VariationLocationDetail &r);
void from_json(const Json &j, ProductVariationRow &r);
void to_json(Json &j, const ProductVariationRow &r);
void from_json(const Json &j, ProductVariationGroup &r);
void to_json(Json &j, const ProductVariationGroup &r);
void from_json(const Json &j, ProductUnitRef &r);
void to_json(Json &j, const ProductUnitRef &r);
void from_json(const Json &j, NamedRef &r);
void to_json(Json &j, const NamedRef &r);
void from_json(const Json &j, Product &r);
void to_json(Json &j, const Product &r);
void to_json(Json &j, const ProductQuery &r);
void to_json(Json &j, const NewProduct &r);
void to_json(Json &j, const ProductChanges &r);
void to_json(Json &j, const NewCategory &r);
void to_json(Json &j, const NewBrand &r);
void from_json(const Json &j, PaymentAccount &r);
void to_json(Json &j, const PaymentAccount &r);
void from_json(const Json &j, PaymentMethodCatalog &r);
void to_json(Json &j, const PaymentMethodCatalog &r);

// A list member decoded record by record; elements that are not objects are skipped (the
// ERP pads some lists with nulls), none when the member is absent or not a list.
template <typename T>
std::optional<std::vector<T>> optRecords(const Json &record, const char *member)
{
    if (!record.is_object()) return std::nullopt;
    const auto it = record.find(member);
    if (it == record.end() || !it->is_array()) return std::nullopt;
    std::vector<T> out;
    out.reserve(it->size());
    for (const Json &e : *it)
        if (e.is_object()) out.push_back(e.template get<T>());
    return out;
}

// Every object of a JSON list as a record; anything but a list gives an empty list.
template <typename T>
std::vector<T> recordsOf(const Json &list)
{
    std::vector<T> out;
    if (!list.is_array()) return out;
    out.reserve(list.size());
    for (const Json &e : list)
        if (e.is_object()) out.push_back(e.template get<T>());
    return out;
}

// The same for a list a screen shows: a record that cannot be read is left out rather than
// failing the whole list (one odd row must not hide the others).
template <typename T>
std::vector<T> readableRecordsOf(const Json &list)
{
    std::vector<T> out;
    if (!list.is_array()) return out;
    out.reserve(list.size());
    for (const Json &e : list) {
        if (!e.is_object()) continue;
        try {
            out.push_back(e.template get<T>());
        } catch (const std::exception &) {
        }
    }
    return out;
}

} // namespace tdx
