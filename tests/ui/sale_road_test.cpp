// The road of one sale through the real main window against erp-sim: log in, open a register,
// scan, pick a customer by NIT, charge cash with change, print; then a sale made while the
// server drops every connection, which reaches it exactly once when it is back.
#include "ui/built_programs.h"
#include "ui/sim_context.h"
#include "app/root_view.h"
#include "app/startup.h"
#include "components/shell/app_shell.h"
#include "components/shell/sync_badge.h"
#include "components/ui/button.h"
#include "components/ui/input.h"
#include "core/app_context.h"
#include "features/pos/cash_register_gate.h"
#include "features/pos/customer_bar.h"
#include "features/pos/customer_dialog.h"
#include "features/pos/payment_modal.h"
#include "features/pos/pos_sale.h"
#include "features/pos/pos_screen.h"
#include "features/pos/product_grid_model.h"
#include "host/main_window.h"
#include "lib/config.h"
#include "lib/erp/catalog.h"
#include "lib/print.h"
#include "sim/erp_sim.h"
#include "sim/fault.h"
#include "sim/seed.h"
#include "sim/state.h"
#include "support/qt_print.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "support/wait.h"

#include "ui/themed.h"

using namespace tdx;

namespace {

// Rebuilds the bytes a print job should hold around the laid-out text. The two control sequences
// are built with explicit lengths because the last one ends in a zero byte, which QByteArray would
// drop if it measured the literal as a C string.
QByteArray framed(const QString &ticket)
{
    return QByteArray("\x1b\x40", 2) + ticket.toUtf8() + QByteArray(6, '\n') + QByteArray("\x1d\x56\x00", 3);
}

// Holds one simulated server and one data directory for a whole test, while the program on top of
// them can be closed and started again. Members are destroyed in reverse order, so the server and
// the directory outlast the context and the window.
struct SaleRoad : ::testing::Test {
    test::TempDir dir;
    sim::ErpSim sim;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<MainWindow> window;
    // Handed to the MainWindow in startProgram and never deleted by the fixture. It is not cleared
    // with the window, so use it only while the window is there.
    RootView *root = nullptr;
    // Numbers the screenshots of the payment dialog, so a second charge in one test writes
    // sale-road-payment-2 and does not overwrite the first.
    int payments = 0;

    void SetUp() override { sim.start(); }
    void TearDown() override
    {
        window.reset();
        // Reads retried against a dropping server and print jobs hold the context's services.
        sim.clearFaults();
        // The context can be null here: a test that closes the program itself may stop on a failed
        // assertion before starting it again, and TearDown still runs.
        if (ctx) test::waitForPendingWork(*ctx);
        ctx.reset();
    }

    // Each call builds a new context on the same directory and server, so a second call finds what
    // the first run left on disk. Reset the window and then the context before calling it again,
    // or the old window would outlive the context it was built on.
    void startProgram()
    {
        ctx = test::simContext(dir.path(), sim);
        startUp(*ctx);
        root = new RootView(*ctx);
        window = std::make_unique<MainWindow>(root);
        window->show();
    }

    // Looks the screen up afresh on each call and gives null while it does not exist, so it can be
    // polled in a wait.
    PosSale *sale() const
    {
        auto *pos = window->findChild<PosScreen *>();
        return pos ? pos->sale() : nullptr;
    }
    template <class W>
    static W *named(QWidget *in, const char *name)
    {
        return in->findChild<W *>(QString::fromLatin1(name));
    }
    // Returns the matching product after passing over `skip` others. The decrement stands last in
    // the condition, so only products that track stock and have more than 5 at location 1 are
    // counted: with skip 1 the first match lowers it to 0 and the second is returned. With too few
    // matches the result is an empty Product, which callers catch by asserting its sku.
    static Product productWithStock(PosSale &s, int skip)
    {
        const auto shownCatalog = s.catalog();
        for (const Product &p : shownCatalog->products())
            if (p.enable_stock == 1 && knownStock(p, firstVariation(p)->id, 1).value_or(0) > 5 && skip-- == 0) return p;
        return {};
    }
    // Filters the grid by the product's sku and reads the badge of the first row, or an empty
    // string when no row is left. It does not wait, so it relies on the filter taking effect
    // within setText. The field is emptied afterwards because scan types into it and would
    // otherwise append to this sku.
    static QString badge(PosSale &s, const Product &p)
    {
        s.searchInput()->setText(*p.sku);
        const QString b = s.gridModel()->rowCount() ? s.gridModel()->index(0).data(ProductGridModel::BadgeTextRole).toString() : QString();
        s.searchInput()->clear();
        return b;
    }
    // Types like a keyboard-wedge scanner and returns at once; callers wait on the cart quantity
    // to know that the product has gone in.
    void scan(PosSale &s, const QString &sku)
    {
        QTest::keyClicks(s.searchInput(), sku);
        QTest::keyClick(s.searchInput(), Qt::Key_Return);
    }
    // Drives the payment dialog up to the click on confirm and does not wait for the outcome. A
    // failed ASSERT leaves only this function, not the test, so callers must check the ticket's
    // success text afterwards.
    void payCash(PosSale &s, const QString &tendered)
    {
        QTest::keyClick(s.searchInput(), Qt::Key_F12);
        PaymentModal *modal = s.paymentModal();
        [&] { WAIT_TRUE(modal->isOpen()); }();
        auto *amount = named<QLineEdit>(modal, "paymentRow0Amount");
        ASSERT_TRUE(amount);
        // The typed amount has to replace whatever the field already holds, not be added to it.
        amount->selectAll();
        QTest::keyClicks(amount, tendered);
        shoot(*modal->window(), QStringLiteral("sale-road-payment-%1").arg(++payments));
        auto *confirm = named<QPushButton>(modal, "confirmPayment");
        // A click on a disabled button does nothing, so without this check an insufficient amount
        // would only show up later as a missing success text.
        ASSERT_TRUE(confirm && confirm->isEnabled());
        QTest::mouseClick(confirm, Qt::LeftButton);
    }
};

} // namespace

