#pragma once
// How a purchase reads in the purchases list and in the transaction detail.
#include "components/records/transaction_detail.h"
#include "components/records/transaction_list.h"
#include "lib/erp/purchases.h"

namespace tdx {

// The supplier's business name, else its name, else "Proveedor".
QString supplierName(const Contact *supplier);
QString purchaseTitle(const Purchase &purchase);
TransactionRow purchaseRow(const Purchase &purchase, const QString &currency);
TransactionDetail purchaseDetail(const Purchase &purchase, const QString &currency);

} // namespace tdx
