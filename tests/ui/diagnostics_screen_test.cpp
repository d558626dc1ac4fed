// The diagnostics screen against erp-sim: server, queue and printer cards, the last sync error,
// the health-check time-out, the queued items and the live event log.
#include "ui/sim_context.h"
#include "components/ui/button.h"
#include "components/ui/card_header.h"
#include "components/ui/data_table.h"
#include "components/ui/icon.h"
#include "components/shell/sync_badge.h"
#include "components/ui/input.h"
#include "components/ui/modal.h"
#include "core/app_context.h"
#include "features/diagnostics/diagnostics_screen.h"
#include "features/diagnostics/log_list_model.h"
#include "features/diagnostics/outbox_queue_model.h"
#include "host/host_error.h"
#include "lib/config.h"
#include "lib/pos/counter_writes.h"
#include "lib/session.h"
#include "lib/sync.h"
#include "sim/erp_sim.h"
#include "sim/seed.h"
#include "support/fake_host.h"
#include "support/qt_print.h"
#include "support/temp_dir.h"

#include <QPushButton>
#include <QDateTime>
#include <QLabel>
#include <QListView>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include "support/wait.h"

#include "ui/themed.h"

using namespace tdx;

namespace {

// Tests that want a refusal enter this product in refusedProducts and queue a sale of it; a sale
// of another product goes through.
constexpr int kRefusedProduct = 666;
// The reason the simulator gives for the refusal. The tests expect it word for word in the error
// box, the log and the queue table.
const char *kRefusal = "Stock insuficiente para Arroz blanco 1 lb en Sucursal Central";

// Fixture that starts each test logged in as the administrator. Sales are put straight into the
// outbox, so a test decides when they are sent: through ctx->sync or through the screen's own
// buttons.
struct DiagnosticsScreenTest : test::SimAppTest {
    // The base SetUp has to run first, since ctx and sim are used right after it. The requests of
    // the login are forgotten at the end.
    void SetUp() override
    {
        SimAppTest::SetUp();
        blockOn(ctx->auth->login(QString::fromLatin1(sim::demo::kAdminUser), QString::fromLatin1(sim::demo::kPassword)));
        sim.clearRequests();
    }

    // Waits up to five seconds for both the queue and the stored time-out to be loaded, so a test
    // does not read an empty table or field too early. A failed wait is reported, but the screen
    // is still returned.
    std::unique_ptr<DiagnosticsScreen> open()
    {
        auto screen = std::make_unique<DiagnosticsScreen>(*ctx);
        screen->resize(1100, 1200);
        screen->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->queueLoads() > 0 && screen->timeoutLoaded(); }, 5000));
        return screen;
    }

    // Puts one sale in the outbox without sending it and returns the id of its row. The sale is
    // one unit at 6.25, paid in full in cash, and its fixed date and total come back in the
    // discard question. The key lets a test recognise the sale once it is on the server.
    std::int64_t queueSale(const std::string &key, int productId = 101)
    {
        const Json sale{{"sells", Json::array({{{"location_id", sim::demo::kCentralLocationId},
                                                {"contact_id", 1},
                                                {"transaction_date", "2024-05-01 10:15:00"},
                                                {"status", "final"},
                                                {"idempotency_key", key},
                                                {"products", Json::array({{{"product_id", productId},
                                                                           {"variation_id", productId},
                                                                           {"quantity", 1},
                                                                           {"unit_price", 6.25}}})},
                                                {"payments", Json::array({{{"amount", 6.25}, {"method", "cash"}}})}}})}};
        return blockOn(ctx->outbox->enqueue(kOutboxSell, sale, Json::object(), QString::fromLatin1(sim::demo::kTenant)));
    }

    // The display text of one column from the top row down, so that a whole column can be compared
    // with a list, which checks the order and the number of rows too.
    static QStringList column(const QAbstractItemModel &m, int c)
    {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r) out << m.index(r, c).data().toString();
        return out;
    }
    static QStringList lines(const LogListModel &m) { return column(m, 0); }
    // Reads the value from the store and not from the field, so it shows what was really saved.
    Json storedTimeout() { return blockOn(ctx->secureStore->get(STORE_KEYS.healthTimeout)); }
};

} // namespace

