#pragma once
// The queued write of a later payment on a sale or purchase: POST
// connector/api/transaction/{transactionId}/payment with amount, method, account_id and the
// payment's own idempotency_key, so a replay after a lost answer records it once.
#include "lib/write_operation.h"

#include <cstdint>

namespace tdx {

class PaymentOperation : public WriteOperation {
public:
    OutboxKind kind() const override { return kOutboxPayment; }
    QString label() const override;
    QString noun() const override;
    QString describe(const OutboxItem &item, const QString &currency) const override;
    // The routing data of a queued payment.
    static Json meta(std::int64_t transactionId);
    // From meta's `transactionId`: a whole number above 0, as a number or its text; anything
    // else is refused rather than spliced into the path.
    QString path(const Json &meta) const override;
    // Settled by the transaction's record (storedRecord); a refusal shape throws; anything else
    // is in doubt.
    Json read(const Json &answer, Logger &logger) const override;
};

} // namespace tdx
