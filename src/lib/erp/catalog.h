#pragma once
// The catalog half of the ERP API: branches, the business, price groups, the product taxonomy,
// products and their stock, payment methods and accounts; and the pure helpers that read prices
// and stock out of a product.
//
// Nothing here catches: no answer is an OfflineError, a status outside 2xx an ApiError (reads
// have been retried by the client already). A write the ERP refuses with HTTP 200 and an error
// body is an ApiError as well, so no screen reports a refused write as saved.
#include "host/json.h"
#include "lib/erp/commerce_records.h"

#include <QCoroTask>
#include <optional>
#include <vector>

namespace tdx {

class ErpClient;
class Outbox;
class SecureStore;

// ---- reads -----------------------------------------------------------------------------

QCoro::Task<std::vector<BusinessLocation>> getLocations(ErpClient &api);
// The ERP answers `data` as the record or as a one-element list holding it; both read alike.
QCoro::Task<LocationDetail> getLocation(ErpClient &api, long long locationId);
QCoro::Task<BusinessDetails> getBusinessDetails(ErpClient &api);
// The business's "allow overselling" setting (see allowOversellingOf).
QCoro::Task<bool> getAllowOverselling(ErpClient &api);
QCoro::Task<std::vector<PriceGroup>> getSellingPriceGroups(ErpClient &api);
// Root categories with their sub-categories nested.
QCoro::Task<std::vector<Category>> getCategories(ErpClient &api);
QCoro::Task<std::vector<Brand>> getBrands(ErpClient &api);
QCoro::Task<std::vector<Unit>> getUnits(ErpClient &api);
QCoro::Task<std::vector<Tax>> getTaxes(ErpClient &api);
QCoro::Task<std::vector<ProductStockRow>> getProductStock(ErpClient &api, StockFilters filters = {});
// One page of products.
QCoro::Task<std::vector<Product>> getProducts(ErpClient &api, ProductQuery query = {});
// The record or a one-element list holding it, read alike.
QCoro::Task<Product> getProductById(ErpClient &api, long long productId);
QCoro::Task<PaymentMethodCatalog> getPaymentMethods(ErpClient &api);
// The `data` list, or the answer itself when it is a bare list; empty when it is neither.
QCoro::Task<std::vector<PaymentAccount>> getPaymentAccounts(ErpClient &api);

// ---- writes (sent once, never retried) -------------------------------------------------

QCoro::Task<Category> createCategory(ErpClient &api, NewCategory category);
QCoro::Task<Brand> createBrand(ErpClient &api, NewBrand brand);
QCoro::Task<Product> createProduct(ErpClient &api, NewProduct product);
QCoro::Task<Product> updateProduct(ErpClient &api, long long productId, ProductChanges changes);

// ---- answers ---------------------------------------------------------------------------

// True only when data.pos_settings.allow_overselling of a business-details answer is the
// number 1, the text "1" or true; anything else, or no pos_settings, is false.
bool allowOversellingOf(const Json &businessDetailsAnswer);

// ---- pure helpers ----------------------------------------------------------------------

// Depth first in the server's order: each category, then its sub-categories one level deeper.
std::vector<CategoryOption> flattenCategories(const std::vector<Category> &roots);
// The first variation of the first variation group; the point of sale always sells it.
std::optional<ProductVariationRow> firstVariation(const Product &product);
// Unit price with tax of the first variation (sell_price_inc_tax, else default_sell_price);
// 0 without variations.
double productPrice(const Product &product);
// The first variation's price for the group when it has one; the default price otherwise,
// and for no group or group 0.
double productPriceForGroup(const Product &product, std::optional<long long> priceGroupId);
// Last-known quantity of a variation at a branch: none ("unlimited") for an untracked product
// or an unknown variation; 0 for a tracked variation without a row for the branch.
std::optional<double> knownStock(const Product &product, long long variationId, long long locationId);

// Quantities of each variation taken by sales queued offline for `locationId` and not yet
// accepted by the server, whatever their outbox status, for the current tenant of the settings
// store only. A JSON object keyed by variation id ({"812": 5}), so it survives the query cache's
// JSON copy on disk unchanged; read it with reservedQuantity.
QCoro::Task<Json> reservedOfflineStock(Outbox &outbox, SecureStore &store, long long locationId);
// The quantity an answer of reservedOfflineStock reserves for a variation (0 when none).
double reservedQuantity(const Json &reserved, long long variationId);

} // namespace tdx
