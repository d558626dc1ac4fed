/*
 * Turns ERP answers into typed catalog records, and works out prices, stock and flat category
 * lists from them. The request coroutines build a path, await one client call and pass the answer
 * to a shared reader: collectionOf for lists, recordOf for one record, writtenRecord for writes. A
 * missing single record throws ValidationError, while a missing list mostly reads as empty; the
 * product and stock reads are stricter. The pure helpers work on a Product already in memory, and
 * reservedOfflineStock adds up queued sales from the outbox. No state is kept here between calls.
 */
#include "lib/erp/catalog.h"

#include "lib/api.h"
#include "lib/config.h"
#include "lib/num.h"
#include "lib/outbox.h"
#include "lib/schemas.h"
#include "lib/secure_store.h"
#include "lib/wire.h"

#include <map>

namespace tdx {

namespace {

// Callers pass a bare path, so the separator before the parameters has to come from qs. A path
// that already holds a query, like the taxonomy one, does not fit here.
QString withQuery(const char *path, const Json &query) { return QString::fromLatin1(path) + qs(query); }

// The record of a single-record answer: `data` as an object, or the first element of `data`
// when the ERP wraps it in a list.
Json singleRecordOf(const Json &answer, const QString &scope)
{
    // A missing `data` and a `data` that holds no record end in the same ValidationError; the
    // scope tells which read failed.
    const Json *data = wire::member(answer, "data");
    if (std::optional<Json> record = data ? wire::record(*data) : std::nullopt) return *record;
    throw ValidationError(scope, {{QStringLiteral("data"), QStringLiteral("un registro o una lista con un registro")}});
}

// The `data` list of a collection answer as records; [] when there is none.
template <typename T>
std::vector<T> collectionOf(const Json &answer)
{
    // Null, text or a bare list gives no records instead of an error, so a caller that must tell
    // "none" from "failed" checks the shape first, as getProducts does.
    if (!answer.is_object()) return {};
    const auto it = answer.find("data");
    return it == answer.end() ? std::vector<T>{} : recordsOf<T>(*it);
}

// get<T> goes through the from_json overload of T, so T needs one, such as those in
// commerce_records.cpp.
template <typename T>
T recordOf(const Json &answer, const QString &scope)
{
    return singleRecordOf(answer, scope).template get<T>();
}

// The record a write answered with: `data` when it is an object (or a list holding one).
template <typename T>
T writtenRecord(const Json &answer, const QString &scope)
{
    // Must run before the record is read: a refusal may carry no record, and would then surface as
    // a ValidationError about `data` instead of the refusal itself.
    wire::throwIfRefused(answer);
    return recordOf<T>(answer, scope);
}

} // namespace

// ---- answers ---------------------------------------------------------------------------

bool allowOversellingOf(const Json &answer)
{
    // The shape is checked before each step down, so an unexpected answer ends as "not allowed"
    // and never as an exception.
    if (!answer.is_object()) return false;
    const auto data = answer.find("data");
    if (data == answer.end() || !data->is_object()) return false;
    const auto settings = data->find("pos_settings");
    if (settings == data->end() || !settings->is_object()) return false;
    const auto v = settings->find("allow_overselling");
    if (v == settings->end()) return false;
    if (v->is_boolean()) return v->get<bool>();
    // Compared as a double, so 1 and 1.0 both count as on, while 0 and 2 do not.
    if (v->is_number()) return v->get<double>() == 1;
    // An exact match: the texts "true" and "1.0" read as off.
    if (v->is_string()) return v->get_ref<const std::string &>() == "1";
    return false;
}

// ---- reads -----------------------------------------------------------------------------

QCoro::Task<std::vector<BusinessLocation>> getLocations(ErpClient &api)
{
    // The client is held by reference across the await, here and in the other requests, so it must
    // outlive the task.
    const QString path = QStringLiteral("connector/api/business-location");
    const Json answer = co_await api.get(path);
    co_return collectionOf<BusinessLocation>(answer);
}

QCoro::Task<LocationDetail> getLocation(ErpClient &api, long long locationId)
{
    const QString path = QStringLiteral("connector/api/business-location/%1").arg(locationId);
    const Json answer = co_await api.get(path);
    co_return recordOf<LocationDetail>(answer, QStringLiteral("location"));
}

QCoro::Task<BusinessDetails> getBusinessDetails(ErpClient &api)
{
    const QString path = QStringLiteral("connector/api/business-details");
    const Json answer = co_await api.get(path);
    co_return recordOf<BusinessDetails>(answer, QStringLiteral("business-details"));
}

QCoro::Task<bool> getAllowOverselling(ErpClient &api)
{
    // Asks the same endpoint as getBusinessDetails but reads the raw answer, so an answer without
    // a record gives false here where the other read throws.
    const QString path = QStringLiteral("connector/api/business-details");
    const Json answer = co_await api.get(path);
    co_return allowOversellingOf(answer);
}

QCoro::Task<std::vector<PriceGroup>> getSellingPriceGroups(ErpClient &api)
{
    const QString path = QStringLiteral("connector/api/selling-price-group");
    const Json answer = co_await api.get(path);
    co_return collectionOf<PriceGroup>(answer);
}

QCoro::Task<std::vector<Category>> getCategories(ErpClient &api)
{
    // The type filter matches the category_type that createCategory sends; the two have to change
    // together.
    const QString path = QStringLiteral("connector/api/taxonomy?type=product");
    const Json answer = co_await api.get(path);
    co_return collectionOf<Category>(answer);
}

QCoro::Task<std::vector<Brand>> getBrands(ErpClient &api)
{
    const QString path = QStringLiteral("connector/api/brand");
    const Json answer = co_await api.get(path);
    co_return collectionOf<Brand>(answer);
}

QCoro::Task<std::vector<Unit>> getUnits(ErpClient &api)
{
    const QString path = QStringLiteral("connector/api/unit");
    const Json answer = co_await api.get(path);
    co_return collectionOf<Unit>(answer);
}

QCoro::Task<std::vector<Tax>> getTaxes(ErpClient &api)
{
    const QString path = QStringLiteral("connector/api/tax");
    const Json answer = co_await api.get(path);
    co_return collectionOf<Tax>(answer);
}

// The filters are taken by value because a coroutine may resume after the calling expression has
// ended, when a reference to a temporary or to the default argument would dangle.
QCoro::Task<std::vector<ProductStockRow>> getProductStock(ErpClient &api, StockFilters filters)
{
    const Json query = filters;
    const QString path = withQuery("connector/api/product-stock-report", query);
    const Json answer = co_await api.get(path);
    // Read for figures (running-out cards, stock reports): a refusal or another shape fails the
    // read, since no rows would read as "nothing running out".
    co_return recordsOf<ProductStockRow>(wire::readDataList(answer, "product-stock"));
}

QCoro::Task<std::vector<Product>> getProducts(ErpClient &api, ProductQuery query)
{
    const Json fields = query;
    const QString path = withQuery("connector/api/product", fields);
    const Json answer = co_await api.get(path);
    // The catalog is what the counter sells from offline: an answer that is not a product list
    // (a portal's page, a broken proxy) is a failed read, never an empty catalog that would
    // replace the last good one.
    const Json *data = wire::member(answer, "data");
    // An empty list passes and gives an empty page; only a missing `data` or one that is not a
    // list throws.
    if (!data || !data->is_array())
        throw ValidationError(QStringLiteral("product"), SchemaIssues{{QStringLiteral("data"), QStringLiteral("lista")}});
    co_return collectionOf<Product>(answer);
}

QCoro::Task<Product> getProductById(ErpClient &api, long long productId)
{
    const QString path = QStringLiteral("connector/api/product/%1").arg(productId);
    const Json answer = co_await api.get(path);
    co_return recordOf<Product>(answer, QStringLiteral("product"));
}

QCoro::Task<PaymentMethodCatalog> getPaymentMethods(ErpClient &api)
{
    const QString path = QStringLiteral("connector/api/payment-methods");
    const Json answer = co_await api.get(path);
    // The answer itself is the key-to-label object, with no `data` envelope to open.
    co_return answer.get<PaymentMethodCatalog>();
}

QCoro::Task<std::vector<PaymentAccount>> getPaymentAccounts(ErpClient &api)
{
    const QString path = QStringLiteral("connector/api/payment-accounts");
    const Json answer = co_await api.get(path);
    // Some deployments answer the bare list, without the `data` envelope.
    if (answer.is_array()) co_return recordsOf<PaymentAccount>(answer);
    // An object without `data`, or null, ends here as no accounts.
    co_return collectionOf<PaymentAccount>(answer);
}

// ---- writes ----------------------------------------------------------------------------

QCoro::Task<Category> createCategory(ErpClient &api, NewCategory category)
{
    const QString path = QStringLiteral("connector/api/taxonomy");
    Json body = category;
    // NewCategory writes no type of its own, so it is added after the conversion; assigning the
    // body afterwards would drop it.
    body["category_type"] = "product";
    const Json answer = co_await api.post(path, std::move(body));
    co_return writtenRecord<Category>(answer, QStringLiteral("category"));
}

QCoro::Task<Brand> createBrand(ErpClient &api, NewBrand brand)
{
    const QString path = QStringLiteral("connector/api/brand");
    Json body = brand;
    const Json answer = co_await api.post(path, std::move(body));
    co_return writtenRecord<Brand>(answer, QStringLiteral("brand"));
}

QCoro::Task<Product> createProduct(ErpClient &api, NewProduct product)
{
    const QString path = QStringLiteral("connector/api/product");
    Json body = product;
    const Json answer = co_await api.post(path, std::move(body));
    co_return writtenRecord<Product>(answer, QStringLiteral("product"));
}

QCoro::Task<Product> updateProduct(ErpClient &api, long long productId, ProductChanges changes)
{
    const QString path = QStringLiteral("connector/api/product/%1").arg(productId);
    Json body = changes;
    const Json answer = co_await api.put(path, std::move(body));
    // The result is the product as the server answered it, not the changes merged into a local
    // copy.
    co_return writtenRecord<Product>(answer, QStringLiteral("product"));
}

// ---- pure helpers ----------------------------------------------------------------------

namespace {
// Appends a parent before its children, so the list can be shown indented as it stands. A root A
// holding B, which holds C, followed by a root D, gives A 0, B 1, C 2, D 0.
void flattenInto(const std::vector<Category> &level, int depth, std::vector<CategoryOption> &out)
{
    for (const Category &c : level) {
        out.push_back(CategoryOption{c.id, c.name, depth});
        if (c.sub_categories) flattenInto(*c.sub_categories, depth + 1, out);
    }
}
} // namespace

std::vector<CategoryOption> flattenCategories(const std::vector<Category> &roots)
{
    std::vector<CategoryOption> out;
    flattenInto(roots, 0, out);
    return out;
}

// Looks only at the first group: when that one is empty, later groups are not searched. The row is
// a copy and stays valid after the product is gone.
std::optional<ProductVariationRow> firstVariation(const Product &product)
{
    if (!product.product_variations || product.product_variations->empty()) return std::nullopt;
    const auto &variations = product.product_variations->front().variations;
    if (!variations || variations->empty()) return std::nullopt;
    return variations->front();
}

double productPrice(const Product &product)
{
    const auto v = firstVariation(product);
    if (!v) return 0;
    // A price that is present counts even when it is 0. With 0 here and a default of 12 the result
    // is 0; with none here it is 12.
    if (v->sell_price_inc_tax) return *v->sell_price_inc_tax;
    return v->default_sell_price.value_or(0);
}

double productPriceForGroup(const Product &product, std::optional<long long> priceGroupId)
{
    if (!priceGroupId || *priceGroupId == 0) return productPrice(product);
    // The first row for the group wins, and its price is returned even when it is 0. With a single
    // row of 9.5 for group 2 and a default price of 12, group 2 gives 9.5 and group 3 gives 12.
    if (const auto v = firstVariation(product); v && v->group_prices)
        for (const GroupPrice &g : *v->group_prices)
            if (g.price_group_id == *priceGroupId) return g.price_inc_tax;
    return productPrice(product);
}

std::optional<double> knownStock(const Product &product, long long variationId, long long locationId)
{
    // An absent enable_stock also differs from 1, so such a product counts as untracked.
    if (product.enable_stock != 1) return std::nullopt;
    if (!product.product_variations) return std::nullopt;
    for (const ProductVariationGroup &group : *product.product_variations) {
        if (!group.variations) continue;
        for (const ProductVariationRow &v : *group.variations) {
            // Every group is searched, unlike in firstVariation, and the first row with this id
            // decides the result.
            if (v.id != variationId) continue;
            if (v.variation_location_details)
                for (const VariationLocationDetail &row : *v.variation_location_details)
                    if (row.location_id == locationId) return row.qty_available;
            // Tracked, but nothing was ever stocked at this branch.
            return 0.0;
        }
    }
    return std::nullopt;
}

QCoro::Task<Json> reservedOfflineStock(Outbox &outbox, SecureStore &store, long long locationId)
{
    const Json current = co_await store.get(STORE_KEYS.tenant);
    const std::optional<QString> tenant = current.is_null() ? std::nullopt : std::optional<QString>(jsonText(current));
    const std::vector<OutboxItem> items = co_await outbox.all();

    // Summed per variation in a map first, so the answer lists variations in id order.
    std::map<long long, double> reserved;
    for (const OutboxItem &item : items) {
        // Sales queued under another tenant must not lower this tenant's stock, since variation
        // ids of two tenants may coincide.
        if (item.kind != kOutboxSell || item.tenant != tenant) continue;
        for (const Json &sale : wire::list(item.payload, "sells")) {
            // A sale without a location id compares unequal to any branch and is skipped.
            if (wire::optId(sale, "location_id") != locationId) continue;
            for (const Json &line : wire::list(sale, "products")) {
                const auto variation = wire::optId(line, "variation_id");
                if (!variation) continue;
                // A new key starts at 0, so lines add up across sales: 2 and then 3 of variation
                // 812 give 5.
                reserved[*variation] += wire::num(line, "quantity");
            }
        }
    }
    // Starts as an object so that no reservations give {} and not null.
    Json out = Json::object();
    for (const auto &[variation, qty] : reserved) out[std::to_string(variation)] = qty;
    co_return out;
}

double reservedQuantity(const Json &reserved, long long variationId)
{
    // Builds the same decimal key that reservedOfflineStock writes. The temporary string lives
    // until the call returns, so the pointer stays valid.
    return wire::num(reserved, std::to_string(variationId).c_str());
}

} // namespace tdx
