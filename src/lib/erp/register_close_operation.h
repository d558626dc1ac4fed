#pragma once
// The queued close of a cash register: POST api/pos/cash-register/{registerId}/close with the
// counted amount, the reason for a difference and the close's own idempotency_key. It waits in
// the outbox behind the register's sales, so the server has every sale before the close.
#include "lib/write_operation.h"

#include <cstdint>

namespace tdx {

inline const OutboxKind kOutboxRegisterClose = QStringLiteral("register-close");

class RegisterCloseOperation : public WriteOperation {
public:
    OutboxKind kind() const override { return kOutboxRegisterClose; }
    QString label() const override;
    QString noun() const override;
    QString describe(const OutboxItem &item, const QString &currency) const override;
    static Json meta(std::int64_t registerId);
    // From meta's `registerId`: a whole number above 0; anything else is refused rather than
    // spliced into the path.
    QString path(const Json &meta) const override;
    // Settled by the ERP's explicit yes ({"success": true}) or the register's record; a refusal
    // shape throws; anything else ({}, a bare message) is in doubt.
    Json read(const Json &answer, Logger &logger) const override;
};

} // namespace tdx
