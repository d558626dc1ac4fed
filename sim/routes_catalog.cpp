// Catalog and reference data under connector/api/: branches, price groups, the product
// taxonomy, brands, units, taxes, products with their variations and stock, the stock report,
// payment methods and payment accounts. Shapes follow the ERP: numbers as numeric text with four
// decimals, paging envelopes, single records sometimes wrapped in a one-element list.
#include "sim/route_helpers.h"
#include "sim/routes.h"
#include "sim/transaction_wire.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <set>

namespace tdx::sim {
namespace {

// An absent and an empty parameter both give nullopt, so "location_id=" means no filter rather
// than branch 0. The text is wrapped in Json so that intOf reads it by the same rules as a body
// field.
std::optional<int> intQuery(const Call &call, const std::string &name)
{
    const auto v = call.query(name);
    if (!v || v->empty()) return std::nullopt;
    return intOf(Json(*v));
}

std::string lower(std::string s)
{
    // std::tolower is undefined for negative values, and the bytes of UTF-8 text can be negative
    // where char is signed, hence the cast to unsigned char.
    for (char &c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// ---- locations ---------------------------------------------------------------------------

Json locationJson(const State &s, const SimLocation &l, bool withPaymentMethods)
{
    // Starts as an object so that a branch without payment methods is dumped as {} and not as
    // null. Entries are keyed by method name, and the account id is turned into text here, unlike
    // in `payment_methods` below.
    Json defaults = Json::object();
    for (const auto &m : l.paymentMethods)
        defaults[m.name] = {{"is_enabled", "1"}, {"account", m.accountId ? Json(std::to_string(*m.accountId)) : Json(nullptr)}};
    Json out = {
        {"id", l.id},
        {"business_id", s.business.id},
        {"location_id", l.code},
        {"name", l.name},
        {"landmark", nullptr},
        {"country", "Guatemala"},
        {"state", "Guatemala"},
        {"city", l.city},
        {"zip_code", "01001"},
        {"invoice_scheme_id", idOrNull(l.invoiceSchemeId)},
        {"invoice_layout_id", idOrNull(l.invoiceLayoutId)},
        {"selling_price_group_id", nullptr},
        {"print_receipt_on_invoice", 1},
        {"receipt_printer_type", "browser"},
        {"mobile", textOrNull(l.mobile)},
        {"alternate_number", nullptr},
        {"email", textOrNull(l.email)},
        {"website", textOrNull(l.website)},
        {"is_active", 1},
        // Stored by the ERP as JSON text inside the record.
        {"default_payment_accounts", dumpJson(defaults)},
    };
    // The branch list passes false and leaves the key out altogether; the single-branch route
    // passes true and gets the array, empty when the branch has no methods.
    if (withPaymentMethods) {
        Json methods = Json::array();
        for (const auto &m : l.paymentMethods)
            methods.push_back({{"name", m.name}, {"label", m.label}, {"account_id", idOrNull(m.accountId)}});
        out["payment_methods"] = methods;
    }
    return out;
}

// The access_all_locations permission wins over the user's own branch list. A user with neither
// the permission nor a listed branch gets an empty branch list, not an error.
bool canSeeLocation(const Call &call, int locationId)
{
    const auto &u = call.user();
    if (std::find(u.permissions.begin(), u.permissions.end(), "access_all_locations") != u.permissions.end()) return true;
    return std::find(u.locationIds.begin(), u.locationIds.end(), locationId) != u.locationIds.end();
}

// ---- taxonomy ----------------------------------------------------------------------------

Json categoryJson(const State &s, const SimCategory &c, bool nested)
{
    Json out = {
        {"id", c.id},
        {"name", c.name},
        {"business_id", s.business.id},
        {"short_code", textOrNull(c.shortCode)},
        {"parent_id", c.parentId},
        {"created_by", 1},
        {"category_type", "product"},
        {"description", textOrNull(c.description)},
        {"slug", nullptr},
    };
    // The inner call passes false, so the recursion ends after one level. With nesting on,
    // `sub_categories` is present even when it is empty; with nesting off, the key is missing.
    if (nested) {
        Json subs = Json::array();
        for (const auto &sub : s.categories)
            if (sub.parentId == c.id) subs.push_back(categoryJson(s, sub, false));
        out["sub_categories"] = subs;
    }
    return out;
}

// Used by both the brand list and the brand creation route, so a new brand comes back in the shape
// it will have in the list.
Json brandJson(const State &s, const SimBrand &b)
{
    return {{"id", b.id}, {"business_id", s.business.id}, {"name", b.name}, {"description", textOrNull(b.description)},
            {"created_by", 1}};
}

Json unitJson(const State &s, const SimUnit &u)
{
    return {{"id", u.id},           {"business_id", s.business.id}, {"actual_name", u.actualName},
            {"short_name", u.shortName}, {"allow_decimal", u.allowDecimal ? 1 : 0}, {"base_unit_id", nullptr},
            {"base_unit_multiplier", nullptr}, {"created_by", 1}};
}

// ---- products ----------------------------------------------------------------------------

// Stock rows of a variation, optionally for one branch only. Every fifth product sends its
// location ids as text, as some ERP installations do.
Json locationDetailsJson(const State &s, const SimProduct &p, const SimVariation &v, std::optional<int> onlyLocation)
{
    Json rows = Json::array();
    // The stock map is ordered by (variation, branch), so the smallest possible branch number
    // finds the first row of this variation, and the loop ends at the first row of another. With
    // keys (7,1), (7,3) and (8,1), variation 7 yields two rows.
    auto it = s.stock.lower_bound({v.id, std::numeric_limits<int>::min()});
    for (; it != s.stock.end() && it->first.first == v.id; ++it) {
        const int loc = it->first.second;
        if (onlyLocation && loc != *onlyLocation) continue;
        // The row id is calculated, not stored: variation 12 in branch 3 gives 12 * 10 + 3 = 123.
        rows.push_back({{"id", v.id * 10 + loc},
                        {"product_id", p.id},
                        {"product_variation_id", v.id},
                        {"variation_id", v.id},
                        {"location_id", p.id % 5 == 0 ? Json(std::to_string(loc)) : Json(loc)},
                        {"qty_available", decimal(it->second)}});
    }
    return rows;
}

// Builds the full product record used by the list, lookup, create and update routes.
// `onlyLocation` narrows just the stock rows, so a product with no stock in that branch is still
// returned, with an empty row list.
Json productJson(const State &s, const SimProduct &p, std::optional<int> onlyLocation)
{
    // These lookups return pointers that may be null, for instance when a product has no brand.
    // The record below tests each one and sends null in place of the nested object.
    const SimUnit *unit = s.unitById(p.unitId);
    const SimBrand *brand = s.brandById(p.brandId);
    const SimCategory *category = s.categoryById(p.categoryId);
    const SimCategory *sub = s.categoryById(p.subCategoryId);
    const SimTax *tax = s.taxById(p.taxId);

    Json variations = Json::array();
    for (const SimVariation &v : p.variations) {
        // Left as an empty array when the variation has no group prices, so readers find the key
        // on every variation.
        Json groups = Json::array();
        for (const auto &[groupId, price] : v.groupPrices)
            groups.push_back({{"variation_id", v.id}, {"price_group_id", groupId}, {"price_inc_tax", decimal(price)}});
        // The amount is a percentage and a product without tax counts as 0. A purchase price of
        // 100 with a tax of 12 gives a `dpp_inc_tax` of 100 * 1.12 = 112.
        const double taxRate = tax ? tax->amount : 0;
        Json row = {
            {"id", v.id},
            {"name", v.name},
            {"product_id", p.id},
            {"sub_sku", v.subSku},
            {"product_variation_id", v.id},
            {"variation_value_id", nullptr},
            {"default_purchase_price", decimal(v.purchasePrice)},
            {"dpp_inc_tax", decimal(v.purchasePrice * (1 + taxRate / 100.0))},
            {"profit_percent", "25.0000"},
            {"default_sell_price", decimal(v.sellPrice)},
            {"sell_price_inc_tax", decimal(v.sellPriceIncTax)},
            {"combo_variations", Json::array()},
            {"group_prices", groups},
        };
        // The ERP leaves the stock rows out for products it does not track.
        if (p.enableStock) row["variation_location_details"] = locationDetailsJson(s, p, v, onlyLocation);
        variations.push_back(row);
    }

    // All variations travel inside a single `product_variations` entry that takes the product's
    // own id, so readers have to go down one level to reach prices and stock.
    return {
        {"id", p.id},
        {"name", p.name},
        {"business_id", s.business.id},
        {"type", p.type},
        {"sub_unit_ids", nullptr},
        {"enable_stock", p.enableStock ? 1 : 0},
        {"alert_quantity", decimal(p.alertQuantity)},
        {"sku", p.sku},
        {"barcode_type", "EAN13"},
        {"expiry_period", nullptr},
        {"expiry_period_type", nullptr},
        {"enable_sr_no", 0},
        {"weight", nullptr},
        {"image", nullptr},
        {"image_url", textOrNull(p.imageUrl)},
        {"product_description", textOrNull(p.description)},
        {"created_by", 1},
        {"is_inactive", 0},
        {"not_for_selling", 0},
        {"category_id", idOrNull(p.categoryId)},
        {"sub_category_id", idOrNull(p.subCategoryId)},
        {"brand_id", idOrNull(p.brandId)},
        {"unit_id", p.unitId},
        {"tax", idOrNull(p.taxId)},
        {"tax_type", "inclusive"},
        {"unit", unit ? Json{{"id", unit->id}, {"actual_name", unit->actualName}, {"short_name", unit->shortName},
                             {"allow_decimal", unit->allowDecimal ? 1 : 0}}
                      : Json(nullptr)},
        {"brand", brand ? Json{{"id", brand->id}, {"name", brand->name}} : Json(nullptr)},
        {"category", category ? Json{{"id", category->id}, {"name", category->name}, {"short_code", category->shortCode}}
                              : Json(nullptr)},
        {"sub_category", sub ? Json{{"id", sub->id}, {"name", sub->name}} : Json(nullptr)},
        {"product_tax", tax ? Json{{"id", tax->id}, {"name", tax->name}, {"amount", tax->amount}} : Json(nullptr)},
        {"product_variations", Json::array({{
            {"id", p.id},
            {"variation_template_id", nullptr},
            {"name", "DUMMY"},
            {"product_id", p.id},
            {"is_dummy", 1},
            {"variations", variations},
        }})},
        {"product_locations", Json::array()},
    };
}

// Matches on either level, so filtering by a parent category also finds the products filed under
// its sub-categories, because setCategory stores both ids.
bool inCategory(const SimProduct &p, int categoryId) { return p.categoryId == categoryId || p.subCategoryId == categoryId; }

// The ERP keeps a category and a sub-category per product; a sub-category id given where a
// category is expected files the product under its parent.
void setCategory(const State &s, SimProduct &p, const Json &value)
{
    // An explicit null takes the product out of its category. Zero stands for "none" in both
    // fields.
    if (value.is_null()) {
        p.categoryId = p.subCategoryId = 0;
        return;
    }
    const auto id = intOf(value);
    const SimCategory *c = id ? s.categoryById(*id) : nullptr;
    // The lines below dereference `c`, so this relies on invalid() not returning. An id that
    // cannot be read and an id that does not exist are refused alike.
    if (!c) invalid("category_id", "La categoría seleccionada no es válida.");
    // With category 9 under parent 4, sending 9 stores category 4 and sub-category 9, while
    // sending 4 stores 4 and 0. The sub-category is written in both cases, so an old one never
    // stays behind under a new parent.
    p.categoryId = c->parentId ? c->parentId : c->id;
    p.subCategoryId = c->parentId ? c->id : 0;
}

// Returns the decoded bytes. A character outside the alphabet sets `ok` to false and gives an
// empty result; empty input also gives an empty result but leaves `ok` true, so callers who need
// content must test both.
std::string base64Decode(std::string_view in, bool &ok)
{
    // Built once, on the first call, and then shared. -1 marks bytes outside the alphabet, which
    // is why the table is filled before the 64 valid entries are set.
    static const auto table = [] {
        std::array<int, 256> t{};
        t.fill(-1);
        const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = i;
        return t;
    }();
    std::string out;
    out.reserve(in.size() * 3 / 4);
    int buffer = 0, bits = 0;
    ok = true;
    for (char c : in) {
        // Padding ends the input: whatever follows the first '=' is ignored, and text without
        // padding is accepted too.
        if (c == '=') break;
        if (c == '\n' || c == '\r') continue;
        const int v = table[static_cast<unsigned char>(c)];
        if (v < 0) {
            ok = false;
            return {};
        }
        // Each character adds six bits, and a byte is taken off as soon as eight are waiting. For
        // "TW", 19 and 22 give 19 * 64 + 22 = 1238 with 12 bits; shifting right by 4 leaves 77,
        // the letter M. Bits already used move up and out of the int, and the 0xFF mask hides
        // those still there.
        buffer = (buffer << 6) | v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(char((buffer >> bits) & 0xFF));
        }
    }
    // Fewer than eight bits may be left over at this point; they are filler from the last group
    // and are dropped.
    return out;
}

// A photo sent as a base64 data URL is kept and served under /uploads/img/, as the ERP
// serves its uploads.
void setImage(const Call &call, SimProduct &p, const Json &value)
{
    // Null keeps the photo the product already has; it does not remove it.
    if (value.is_null()) return;
    if (!value.is_string()) invalid("image", "La imagen no es válida.");
    const std::string &url = value.get_ref<const std::string &>();
    const auto comma = url.find(',');
    // Without a comma the head is empty, so the substr stays valid and the test below refuses the
    // text.
    const std::string head = url.substr(0, comma == std::string::npos ? 0 : comma);
    if (!url.starts_with("data:image/") || comma == std::string::npos || !head.ends_with(";base64"))
        invalid("image", "La imagen no es válida.");
    // Only the part after the comma is decoded. A data URL with a correct head but no content is
    // refused as well, so an accepted photo has at least one byte.
    bool ok = false;
    std::string bytes = base64Decode(std::string_view(url).substr(comma + 1), ok);
    if (!ok || bytes.empty()) invalid("image", "La imagen no es válida.");
    // Cuts the 5 characters of "data:" and the 7 of ";base64". From "data:image/png;base64", 21
    // long, 9 characters remain: "image/png".
    p.imageType = head.substr(5, head.size() - 5 - 7);
    p.imageData = std::move(bytes);
    // Types other than PNG get a jpg address, but `imageType` keeps the type that was sent, and
    // the download route answers with that one.
    const std::string ext = p.imageType == "image/png" ? "png" : "jpg";
    const std::string host = call.header("Host").empty() ? "127.0.0.1" : call.header("Host");
    // The address is built from the product's id, so the id has to be set before this runs; the
    // create route fills it in beforehand for that reason. Using the request's Host makes the link
    // work under the name by which the client reached the sim.
    p.imageUrl = "http://" + host + "/uploads/img/product-" + std::to_string(p.id) + "." + ext;
}

// An absent field and a null one both give nullopt, which callers read as "leave the value alone".
// Zero is accepted; a negative number or something that is not a number is refused with the label
// in the message.
std::optional<double> decimalField(const Json &body, const char *field, const char *label)
{
    if (!body.contains(field) || body.at(field).is_null()) return std::nullopt;
    const auto v = numberOf(body.at(field));
    if (!v || *v < 0) invalid(field, std::string("El campo ") + label + " debe ser un número no negativo.");
    return v;
}

// Applies the fields of a create or update body. `creating` makes name and unit required.
void applyProductFields(const Call &call, SimProduct &p, const Json &body, bool creating)
{
    // Fields are written to `p` one at a time and a refusal can come halfway, so callers must pass
    // a product that is not yet part of the state: a new one when creating, a copy when updating.
    const State &s = call.state;
    // On creation a missing name becomes null and is refused by the same test as a wrong type. On
    // update a missing name keeps the old one, but a name that is sent must not be blank. The text
    // is stored as sent, without trimming.
    if (creating || body.contains("name")) {
        const Json name = body.value("name", Json());
        if (!name.is_string() || name.get<std::string>().find_first_not_of(" \t") == std::string::npos)
            invalid("name", "El campo nombre es obligatorio.");
        p.name = name.get<std::string>();
    }
    if (creating || body.contains("unit_id")) {
        const auto unit = intOf(body.value("unit_id", Json()));
        if (!unit || !s.unitById(*unit)) invalid("unit_id", "La unidad seleccionada no es válida.");
        p.unitId = *unit;
    }
    if (body.contains("category_id")) setCategory(s, p, body.at("category_id"));
    if (body.contains("brand_id")) {
        const Json &b = body.at("brand_id");
        const auto id = intOf(b);
        // Null clears the brand and anything else must name an existing one. The order matters:
        // `*id` on the next line is only reached for a value that passed this test.
        if (!b.is_null() && (!id || !s.brandById(*id))) invalid("brand_id", "La marca seleccionada no es válida.");
        p.brandId = b.is_null() ? 0 : *id;
    }
    if (body.contains("tax")) {
        const Json &t = body.at("tax");
        const auto id = intOf(t);
        if (!t.is_null() && (!id || !s.taxById(*id))) invalid("tax", "El impuesto seleccionado no es válido.");
        p.taxId = t.is_null() ? 0 : *id;
    }
    if (body.contains("sku") && !body.at("sku").is_null()) {
        const Json &sku = body.at("sku");
        if (!sku.is_string()) invalid("sku", "El SKU no es válido.");
        const std::string text = sku.get<std::string>();
        // An empty SKU counts as not sent: an update keeps the current one, and a creation goes on
        // to get one made from its id.
        if (!text.empty()) {
            for (const auto &other : s.products)
                if (other.sku == text && other.id != p.id) invalid("sku", "El SKU ya está en uso.");
            p.sku = text;
        }
    }
    if (const auto v = decimalField(body, "alert_quantity", "alerta de stock")) p.alertQuantity = *v;
    if (body.contains("enable_stock") && !body.at("enable_stock").is_null()) {
        const auto flag = intOf(body.at("enable_stock"));
        if (!flag || (*flag != 0 && *flag != 1)) invalid("enable_stock", "El campo enable_stock debe ser 0 o 1.");
        p.enableStock = *flag == 1;
    }

    // Prices: the selling price comes with tax; the price before tax follows the product's tax.
    SimVariation &v = p.variations.front();
    // The tax is looked up after the `tax` field has been applied, so prices sent in the same body
    // are worked out with the new rate. Unlike in productJson, the rate is already a fraction
    // here: 12 becomes 0.12.
    const SimTax *tax = s.taxById(p.taxId);
    const double rate = tax ? tax->amount / 100.0 : 0;
    if (const auto dpp = decimalField(body, "single_dpp", "precio de compra")) {
        v.purchasePrice = *dpp;
        // A new product with a purchase price but no selling price gets a 25% margin. With a
        // purchase price of 80 and a tax of 12%, it sells at 100 before tax and 112 with tax. An
        // update never derives the selling price this way.
        if (creating && !body.contains("single_dsp_inc_tax")) {
            v.sellPrice = *dpp * 1.25;
            v.sellPriceIncTax = v.sellPrice * (1 + rate);
        }
    }
    // Comes after the purchase price so that a selling price in the body has the last word. The
    // price before tax is found by dividing: 112 at 12% gives 112 / 1.12 = 100.
    if (const auto dsp = decimalField(body, "single_dsp_inc_tax", "precio de venta")) {
        v.sellPriceIncTax = *dsp;
        v.sellPrice = *dsp / (1 + rate);
    }
    if (body.contains("image")) setImage(call, p, body.at("image"));
}

}  // namespace

// The handlers capture nothing and reach the state through the call, so they can stay in the
// router after this function returns.
void registerCatalogRoutes(Router &router)
{
    router.get("/connector/api/business-location", Access::Session, [](Call &call) {
        Json list = Json::array();
        for (const auto &l : call.state.locations)
            if (canSeeLocation(call, l.id)) list.push_back(locationJson(call.state, l, false));
        call.ok({{"data", list}});
    });

    // The ERP answers some single records as a one-element list: here the odd-numbered
    // branches, so both shapes are always in play.
    router.get("/connector/api/business-location/(\\d+)", Access::Session, [](Call &call) {
        const SimLocation *l = call.state.locationById(call.intParam(1));
        if (!l) throw HttpError(404, "Sucursal no encontrada.");
        Json record = locationJson(call.state, *l, true);
        // Branch 3 comes as a list holding one record, branch 2 as the plain record.
        call.ok({{"data", l->id % 2 == 1 ? Json::array({record}) : record}});
    });

    router.get("/connector/api/selling-price-group", Access::Session, [](Call &call) {
        Json list = Json::array();
        for (const auto &g : call.state.priceGroups)
            list.push_back({{"id", g.id}, {"name", g.name}, {"description", textOrNull(g.description)},
                            {"business_id", call.state.business.id}, {"is_active", 1}});
        call.ok({{"data", list}});
    });

    router.get("/connector/api/taxonomy", Access::Session, [](Call &call) {
        Json list = Json::array();
        const auto type = call.query("type");
        // A type other than "product" gives an empty list, not an error. Only top-level categories
        // are listed here; the others appear once, inside their parent's `sub_categories`.
        if (!type || *type == "product")
            for (const auto &c : call.state.categories)
                if (c.parentId == 0) list.push_back(categoryJson(call.state, c, true));
        call.ok({{"data", list}});
    });

    router.post("/connector/api/taxonomy", Access::Session, [](Call &call) {
        requirePermission(call, "category.create");
        const Json body = call.body();
        // Json's value() throws on anything that is not an object, so this test has to come before
        // the lookups below.
        if (!body.is_object()) invalid("name", "El campo nombre es obligatorio.");
        const Json name = body.value("name", Json());
        if (!name.is_string() || name.get<std::string>().empty()) invalid("name", "El campo nombre es obligatorio.");
        const Json type = body.value("category_type", Json("product"));
        if (type != "product") invalid("category_type", "Tipo de categoría no válido.");
        SimCategory c;
        c.name = name.get<std::string>();
        if (const Json parent = body.value("parent_id", Json()); !parent.is_null()) {
            const auto id = intOf(parent);
            // Zero is allowed and means a top-level category, the same as null or a missing field.
            // Any other id must exist.
            if (!id || (*id != 0 && !call.state.categoryById(*id)))
                invalid("parent_id", "La categoría principal no es válida.");
            // Two levels only, as in the ERP: a child of a sub-category joins its parent.
            const SimCategory *p = *id ? call.state.categoryById(*id) : nullptr;
            // If category 9 has parent 4, a new category sent with parent 9 is stored with parent
            // 4. This keeps the depth that categoryJson's single level of nesting can show.
            c.parentId = p ? (p->parentId ? p->parentId : p->id) : 0;
        }
        if (const Json code = body.value("short_code", Json()); code.is_string()) c.shortCode = code.get<std::string>();
        if (const Json d = body.value("description", Json()); d.is_string()) c.description = d.get<std::string>();
        // The id is taken after the last test, so a refused request does not use one up.
        c.id = call.state.nextCategoryId++;
        call.state.categories.push_back(c);
        // A new top-level category is answered with an empty `sub_categories`, as in the list; a
        // sub-category is answered without the key.
        call.ok({{"data", categoryJson(call.state, call.state.categories.back(), c.parentId == 0)}});
    });

    router.get("/connector/api/brand", Access::Session, [](Call &call) {
        Json list = Json::array();
        for (const auto &b : call.state.brands) list.push_back(brandJson(call.state, b));
        call.ok({{"data", list}});
    });

    router.post("/connector/api/brand", Access::Session, [](Call &call) {
        requirePermission(call, "brand.create");
        const Json body = call.body();
        // A body that is not an object is treated as a missing name and refused below, so the
        // description lookup further down only ever sees an object.
        const Json name = body.is_object() ? body.value("name", Json()) : Json();
        if (!name.is_string() || name.get<std::string>().empty()) invalid("name", "El campo nombre es obligatorio.");
        SimBrand b;
        b.id = call.state.nextBrandId++;
        b.name = name.get<std::string>();
        if (const Json d = body.value("description", Json()); d.is_string()) b.description = d.get<std::string>();
        call.state.brands.push_back(b);
        call.ok({{"data", brandJson(call.state, b)}});
    });

    router.get("/connector/api/unit", Access::Session, [](Call &call) {
        Json list = Json::array();
        for (const auto &u : call.state.units) list.push_back(unitJson(call.state, u));
        call.ok({{"data", list}});
    });

    router.get("/connector/api/tax", Access::Session, [](Call &call) {
        Json list = Json::array();
        for (const auto &t : call.state.taxes)
            list.push_back({{"id", t.id}, {"business_id", call.state.business.id}, {"name", t.name}, {"amount", t.amount},
                            {"is_tax_group", 0}, {"for_tax_group", 0}, {"created_by", 1}});
        call.ok({{"data", list}});
    });

    router.get("/connector/api/payment-methods", Access::Session, [](Call &call) {
        Json methods = Json::object();
        // The methods go out as one object from key to label, without the `data` envelope the
        // other lists here use.
        for (const auto &[key, label] : call.state.paymentMethods) methods[key] = label;
        call.ok(methods);
    });

    router.get("/connector/api/payment-accounts", Access::Session, [](Call &call) {
        Json list = Json::array();
        for (const auto &a : call.state.paymentAccounts)
            list.push_back({{"id", a.id}, {"business_id", call.state.business.id}, {"name", a.name},
                            {"account_number", textOrNull(a.accountNumber)}, {"account_type", a.accountType},
                            {"note", nullptr}, {"created_by", 1}, {"is_closed", 0}});
        // A switch in the state chooses between a bare list and the usual `data` envelope, so that
        // readers can be tried against both.
        if (call.state.paymentAccountsBare) return call.ok(list);
        call.ok({{"data", list}});
    });

    // One page of products. Filters: location_id (stock rows of that branch only),
    // category_id (category or sub-category), brand_id, name (in the name or the SKU, any
    // case); per_page (default 10, -1 for all) and page.
    router.get("/connector/api/product", Access::Session, [](Call &call) {
        const State &s = call.state;
        const auto location = intQuery(call, "location_id");
        const auto category = intQuery(call, "category_id");
        const auto brand = intQuery(call, "brand_id");
        const auto nameQuery = call.query("name");
        const std::string needle = nameQuery ? lower(*nameQuery) : std::string();
        int perPage = intQuery(call, "per_page").value_or(10);
        // Page numbers below 1 are read as page 1, which keeps the offset calculated below from
        // going negative.
        const int page = std::max(1, intQuery(call, "page").value_or(1));

        // Holds pointers into the state's product list, to avoid copying products that end up on
        // other pages. They stay valid because this handler changes nothing in that list.
        std::vector<const SimProduct *> hits;
        for (const auto &p : s.products) {
            if (category && !inCategory(p, *category)) continue;
            if (brand && p.brandId != *brand) continue;
            if (!needle.empty() && lower(p.name).find(needle) == std::string::npos &&
                lower(p.sku).find(needle) == std::string::npos)
                continue;
            hits.push_back(&p);
        }
        const int total = int(hits.size());
        // Zero and every negative value mean "all", not just -1. The minimum of 1 prevents a
        // division by zero on the next line when nothing matched.
        if (perPage <= 0) perPage = std::max(total, 1);
        // Rounds up: 23 hits at 10 per page give (23 + 9) / 10 = 3 pages. No hits still count as
        // one page.
        const int lastPage = std::max(1, (total + perPage - 1) / perPage);
        Json data = Json::array();
        // Worked out in long long because a large page number times the page size can exceed an
        // int. Page 3 of 23 hits starts at index 20 and is reported as 21 to 23; a page past the
        // end has no rows and null for both bounds, while `total` stays correct.
        const long long from = (long long)(page - 1) * perPage;
        for (long long i = from; i < std::min<long long>(total, from + perPage); ++i)
            data.push_back(productJson(s, *hits[size_t(i)], location));
        call.ok({{"data", data},
                 {"links", {{"first", nullptr}, {"last", nullptr}, {"prev", nullptr}, {"next", nullptr}}},
                 {"meta", {{"current_page", page},
                           {"from", data.empty() ? Json(nullptr) : Json(from + 1)},
                           {"last_page", lastPage},
                           {"path", "/connector/api/product"},
                           {"per_page", perPage},
                           {"to", data.empty() ? Json(nullptr) : Json(from + (long long)data.size())},
                           {"total", total}}}});
    });

    // Products by id, several separated by commas; `data` is a list of them, except that a
    // single even-numbered product comes as the plain record (both shapes occur in the ERP).
    router.get("/connector/api/product/([0-9]+(?:,[0-9]+)*)", Access::Session, [](Call &call) {
        const State &s = call.state;
        const std::string ids = call.param(1);
        Json list = Json::array();
        std::vector<int> wanted;
        for (size_t start = 0; start <= ids.size();) {
            // The last id has no comma after it, so npos is cut down to the length. For "12,7" the
            // pieces start at 0 and 3, and the next start, 5, is past the length of 4 and ends the
            // loop.
            const size_t comma = std::min(ids.find(',', start), ids.size());
            wanted.push_back(intOf(Json(ids.substr(start, comma - start))).value_or(0));
            start = comma + 1;
        }
        const auto location = intQuery(call, "location_id");
        // Products come in the order requested, and an id given twice appears twice. Unknown ids
        // are skipped; the 404 below is only for a request where none was found.
        for (int id : wanted)
            if (const SimProduct *p = s.productById(id)) list.push_back(productJson(s, *p, location));
        if (list.empty()) throw HttpError(404, "Producto no encontrado.");
        // Counts the ids asked for, not the products found: "8,99" with only 8 present is still
        // answered as a list.
        if (wanted.size() == 1 && wanted.front() % 2 == 0) {
            call.ok({{"data", list.front()}});
            return;
        }
        call.ok({{"data", list}});
    });

    router.post("/connector/api/product", Access::Session, [](Call &call) {
        requirePermission(call, "product.create");
        const Json body = call.body();
        if (!body.is_object()) invalid("name", "El campo nombre es obligatorio.");
        SimProduct p;
        p.enableStock = false;  // the ERP's default when the form does not say
        // applyProductFields writes prices to the first variation, so one must exist before it is
        // called.
        p.variations.emplace_back();
        p.id = call.state.nextProductId;  // for the photo's address; addProduct confirms it
        applyProductFields(call, p, body, true);
        // `p` has been moved from after this line, so the rest works on the stored product by
        // reference, and the SKU set below lands in the state itself.
        SimProduct &stored = call.state.addProduct(std::move(p));
        if (stored.sku.empty()) {
            char sku[16];
            // Pads to four digits, so product 42 gets "0042"; longer ids keep all their digits.
            // Sixteen characters are enough for any 32-bit int.
            std::snprintf(sku, sizeof sku, "%04d", stored.id);
            stored.sku = sku;
            stored.variations.front().subSku = sku;
        }
        call.ok({{"data", productJson(call.state, stored, std::nullopt)}});
    });

    router.put("/connector/api/product/(\\d+)", Access::Session, [](Call &call) {
        requirePermission(call, "product.update");
        SimProduct *p = call.state.productById(call.intParam(1));
        if (!p) throw HttpError(404, "Producto no encontrado.");
        const Json body = call.body();
        if (!body.is_object()) invalid("name", "El cuerpo debe ser un objeto.");
        SimProduct changed = *p;  // nothing changes when a field is refused
        applyProductFields(call, changed, body, false);
        // Keeps the first variation's SKU equal to the product's. The stock report shows the
        // variation's SKU, so it would otherwise go on showing the old one after a change.
        changed.variations.front().subSku = changed.sku;
        *p = std::move(changed);
        call.ok({{"data", productJson(call.state, *p, std::nullopt)}});
    });

    // One row per stock-tracked variation and branch where it is stocked. Filters:
    // location_id, category_id, brand_id, product_id.
    router.get("/connector/api/product-stock-report", Access::Session, [](Call &call) {
        const State &s = call.state;
        const auto location = intQuery(call, "location_id");
        const auto category = intQuery(call, "category_id");
        const auto brand = intQuery(call, "brand_id");
        const auto product = intQuery(call, "product_id");

        // Summed once over all sales before any row is built, so each row needs just a lookup.
        // Only sales with status "final" count.
        std::map<std::pair<int, int>, double> sold;  // (variation, location) -> quantity
        for (const auto &sale : s.sales)
            if (sale.status == "final")
                for (const auto &line : sale.lines) sold[{line.variationId, sale.locationId}] += line.quantity;

        Json rows = Json::array();
        // Serves both the single-product and the full report, so the other filters still apply
        // when product_id is given: a product outside the requested category yields no rows.
        auto addRows = [&](const SimProduct &p) {
            if (!p.enableStock) return;
            if (category && !inCategory(p, *category)) return;
            if (brand && p.brandId != *brand) return;
            const SimUnit *unit = s.unitById(p.unitId);
            const SimCategory *cat = s.categoryById(p.categoryId);
            for (const auto &v : p.variations) {
                // The same ordered walk as in locationDetailsJson. A variation without stock
                // entries gets no row at all, while one with an entry of zero does.
                auto it = s.stock.lower_bound({v.id, std::numeric_limits<int>::min()});
                for (; it != s.stock.end() && it->first.first == v.id; ++it) {
                    const int loc = it->first.second;
                    if (location && loc != *location) continue;
                    const SimLocation *l = s.locationById(loc);
                    // A variation never sold in this branch has no entry and is reported with 0
                    // sold. The `stock_price` in the row is the quantity at purchase price, so 5
                    // units bought at 80 give 400, while `unit_price` is the selling price with
                    // tax.
                    const auto soldIt = sold.find({v.id, loc});
                    rows.push_back({{"product_id", p.id},
                                    {"variation_id", v.id},
                                    {"product", p.name},
                                    {"sku", v.subSku},
                                    {"type", p.type},
                                    {"unit", unit ? unit->shortName : ""},
                                    {"location_id", loc},
                                    {"location_name", l ? l->name : ""},
                                    {"category_name", cat ? Json(cat->name) : Json(nullptr)},
                                    {"alert_quantity", s.productsWithoutAlert.count(p.id) ? Json(nullptr)
                                                                                          : Json(decimal(p.alertQuantity))},
                                    {"stock", decimal(it->second)},
                                    {"total_sold", decimal(soldIt == sold.end() ? 0 : soldIt->second)},
                                    {"unit_price", decimal(v.sellPriceIncTax)},
                                    {"stock_price", decimal(it->second * v.purchasePrice)},
                                    {"product_image_url", textOrNull(p.imageUrl)}});
                }
            }
        };
        if (product) {
            // An unknown product id gives an empty report, not a 404.
            if (const SimProduct *p = s.productById(*product)) addRows(*p);
        } else {
            for (const auto &p : s.products) addRows(p);
        }
        call.ok({{"data", rows}});
    });

    // Uploaded product photos, public like the ERP's uploads folder.
    router.get("/uploads/img/product-(\\d+)\\.(jpg|png)", Access::Public, [](Call &call) {
        const SimProduct *p = call.state.productById(call.intParam(1));
        // A product that exists but has no photo is answered like an unknown one.
        if (!p || p->imageData.empty()) throw HttpError(404, "No encontrado.");
        // The content type is the one stored with the photo; the extension in the address only has
        // to fit the route's pattern.
        call.text(200, p->imageData, p->imageType.empty() ? "image/jpeg" : p->imageType);
    });
}

}  // namespace tdx::sim
