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
    wire::throwIfRefused(answer);
    // safeJson hands a body that is not JSON over as text; an empty body is null.
    if (!answer.is_object() && !answer.is_array()) throw WriteInDoubt("la respuesta al pago no es JSON");
    return answer;
}

} // namespace tdx
