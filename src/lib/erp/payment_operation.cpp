/*
 * Supplies what the outbox needs to send and describe a queued payment. The transaction's id is
 * stored by meta() when the payment is queued, and path() reads it back to build the URL. The
 * ERP's answer then goes to read(), which accepts it only if it names a record.
 */
#include "lib/erp/payment_operation.h"

#include "lib/money_format.h"
#include "lib/wire.h"

#include <stdexcept>

namespace tdx {

Json PaymentOperation::meta(std::int64_t transactionId) { return Json{{"transactionId", transactionId}}; }

QString PaymentOperation::path(const Json &meta) const
{
    const Json *id = wire::member(meta, "transactionId");
    // A missing key and an unusable id end in the same throw: 15 or "15" gives a path, 0 does not.
    const std::optional<std::int64_t> tx = id ? wire::positiveId(*id) : std::nullopt;
    if (!tx) throw std::invalid_argument("Pago en cola sin transacción válida");
    return QStringLiteral("connector/api/transaction/%1/payment").arg(*tx);
}

QString PaymentOperation::label() const { return QStringLiteral("Pago"); }

QString PaymentOperation::noun() const { return QStringLiteral("el pago"); }

QString PaymentOperation::describe(const OutboxItem &item, const QString &currency) const
{
    // Json::value throws on anything but an object, so a damaged payload gets a plain description
    // instead.
    if (!item.payload.is_object()) return QStringLiteral("el elemento #%1 (%2)").arg(item.id).arg(item.kind);
    const Json amount = item.payload.value("amount", Json());
    const Json sale = item.meta.value("transactionId", Json());
    // The last two texts are filled in by one arg call, so a "%" followed by a digit inside either
    // is not taken for a placeholder.
    return QStringLiteral("el pago #%1 de %2 a la venta %3")
        .arg(item.id)
        .arg(fmtMoney(amount.is_number() ? amount.get<double>() : 0.0, currency),
             sale.is_number_integer() ? QString::number(sale.get<std::int64_t>()) : jsonText(sale));
}

Json PaymentOperation::read(const Json &answer, Logger &) const
{
    // The ERP answers with the transaction's payment state, {"data": {"id", ...}}: it must name
    // the transaction; the caller gets the answer as sent.
    storedRecord(answer, "al pago");
    return answer;
}

} // namespace tdx
