#include "lib/erp/payment_operation.h"

#include "lib/wire.h"

#include <stdexcept>

namespace tdx {

Json PaymentOperation::meta(std::int64_t transactionId) { return Json{{"transactionId", transactionId}}; }

QString PaymentOperation::path(const Json &meta) const
{
    const Json *id = wire::member(meta, "transactionId");
    const std::optional<std::int64_t> tx = id ? wire::positiveId(*id) : std::nullopt;
    if (!tx) throw std::invalid_argument("Pago en cola sin transacción válida");
    return QStringLiteral("connector/api/transaction/%1/payment").arg(*tx);
}

Json PaymentOperation::read(const Json &answer, Logger &) const
{
    // The ERP answers with the transaction's payment state, {"data": {"id", ...}}: it must name
    // the transaction; the caller gets the answer as sent.
    storedRecord(answer, "al pago");
    return answer;
}

} // namespace tdx
