#pragma once
// A write with an offline fallback: sent now through its operation, or queued in the outbox
// when the server is known to be down or the answer leaves it in doubt. The queued payload keeps
// the write's idempotency key, so the replay settles it once.
#include "host/json.h"

#include <QCoroTask>
#include <QString>
#include <cstdint>
#include <optional>

namespace tdx {

class Connectivity;
class ErpClient;
class Logger;
class Outbox;
class SecureStore;
class WriteOperation;

// What a write with an offline fallback needs: the client, the monitor that knows whether the
// server is down (null: always try), the outbox, the settings (the session's tenant goes with
// every queued item) and the event log.
struct WriteServices {
    ErpClient *api = nullptr;
    Connectivity *connectivity = nullptr;
    Outbox *outbox = nullptr;
    SecureStore *store = nullptr;
    Logger *logger = nullptr;
};

// A fresh random (version 4) UUID in its standard text form.
QString newIdempotencyKey();
// The one way a write gets its idempotency key: the one it already carries (a retry of the same
// sale or payment), else a fresh one.
QString idempotencyKeyFor(const std::optional<QString> &given);

enum class SendOrder {
    Now,           // sent at once unless the server is known to be down
    BehindQueued,  // also queued while writes of the same tenant wait in the outbox (a register's
                   // close goes after the register's sales)
};

struct WriteDelivery {
    bool queued = false;
    Json record;            // sent: what the operation read from the answer
    std::int64_t row = 0;   // queued: the outbox row
};

// Settled: the record. Refused or unauthorized: throws ApiError as the HTTP client would, and
// nothing is queued. Not sent, or sent without a final answer: queued with the session's tenant.
// A failing enqueue throws OutboxError: the write is then neither sent nor recorded.
QCoro::Task<WriteDelivery> sendOrQueue(WriteServices services, const WriteOperation &operation, Json payload, Json meta,
                                       SendOrder order = SendOrder::Now);

} // namespace tdx
