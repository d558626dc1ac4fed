#include "lib/sync.h"

#include "host/async.h"
#include "lib/api.h"
#include "lib/config.h"
#include "lib/connectivity.h"
#include "lib/logger.h"
#include "lib/outbox.h"
#include "lib/secure_store.h"
#include "lib/sell_result.h"

#include <algorithm>
#include <stdexcept>

namespace tdx {

namespace {

const QString kScope = QStringLiteral("sync");

// The transaction a queued payment belongs to: a whole number above 0, as a number or as its
// text. Anything else is refused rather than spliced into the request path.
std::int64_t transactionIdOf(const Json &meta)
{
    const Json id = meta.is_object() ? meta.value("transactionId", Json()) : Json();
    std::int64_t n = 0;
    if (id.is_number_integer() || id.is_number_unsigned()) {
        n = id.get<std::int64_t>();
    } else if (id.is_string()) {
        bool ok = false;
        n = jsonText(id).toLongLong(&ok);
        if (!ok) n = 0;
    }
    if (n <= 0) throw std::runtime_error("Pago en cola sin transacción válida");
    return n;
}

// The payment endpoint, like the sale endpoint, may answer 200 to a refusal. Such an answer
// must not count as delivered, or the queued payment would be dropped unpaid.
void throwIfRefused(const Json &answer)
{
    const Json record = answer.is_array() ? (answer.empty() ? Json() : answer.front()) : answer;
    if (!record.is_object()) return;
    if (auto s = record.find("success"); s != record.end() && s->is_boolean() && !s->get<bool>()) {
        const Json msg = record.value("msg", record.value("message", Json()));
        throw ApiError(400, msg.is_string() ? jsonText(msg) : QString(), record);
    }
    if (auto e = record.find("error"); e != record.end() && e->is_object())
        if (auto m = e->find("message"); m != e->end() && m->is_string() && !m->get_ref<const std::string &>().empty())
            throw ApiError(400, jsonText(*m), record);
}

} // namespace

SyncEngine::SyncEngine(Outbox *outbox, ErpClient *api, SecureStore *store, DeviceNetwork *device, Logger *logger,
                       QObject *parent)
    : QObject(parent), m_outbox(outbox), m_api(api), m_store(store), m_device(device), m_logger(logger)
{
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (!m_device || m_device->isOnline()) syncInBackground();
    });
}

void SyncEngine::setPending(int pending)
{
    if (pending == m_pending) return;
    m_pending = pending;
    emit pendingChanged(pending);
}

void SyncEngine::setSyncing(bool syncing)
{
    if (syncing == m_syncing) return;
    m_syncing = syncing;
    emit syncingChanged(syncing);
}

void SyncEngine::setLastError(std::optional<QString> error)
{
    if (error == m_lastError) return;
    m_lastError = std::move(error);
    emit lastErrorChanged();
}

QCoro::Task<> SyncEngine::refreshCount()
{
    try {
        const std::int64_t n = co_await m_outbox->count();
        setPending(int(n));
    } catch (const std::exception &e) {
        m_logger->error(kScope, QStringLiteral("No se pudo contar la cola"), Json{{"error", e.what()}});
    }
}

QCoro::Task<> SyncEngine::replay(OutboxItem item)
{
    if (item.kind == kOutboxSell) {
        // The payload carries its idempotency key, so a sale the server already recorded
        // (sent, then the program died before remove) is answered without a second sale.
        const Json answer = co_await m_api->post(QStringLiteral("connector/api/sell"), item.payload);
        parseSellResult(answer, *m_logger);  // a refusal in the 2xx body throws
        co_return;
    }
    if (item.kind == kOutboxPayment) {
        const std::int64_t tx = transactionIdOf(item.meta);
        const Json answer =
            co_await m_api->post(QStringLiteral("connector/api/transaction/%1/payment").arg(tx), item.payload);
        throwIfRefused(answer);
        co_return;
    }
    // Reported, not skipped: otherwise the item would wait for ever without anyone knowing.
    throw std::runtime_error(QStringLiteral("Operación en cola de tipo desconocido: \"%1\"").arg(item.kind).toStdString());
}

QCoro::Task<> SyncEngine::sync()
{
    // Set before the first suspension, so a call during a run sees it and returns.
    if (m_syncing) co_return;
    setSyncing(true);
    setLastError(std::nullopt);
    try {
        const Json current = co_await m_store->get(STORE_KEYS.tenant);
        const std::optional<QString> tenant = current.is_null() ? std::nullopt : std::optional<QString>(jsonText(current));

        std::vector<OutboxItem> rows = co_await m_outbox->all();
        // Another tenant's rows wait, untouched, for a session of their own tenant.
        std::erase_if(rows, [&tenant](const OutboxItem &i) { return i.tenant != tenant; });
        // Rows the server refused go after the rows still waiting, each group in creation order.
        // A refused row is tried again on every run, and over a flaky link that ends each run at
        // its first unanswered request, refused rows at the head of the queue would otherwise
        // hold back every newer sale for as long as the link stays flaky.
        std::stable_partition(rows.begin(), rows.end(), [](const OutboxItem &i) { return i.status != OutboxStatus::Failed; });
        if (!rows.empty())
            m_logger->info(kScope, QStringLiteral("Sincronizando %1 en cola").arg(rows.size()), Json{{"count", rows.size()}});

        for (const OutboxItem &item : rows) {
            co_await m_outbox->setStatus(item, OutboxStatus::Syncing);
            bool offline = false;
            std::optional<QString> failure;
            try {
                co_await replay(item);
            } catch (const OfflineError &) {
                offline = true;
            } catch (const ApiError &e) {
                failure = e.message;
            } catch (const std::exception &e) {
                failure = QString::fromUtf8(e.what());
            } catch (...) {
                failure = QString();
            }
            if (offline) {
                // The server went away again: the rest keeps its order for the next run.
                co_await m_outbox->setStatus(item, OutboxStatus::Pending);
                break;
            }
            if (failure) {
                const QString message = failure->isEmpty() ? QStringLiteral("error") : *failure;
                co_await m_outbox->setStatus(item, OutboxStatus::Failed, message);
                m_logger->error(kScope, QStringLiteral("Falló %1 #%2: %3").arg(item.kind).arg(item.id).arg(message),
                                Json(item));
                setLastError(message);
                continue;
            }
            co_await m_outbox->remove(item);
            m_logger->info(kScope, QStringLiteral("Enviado %1 #%2").arg(item.kind).arg(item.id));
        }
    } catch (const std::exception &e) {
        // The outbox could not be read or written: the run ends; rows stay as they are.
        m_logger->error(kScope, QStringLiteral("La sincronización se interrumpió"), Json{{"error", e.what()}});
    } catch (...) {
        m_logger->error(kScope, QStringLiteral("La sincronización se interrumpió"));
    }
    setSyncing(false);
    co_await refreshCount();
}

void SyncEngine::syncInBackground() { spawn(sync()); }

void SyncEngine::startSync()
{
    if (m_started) return;
    m_started = true;
    spawn([](SyncEngine *self) -> QCoro::Task<> {
        co_await self->refreshCount();
        co_await self->sync();
    }(this));
    if (m_device) connect(m_device, &DeviceNetwork::wentOnline, this, &SyncEngine::syncInBackground);
    m_timer.start();
}

} // namespace tdx
