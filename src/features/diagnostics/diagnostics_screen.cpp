/*
 * Shows the state of the server, the unsent queue and the printer, and lets the user repair queued
 * items, set the health-check time-out and read the event log. The constructor builds the widgets,
 * connects them and then fills each part once, after which signals, a one-second timer and the
 * logger's subscription call the refresh methods. Slow work runs in coroutines that update the
 * widgets when they resume. The picked queue item is a copy in m_selected, which each list reload
 * matches again, and m_repairing keeps a second repair from starting while one is under way.
 */
#include "features/diagnostics/diagnostics_screen.h"

#include "components/ui/button.h"
#include "components/ui/card.h"
#include "components/ui/card_body.h"
#include "components/ui/card_header.h"
#include "components/ui/data_table.h"
#include "components/ui/icon.h"
#include "components/ui/input.h"
#include "components/ui/modal.h"
#include "core/app_context.h"
#include "features/diagnostics/log_line_delegate.h"
#include "features/diagnostics/log_list_model.h"
#include "features/diagnostics/outbox_queue_model.h"
#include "lib/auth.h"
#include "lib/config.h"
#include "lib/error_text.h"
#include "lib/session.h"
#include "lib/sync.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QTableView>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace tdx {

namespace {

// Hands the pieces of a new status card to the caller, which keeps the ones it will update. The
// pointers do not own anything: the widgets belong to their Qt parents. The title row is included
// so that an icon can be put at its head.
struct StatusCard {
    Card *card;
    QLabel *value;
    QLabel *line;
    Button *button;
    QHBoxLayout *titleRow;
};

StatusCard statusCard(const QString &title, const QString &action, QWidget *parent)
{
    StatusCard c{};
    c.card = new Card(parent);
    CardBody *body = c.card->addBody();
    body->body()->setSpacing(6);
    c.titleRow = new QHBoxLayout();
    c.titleRow->setSpacing(8);
    auto *t = new QLabel(title, body);
    t->setObjectName(QStringLiteral("Muted"));
    c.titleRow->addWidget(t);
    c.titleRow->addStretch(1);
    body->body()->addLayout(c.titleRow);
    c.value = new QLabel(body);
    c.value->setObjectName(QStringLiteral("StatusValue"));
    body->addWidget(c.value);
    c.line = new QLabel(body);
    c.line->setObjectName(QStringLiteral("Muted"));
    body->addWidget(c.line);
    body->body()->addSpacing(6);
    // Made without a parent; adding it to the body's layout gives it one.
    c.button = new Button(action, Button::Variant::Outline, Button::Size::Sm);
    body->body()->addWidget(c.button, 0, Qt::AlignLeft);
    body->body()->addStretch(1);
    return c;
}

// The theme's rules select labels by object name, and Qt does not re-evaluate them when the name
// changes, so the style is taken off and put on again.
void restyleLabel(QLabel *label, const char *objectName)
{
    label->setObjectName(QString::fromLatin1(objectName));
    label->style()->unpolish(label);
    label->style()->polish(label);
}

// The icon at the head of an error box: a 13 px glyph in a 22 px box, the size these boxes have
// always shown; the theme colours it.
IconLabel *boxIcon(const QString &name, QWidget *box)
{
    auto *icon = new IconLabel(name, 13, box);
    icon->setFixedSize(22, 22);
    return icon;
}


// A red box with an icon and a selectable text (the last sync error, the queue's storage).
QFrame *diagnosticsErrorBox(const QString &icon, QWidget *parent, QLabel **text)
{
    // The label is handed back through `text`, which must not be null, so that the caller can
    // change the message later without searching the box for it.
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("ErrorBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    auto *lay = new QHBoxLayout(box);
    lay->setContentsMargins(16, 12, 16, 12);
    auto *boxIconLabel = boxIcon(icon, box);
    *text = new QLabel(box);
    (*text)->setObjectName(QStringLiteral("ErrorText"));
    (*text)->setWordWrap(true);
    (*text)->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lay->addWidget(boxIconLabel, 0, Qt::AlignTop);
    lay->addWidget(*text, 1);
    return box;
}

} // namespace

// The order matters: connectParts() uses widgets made by the build methods, the discard question
// included, so it comes after them. The refresh calls follow because the signals report changes
// only, and the state at opening has to be read by hand.
DiagnosticsScreen::DiagnosticsScreen(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("DiagnosticsScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The shell's scroll area scrolls the screen: no second one here.
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("DiagnosticsPage"));  // the theme's "#DiagnosticsPage" rules
    outer->addWidget(page);
    auto *lay = new QVBoxLayout(page);
    lay->setContentsMargins(32, 28, 32, 28);
    lay->setSpacing(6);

    auto *heading = new QLabel(QStringLiteral("Diagnóstico"), page);
    heading->setObjectName(QStringLiteral("Title"));
    auto *lead = new QLabel(QStringLiteral("Estado de conexión, cola sin enviar, impresora y registro de eventos."), page);
    lead->setObjectName(QStringLiteral("Muted"));
    lay->addWidget(heading);
    lay->addWidget(lead);
    lay->addSpacing(14);
    lay->addLayout(buildStatusCards(page));
    lay->addSpacing(12);
    // The last sync error, and where the queue is kept when something is wrong with it.
    m_syncErrorBox = diagnosticsErrorBox(QStringLiteral("error_outline"), page, &m_syncError);
    lay->addWidget(m_syncErrorBox);
    lay->addSpacing(6);
    m_storageErrorBox = diagnosticsErrorBox(QStringLiteral("storage"), page, &m_storageError);
    lay->addWidget(m_storageErrorBox);
    lay->addSpacing(6);
    lay->addWidget(buildQueueCard(page));
    buildDiscardQuestion();
    lay->addSpacing(12);
    lay->addWidget(buildTimeoutCard(page));
    lay->addSpacing(12);
    lay->addWidget(buildLogCard(page));
    lay->addStretch(1);

    connectParts();
    refreshServer();
    refreshQueue();
    refreshSyncError();
    refreshStorageError();
    Logger *logger = ctx.logger.get();
    // Shown once by hand before subscribing, so that entries logged before the screen opened
    // appear without waiting for a new one.
    showLog(logger->entries());
    // The callback holds `this`, so the returned function is kept for the destructor to end the
    // subscription.
    m_unsubscribe = logger->subscribe([this](const QList<LogEntry> &entries) { showLog(entries); });

    // The permissions arrive from the server after the sign-in.
    connect(ctx.session.get(), &Session::changed, this, &DiagnosticsScreen::refreshRepairButtons);
    refreshRepairButtons();
    // The count and the list are read separately: the count feeds the status card through the sync
    // engine, and reloadQueueList() fills the table.
    spawn(ctx.sync->refreshCount());
    reloadQueueList();
    loadTimeout();
}

// The three status cards: server, queue and printer.
QHBoxLayout *DiagnosticsScreen::buildStatusCards(QWidget *page)
{
    auto *row = new QHBoxLayout();
    row->setSpacing(12);
    StatusCard server = statusCard(QStringLiteral("Servidor"), QStringLiteral("Comprobar"), page);
    m_serverIcon = new IconLabel(QStringLiteral("lan"), 20, server.card);
    m_serverIcon->setObjectName(QStringLiteral("ServerIcon"));
    // Position 0 puts the icon before the title that statusCard() has already added.
    server.titleRow->insertWidget(0, m_serverIcon);
    m_serverValue = server.value;
    m_serverLine = server.line;
    m_check = server.button;
    StatusCard queue = statusCard(QStringLiteral("Cola sin enviar"), QStringLiteral("Sincronizar"), page);
    m_queueValue = queue.value;
    m_queueLine = queue.line;
    m_sync = queue.button;
    StatusCard printer = statusCard(QStringLiteral("Impresora"), QStringLiteral("Probar"), page);
    m_printerValue = printer.value;
    // The printer is not asked when the screen opens, so a dash stands here until "Probar" is
    // pressed.
    m_printerValue->setText(QStringLiteral("—"));
    m_probe = printer.button;
    printer.line->hide();
    for (Card *c : {server.card, queue.card, printer.card}) row->addWidget(c, 1);
    return row;
}

// The queued items, read-only, for support, with the repair of the one picked.
Card *DiagnosticsScreen::buildQueueCard(QWidget *page)
{
    auto *queueCard = new Card(page);
    m_queueHeader = queueCard->addHeader(QStringLiteral("Elementos en cola (0)"));
    m_queueModel = new OutboxQueueModel(m_ctx.writes.get(), this);
    m_queueTable = new DataTable(queueCard);
    m_queueTable->setModel(m_queueModel);
    m_queueTable->setEmptyLabel(QStringLiteral("No hay elementos en cola."));
    // Starts as loading so that the table does not claim an empty queue before the first read;
    // loadQueue() ends this state, also when the read fails.
    m_queueTable->setLoading(true);
    m_queueTable->setMinimumHeight(150);
    m_queueTable->setMaximumHeight(260);
    queueCard->addPart(m_queueTable, 1);
    // Repair of the row picked in the list.
    auto *repair = new QWidget(queueCard);
    auto *repairLay = new QHBoxLayout(repair);
    repairLay->setContentsMargins(16, 8, 16, 12);
    repairLay->setSpacing(10);
    // Neither repair button is set up for use here: refreshRepairButtons() decides whether they
    // are enabled and whether "Descartar" is shown at all.
    m_retry = new Button(QStringLiteral("Reintentar"), Button::Variant::Outline, Button::Size::Sm);
    m_retry->setIconName(QStringLiteral("replay"));
    m_retry->setToolTip(QStringLiteral("Envía de nuevo el elemento rechazado, con la misma clave"));
    m_discard = new Button(QStringLiteral("Descartar"), Button::Variant::Danger, Button::Size::Sm);
    m_discard->setIconName(QStringLiteral("delete"));
    m_discard->setToolTip(QStringLiteral("Quita el elemento de la cola sin enviarlo (solo administradores)"));
    m_repairStatus = new QLabel(QStringLiteral("Elige un elemento de la lista."), repair);
    m_repairStatus->setObjectName(QStringLiteral("Muted"));
    m_repairStatus->setWordWrap(true);
    repairLay->addWidget(m_retry);
    repairLay->addWidget(m_discard);
    repairLay->addWidget(m_repairStatus, 1);
    queueCard->addPart(repair);
    return queueCard;
}

// The question before an item leaves the queue unsent.
void DiagnosticsScreen::buildDiscardQuestion()
{
    // Built once and reused: askDiscard() puts in the text for the picked item and opens it.
    m_confirm = new Modal(this, QStringLiteral("Descartar de la cola"));
    m_confirmText = new QLabel(m_confirm);
    m_confirmText->setWordWrap(true);
    m_confirm->setContent(m_confirmText);
    auto *cancel = new Button(QStringLiteral("Cancelar"), Button::Variant::Outline);
    m_confirmDiscard = new Button(QStringLiteral("Descartar"), Button::Variant::Danger);
    m_confirm->addFooterWidget(cancel);
    m_confirm->addFooterWidget(m_confirmDiscard);
    connect(cancel, &QPushButton::clicked, this, [this] { m_confirm->setOpen(false); });
}

// The health-check time-out.
Card *DiagnosticsScreen::buildTimeoutCard(QWidget *page)
{
    auto *timeoutCard = new Card(page);
    timeoutCard->addHeader(QStringLiteral("Tiempo de espera del chequeo de salud"));
    CardBody *tb = timeoutCard->addBody();
    auto *timeoutLabel = new QLabel(QStringLiteral("Milisegundos (mayor en conexiones lentas; vacío = 6000 por defecto)"), tb);
    timeoutLabel->setObjectName(QStringLiteral("FieldLabel"));
    timeoutLabel->setWordWrap(true);
    tb->addWidget(timeoutLabel);
    auto *timeoutRow = new QHBoxLayout();
    timeoutRow->setSpacing(10);
    m_timeout = new Input(tb);
    m_timeout->setObjectName(QStringLiteral("TimeoutField"));
    m_timeout->setPlaceholderText(QStringLiteral("6000"));
    // Only a hint for on-screen keyboards; it does not restrict what can be typed, so
    // timeoutValue() checks the entry.
    m_timeout->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_timeout->setMaximumWidth(200);
    timeoutLabel->setBuddy(m_timeout);
    m_saveTimeout = new Button(QStringLiteral("Guardar"), Button::Variant::Primary);
    timeoutRow->addWidget(m_timeout);
    timeoutRow->addWidget(m_saveTimeout);
    timeoutRow->addStretch(1);
    tb->body()->addLayout(timeoutRow);
    return timeoutCard;
}

// The event log.
Card *DiagnosticsScreen::buildLogCard(QWidget *page)
{
    auto *logCard = new Card(page);
    m_logHeader = logCard->addHeader(QStringLiteral("Registro de eventos (0)"));
    m_clear = new Button(QStringLiteral("Limpiar"), Button::Variant::Ghost, Button::Size::Sm);
    m_clear->setIconName(QStringLiteral("delete_sweep"));
    m_logHeader->addAction(m_clear);
    m_logPages = new QStackedWidget(logCard);
    m_emptyLog = new QLabel(QStringLiteral("Sin eventos registrados."), m_logPages);
    m_emptyLog->setObjectName(QStringLiteral("Muted"));
    m_emptyLog->setAlignment(Qt::AlignCenter);
    m_emptyLog->setContentsMargins(16, 28, 16, 28);
    m_logModel = new LogListModel(this);
    m_logView = new QListView(m_logPages);
    m_logView->setObjectName(QStringLiteral("LogList"));
    m_logView->setModel(m_logModel);
    // The view does not take ownership of a delegate set on it, so the view is made its parent as
    // well.
    m_logView->setItemDelegate(new LogLineDelegate(m_logView));
    // Lets the view measure one row and use that height for the rest, which keeps a long log quick
    // to lay out. It holds only while the delegate gives each row the same height.
    m_logView->setUniformItemSizes(true);
    m_logView->setSelectionMode(QAbstractItemView::NoSelection);
    m_logView->setFrameShape(QFrame::NoFrame);
    m_logView->setMouseTracking(true);
    m_logView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_logView->viewport()->setAutoFillBackground(false);
    m_logPages->addWidget(m_emptyLog);
    m_logPages->addWidget(m_logView);
    // Twelve rows and a little margin, fixed so that the card keeps its height whether the log is
    // empty or long; more lines scroll inside the list.
    m_logPages->setFixedHeight(LogLineDelegate::kRowHeight * 12 + 8);
    logCard->addPart(m_logPages, 1);
    return logCard;
}

// What each part does when pressed, and what the screen follows.
void DiagnosticsScreen::connectParts()
{
    AppContext &ctx = m_ctx;
    connect(ctx.connectivity.get(), &Connectivity::serverChanged, this, &DiagnosticsScreen::refreshServer);
    // The last check's time changes with every probe, the background ones included, and the
    // monitor only signals changes of state: re-read it while the screen is open.
    m_clockTick.setInterval(1000);
    connect(&m_clockTick, &QTimer::timeout, this, &DiagnosticsScreen::refreshServer);
    m_clockTick.start();
    connect(m_check, &QPushButton::clicked, this, [this] { runCheck(); });

    SyncEngine *sync = ctx.sync.get();
    // A different number of waiting items also means a different list, so both are read again.
    connect(sync, &SyncEngine::pendingChanged, this, [this] {
        refreshQueue();
        reloadQueueList();
    });
    // A run that starts or ends changes the wording of the card and blocks or frees the repair
    // buttons; the list is read again because the run may have changed the items' status.
    connect(sync, &SyncEngine::syncingChanged, this, [this] {
        refreshQueue();
        refreshRepairButtons();
        reloadQueueList();
    });
    connect(sync, &SyncEngine::lastErrorChanged, this, &DiagnosticsScreen::refreshSyncError);
    // The queue card is refreshed too, because it shows a dash instead of a number while the
    // outbox cannot be read.
    connect(ctx.outbox.get(), &Outbox::problemChanged, this, [this] {
        refreshQueue();
        refreshStorageError();
    });
    connect(m_sync, &QPushButton::clicked, this, [sync] { sync->syncInBackground(); });
    connect(m_queueTable, &DataTable::rowClicked, this, &DiagnosticsScreen::selectQueueRow);
    // Passes a copy of the picked item, so a list reload that replaces or clears m_selected during
    // the retry does not touch the one being sent.
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_selected && !m_repairing) runRetry(*m_selected);
    });
    connect(m_discard, &QPushButton::clicked, this, &DiagnosticsScreen::askDiscard);
    connect(m_confirm, &Modal::closeRequested, this, [this] { m_confirm->setOpen(false); });
    // If a reload found the item gone while the question was open, m_selected is empty and nothing
    // is discarded.
    connect(m_confirmDiscard, &QPushButton::clicked, this, [this] {
        m_confirm->setOpen(false);
        // Checked again: the session may have changed while the question was open.
        if (m_selected && canDiscard() && !m_repairing)
            runDiscard(*m_selected, m_pendingDiscard);
    });

    connect(m_probe, &QPushButton::clicked, this, [this] { runProbe(); });
    connect(m_saveTimeout, &QPushButton::clicked, this, &DiagnosticsScreen::saveTimeout);
    connect(m_timeout, &QLineEdit::returnPressed, this, &DiagnosticsScreen::saveTimeout);
    Logger *logger = ctx.logger.get();
    connect(m_clear, &QPushButton::clicked, this, [logger] { logger->clear(); });
}

