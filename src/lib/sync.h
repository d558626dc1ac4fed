#pragma once
// The sync engine: replays the outbox against the ERP, oldest first, one item at a time, and
// removes an item only after the server has confirmed it.
#include "host/json.h"
#include "lib/outbox.h"
#include "lib/write_operation.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

namespace tdx {

class DeviceNetwork;
class ErpClient;
class Logger;
class Outbox;
class SecureStore;
class Session;

class SyncEngine : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 60000;

    // `device` may be null (treated as always online).
    // `operations`: the kinds a run can replay, registered by the modules.
    SyncEngine(Outbox *outbox, WriteOperations *operations, ErpClient *api, SecureStore *store, DeviceNetwork *device,
               Logger *logger, QObject *parent = nullptr);

    // Rows in the outbox, of every status and every tenant.
    int pending() const { return m_pending; }
    // Of those, the rows the server refused at their last attempt (shown apart: waiting will not
    // send them by itself, someone has to look at them).
    int refused() const { return m_refused; }
    bool syncing() const { return m_syncing; }
    // Message of the last rejection in the current or last run.
    const std::optional<QString> &lastError() const { return m_lastError; }

    // One replay run. Returns at once when a run is already in progress. Never throws: what goes
    // wrong is kept in the outbox rows, lastError and the event log.
    QCoro::Task<> sync();
    // pending and refused = the outbox's counts. Never throws.
    QCoro::Task<> refreshCount();

    // Queue repair, one row at a time (diagnostics). Each answers nullopt when done, else why not
    // in Spanish; neither runs while a run or another repair is on its way, whose list of rows
    // may still hold the row.
    // Sends the row again now, as a run would: the payload goes as it was queued, so a sale
    // keeps its idempotency key and one the server already has is not recorded twice.
    QCoro::Task<std::optional<QString>> retry(OutboxItem item);
    // Removes the row for good: it is never sent, nor queued again. `who` and `what` (the sale
    // and its total, as the person confirmed it) go into the warning logged for the record.
    QCoro::Task<std::optional<QString>> discard(OutboxItem item, QString who, QString what);
    // The write kinds a run can replay; a module adds its own in its setup.
    WriteOperations &operations() { return *m_operations; }
    // Starts a run nobody waits for (badge, connectivity recovery, diagnostics).
    void syncInBackground();
    // Once at start-up: count, a run now, a run whenever the network returns and every
    // 60 s (the safety net, whatever the device's network flag says).
    void startSync();
    // Once started, every sign-in replays the queue: rows held back by an expired session go
    // out as soon as the cashier is back, not a minute later.
    void followSession(Session *session);
    // The safety net's period; tests shorten it.
    void setInterval(int ms) { m_timer.setInterval(ms); }

signals:
    void pendingChanged(int pending);
    void refusedChanged(int refused);
    void syncingChanged(bool syncing);
    void lastErrorChanged();

private:
    QCoro::Task<WriteResult> replay(OutboxItem item);
    enum class RowOutcome { Sent, Refused, InDoubt, Unauthorized };
    // One row sent as a run sends it, its status and the log written.
    QCoro::Task<RowOutcome> sendRow(OutboxItem item);
    // The row of the outbox `item` was read as, read afresh; nullopt when it is gone.
    QCoro::Task<std::optional<OutboxItem>> current(const OutboxItem &item);
    void setPending(int pending);
    void setRefused(int refused);
    void setSyncing(bool syncing);
    void setLastError(std::optional<QString> error);

    Outbox *m_outbox;
    ErpClient *m_api;
    SecureStore *m_store;
    DeviceNetwork *m_device;
    Logger *m_logger;
    WriteOperations *m_operations;
    int m_pending = 0;
    int m_refused = 0;
    bool m_syncing = false;
    bool m_discarding = false;
    std::optional<QString> m_lastError;
    QTimer m_timer;
    bool m_started = false;
};

} // namespace tdx
