#include "lib/sync.h"

#include "host/async.h"
#include "lib/api.h"
#include "lib/config.h"
#include "lib/connectivity.h"
#include "lib/logger.h"
#include "lib/outbox.h"
#include "lib/secure_store.h"
#include "lib/session.h"

#include <algorithm>
#include <stdexcept>

namespace tdx {

namespace {

const QString kSyncScope = QStringLiteral("sync");

} // namespace

SyncEngine::SyncEngine(Outbox *outbox, WriteOperations *operations, ErpClient *api, SecureStore *store, DeviceNetwork *device,
                       Logger *logger, QObject *parent)
    : QObject(parent), m_outbox(outbox), m_api(api), m_store(store), m_device(device), m_logger(logger), m_operations(operations)
{    m_timer.setInterval(kIntervalMs);
    // The safety net runs whatever the device's own network flag says: an ERP on the shop's
    // local network answers while the machine reports no internet. A run against a server
    // that is away ends at its first unanswered request.
    connect(&m_timer, &QTimer::timeout, this, &SyncEngine::syncInBackground);
}

void SyncEngine::setPending(int pending)
{
    if (pending == m_pending) return;
    m_pending = pending;
    emit pendingChanged(pending);
}

void SyncEngine::setRefused(int refused)
{
    if (refused == m_refused) return;
    m_refused = refused;
    emit refusedChanged(refused);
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
        const std::int64_t refused = co_await m_outbox->countRefused();
        setPending(int(n));
        setRefused(int(refused));
    } catch (const std::exception &e) {
        m_logger->error(kSyncScope, QStringLiteral("No se pudo contar la cola"), Json{{"error", e.what()}});
    }
}

QCoro::Task<WriteResult> SyncEngine::replay(OutboxItem item)
{
    const WriteOperation *operation = m_operations->find(item.kind);
    if (!operation) {
        // Reported, not skipped: otherwise the item would wait for ever without anyone knowing.
        WriteResult unknown;
        unknown.verdict = WriteVerdict::Refused;
        unknown.message = QStringLiteral("Operación en cola de tipo desconocido: \"%1\"").arg(item.kind);
        co_return unknown;
    }
    // A sale's payload carries its idempotency key (a payment's too), so a write the server
    // already recorded (sent, then the program died before remove) is answered without a
    // second one.
    co_return co_await sendWrite(*m_api, *operation, item.payload, item.meta, *m_logger);
}

QCoro::Task<> SyncEngine::sync()
{
    // Set before the first suspension, so a call during a run sees it and returns. A row being
    // discarded must not be picked up by a run that starts meanwhile.
    if (m_syncing || m_discarding) co_return;
    setSyncing(true);
    setLastError(std::nullopt);
    // A run that meets a 401 for a token replaced meanwhile (a sign-in during the run) goes
    // again at once with the new one.
    const Json tokenAtStart = m_store->peek(STORE_KEYS.token);
    bool stoppedByUnauthorized = false;
    try {
        const Json current = co_await m_store->get(STORE_KEYS.tenant);
        const std::optional<QString> tenant = current.is_null() ? std::nullopt : std::optional<QString>(jsonText(current));

        std::vector<OutboxItem> rows = co_await m_outbox->all();
        // Another tenant's rows wait, untouched, for a session of their own tenant.
        std::erase_if(rows, [&tenant](const OutboxItem &i) { return i.tenant != tenant; });
        // Oldest first, refused rows included: the server sees sales and stock moves in the
        // order they were made.
        if (!rows.empty())
            m_logger->info(kSyncScope, QStringLiteral("Sincronizando %1 en cola").arg(rows.size()), Json{{"count", rows.size()}});

        for (const OutboxItem &item : rows) {
            const RowOutcome outcome = co_await sendRow(item);
            if (outcome == RowOutcome::Unauthorized) {
                // No later row may go out without a token; the next sign-in replays the queue.
                stoppedByUnauthorized = true;
                break;
            }
            // No final answer: the row keeps its key and its place, and so do the rows after it.
            if (outcome == RowOutcome::InDoubt) break;
        }
    } catch (const std::exception &e) {
        // The outbox could not be read or written: the run ends; rows stay as they are.
        m_logger->error(kSyncScope, QStringLiteral("La sincronización se interrumpió"), Json{{"error", e.what()}});
    } catch (...) {
        m_logger->error(kSyncScope, QStringLiteral("La sincronización se interrumpió"));
    }
    setSyncing(false);
    const Json tokenNow = m_store->peek(STORE_KEYS.token);
    if (stoppedByUnauthorized && tokenNow != tokenAtStart && tokenNow.is_string() && !tokenNow.get_ref<const std::string &>().empty())
        QTimer::singleShot(0, this, &SyncEngine::syncInBackground);
    co_await refreshCount();
}

