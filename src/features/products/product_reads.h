#pragma once
// The reference lists the products screen and its dialog read through the query cache, as the
// cache keeps them (the records' JSON), shared with every other screen that reads the same keys.
// They run outside the screens: the cache owns the reads, which may outlive them.
#include "host/json.h"

#include <QCoroTask>

namespace tdx {

class ErpClient;

QCoro::Task<Json> fetchCategoriesJson(ErpClient *api);
QCoro::Task<Json> fetchBrandsJson(ErpClient *api);
QCoro::Task<Json> fetchUnitsJson(ErpClient *api);
QCoro::Task<Json> fetchTaxesJson(ErpClient *api);
// Every row of the stock report, every product at every branch.
QCoro::Task<Json> fetchStockJson(ErpClient *api);

} // namespace tdx
