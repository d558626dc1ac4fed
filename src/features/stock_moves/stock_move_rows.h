#pragma once
// How stock adjustments and transfers read in their lists and in the transaction detail.
#include "components/records/transaction_detail.h"
#include "components/records/transaction_list.h"
#include "lib/erp/stock_moves.h"

#include <functional>

namespace tdx {

// The two screens of this folder: one list-and-form screen serves both.
enum class StockMoveKind { Adjustment, Transfer };

// "Normal" for "normal" or no type, "Anormal" for "abnormal", any other type with a capital
// initial.
QString adjustmentTypeLabel(const std::optional<QString> &type);

QString adjustmentTitle(const StockAdjustment &adjustment);
TransactionRow adjustmentRow(const StockAdjustment &adjustment, const QString &currency);
TransactionDetail adjustmentDetail(const StockAdjustment &adjustment, const QString &currency);

QString transferTitle(const StockTransfer &transfer);
// "Transferencia completada", "Pendiente", "En tránsito"; any other status as it came.
QString transferStatusLabel(const QString &status);
// The row reads "origin → destination · date", with the status as a chip; `branchName` names a
// branch by id (empty when unknown: "Sucursal #id" is shown).
TransactionRow transferRow(const StockTransfer &transfer, const QString &currency,
                           const std::function<QString(std::int64_t)> &branchName = {});
TransactionDetail transferDetail(const StockTransfer &transfer, const QString &currency);

} // namespace tdx