DiagnosticsScreen::~DiagnosticsScreen()
{
    // The logger's callback refers to this screen; left subscribed, it would be called on a
    // destroyed object.
    if (m_unsubscribe) m_unsubscribe();
}

// ---- server ----

void DiagnosticsScreen::refreshServer()
{
    // Runs each second as well as on signals, so it has to stay cheap. A status that is neither
    // online nor offline reads as still checking.
    const ServerStatus s = m_ctx.connectivity->server();
    m_serverValue->setText(s == ServerStatus::Online    ? QStringLiteral("En línea")
                           : s == ServerStatus::Offline ? QStringLiteral("Sin conexión")
                                                        : QStringLiteral("Comprobando…"));
    const bool online = s == ServerStatus::Online;
    // Re-polishing is done only when the state differs, not at each tick. The isValid() test
    // covers the first call: a property never set reads as false, so an offline server would look
    // unchanged and the icon would not get its offline style.
    if (m_serverIcon->property("online").toBool() != online || !m_serverIcon->property("online").isValid()) {
        m_serverIcon->setProperty("online", online);
        m_serverIcon->style()->unpolish(m_serverIcon);
        m_serverIcon->style()->polish(m_serverIcon);
    }
    // No value means that no check has finished yet, shown as a dash.
    const std::optional<std::int64_t> last = m_ctx.connectivity->lastCheck();
    m_serverLine->setText(last ? QStringLiteral("Último chequeo %1").arg(LogListModel::timeOfDay(*last)) : QStringLiteral("—"));
}