TEST_F(DiagnosticsScreenTest, ServerAndPrinterCardsFromCheckingToAnswers)
{
    ThemedApp theme;
    // Goes through the module registry instead of open(), to check that the "diagnostics" entry
    // really builds this screen. It also leaves out the waiting, because the texts from before the
    // first probe are checked next.
    registerCoreModules(*ctx->modules);
    std::unique_ptr<QWidget> made(ctx->modules->getModule("diagnostics")->component(*ctx, nullptr));
    // qobject_cast gives null for a widget of another class, hence the assertion. `made` stays the
    // owner; `screen` is only a view of the same widget.
    auto *screen = qobject_cast<DiagnosticsScreen *>(made.get());
    ASSERT_NE(screen, nullptr) << "the module opens the diagnostics screen";
    screen->resize(1100, 1200);
    screen->show();

    // Collects the text of each label at any depth, so the check does not depend on how the cards
    // are nested.
    QStringList texts;
    for (auto *l : screen->findChildren<QLabel *>()) texts << l->text();
    for (const char *t : {"Diagnóstico", "Estado de conexión, cola sin enviar, impresora y registro de eventos.",
                          "Servidor", "Cola sin enviar", "Impresora", "Tiempo de espera del chequeo de salud",
                          "Milisegundos (mayor en conexiones lentas; vacío = 6000 por defecto)"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;

    // Before the first probe.
    EXPECT_EQ(screen->serverValue()->text(), "Comprobando…");
    EXPECT_EQ(screen->serverLine()->text(), "—");
    EXPECT_FALSE(screen->serverIcon()->property("online").toBool());
    EXPECT_EQ(screen->printerValue()->text(), "—");
    EXPECT_EQ(screen->checkButton()->text(), "Comprobar");
    EXPECT_EQ(screen->probeButton()->text(), "Probar");
    EXPECT_EQ(screen->timeoutField()->placeholderText(), "6000");
    EXPECT_FALSE(screen->syncErrorBox()->isVisible());

    screen->checkButton()->click();
    // The answer comes after the click has returned, so the text is waited for and not compared at
    // once.
    WAIT_EQ(screen->serverValue()->text(), QString("En línea"));
    // Only the form of the line is checked, as the time changes from run to run.
    EXPECT_TRUE(QRegularExpression("^Último chequeo \\d\\d:\\d\\d:\\d\\d$").match(screen->serverLine()->text()).hasMatch())
        << screen->serverLine()->text().toStdString();
    EXPECT_TRUE(screen->serverIcon()->property("online").toBool());

    // Dropped connections turn the card to offline. The fault is cleared again before the printer
    // part.
    sim.addFault(sim::Fault::drop("/"));
    screen->checkButton()->click();
    WAIT_EQ(screen->serverValue()->text(), QString("Sin conexión"));
    EXPECT_FALSE(screen->serverIcon()->property("online").toBool());
    sim.clearFaults();

    // The printer card asks the host; a failing question counts as no printer.
    struct Case {
        bool available;
        std::optional<QString> failure;
        QString shown;
    };
    // In the last case the printer is said to be available but the question itself fails, and the
    // failure has to win.
    const Case cases[] = {
        {true, std::nullopt, "Disponible"},
        {false, std::nullopt, "No detectada"},
        {true, QStringLiteral("sin spooler"), "No detectada"},
    };
    // Puts the fake in place of the host's printer; the pointer that comes back lets each case
    // change its answers.
    test::FakePrinter *printer = test::install<test::FakePrinter>(ctx->host.printer);
    for (const Case &c : cases) {
        printer->available = c.available;
        printer->availableFailure = c.failure;
        // Put back to the dash before each press. The second and third case expect the same text,
        // so without this the third could pass on the answer of the second.
        screen->printerValue()->setText("—");
        screen->probeButton()->click();
        WAIT_EQ(screen->printerValue()->text(), c.shown);
    }
    shoot(*screen, "diagnostics-offline");
}

// Two sales are queued and only the first is refused, so one run shows both a sale that leaves the
// queue and one that stays with its reason.
TEST_F(DiagnosticsScreenTest, ARefusedSaleInASyncRunShowsTheErrorTheLogLineAndTheQueue)
{
    ThemedApp theme;
    auto screen = open();
    EXPECT_EQ(screen->queueValue()->text(), "0");
    EXPECT_EQ(screen->queueLine()->text(), "Al día");
    EXPECT_FALSE(screen->syncButton()->isEnabled()) << "nothing to send";
    EXPECT_EQ(screen->queueModel()->rowCount(), 0);
    EXPECT_EQ(screen->queueTable()->state(), DataTable::State::Empty);

    sim.withState([](sim::State &s) { s.refusedProducts[kRefusedProduct] = kRefusal; });
    const std::int64_t refused = queueSale("k-a", kRefusedProduct);
    queueSale("k-b");
    // Queued by another part of the program while the screen is open: the count follows.
    blockOn(ctx->sync->refreshCount());
    // The count and the rows are waited for separately, since the table loads its rows on its own
    // after the count has changed.
    WAIT_EQ(screen->queueValue()->text(), QString("2"));
    EXPECT_EQ(screen->queueLine()->text(), "Pendiente de enviar");
    EXPECT_TRUE(screen->syncButton()->isEnabled());
    WAIT_EQ(screen->queueModel()->rowCount(), 2);
    // The inner parentheses keep the commas of the list from being taken as separate macro
    // arguments.
    EXPECT_EQ(column(*screen->queueModel(), 0), (QStringList{"Venta", "Venta"}));
    EXPECT_EQ(column(*screen->queueModel(), 2), (QStringList{"Pendiente", "Pendiente"}));
    EXPECT_EQ(screen->queueHeader()->title(), "Elementos en cola (2)");

    // Holds the answer back for 300 ms, so the run is still going when the checks after the click
    // look at it.
    sim.addFault(sim::Fault::delay("/connector/api/sell", 300));
    screen->syncButton()->click();
    // Checked without a wait: the click itself must start the run and disable the button before it
    // returns.
    EXPECT_TRUE(ctx->sync->syncing());
    EXPECT_EQ(screen->queueLine()->text(), "Sincronizando…");
    EXPECT_FALSE(screen->syncButton()->isEnabled()) << "no second run while one is going";
    WAIT_TRUE(!ctx->sync->syncing());
    // The accepted sale has left the outbox and the refused one remains, so the count goes from 2
    // to 1 and not to 0.
    WAIT_EQ(screen->queueValue()->text(), QString("1"));

    EXPECT_TRUE(screen->syncErrorBox()->isVisible());
    EXPECT_EQ(screen->syncErrorLabel()->text(), QStringLiteral("Último error de sync: ") + QString::fromUtf8(kRefusal));
    EXPECT_EQ(screen->queueLine()->text(), "Pendiente de enviar");
    EXPECT_TRUE(screen->syncButton()->isEnabled());

    const QStringList log = lines(*screen->logModel());
    // The log names the outbox row by the id that queueSale returned. The comparison is with the
    // end of the line, because the line starts with the time.
    const QString failed = QStringLiteral("ERROR [sync] Falló sell #%1: %2").arg(refused).arg(QString::fromUtf8(kRefusal));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString &l) { return l.endsWith(failed); }))
        << log.join('\n').toStdString();
    // The first line belongs to the second sale, which was sent after the refused one: a refusal
    // does not stop the run.
    EXPECT_TRUE(log.first().contains("Enviado sell")) << "newest first";

    WAIT_EQ(screen->queueModel()->rowCount(), 1);
    EXPECT_EQ(column(*screen->queueModel(), 2), QStringList{"Falló"});
    EXPECT_EQ(column(*screen->queueModel(), 3), QStringList{"2"});
    EXPECT_EQ(column(*screen->queueModel(), 4), QStringList{QString::fromUtf8(kRefusal)});
    EXPECT_EQ(screen->queueHeader()->title(), "Elementos en cola (1)");
    // The reason column is tried as an example: without the editable flag a view cannot open an
    // editor on the cell.
    EXPECT_FALSE(screen->queueModel()->flags(screen->queueModel()->index(0, 4)).testFlag(Qt::ItemIsEditable))
        << "read-only";
    shoot(*screen, "diagnostics");
}