TEST_F(SaleRoad, OneSaleOnlineThenOneOfflineReachesTheServerOnce)
{
    ThemedApp theme;
    // Without this variable the printer steps are left out and the rest of the road is still
    // tested. With it, TDX_CUPS_OUTPUT must name the directory where the jobs arrive as files.
    const char *queue = getenv("TDX_CUPS_QUEUE");
    startProgram();
    if (queue) {
        blockOn(ctx->secureStore->set(STORE_KEYS.printerName, std::string(queue)));
        blockOn(ctx->secureStore->set(STORE_KEYS.autoPrint, true));
    }

    // Log in as the cashier.
    WAIT_TRUE(root->loginScreen() && root->loginScreen()->isVisible());
    auto *login = root->loginScreen();
    QLineEdit *userField = nullptr, *passwordField = nullptr;
    // The fields are told apart by behaviour: the one that hides its input is the password, and
    // the first other visible one is the user.
    for (QLineEdit *f : login->findChildren<QLineEdit *>()) {
        if (f->echoMode() == QLineEdit::Password) passwordField = f;
        else if (!userField && f->isVisible()) userField = f;
    }
    ASSERT_TRUE(userField && passwordField);
    QTest::keyClicks(userField, sim::demo::kCashierUser);
    QTest::keyClicks(passwordField, sim::demo::kPassword);
    QTest::keyClick(passwordField, Qt::Key_Return);
    WAIT_TRUE(root->shell() != nullptr);

    // Open a register.
    ctx->router->navigate(QStringLiteral("/pos"));
    WAIT_TRUE(window->findChild<PosScreen *>() && window->findChild<PosScreen *>()->gate()->isVisible());
    QTest::mouseClick(window->findChild<PosScreen *>()->gate()->openButton(), Qt::LeftButton);
    // The products are picked from the catalog below, so an empty one would leave nothing to scan.
    WAIT_TRUE(sale() != nullptr && !sale()->catalog()->empty());
    PosSale &s = *sale();
    WAIT_TRUE(s.ticket()->customer().has_value());

    // Scan two products (the second twice).
    const Product a = productWithStock(s, 0), b = productWithStock(s, 1);
    ASSERT_TRUE(a.sku && b.sku);
    scan(s, *a.sku);
    WAIT_EQ(s.ticket()->cart().qtyOf(firstVariation(a)->id), 1.0);
    // The lower-case scan must find the same product as the exact one, and both must land on one
    // line: the quantity reaches 2.
    scan(s, b.sku->toLower());
    scan(s, *b.sku);
    WAIT_EQ(s.ticket()->cart().qtyOf(firstVariation(b)->id), 2.0);

    // The customer by NIT.
    QTest::mouseClick(s.customerBar()->findChild<QPushButton *>(), Qt::LeftButton);
    CustomerDialog *dialog = s.customerBar()->dialog();
    WAIT_TRUE(dialog->isOpen());
    QTest::keyClicks(named<QLineEdit>(dialog, "nitInput"), "1234567");
    QTest::mouseClick(named<QPushButton>(dialog, "nitSearch"), Qt::LeftButton);
    // The button shows only once the search has been answered with a known customer.
    WAIT_TRUE(named<QPushButton>(dialog, "useExisting")->isVisible());
    QCoreApplication::processEvents();  // laid out before it is clicked
    QTest::mouseClick(named<QPushButton>(dialog, "useExisting"), Qt::LeftButton);
    WAIT_TRUE(s.ticket()->customer() && s.ticket()->customer()->contact_id == QString("1234567"));

    // Cash with change.
    const double total = s.ticket()->total();
    // Rounds up to a whole hundred with at least 1 of change: 134.50 gives 200, and so does 99.50,
    // where plain rounding up would give 100 and leave only 0.50.
    const double tendered = std::ceil((total + 1) / 100) * 100;
    payCash(s, QString::number(tendered, 'f', 2));
    WAIT_EQ(s.ticket()->successText(), QString("Venta cobrada con éxito."));
    EXPECT_TRUE(s.ticket()->cart().empty());
    // The change stays in sight once the dialog has closed; the next ticket is the final consumer's.
    auto *change = named<QLabel>(&s, "ChangeText");
    ASSERT_TRUE(change);
    EXPECT_TRUE(change->isVisible());
    EXPECT_TRUE(change->text().startsWith("Cambio ")) << change->text().toStdString();
    EXPECT_TRUE(change->text().endsWith(QString::number(tendered - total, 'f', 2))) << change->text().toStdString();
    EXPECT_EQ(s.ticket()->customer()->name, "Consumidor Final");
    ASSERT_TRUE(s.ticket()->lastReceipt());
    // The lambda returns the list by value, so the checks below work on a copy and not on the
    // server's live state.
    const auto onServer = sim.withState([](sim::State &st) { return st.sales; });
    ASSERT_EQ(onServer.size(), 1u);
    EXPECT_NEAR(onServer[0].finalTotal(), total, 0.001);
    shoot(*window, "sale-road-online");

    if (queue) {
        const QString output = qEnvironmentVariable("TDX_CUPS_OUTPUT");
        const QByteArray expected = framed(layoutReceipt(*s.ticket()->lastReceipt(), 48));
        // The expected bytes come from the same layout code as the printed ones, so equality alone
        // would not notice a receipt for the wrong customer.
        EXPECT_TRUE(QString::fromUtf8(expected).contains(QStringLiteral("Cliente: Maria Jose")));
        // Every job file is read again on each pass, so one that is still being written simply
        // fails to match until it is complete.
        const bool printed = QTest::qWaitFor(
            [&] {
                for (const QString &name : QDir(output).entryList({"job-*.bin"}, QDir::Files))
                    if (test::readAll(QDir(output).filePath(name)) == expected) return true;
                return false;
            },
            30000);
        EXPECT_TRUE(printed) << "the receipt reached the printer byte for byte";
    }

    // The server stops answering: the next sale is queued.
    const double stockBefore = knownStock(a, firstVariation(a)->id, 1).value();
    sim.addFault(sim::Fault::drop("/", {}));
    scan(s, *a.sku);
    scan(s, *a.sku);
    WAIT_EQ(s.ticket()->cart().qtyOf(firstVariation(a)->id), 2.0);
    // Always at least 0.50 above the total, so the amount covers the sale: 25.60 becomes 26.10 and
    // then 27.
    payCash(s, QString::number(std::ceil(s.ticket()->total() + 0.5), 'f', 2));
    WAIT_EQ(s.ticket()->successText(), QString("Venta guardada · se enviará al reconectar."));
    auto *badgeWidget = window->findChild<SyncBadge *>();
    ASSERT_TRUE(badgeWidget);
    WAIT_EQ(ctx->sync->pending(), 1);
    EXPECT_TRUE(badgeWidget->text().contains("1")) << badgeWidget->text().toStdString();
    // Sold online (1) and offline (2): the badge counts the queued two on top of the live reading.
    const QString shown = badge(s, a);
    EXPECT_TRUE(shown.endsWith(" disp.") || shown == "Agotado");
    // With 10 before, a fresh live reading of 9 less the two queued shows 7, and an old reading of
    // 10 shows 8; both pass. "Agotado" reads as 0.
    EXPECT_LE(shown.split(' ').front().toDouble(), stockBefore - 2);
    shoot(*window, "sale-road-offline");
    const auto queued = blockOn(ctx->outbox->all());
    ASSERT_EQ(queued.size(), 1u);
    // The key is taken while the row is still queued, since the row leaves the outbox once it is
    // delivered.
    const std::string key = queued[0].payload["sells"][0].value("idempotency_key", std::string());
    ASSERT_FALSE(key.empty());

    // Back: the queue empties and the server holds that sale once, with its key.
    sim.clearFaults();
    // The test never calls sync itself: finding the server again has to be enough to send the
    // queue.
    blockOn(ctx->connectivity->check());
    WAIT_EQ(ctx->sync->pending(), 0);
    const auto after = sim.withState([](sim::State &st) { return st.sales; });
    int withKey = 0;
    for (const auto &sale : after)
        if (sale.idempotencyKey == key) ++withKey;
    EXPECT_EQ(withKey, 1);
    // One online and one offline. The total also catches a duplicate stored under a different key,
    // which the count above would miss.
    EXPECT_EQ(after.size(), 2u);
}

