#include "lib/send_or_queue.h"

#include "lib/config.h"
#include "lib/connectivity.h"
#include "lib/outbox.h"
#include "lib/secure_store.h"
#include "lib/write_operation.h"

#include <QUuid>
#include <algorithm>

namespace tdx {

namespace {

// The tenant of the session, stored with every queued write so that it is replayed only under
// a session of the same tenant.
QCoro::Task<std::optional<QString>> queueTenant(SecureStore *store)
{
    const QString key = STORE_KEYS.tenant;
    const Json value = co_await store->get(key);
    if (value.is_null()) co_return std::nullopt;
    co_return jsonText(value);
}

} // namespace

QString newIdempotencyKey()
{
    // QUuid::createUuid draws from the system's random source and sets the version-4 bits.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString idempotencyKeyFor(const std::optional<QString> &given)
{
    return given && !given->isEmpty() ? *given : newIdempotencyKey();
}

QCoro::Task<WriteDelivery> sendOrQueue(WriteServices s, const WriteOperation &operation, Json payload, Json meta,
                                       SendOrder order)
{
    const std::optional<QString> tenant = co_await queueTenant(s.store);
    bool send = !(s.connectivity && s.connectivity->isServerOffline());
    if (send && order == SendOrder::BehindQueued) {
        const std::vector<OutboxItem> waiting = co_await s.outbox->all();
        send = std::none_of(waiting.begin(), waiting.end(), [&tenant](const OutboxItem &item) { return item.tenant == tenant; });
    }
    if (send) {
        const WriteResult sent = co_await sendWrite(*s.api, operation, payload, meta, *s.logger);
        // A refusal reaches the caller and nothing is queued. A write in doubt is queued below
        // with its key: the replay settles it, once.
        if (sent.verdict == WriteVerdict::Settled) co_return WriteDelivery{.queued = false, .record = sent.record, .row = 0};
        if (sent.verdict != WriteVerdict::InDoubt) throwWriteFailure(sent);
    }
    const OutboxKind kind = operation.kind();
    const std::int64_t row = co_await s.outbox->enqueue(kind, std::move(payload), std::move(meta), tenant);
    co_return WriteDelivery{.queued = true, .record = Json(), .row = row};
}

} // namespace tdx
