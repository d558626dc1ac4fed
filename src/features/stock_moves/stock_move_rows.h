#pragma once
// How stock adjustments and transfers read in their lists and in the transaction detail.
#include "components/records/transaction_detail.h"
#include "components/records/transaction_list.h"
#include "lib/erp/stock_moves.h"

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
TransactionRow transferRow(const StockTransfer &transfer, const QString &currency);
TransactionDetail transferDetail(const StockTransfer &transfer, const QString &currency);

} // namespace tdx