// Refreshes by hand after the check, because a check that finds the same state signals nothing and
// the time shown would lag until the next tick.
OwnedTask DiagnosticsScreen::runCheck()
{
    Connectivity *connectivity = m_ctx.connectivity.get();
    m_check->setLoading(true);
    co_await connectivity->check();
    m_check->setLoading(false);
    refreshServer();
}

// ---- queue ----

void DiagnosticsScreen::refreshQueue()
{
    // A run in progress takes precedence over the count: with 3 items waiting it shows "3" and
    // "Sincronizando…" with the button disabled; once the run ends with 1 left, it shows "1" and
    // "Pendiente de enviar" with the button enabled.
    const SyncEngine &sync = *m_ctx.sync;
    if (!m_ctx.outbox->readable()) {
        // The last count failed: the number held is a guess, and 0 would read "all sent".
        m_queueValue->setText(QStringLiteral("—"));
        m_queueLine->setText(QStringLiteral("No se puede leer la cola"));
        // The count cannot be relied on here, so the button does not depend on it and a run can
        // still be tried.
        m_sync->setEnabled(!sync.syncing());
        return;
    }
    m_queueValue->setText(QString::number(sync.pending()));
    m_queueLine->setText(sync.syncing()        ? QStringLiteral("Sincronizando…")
                         : sync.pending() > 0 ? QStringLiteral("Pendiente de enviar")
                                              : QStringLiteral("Al día"));
    m_sync->setEnabled(!sync.syncing() && sync.pending() > 0);
}