TEST_F(DiagnosticsScreenTest, OnlyAPositiveNumberIsSavedAsTheHealthTimeOut)
{
    // Stored before the screen opens, because the field is filled while the screen loads.
    blockOn(ctx->secureStore->set(STORE_KEYS.healthTimeout, 9000));
    auto screen = open();
    EXPECT_EQ(screen->timeoutField()->text(), "9000") << "the stored value is shown";

    struct Case {
        QString entry;
        Json stored;  // after saving
    };
    // The cases share one store and run in order. The first saves 15000, so an entry that is
    // turned down must leave 15000 behind, not clear it or go back to a default. 0.3 and
    // 3000000000 are turned down although they are positive, the second being more than a 32-bit
    // int can hold. The last entry shows that a fraction such as 7500.5 is accepted.
    const Case cases[] = {
        {"15000", Json(15000)}, {" 15000 ", Json(15000)}, {"0", Json(15000)},   {"", Json(15000)},
        {"-5", Json(15000)},    {"abc", Json(15000)},     {"12abc", Json(15000)}, {"inf", Json(15000)},
        {"nan", Json(15000)},   {"0.3", Json(15000)},     {"3000000000", Json(15000)},
        {"7500.5", Json(7500.5)},
    };
    for (const Case &c : cases) {
        screen->timeoutField()->setText(c.entry);
        screen->timeoutSaveButton()->click();
        // The store is loaded, so a write reaches it before the click returns.
        EXPECT_EQ(ctx->secureStore->peek(STORE_KEYS.healthTimeout), c.stored) << c.entry.toStdString();
    }

    // A stored text is not a number: the field stays empty.
    blockOn(ctx->secureStore->set(STORE_KEYS.healthTimeout, "9000"));
    // A second screen, opened for this one check and gone after it; the first one stays open and
    // is used again below.
    EXPECT_EQ(open()->timeoutField()->text(), "");

    // The next probe waits as long as the saved value says.
    sim.addFault(sim::Fault::delay("/api/health", 900));
    screen->timeoutField()->setText("200");
    screen->timeoutSaveButton()->click();
    // The new value has to be in the store before the probe starts, or the probe could still run
    // with the old one.
    WAIT_EQ(storedTimeout(), Json(200));
    EXPECT_FALSE(blockOn(ctx->connectivity->check())) << "gave up after 200 ms";
    screen->timeoutField()->setText("4000");
    // The Return key in the field has to save just as the button does.
    QTest::keyClick(screen->timeoutField(), Qt::Key_Return);
    WAIT_EQ(storedTimeout(), Json(4000));
    EXPECT_TRUE(blockOn(ctx->connectivity->check())) << "waited for the slow answer";
}

