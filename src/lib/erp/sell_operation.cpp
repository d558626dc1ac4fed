#include "lib/erp/sell_operation.h"

#include "lib/sell_result.h"

namespace tdx {

QString SellOperation::path(const Json &) const { return QStringLiteral("connector/api/sell"); }

Json SellOperation::read(const Json &answer, Logger &logger) const { return parseSellResult(answer, logger); }

} // namespace tdx