QCoro::Task<SyncEngine::RowOutcome> SyncEngine::sendRow(OutboxItem item)
{
    co_await m_outbox->setStatus(item, OutboxStatus::Syncing);
    WriteResult sent;
    try {
        sent = co_await replay(item);
    } catch (const std::exception &e) {
        sent.verdict = WriteVerdict::Refused;
        sent.message = QString::fromUtf8(e.what());
    }
    if (sent.verdict == WriteVerdict::Unauthorized) {
        // The session is gone and this row was not decided. The expiry path signs the cashier out.
        co_await m_outbox->release(item);
        m_logger->warn(kSyncScope, QStringLiteral("Sesión vencida: la sincronización se detiene"), Json{{"row", item.id}});
        co_return RowOutcome::Unauthorized;
    }
    if (sent.verdict == WriteVerdict::InDoubt) {
        co_await m_outbox->setStatus(item, OutboxStatus::Pending);
        co_return RowOutcome::InDoubt;
    }
    if (sent.verdict == WriteVerdict::Refused) {
        const QString message = sent.message.isEmpty() ? QStringLiteral("error") : sent.message;
        co_await m_outbox->setStatus(item, OutboxStatus::Failed, message);
        m_logger->error(kSyncScope, QStringLiteral("Falló %1 #%2: %3").arg(item.kind).arg(item.id).arg(message), Json(item));
        setLastError(message);
        co_return RowOutcome::Refused;
    }
    co_await m_outbox->remove(item);
    m_logger->info(kSyncScope, QStringLiteral("Enviado %1 #%2").arg(item.kind).arg(item.id));
    co_return RowOutcome::Sent;
}

QCoro::Task<std::optional<OutboxItem>> SyncEngine::current(const OutboxItem &item)
{
    const std::vector<OutboxItem> rows = co_await m_outbox->all();
    for (const OutboxItem &row : rows)
        if (row.id == item.id && row.inFallback == item.inFallback && row.database == item.database) co_return row;
    co_return std::nullopt;
}

namespace {
const QString kBusy = QStringLiteral("Hay una sincronización en curso; inténtalo cuando termine.");
const QString kGone = QStringLiteral("Ese elemento ya no está en la cola.");
} // namespace

QCoro::Task<std::optional<QString>> SyncEngine::retry(OutboxItem item)
{
    if (m_syncing || m_discarding) co_return kBusy;
    // Marked as a run, so none starts while this row is on its way.
    setSyncing(true);
    setLastError(std::nullopt);
    std::optional<QString> failure;
    try {
        const Json stored = co_await m_store->get(STORE_KEYS.tenant);
        const std::optional<QString> tenant = stored.is_null() ? std::nullopt : std::optional<QString>(jsonText(stored));
        const std::optional<OutboxItem> row = co_await current(item);
        if (!row) {
            failure = kGone;
        } else if (row->tenant != tenant) {
            // Sent with this session's token it would land in the wrong business.
            failure = QStringLiteral("Ese elemento es de otra cuenta; se enviará cuando esa cuenta inicie sesión.");
        } else {
            m_logger->info(kSyncScope, QStringLiteral("Reintento de %1 #%2").arg(row->kind).arg(row->id));
            switch (co_await sendRow(*row)) {
            case RowOutcome::Sent: break;
            case RowOutcome::Refused: failure = m_lastError.value_or(QStringLiteral("error")); break;
            case RowOutcome::InDoubt: failure = QStringLiteral("Sin respuesta del servidor: sigue en cola."); break;
            case RowOutcome::Unauthorized: failure = QStringLiteral("La sesión venció: sigue en cola."); break;
            }
        }
    } catch (const std::exception &e) {
        m_logger->error(kSyncScope, QStringLiteral("No se pudo reintentar"), Json{{"error", e.what()}});
        failure = QStringLiteral("No se pudo leer la cola.");
    }
    setSyncing(false);
    co_await refreshCount();
    co_return failure;
}

QCoro::Task<std::optional<QString>> SyncEngine::discard(OutboxItem item, QString who, QString what)
{
    if (m_syncing || m_discarding) co_return kBusy;
    m_discarding = true;
    std::optional<QString> failure;
    try {
        const std::optional<OutboxItem> row = co_await current(item);
        if (!row) {
            failure = kGone;
        } else {
            co_await m_outbox->remove(*row);
            m_logger->warn(kSyncScope, QStringLiteral("Descartado %1 #%2 por %3: %4").arg(row->kind).arg(row->id).arg(who, what),
                           Json{{"row", Json(*row)}, {"user", toStd(who)}});
        }
    } catch (const std::exception &e) {
        m_logger->error(kSyncScope, QStringLiteral("No se pudo descartar"), Json{{"error", e.what()}});
        failure = QStringLiteral("No se pudo quitar de la cola.");
    }
    m_discarding = false;
    co_await refreshCount();
    co_return failure;
}

void SyncEngine::syncInBackground() { spawn(sync()); }

void SyncEngine::followSession(Session *session)
{
    connect(session, &Session::signedIn, this, [this] {
        // Queued, so the sign-in's own coroutine has finished before the run starts; a run
        // that went out earlier with the old token ends at its 401 and goes again.
        if (m_started) QTimer::singleShot(0, this, &SyncEngine::syncInBackground);
    });
}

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