TEST_F(DiagnosticsScreenTest, TheLogFollowsNewestFirstUpToThreeHundredAndClears)
{
    // SetUp has already logged in, which may have left entries, so the log is emptied to start the
    // counts at zero.
    ctx->logger->clear();
    auto screen = open();
    EXPECT_TRUE(screen->emptyLogLabel()->isVisible());
    EXPECT_EQ(screen->emptyLogLabel()->text(), "Sin eventos registrados.");
    EXPECT_EQ(screen->logHeader()->title(), "Registro de eventos (0)");
    EXPECT_EQ(screen->clearButton()->text(), "Limpiar");

    Logger &log = *ctx->logger;
    log.debug("print", "depurar");
    // Carries extra data that must not appear in the list: the expected line ends after the
    // message.
    log.info("login", "Sesión iniciada", Json{{"user", "admin"}});
    log.warn("connectivity", "Servidor no responde → offline");
    log.error("sync", "Falló sell #4: sin stock");
    // No wait here: the list and its title follow each log call at once.
    EXPECT_TRUE(screen->logView()->isVisible());
    EXPECT_EQ(screen->logHeader()->title(), "Registro de eventos (4)");
    const LogListModel &m = *screen->logModel();
    QStringList rest;
    // The time takes eight characters and a space follows, so dropping nine leaves the level, the
    // source and the message.
    for (const QString &l : lines(m)) rest << l.mid(9);  // after "HH:MM:SS "
    EXPECT_EQ(rest, (QStringList{"ERROR [sync] Falló sell #4: sin stock",
                                 "WARN [connectivity] Servidor no responde → offline",
                                 "INFO [login] Sesión iniciada", "DEBUG [print] depurar"}))
        << "newest first, data not shown";
    // One colour for each level, read in the order of the list: row 0 is the error logged last and
    // row 3 the debug line logged first.
    EXPECT_EQ(m.index(0).data(LogListModel::LevelColorRole).value<QColor>(), QColor(0xff, 0x8a, 0x80));
    EXPECT_EQ(m.index(1).data(LogListModel::LevelColorRole).value<QColor>(), QColor(0xff, 0xc2, 0x66));
    EXPECT_EQ(m.index(2).data(LogListModel::LevelColorRole).value<QColor>(), QColor(0xe6, 0xe8, 0xee));
    EXPECT_EQ(m.index(3).data(LogListModel::LevelColorRole).value<QColor>(), QColor(0x8a, 0x91, 0xa0));
    // The logger keeps its entries oldest first and the model turns them round, so the logger's
    // last entry is the model's row 0.
    EXPECT_EQ(m.index(0).data(LogListModel::TimeRole).toString(),
              QDateTime::fromMSecsSinceEpoch(log.entries().last().ts).toString("HH:mm:ss"));

    // With the four lines above this makes 354 entries, of which the newest 300 are kept. Row 0 is
    // then event 350 and the last row is 350 - 299 = 51.
    for (int i = 1; i <= 350; ++i) log.info("bench", QStringLiteral("evento %1").arg(i));
    EXPECT_EQ(m.rowCount(), Logger::MAX);
    EXPECT_EQ(m.index(0).data(LogListModel::MessageRole).toString(), "evento 350");
    EXPECT_EQ(m.index(Logger::MAX - 1).data(LogListModel::MessageRole).toString(), "evento 51");
    EXPECT_EQ(screen->logHeader()->title(), "Registro de eventos (300)");

    screen->clearButton()->click();
    // The button empties the logger itself, not just the view of it.
    EXPECT_TRUE(log.entries().isEmpty());
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_TRUE(screen->emptyLogLabel()->isVisible());
    EXPECT_EQ(screen->logHeader()->title(), "Registro de eventos (0)");

    // Closed, the screen stops listening.
    screen.reset();
    log.error("sync", "después de cerrar");
    // The log was cleared before, so the one entry is the line written after closing: it is
    // recorded although no screen is listening.
    EXPECT_EQ(log.entries().size(), 1);
}