// An empty problem text means that there is none and hides the box; otherwise the file's location
// is added so that support can find it.
void DiagnosticsScreen::refreshStorageError()
{
    const QString problem = m_ctx.outbox->problem();
    m_storageErrorBox->setVisible(!problem.isEmpty());
    m_storageError->setText(problem.isEmpty() ? QString()
                                              : QStringLiteral("%1\nArchivo: %2").arg(problem, m_ctx.outbox->databaseFile()));
}

// Each reload takes a new number, and loadQueue() compares it after its read. If reload 4 is still
// reading when reload 5 starts, 4 finds the counter at 5 and leaves the list alone, even if it
// finishes last.
void DiagnosticsScreen::reloadQueueList() { loadQueue(++m_queueGeneration); }

// Reads the outbox, replaces the table's items, finds the picked item again and updates the
// buttons and the count in the title.
OwnedTask DiagnosticsScreen::loadQueue(int generation)
{
    Outbox *outbox = m_ctx.outbox.get();
    std::vector<OutboxItem> items;
    try {
        items = co_await outbox->all();
    } catch (...) {
        // The outbox could not be read: the list keeps what it showed.
        m_queueTable->setLoading(false);
        co_return;
    }
    // Only the latest reload lands.
    if (generation != m_queueGeneration) co_return;
    // Taken before the items are moved into the model, after which the vector can no longer be
    // relied on for its size.
    const std::size_t total = items.size();
    m_queueModel->setItems(std::move(items));
    // The picked row stays picked by its id, with its fresh status; gone, nothing is picked.
    if (m_selected) {
        // Copied out because m_selected is cleared next. An item is recognised by its id and
        // inFallback together, so an equal id with the other flag does not count as the same item.
        const std::int64_t id = m_selected->id;
        const bool fallback = m_selected->inFallback;
        m_selected.reset();
        for (int r = 0; r < m_queueModel->rowCount(); ++r) {
            const OutboxItem &row = m_queueModel->row(r);
            if (row.id == id && row.inFallback == fallback) {
                m_selected = row;
                // Puts the highlight back on the item's row, which may have a different number in
                // the new list.
                m_queueTable->view()->selectRow(r);
            }
        }
        if (!m_selected) m_queueTable->view()->clearSelection();
    }
    refreshRepairButtons();
    m_queueHeader->setTitle(QStringLiteral("Elementos en cola (%1)").arg(total));
    m_queueTable->setLoading(false);
    // Counts the lists that were put in place; failed and outdated reads return earlier and are
    // not counted.
    ++m_queueLoads;
}

