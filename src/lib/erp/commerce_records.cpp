/*
 * Converts the catalog, business and payment records between JSON and C++ structs. The JSON
 * library finds these overloads by argument type, so get<T>() and Json(value) elsewhere, as in
 * catalog.cpp, end up here, and nested records reach each other the same way. Records read from
 * the ERP have both directions under the same keys, so a key changed on one side must change on
 * the other or the field is lost when a written record is read back. Filters, queries and write
 * bodies have only to_json. Optional members keep "absent" apart from zero or empty text, a
 * difference the price and stock helpers depend on.
 */
#include "lib/erp/commerce_records.h"

#include "lib/num.h"

#include <cctype>
#include <cmath>
#include <limits>

namespace tdx {


namespace {

using wire::put;

// No list leaves the key out, while an empty list is written as [], so the two stay distinct in
// the JSON.
template <typename T>
void putRecords(Json &j, const char *name, const std::optional<std::vector<T>> &list)
{
    if (!list) return;
    Json out = Json::array();
    for (const T &r : *list) out.push_back(Json(r));
    j[name] = std::move(out);
}

// Absent, null and any value that is not an object all give none, so an odd nested value does not
// fail the record around it. Errors thrown while reading an actual object still pass through.
template <typename T>
std::optional<T> optRecord(const Json &record, const char *name)
{
    if (!record.is_object()) return std::nullopt;
    const auto it = record.find(name);
    if (it == record.end() || !it->is_object()) return std::nullopt;
    return it->template get<T>();
}

std::optional<int> optFlag(const Json &record, const char *name)
{
    const auto v = wire::optId(record, name);
    // The range check comes before the narrowing cast: with a 32-bit int, 4294967297 would
    // otherwise turn into 1 and read as a flag that is on.
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(*v);
}

} // namespace

// ---- locations -------------------------------------------------------------------------

void from_json(const Json &j, BusinessLocation &r)
{
    r.id = wire::id(j, "id");
    r.name = wire::text(j, "name");
    // Text here, while the stock records read a key of the same name as a numeric id.
    r.location_id = wire::optText(j, "location_id");
}
void to_json(Json &j, const BusinessLocation &r)
{
    // The assignment replaces whatever j held, so in these writers it comes before any put; a
    // field written earlier would be lost.
    j = Json{{"id", r.id}, {"name", toStd(r.name)}};
    put(j, "location_id", r.location_id);
}

void from_json(const Json &j, LocationPaymentMethod &r)
{
    r.name = wire::text(j, "name");
    r.label = wire::text(j, "label");
    r.account_id = wire::optId(j, "account_id");
}
void to_json(Json &j, const LocationPaymentMethod &r)
{
    j = Json{{"name", toStd(r.name)}, {"label", toStd(r.label)}};
    // Written even when there is none, as an explicit null, so the key is present in the output
    // either way.
    j["account_id"] = r.account_id ? Json(*r.account_id) : Json(nullptr);
}

void from_json(const Json &j, LocationDetail &r)
{
    // The cast selects the base overload; without it the call would resolve to this same function
    // and recurse without end.
    from_json(j, static_cast<BusinessLocation &>(r));
    r.payment_methods = optRecords<LocationPaymentMethod>(j, "payment_methods");
    r.mobile = wire::optText(j, "mobile");
    r.email = wire::optText(j, "email");
    r.city = wire::optText(j, "city");
    r.website = wire::optText(j, "website");
    r.invoice_scheme_id = wire::optId(j, "invoice_scheme_id");
    r.invoice_layout_id = wire::optId(j, "invoice_layout_id");
}
void to_json(Json &j, const LocationDetail &r)
{
    // The base part goes first because it assigns j as a whole and would wipe the fields added
    // below. The cast avoids endless recursion, as in the reader.
    to_json(j, static_cast<const BusinessLocation &>(r));
    putRecords(j, "payment_methods", r.payment_methods);
    put(j, "mobile", r.mobile);
    put(j, "email", r.email);
    put(j, "city", r.city);
    put(j, "website", r.website);
    put(j, "invoice_scheme_id", r.invoice_scheme_id);
    put(j, "invoice_layout_id", r.invoice_layout_id);
}

// ---- business --------------------------------------------------------------------------

void from_json(const Json &j, BusinessCurrency &r)
{
    r.code = wire::optText(j, "code");
    r.symbol = wire::optText(j, "symbol");
}
void to_json(Json &j, const BusinessCurrency &r)
{
    // Starts as an object so that a currency with neither field becomes {}; a null would be read
    // back by optRecord as no currency at all.
    j = Json::object();
    put(j, "code", r.code);
    put(j, "symbol", r.symbol);
}

void from_json(const Json &j, BusinessDetails &r)
{
    r.name = wire::text(j, "name");
    r.currency = optRecord<BusinessCurrency>(j, "currency");
    r.currency_symbol = wire::optText(j, "currency_symbol");
    // Cleared first because the assignment below runs only when the key is there; a reused record
    // would otherwise keep its old settings.
    r.pos_settings.reset();
    // The settings are kept as raw JSON in whatever shape they came, with null counting as absent,
    // and to_json writes them back unchanged.
    if (j.is_object())
        if (const auto it = j.find("pos_settings"); it != j.end() && !it->is_null()) r.pos_settings = *it;
}
void to_json(Json &j, const BusinessDetails &r)
{
    j = Json{{"name", toStd(r.name)}};
    if (r.currency) j["currency"] = Json(*r.currency);
    put(j, "currency_symbol", r.currency_symbol);
    if (r.pos_settings) j["pos_settings"] = *r.pos_settings;
}

void from_json(const Json &j, PriceGroup &r)
{
    r.id = wire::id(j, "id");
    r.name = wire::text(j, "name");
}
void to_json(Json &j, const PriceGroup &r) { j = Json{{"id", r.id}, {"name", toStd(r.name)}}; }

// ---- taxonomy, brands, units, taxes ----------------------------------------------------

void from_json(const Json &j, Category &r)
{
    r.id = wire::id(j, "id");
    r.name = wire::text(j, "name");
    r.parent_id = wire::optId(j, "parent_id");
    r.short_code = wire::optText(j, "short_code");
    // Recursive: each sub-category is read by this same function, so the tree is as deep as the
    // answer nests it.
    r.sub_categories = optRecords<Category>(j, "sub_categories");
}
void to_json(Json &j, const Category &r)
{
    j = Json{{"id", r.id}, {"name", toStd(r.name)}};
    put(j, "parent_id", r.parent_id);
    put(j, "short_code", r.short_code);
    // The mirror of the reader: each child is converted by this function again.
    putRecords(j, "sub_categories", r.sub_categories);
}

void from_json(const Json &j, CategoryOption &r)
{
    r.id = wire::id(j, "id");
    r.name = wire::text(j, "name");
    // A missing or out-of-range level becomes 0, the level flattenCategories gives to roots.
    r.level = optFlag(j, "level").value_or(0);
}
void to_json(Json &j, const CategoryOption &r) { j = Json{{"id", r.id}, {"name", toStd(r.name)}, {"level", r.level}}; }

void from_json(const Json &j, Brand &r)
{
    r.id = wire::id(j, "id");
    r.name = wire::text(j, "name");
}
void to_json(Json &j, const Brand &r) { j = Json{{"id", r.id}, {"name", toStd(r.name)}}; }

void from_json(const Json &j, Unit &r)
{
    r.id = wire::id(j, "id");
    r.actual_name = wire::text(j, "actual_name");
    r.short_name = wire::text(j, "short_name");
}
void to_json(Json &j, const Unit &r)
{
    j = Json{{"id", r.id}, {"actual_name", toStd(r.actual_name)}, {"short_name", toStd(r.short_name)}};
}

void from_json(const Json &j, Tax &r)
{
    r.id = wire::id(j, "id");
    r.name = wire::text(j, "name");
    r.amount = wire::num(j, "amount");
}
void to_json(Json &j, const Tax &r) { j = Json{{"id", r.id}, {"name", toStd(r.name)}, {"amount", r.amount}}; }

// ---- stock report ----------------------------------------------------------------------

void from_json(const Json &j, ProductStockRow &r)
{
    // The ids are optional in a stock row, so code that matches rows to products has to check them
    // first.
    r.product_id = wire::optId(j, "product_id");
    r.variation_id = wire::optId(j, "variation_id");
    r.product = wire::optText(j, "product");
    r.sku = wire::optText(j, "sku");
    r.unit = wire::optText(j, "unit");
    r.location_id = wire::optId(j, "location_id");
    r.location_name = wire::optText(j, "location_name");
    r.category_name = wire::optText(j, "category_name");
    r.stock = wire::num(j, "stock");
    // Optional, unlike the stock above, so a product with no alert level can be told from one
    // whose level is 0.
    r.alert_quantity = wire::optNum(j, "alert_quantity");
    r.total_sold = wire::optNum(j, "total_sold");
    r.unit_price = wire::optNum(j, "unit_price");
    r.product_image_url = wire::optText(j, "product_image_url");
}
void to_json(Json &j, const ProductStockRow &r)
{
    j = Json::object();
    put(j, "product_id", r.product_id);
    put(j, "variation_id", r.variation_id);
    put(j, "product", r.product);
    put(j, "sku", r.sku);
    put(j, "unit", r.unit);
    put(j, "location_id", r.location_id);
    put(j, "location_name", r.location_name);
    put(j, "category_name", r.category_name);
    j["stock"] = r.stock;
    put(j, "alert_quantity", r.alert_quantity);
    put(j, "total_sold", r.total_sold);
    put(j, "unit_price", r.unit_price);
    put(j, "product_image_url", r.product_image_url);
}

void to_json(Json &j, const StockFilters &r)
{
    // An object even when no filter is set, as with the default argument of getProductStock, so qs
    // gets {} and not null. The keys become URL parameters, not a body.
    j = Json::object();
    put(j, "location_id", r.location_id);
    put(j, "category_id", r.category_id);
    put(j, "brand_id", r.brand_id);
    put(j, "product_id", r.product_id);
}

// ---- products --------------------------------------------------------------------------

void from_json(const Json &j, GroupPrice &r)
{
    // This is the id productPriceForGroup compares with the requested group.
    r.price_group_id = wire::id(j, "price_group_id");
    r.price_inc_tax = wire::num(j, "price_inc_tax");
}
void to_json(Json &j, const GroupPrice &r)
{
    j = Json{{"price_group_id", r.price_group_id}, {"price_inc_tax", r.price_inc_tax}};
}

void from_json(const Json &j, VariationLocationDetail &r)
{
    // Optional: a row without a branch matches none in knownStock, and its quantity is then
    // ignored.
    r.location_id = wire::optId(j, "location_id");
    r.qty_available = wire::num(j, "qty_available");
}
void to_json(Json &j, const VariationLocationDetail &r)
{
    j = Json::object();
    put(j, "location_id", r.location_id);
    j["qty_available"] = r.qty_available;
}

void from_json(const Json &j, ProductVariationRow &r)
{
    r.id = wire::id(j, "id");
    r.name = wire::optText(j, "name");
    r.sub_sku = wire::optText(j, "sub_sku");
    // Read as optional because productPrice falls back to default_sell_price only when this one is
    // absent; a plain 0 for a missing price would block that fallback and sell at 0.
    r.sell_price_inc_tax = wire::optNum(j, "sell_price_inc_tax");
    r.default_sell_price = wire::optNum(j, "default_sell_price");
    r.default_purchase_price = wire::optNum(j, "default_purchase_price");
    r.variation_value = wire::optText(j, "variation_value");
    r.group_prices = optRecords<GroupPrice>(j, "group_prices");
    // No list and a list without the branch mean the same to knownStock: 0 for a tracked product.
    r.variation_location_details = optRecords<VariationLocationDetail>(j, "variation_location_details");
}
void to_json(Json &j, const ProductVariationRow &r)
{
    j = Json{{"id", r.id}};
    put(j, "name", r.name);
    put(j, "sub_sku", r.sub_sku);
    put(j, "sell_price_inc_tax", r.sell_price_inc_tax);
    put(j, "default_sell_price", r.default_sell_price);
    put(j, "default_purchase_price", r.default_purchase_price);
    put(j, "variation_value", r.variation_value);
    putRecords(j, "group_prices", r.group_prices);
    putRecords(j, "variation_location_details", r.variation_location_details);
}

// Only the variations are kept, so any other key of the group is gone once the record is written
// out again.
void from_json(const Json &j, ProductVariationGroup &r) { r.variations = optRecords<ProductVariationRow>(j, "variations"); }
void to_json(Json &j, const ProductVariationGroup &r)
{
    j = Json::object();
    putRecords(j, "variations", r.variations);
}

// Only the name is read, so a product cannot be matched to a Unit by id through this reference.
void from_json(const Json &j, ProductUnitRef &r) { r.actual_name = wire::optText(j, "actual_name"); }
void to_json(Json &j, const ProductUnitRef &r)
{
    j = Json::object();
    put(j, "actual_name", r.actual_name);
}

void from_json(const Json &j, NamedRef &r) { r.name = wire::optText(j, "name"); }
void to_json(Json &j, const NamedRef &r)
{
    j = Json::object();
    put(j, "name", r.name);
}

void from_json(const Json &j, Product &r)
{
    r.id = wire::id(j, "id");
    r.name = wire::text(j, "name");
    r.sku = wire::optText(j, "sku");
    r.type = wire::optText(j, "type");
    r.image_url = wire::optText(j, "image_url");
    r.category_id = wire::optId(j, "category_id");
    r.brand_id = wire::optId(j, "brand_id");
    // Kept as an optional int and not a bool: knownStock treats only 1 as tracked, and an absent
    // flag as untracked.
    r.enable_stock = optFlag(j, "enable_stock");
    // For these three references a value that is not an object, such as a bare name, reads as none
    // and the product still loads.
    r.unit = optRecord<ProductUnitRef>(j, "unit");
    r.brand = optRecord<NamedRef>(j, "brand");
    r.category = optRecord<NamedRef>(j, "category");
    r.product_variations = optRecords<ProductVariationGroup>(j, "product_variations");
}
void to_json(Json &j, const Product &r)
{
    j = Json{{"id", r.id}, {"name", toStd(r.name)}};
    put(j, "sku", r.sku);
    put(j, "type", r.type);
    put(j, "image_url", r.image_url);
    put(j, "category_id", r.category_id);
    put(j, "brand_id", r.brand_id);
    put(j, "enable_stock", r.enable_stock);
    // Left out when there is none, which optRecord reads back as none, so the references survive
    // being written and read again.
    if (r.unit) j["unit"] = Json(*r.unit);
    if (r.brand) j["brand"] = Json(*r.brand);
    if (r.category) j["category"] = Json(*r.category);
    putRecords(j, "product_variations", r.product_variations);
}

void to_json(Json &j, const ProductQuery &r)
{
    // These keys are the parameter names getProducts puts in its URL, so renaming one changes the
    // request itself.
    j = Json::object();
    put(j, "location_id", r.location_id);
    put(j, "category_id", r.category_id);
    put(j, "brand_id", r.brand_id);
    put(j, "name", r.name);
    put(j, "per_page", r.per_page);
    put(j, "page", r.page);
}

void to_json(Json &j, const NewProduct &r)
{
    // The name and the unit are written outright, since a new product always carries both; the
    // remaining fields go through put.
    j = Json{{"name", toStd(r.name)}, {"unit_id", r.unit_id}};
    put(j, "category_id", r.category_id);
    put(j, "brand_id", r.brand_id);
    put(j, "tax", r.tax);
    put(j, "sku", r.sku);
    put(j, "single_dpp", r.single_dpp);
    put(j, "single_dsp_inc_tax", r.single_dsp_inc_tax);
    put(j, "alert_quantity", r.alert_quantity);
    put(j, "enable_stock", r.enable_stock);
    put(j, "image", r.image);
}

void to_json(Json &j, const ProductChanges &r)
{
    // Starts empty, and even name and unit_id go through put, so unlike a new product a change has
    // no field it must carry. A product field added to one of the two writers usually belongs in
    // the other as well.
    j = Json::object();
    put(j, "name", r.name);
    put(j, "unit_id", r.unit_id);
    put(j, "category_id", r.category_id);
    put(j, "brand_id", r.brand_id);
    put(j, "tax", r.tax);
    put(j, "sku", r.sku);
    put(j, "single_dpp", r.single_dpp);
    put(j, "single_dsp_inc_tax", r.single_dsp_inc_tax);
    put(j, "alert_quantity", r.alert_quantity);
    put(j, "enable_stock", r.enable_stock);
    put(j, "image", r.image);
}

void to_json(Json &j, const NewCategory &r)
{
    // No category_type is written here; createCategory adds it to the body before sending.
    j = Json{{"name", toStd(r.name)}};
    put(j, "parent_id", r.parent_id);
    put(j, "short_code", r.short_code);
}

void to_json(Json &j, const NewBrand &r)
{
    j = Json{{"name", toStd(r.name)}};
    put(j, "description", r.description);
}

// ---- payments --------------------------------------------------------------------------

void from_json(const Json &j, PaymentAccount &r)
{
    r.id = wire::id(j, "id");
    r.name = wire::text(j, "name");
    r.account_number = wire::optText(j, "account_number");
}
void to_json(Json &j, const PaymentAccount &r)
{
    j = Json{{"id", r.id}, {"name", toStd(r.name)}};
    // An explicit null when there is no number, like account_id of a branch's payment method.
    j["account_number"] = r.account_number ? Json(toStd(*r.account_number)) : Json(nullptr);
}

std::optional<QString> PaymentMethodCatalog::label(const QString &key) const
{
    // A linear scan with an exact, case-sensitive match; the first entry with the key wins, and an
    // unknown key gives none, not an empty label.
    for (const auto &[k, v] : entries)
        if (k == key) return v;
    return std::nullopt;
}

void from_json(const Json &j, PaymentMethodCatalog &r)
{
    // Entries are appended below, so without clearing, reading into a used catalog would keep the
    // old methods beside the new ones.
    r.entries.clear();
    // An answer that is not an object leaves the catalog empty and does not throw, so
    // getPaymentMethods reports such an answer as no methods.
    if (!j.is_object()) return;
    // A method whose label is null is dropped: {"cash": "Efectivo", "card": null} leaves only the
    // cash entry. Other values become labels through jsonText.
    for (const auto &[key, value] : j.items())
        if (!value.is_null()) r.entries.emplace_back(toQString(key), jsonText(value));
}
void to_json(Json &j, const PaymentMethodCatalog &r)
{
    j = Json::object();
    // Entries turn back into object keys, so if a catalog built by hand repeats a key, the last
    // label is the one written, while label() returns the first.
    for (const auto &[k, v] : r.entries) j[toStd(k)] = toStd(v);
}

} // namespace tdx