// Queue repair: "Reintentar" sends the refused sale picked in the list again, "Descartar" asks
// first, naming the sale and its total, then drops it and logs who did it. Only an
// administrator is offered "Descartar".
TEST_F(DiagnosticsScreenTest, ARefusedSaleIsRetriedOrDiscardedFromTheList)
{
    sim.withState([](sim::State &s) { s.refusedProducts[kRefusedProduct] = kRefusal; });
    const std::int64_t first = queueSale("k-a", kRefusedProduct);
    const std::int64_t second = queueSale("k-b", kRefusedProduct);
    // Both sales are refused in this run, before the screen opens, so the table starts with two
    // failed rows.
    blockOn(ctx->sync->sync());
    auto screen = open();
    WAIT_EQ(screen->queueModel()->rowCount(), 2);
    // isVisibleTo asks whether the button would show if the screen did, so the answer does not
    // depend on the window itself.
    WAIT_TRUE(screen->discardButton()->isVisibleTo(screen.get()));  // the admin may discard
    EXPECT_FALSE(screen->retryButton()->isEnabled()) << "nothing picked";
    EXPECT_FALSE(screen->discardButton()->isEnabled());

    // Retried while the server still refuses: the reason is shown and the row stays.
    screen->selectQueueRow(0);
    // The queue is listed oldest first, so row 0 is the sale queued first. Optional and id are
    // tested together, so an empty selection fails here instead of being dereferenced.
    ASSERT_TRUE(screen->selectedItem() && screen->selectedItem()->id == first);
    ASSERT_TRUE(screen->retryButton()->isEnabled());
    screen->retryButton()->click();
    // repairsDone only counts up, and a refused attempt counts as well, so the waits in this test
    // go 1, 2, 3 and each belongs to its own press.
    WAIT_EQ(screen->repairsDone(), 1);
    EXPECT_EQ(screen->repairStatus()->text(), QString::fromUtf8(kRefusal));
    WAIT_EQ(screen->queueModel()->rowCount(), 2);

    // Accepted once the cause is gone: sent with the key it was queued with.
    sim.withState([](sim::State &s) { s.refusedProducts.clear(); });
    // The row is picked again before each attempt, since the buttons act on the row that is
    // selected.
    screen->selectQueueRow(0);
    screen->retryButton()->click();
    WAIT_EQ(screen->repairsDone(), 2);
    EXPECT_EQ(screen->repairStatus()->text(), "Enviado al servidor.");
    // The retry must not make a new key. With the old one the server can tell a repeated sale from
    // a new one if an earlier attempt did get through.
    EXPECT_EQ(sim.withState([](sim::State &s) { return s.sales.back().idempotencyKey; }), "k-a");
    WAIT_EQ(screen->queueModel()->rowCount(), 1);

    // Discard: the question names the sale and its total; cancelling keeps it.
    screen->selectQueueRow(0);
    // With the first sale gone, row 0 is now the second one.
    ASSERT_TRUE(screen->selectedItem() && screen->selectedItem()->id == second);
    screen->discardButton()->click();
    ASSERT_TRUE(screen->discardDialog()->isOpen());
    // Built from the queued sale: its date 2024-05-01 10:15:00 is shown as 01/05/2024 10:15, and
    // one unit at 6.25 gives the total. The same wording is expected in the question, the status
    // line and the log.
    const QString what = QStringLiteral("la venta #%1 del 01/05/2024 10:15 por Q 6.25").arg(second);
    EXPECT_EQ(screen->discardQuestion()->text(),
              QStringLiteral("¿Descartar %1? No se enviará al servidor y no se puede deshacer.").arg(what));
    // Emitting the signal stands in for the user closing the dialog. The count after it shows that
    // asking alone removes nothing.
    emit screen->discardDialog()->closeRequested();
    EXPECT_FALSE(screen->discardDialog()->isOpen());
    EXPECT_EQ(blockOn(ctx->outbox->count()), 1);

    screen->discardButton()->click();
    screen->confirmDiscardButton()->click();
    WAIT_EQ(screen->repairsDone(), 3);
    EXPECT_EQ(screen->repairStatus()->text(), QStringLiteral("Descartado: %1.").arg(what));
    WAIT_EQ(screen->queueModel()->rowCount(), 0);
    // The selection must go with the row, so that no button is left acting on an item that no
    // longer exists.
    EXPECT_FALSE(screen->selectedItem().has_value());
    const QStringList log = lines(*screen->logModel());
    // The entry names the outbox row, the user and the sale. Name and sale text go in with a
    // single arg call, so a percent sign in the name could not be taken for the next placeholder.
    EXPECT_TRUE(log.first().endsWith(QStringLiteral("WARN [sync] Descartado sell #%1 por %2 (admin): %3")
                                         .arg(second)
                                         .arg(displayName(ctx->session->user()), what)))
        << log.first().toStdString();
    // Never sent, not even by the next run.
    blockOn(ctx->sync->sync());
    // The one sale on the server is the retried first one; the discarded sale did not arrive even
    // after another run.
    EXPECT_EQ(sim.withState([](sim::State &s) { return s.sales.size(); }), 1u);
    EXPECT_EQ(blockOn(ctx->outbox->count()), 0);
}

