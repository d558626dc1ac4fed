/*
 * Each coroutine awaits one typed list from the ERP client and turns it into Json; it holds a bare
 * pointer, so the client must outlive the read.
 */
#include "features/products/product_reads.h"

#include "lib/erp/catalog.h"

namespace tdx {

QCoro::Task<Json> fetchCategoriesJson(ErpClient *api) { co_return Json(co_await getCategories(*api)); }
QCoro::Task<Json> fetchBrandsJson(ErpClient *api) { co_return Json(co_await getBrands(*api)); }
QCoro::Task<Json> fetchUnitsJson(ErpClient *api) { co_return Json(co_await getUnits(*api)); }
QCoro::Task<Json> fetchTaxesJson(ErpClient *api) { co_return Json(co_await getTaxes(*api)); }
QCoro::Task<Json> fetchStockJson(ErpClient *api) { co_return Json(co_await getProductStock(*api)); }

} // namespace tdx