namespace {
// A write discarded from the queue never reaches the ERP: it takes the ERP's own permission to
// delete a sale, not a role whose name merely looks like an administrator's.
const QString kDiscardPermission = QStringLiteral("sell.delete");
} // namespace

// Answers from the permissions held locally, which is enough to show or hide the button;
// runDiscard() asks the server before anything is removed.
bool DiagnosticsScreen::canDiscard() const { return m_ctx.session->permissions().contains(kDiscardPermission); }

// Keeps a copy of the item instead of its row number, since rows shift when the queue is reloaded.
void DiagnosticsScreen::selectQueueRow(int row)
{
    if (row < 0 || row >= m_queueModel->rowCount()) return;
    m_selected = m_queueModel->row(row);
    m_queueTable->view()->selectRow(row);
    m_repairStatus->setText(QStringLiteral("Elegido: %1.").arg(m_ctx.writes->describe(*m_selected, m_ctx.business().currencySymbol())));
    // The label may still carry the error or success style of an earlier repair.
    restyleLabel(m_repairStatus, "Muted");
    refreshRepairButtons();
}

// Must be called after a change in the selection, the permissions, m_repairing or the sync state,
// as these decide the result. For example, a picked item that is waiting can be discarded but not
// retried, and while a sync runs neither is possible.
void DiagnosticsScreen::refreshRepairButtons()
{
    const bool busy = m_repairing || m_ctx.sync->syncing();
    // Only a refused item is retried by hand; a waiting one goes with the next run.
    m_retry->setEnabled(!busy && m_selected && m_selected->status == OutboxStatus::Failed);
    m_discard->setVisible(canDiscard());
    m_discard->setEnabled(!busy && m_selected.has_value());
}