TEST_F(DiagnosticsScreenTest, OnlyAnAdministratorMayDiscard)
{
    // Replaces the administrator's session from SetUp with the cashier's before the sale is
    // queued.
    blockOn(ctx->auth->login(QString::fromLatin1(sim::demo::kCashierUser), QString::fromLatin1(sim::demo::kPassword)));
    sim.withState([](sim::State &s) { s.refusedProducts[kRefusedProduct] = kRefusal; });
    queueSale("k-a", kRefusedProduct);
    blockOn(ctx->sync->sync());
    auto screen = open();
    WAIT_EQ(screen->queueModel()->rowCount(), 1);
    screen->selectQueueRow(0);
    EXPECT_FALSE(screen->canDiscard());
    // For a cashier the button is hidden and not merely disabled, while the retry button works as
    // usual.
    EXPECT_FALSE(screen->discardButton()->isVisibleTo(screen.get()));
    EXPECT_TRUE(screen->retryButton()->isEnabled()) << "anyone may send it again";
}

// The settings file is no authority: a cashier whose file was edited to read "Administrador"
// with the permission to delete sales is offered the button, but the server's record of the
// session refuses the discard and the row stays. A role merely named "admin…" is not enough.
TEST_F(DiagnosticsScreenTest, ADiscardIsCheckedWithTheServerNotTheSettingsFile)
{
    blockOn(ctx->auth->login(QString::fromLatin1(sim::demo::kCashierUser), QString::fromLatin1(sim::demo::kPassword)));
    sim.withState([](sim::State &s) { s.refusedProducts[kRefusedProduct] = kRefusal; });
    queueSale("k-a", kRefusedProduct);
    blockOn(ctx->sync->sync());
    // The permissions come after the login. They have to be there before the stored copy is
    // edited, or the edit would start from an incomplete list.
    WAIT_TRUE(!ctx->session->permissions().isEmpty());

    // Only the role's name: no button.
    Json user = blockOn(ctx->secureStore->get(STORE_KEYS.user));
    // Changes only the role's name in the stored user, and hydrate then makes the session read the
    // store again as a new start would.
    user["role"] = "Administrador";
    blockOn(ctx->secureStore->set(STORE_KEYS.user, user));
    blockOn(ctx->session->hydrate());
    {
        auto screen = open();
        WAIT_EQ(screen->queueModel()->rowCount(), 1);
        EXPECT_FALSE(screen->canDiscard()) << "a role's name is no permission";
    }

    // The permission written into the file by hand: offered, then refused by the server.
    Json permissions = blockOn(ctx->secureStore->get(STORE_KEYS.permissions));
    // Added to the cashier's own permissions, not put in their place, so this is the only thing
    // that changes. The button then appears, since the screen goes by the session's permissions.
    permissions.push_back("sell.delete");
    blockOn(ctx->secureStore->set(STORE_KEYS.permissions, permissions));
    blockOn(ctx->session->hydrate());
    auto screen = open();
    WAIT_EQ(screen->queueModel()->rowCount(), 1);
    ASSERT_TRUE(screen->canDiscard());
    screen->selectQueueRow(0);
    screen->discardButton()->click();
    screen->confirmDiscardButton()->click();
    // A discard that the server turns down counts as a finished repair too, so this wait ends on
    // the refusal.
    WAIT_EQ(screen->repairsDone(), 1);
    EXPECT_EQ(screen->repairStatus()->text(), QStringLiteral("Tu usuario no tiene permiso para descartar elementos de la cola."));
    EXPECT_EQ(blockOn(ctx->outbox->count()), 1) << "the row stays";
}