#ifdef TDX_HAVE_SOAK_DRIVER
// Covers the gap between the server storing a sale and the program learning of it: a process
// killed in that gap leaves its row queued, and the repeated POST must be recognised by its
// idempotency key.
TEST_F(SaleRoad, ReplayKilledMidwayStillDeliversTheSaleOnce)
{
    startProgram();
    blockOn(ctx->auth->login(QString::fromLatin1(sim::demo::kCashierUser), QString::fromLatin1(sim::demo::kPassword)));
    ctx->router->navigate(QStringLiteral("/pos"));
    WAIT_TRUE(window->findChild<PosScreen *>() && window->findChild<PosScreen *>()->gate()->isVisible());
    QTest::mouseClick(window->findChild<PosScreen *>()->gate()->openButton(), Qt::LeftButton);
    WAIT_TRUE(sale() != nullptr && !sale()->catalog()->empty());
    PosSale &s = *sale();
    WAIT_TRUE(s.ticket()->customer().has_value());
    const Product a = productWithStock(s, 2);
    ASSERT_TRUE(a.sku);

    // A sale made while every connection drops waits in the outbox.
    sim.addFault(sim::Fault::drop("/", {}));
    scan(s, *a.sku);
    WAIT_EQ(s.ticket()->cart().qtyOf(firstVariation(a)->id), 1.0);
    payCash(s, QString::number(std::ceil(s.ticket()->total() + 0.5), 'f', 2));
    WAIT_EQ(s.ticket()->successText(), QString("Venta guardada · se enviará al reconectar."));
    const auto queued = blockOn(ctx->outbox->all());
    ASSERT_EQ(queued.size(), 1u);
    const std::string key = queued[0].payload["sells"][0].value("idempotency_key", std::string());
    ASSERT_FALSE(key.empty());

    // The program closes. Another run replays the queue and is killed while its POST is held up
    // at the server, which still commits it afterwards.
    window.reset();
    sim.clearFaults();
    test::waitForPendingWork(*ctx);
    // The context goes before the other process starts, so that the two do not work on the same
    // data directory at once.
    ctx.reset();
    // The log must hold only what the replay sends, or an earlier POST of this sale could trigger
    // the kill too soon.
    sim.clearRequests();
    sim.addFault(sim::Fault::delay("/connector/api/sell", 2000, 1));
    QProcess replay;
    replay.start(tdx::test::soakDriver(),
                 {"--data", QDir(dir.path()).filePath("data"), "--base", QString::fromStdString(sim.baseUrl()), "--drain"});
    ASSERT_TRUE(replay.waitForStarted());
    auto postedSale = [&] {
        for (const auto &r : sim.requests())
            if (r.method == "POST" && r.path.rfind("/connector/api/sell", 0) == 0) return true;
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(postedSale, 20000)) << "the replay sent the sale";
    replay.kill();  // SIGKILL: no clean-up of any kind
    replay.waitForFinished();
    auto withKey = [&] {
        int n = 0;
        for (const auto &sale : sim.withState([](sim::State &st) { return st.sales; }))
            if (sale.idempotencyKey == key) ++n;
        return n;
    };
    // Waits for the held-up POST to be stored, so the next run really repeats a sale the server
    // already has.
    WAIT_EQ(withKey(), 1);

    // Started again: the row is still there and goes once more, and the server keeps one sale.
    startProgram();
    blockOn(ctx->auth->login(QString::fromLatin1(sim::demo::kCashierUser), QString::fromLatin1(sim::demo::kPassword)));
    blockOn(ctx->sync->refreshCount());
    EXPECT_EQ(ctx->sync->pending(), 1) << "the killed run never removed its row";
    blockOn(ctx->sync->sync());
    WAIT_EQ(ctx->sync->pending(), 0);
    EXPECT_EQ(withKey(), 1);
    // Also rules out a second copy stored under another key.
    EXPECT_EQ(sim.withState([](sim::State &st) { return st.sales.size(); }), 1u);
}
#endif