// Keeps the description in m_pendingDiscard so that the discard and its outcome message use the
// very words the user agreed to.
void DiagnosticsScreen::askDiscard()
{
    if (!m_selected || !canDiscard() || m_repairing) return;
    m_pendingDiscard = m_ctx.writes->describe(*m_selected, m_ctx.business().currencySymbol());
    m_confirmText->setText(QStringLiteral("¿Descartar %1? No se enviará al servidor y no se puede deshacer.").arg(m_pendingDiscard));
    m_confirm->setOpen(true);
}

// An empty `failure` means success, in which case `done` is shown.
void DiagnosticsScreen::showRepairOutcome(const std::optional<QString> &failure, const QString &done)
{
    m_repairStatus->setText(failure ? *failure : done);
    restyleLabel(m_repairStatus, failure ? "ErrorText" : "SuccessText");
}

// The item comes by value because the coroutine outlives the click that started it.
OwnedTask DiagnosticsScreen::runRetry(OutboxItem item)
{
    SyncEngine *sync = m_ctx.sync.get();
    // Set before the first suspension, so that a click arriving while the retry is out is ignored.
    m_repairing = true;
    m_retry->setLoading(true);
    refreshRepairButtons();
    const std::optional<QString> failure = co_await sync->retry(std::move(item));
    m_repairing = false;
    m_retry->setLoading(false);
    showRepairOutcome(failure, QStringLiteral("Enviado al servidor."));
    refreshRepairButtons();
    // The reload drops the selection if the item has left the queue, or updates its status if it
    // is still there.
    reloadQueueList();
    ++m_repairsDone;
}

