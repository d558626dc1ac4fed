#pragma once
// The queued write of a sale: POST connector/api/sell with {"sells": [SellInput]}, the sale's
// idempotency key inside, the answer read by parseSellResult.
#include "lib/write_operation.h"

namespace tdx {

class SellOperation : public WriteOperation {
public:
    OutboxKind kind() const override { return kOutboxSell; }
    QString label() const override;
    QString noun() const override;
    QString describe(const OutboxItem &item, const QString &currency) const override;
    QString path(const Json &meta) const override;
    Json read(const Json &answer, Logger &logger) const override;
};

} // namespace tdx