// The badge counts refused items apart, in red, from those still waiting.
TEST(SyncBadgeRefused, RefusedItemsAreShownApartFromWaitingOnes)
{
    // `pending` includes the refused items; the main text is expected to show only the difference
    // between the two.
    struct Case {
        ServerStatus server;
        int pending, refused;
        QString text, refusedText;
    };
    // In the first case 3 pending with 1 refused leaves 2 to send. With 2 and 2 nothing is
    // waiting, so the main text is the plain online one, and offline 4 - 1 gives 3 in the queue.
    // The word for refused changes between one and several, and with none the second text is
    // empty.
    const std::vector<Case> cases = {
        {ServerStatus::Online, 3, 1, "2 por sincronizar", QStringLiteral("· 1 rechazado")},
        {ServerStatus::Online, 2, 2, "En línea", QStringLiteral("· 2 rechazados")},
        {ServerStatus::Offline, 4, 1, "Sin servidor · 3 en cola", QStringLiteral("· 1 rechazado")},
        {ServerStatus::Online, 2, 0, "2 por sincronizar", QString()},
    };
    // One badge goes through all the cases, so the last one also checks that the red text of an
    // earlier state is cleared.
    SyncBadge badge;
    for (const Case &c : cases) {
        badge.setState(c.server, c.pending, false, c.refused);
        EXPECT_EQ(badge.text(), c.text) << c.pending << "/" << c.refused;
        EXPECT_EQ(badge.refusedText(), c.refusedText);
        EXPECT_EQ(badge.refusedShown(), c.refused > 0);
        EXPECT_TRUE(badge.isPressable()) << "a press runs the queue again";
    }
}