// Discards in two steps, first asking the server for the user's permissions and then removing the
// item. A refusal or a failed lookup fills `failure` and the item stays in the queue.
OwnedTask DiagnosticsScreen::runDiscard(OutboxItem item, QString what)
{
    SyncEngine *sync = m_ctx.sync.get();
    const std::optional<AuthUser> &user = m_ctx.session->user();
    // The user's name is put together as a text of its own before the first co_await, because
    // `user` refers to the session's data, which may change while the coroutine waits.
    QString who = displayName(user);
    if (user && user->username && !user->username->isEmpty()) who += QStringLiteral(" (%1)").arg(*user->username);
    Auth *auth = m_ctx.auth.get();
    m_repairing = true;
    refreshRepairButtons();
    // What the settings file says about this user can have been changed by hand: the server's
    // record of the session decides.
    std::optional<QString> failure;
    try {
        const QStringList granted = co_await auth->getMyPermissions();
        if (!granted.contains(kDiscardPermission))
            failure = QStringLiteral("Tu usuario no tiene permiso para descartar elementos de la cola.");
    } catch (...) {
        // Not being able to ask counts as a refusal, so nothing can be discarded without a
        // connection to the server.
        failure = QStringLiteral("No se pudo comprobar tu permiso con el servidor: %1").arg(errorText(std::current_exception()));
    }
    if (!failure) {
        failure = co_await sync->discard(std::move(item), who, what);
    }
    m_repairing = false;
    showRepairOutcome(failure, QStringLiteral("Descartado: %1.").arg(what));
    // After a failure the item stays picked, so that the user can try again without searching for
    // it.
    if (!failure) m_selected.reset();
    refreshRepairButtons();
    reloadQueueList();
    ++m_repairsDone;
}

