#pragma once
// "Diagnóstico": is the ERP reachable, is anything stuck in the offline queue (and what), what
// were the last events, can this computer reach a printer; and the health-check time-out for
// slow links. A queued item can be sent again ("Reintentar") or, by an administrator and after a
// confirmation, dropped ("Descartar"). It makes no ERP request of its own except the health
// probe and those repairs.
#include "host/json.h"
#include "lib/logger.h"
#include "lib/outbox.h"
#include "lib/owned_task.h"

#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>

class QHBoxLayout;
class QLabel;
class QListView;
class QStackedWidget;

namespace tdx {

struct AppContext;
class Button;
class Card;
class CardHeader;
class DataTable;
class IconLabel;
class Input;
class LogListModel;
class Modal;
class OutboxQueueModel;

class DiagnosticsScreen : public QWidget {
    Q_OBJECT
public:
    explicit DiagnosticsScreen(AppContext &ctx, QWidget *parent = nullptr);
    ~DiagnosticsScreen() override;

    // The value to store under health_timeout_ms for an entry, or none when the entry must not
    // be saved: empty, not a number, zero or less, or outside what a timer can wait (below 1 ms
    // once rounded, or above 2^31 − 1 ms). Whole numbers are stored as integers.
    static std::optional<Json> timeoutValue(const QString &entry);

    void saveTimeout();

    IconLabel *serverIcon() const { return m_serverIcon; }
    QLabel *serverValue() const { return m_serverValue; }
    QLabel *serverLine() const { return m_serverLine; }
    Button *checkButton() const { return m_check; }
    QLabel *queueValue() const { return m_queueValue; }
    QLabel *queueLine() const { return m_queueLine; }
    Button *syncButton() const { return m_sync; }
    QLabel *printerValue() const { return m_printerValue; }
    Button *probeButton() const { return m_probe; }
    QWidget *syncErrorBox() const { return m_syncErrorBox; }
    QLabel *syncErrorLabel() const { return m_syncError; }
    // What is wrong with where the queue is kept (a damaged database set aside, a full disk …).
    QWidget *storageErrorBox() const { return m_storageErrorBox; }
    QLabel *storageErrorLabel() const { return m_storageError; }
    Input *timeoutField() const { return m_timeout; }
    Button *timeoutSaveButton() const { return m_saveTimeout; }
    CardHeader *logHeader() const { return m_logHeader; }
    Button *clearButton() const { return m_clear; }
    QListView *logView() const { return m_logView; }
    LogListModel *logModel() const { return m_logModel; }
    QLabel *emptyLogLabel() const { return m_emptyLog; }
    CardHeader *queueHeader() const { return m_queueHeader; }
    DataTable *queueTable() const { return m_queueTable; }
    OutboxQueueModel *queueModel() const { return m_queueModel; }
    // Reloads of the queue list that have landed (tests wait on it).
    int queueLoads() const { return m_queueLoads; }

    // ---- queue repair ----
    // Picks a row of the queue list (as a click on it does).
    void selectQueueRow(int row);
    const std::optional<OutboxItem> &selectedItem() const { return m_selected; }
    Button *retryButton() const { return m_retry; }
    // Shown only to a user whose role starts with "admin".
    Button *discardButton() const { return m_discard; }
    QLabel *repairStatus() const { return m_repairStatus; }
    Modal *discardDialog() const { return m_confirm; }
    QLabel *discardQuestion() const { return m_confirmText; }
    Button *confirmDiscardButton() const { return m_confirmDiscard; }
    // Repairs that have finished (tests wait on it).
    int repairsDone() const { return m_repairsDone; }
    // The signed-in user may drop queued items: the session holds the permission to delete sales
    // (checked again with the server before anything is dropped).
    bool canDiscard() const;
    bool timeoutLoaded() const { return m_timeoutLoaded; }

private:
    QHBoxLayout *buildStatusCards(QWidget *page);
    Card *buildQueueCard(QWidget *page);
    void buildDiscardQuestion();
    Card *buildTimeoutCard(QWidget *page);
    Card *buildLogCard(QWidget *page);
    void connectParts();
    OwnedTask loadTimeout();
    OwnedTask runCheck();
    OwnedTask runProbe();
    OwnedTask loadQueue(int generation);
    OwnedTask runRetry(OutboxItem item);
    OwnedTask runDiscard(OutboxItem item, QString what);
    void askDiscard();
    void refreshRepairButtons();
    void showRepairOutcome(const std::optional<QString> &failure, const QString &done);
    void refreshServer();
    void refreshQueue();
    void reloadQueueList();
    void refreshSyncError();
    void refreshStorageError();
    void showLog(const QList<LogEntry> &entries);

    AppContext &m_ctx;
    Logger::Unsubscribe m_unsubscribe;
    QTimer m_clockTick;

    IconLabel *m_serverIcon;
    QLabel *m_serverValue;
    QLabel *m_serverLine;
    Button *m_check;
    QLabel *m_queueValue;
    QLabel *m_queueLine;
    Button *m_sync;
    QLabel *m_printerValue;
    Button *m_probe;
    QWidget *m_syncErrorBox;
    QLabel *m_syncError;
    QWidget *m_storageErrorBox;
    QLabel *m_storageError;
    CardHeader *m_queueHeader;
    DataTable *m_queueTable;
    OutboxQueueModel *m_queueModel;
    Button *m_retry;
    Button *m_discard;
    QLabel *m_repairStatus;
    Modal *m_confirm;
    QLabel *m_confirmText;
    Button *m_confirmDiscard;
    std::optional<OutboxItem> m_selected;
    QString m_pendingDiscard;  // what the open confirmation names
    bool m_repairing = false;
    int m_repairsDone = 0;
    Input *m_timeout;
    Button *m_saveTimeout;
    CardHeader *m_logHeader;
    Button *m_clear;
    QStackedWidget *m_logPages;
    QListView *m_logView;
    LogListModel *m_logModel;
    QLabel *m_emptyLog;
    int m_queueGeneration = 0;
    int m_queueLoads = 0;
    bool m_timeoutLoaded = false;
};

// The module table's component for "diagnostics".
QWidget *makeDiagnosticsScreen(AppContext &ctx, QWidget *parent);

} // namespace tdx