// 305 items against a limit of 300: ids 1 to 5 fall out, so row 0 is id 6 and row 299 is id 305.
TEST(OutboxQueueModel, KeepsTheNewestThreeHundredNewestLast)
{
    std::vector<OutboxItem> items;
    for (int i = 1; i <= 305; ++i) {
        OutboxItem item;
        item.id = i;
        // Odd ids are sales and even ones payments, which makes row 0 (id 6) a payment and row 1
        // (id 7) a sale. The last item gets a kind for which no write is registered.
        item.kind = i == 305 ? QStringLiteral("refund") : (i % 2 ? kOutboxSell : kOutboxPayment);
        // Each item is created one second after the one before, counted from 10:00:00, so id 6
        // shows 10:00:06.
        item.createdAt = QDateTime(QDate(2024, 5, 1), QTime(10, 0)).toMSecsSinceEpoch() + i * 1000;
        items.push_back(item);
    }
    // Index 303 holds id 304, which ends up in row 298 once the five oldest are gone.
    items[303].status = OutboxStatus::Syncing;
    // The model gets a pointer to the registered writes, which supply the names of the kinds. They
    // are declared first and so outlive the model.
    WriteOperations writes;
    registerCounterWrites(writes);
    OutboxQueueModel m(&writes);
    m.setItems(items);
    ASSERT_EQ(m.rowCount(), OutboxQueueModel::kMaxRows);
    EXPECT_EQ(m.index(0, 0).data(DataTableModel::KeyRole).toLongLong(), 6);
    EXPECT_EQ(m.index(299, 0).data(DataTableModel::KeyRole).toLongLong(), 305);
    EXPECT_EQ(m.index(0, 1).data().toString(), "01/05/2024 10:00:06");
    EXPECT_EQ(m.index(0, 0).data().toString(), "Pago");
    EXPECT_EQ(m.index(1, 0).data().toString(), "Venta");
    EXPECT_EQ(m.index(299, 0).data().toString(), "refund") << "an unknown kind is shown as stored";
    EXPECT_EQ(m.index(298, 2).data().toString(), "Enviando");
    // No error was set on this item, and an empty reason is shown as a dash.
    EXPECT_EQ(m.index(0, 4).data().toString(), "—");
}