void DiagnosticsScreen::refreshSyncError()
{
    // The engine's last error is optional: without one the box is hidden and its text emptied.
    const std::optional<QString> &error = m_ctx.sync->lastError();
    m_syncErrorBox->setVisible(error.has_value());
    m_syncError->setText(error ? QStringLiteral("Último error de sync: %1").arg(*error) : QString());
}

// ---- printer ----

OwnedTask DiagnosticsScreen::runProbe()
{
    // An error while asking the printer is treated like a plain "not available", so the button
    // comes out of its loading state and the card shows an answer in both cases.
    Printer *printer = m_ctx.host.printer.get();
    m_probe->setLoading(true);
    bool available = false;
    try {
        available = co_await printer->printerAvailable();
    } catch (...) {
        available = false;
    }
    m_probe->setLoading(false);
    m_printerValue->setText(available ? QStringLiteral("Disponible") : QStringLiteral("No detectada"));
}

// ---- health-check time-out ----

std::optional<Json> DiagnosticsScreen::timeoutValue(const QString &entry)
{
    bool ok = false;
    const double ms = entry.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(ms) || ms <= 0) return std::nullopt;
    // The probe's timer takes whole milliseconds in an int: an entry it would round to 0 or
    // wrap around would make every probe fail at once.
    if (std::lround(ms) < 1 || ms > double(std::numeric_limits<int>::max())) return std::nullopt;
    // A whole number is stored as an integer and anything else as a floating-point value;
    // loadTimeout() formats the two differently.
    if (ms == std::floor(ms)) return Json(static_cast<std::int64_t>(ms));
    return Json(ms);
}

// An entry that timeoutValue() refuses leaves the stored value as it was.
void DiagnosticsScreen::saveTimeout()
{
    const std::optional<Json> value = timeoutValue(m_timeout->text());
    if (!value) return;
    Logger *logger = m_ctx.logger.get();
    // The write is not awaited, and its error handler holds the logger instead of the screen, so a
    // failure can still be logged after the screen has closed.
    spawn(m_ctx.secureStore->set(STORE_KEYS.healthTimeout, *value), [logger](std::exception_ptr) {
        logger->error(QStringLiteral("settings"), QStringLiteral("No se pudo guardar el tiempo de espera"));
    });
}

// A failed read leaves `stored` null, which is not a number, so the field stays empty and its
// placeholder shows. A stored 1500.5 appears as "1500.5" and a stored 2500 as "2500".
OwnedTask DiagnosticsScreen::loadTimeout()
{
    SecureStore *store = m_ctx.secureStore.get();
    Json stored;
    try {
        stored = co_await store->get(STORE_KEYS.healthTimeout);
    } catch (...) {
    }
    // Shown only when it is a number, and only if the user has not started typing.
    if (stored.is_number() && m_timeout->text().isEmpty())
        m_timeout->setText(stored.is_number_float() ? QString::number(stored.get<double>(), 'g', 15)
                                                          : QString::number(stored.get<std::int64_t>()));
    // Marks that the attempt is over, whether or not a value was found and shown.
    m_timeoutLoaded = true;
}

// ---- event log ----

void DiagnosticsScreen::showLog(const QList<LogEntry> &entries)
{
    // The model is filled first because the title, the choice of page and the "Limpiar" button all
    // go by its row count.
    m_logModel->setEntries(entries);
    m_logHeader->setTitle(QStringLiteral("Registro de eventos (%1)").arg(m_logModel->rowCount()));
    m_logPages->setCurrentWidget(m_logModel->rowCount() == 0 ? static_cast<QWidget *>(m_emptyLog) : m_logView);
    m_clear->setEnabled(m_logModel->rowCount() > 0);
}

QWidget *makeDiagnosticsScreen(AppContext &ctx, QWidget *parent) { return new DiagnosticsScreen(ctx, parent); }

} // namespace tdx
