// What the person sees when this computer's own files fail: a damaged settings file at the
// login, a sale the computer cannot keep at the counter, a damaged queue on the diagnostics
// screen. Against erp-sim.
#include "app/root_view.h"
#include "features/auth/login_screen.h"
#include "features/diagnostics/diagnostics_screen.h"
#include "features/pos/payment_modal.h"
#include "lib/erp/catalog.h"
#include "lib/pos/branch_catalog.h"
#include "lib/money.h"
#include "ui/pos_fixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace tdx;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

// A torn settings file used to answer every sign-in with "Ocurrió un error inesperado.".
TEST(DamagedSettingsScreen, TheLoginSaysWhatHappenedAndSigningInWorks)
{
    test::TempDir dir;
    sim::ErpSim sim;
    sim.start();
    writeFile(dir.file("data/tdx.secure.json"), R"({"api_base":"http://127.0.0.1:8787","auth_user":{"id":1,"na)");
    auto ctx = test::simContext(dir.path(), sim);

    RootView root(*ctx);
    root.resize(1280, 832);
    root.show();
    WAIT_TRUE(root.loginScreen() && root.currentWidget() == root.loginScreen());
    auto *login = qobject_cast<LoginScreen *>(root.loginScreen());
    ASSERT_NE(login, nullptr);
    const QString notice = login->damageNoticeShown();
    EXPECT_TRUE(notice.startsWith("El archivo de configuración de este equipo estaba dañado")) << notice.toStdString();
    const QStringList kept = QDir(dir.file("data")).entryList({"tdx.secure.json.damaged-*"});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(notice.contains(kept.front())) << notice.toStdString();
    EXPECT_TRUE(notice.contains("Inicia sesión de nuevo")) << notice.toStdString();

    login->userField()->setText(QString::fromLatin1(sim::demo::kAdminUser));
    login->passwordField()->setText(QString::fromLatin1(sim::demo::kPassword));
    QTest::mouseClick(login->submitButton(), Qt::LeftButton);
    WAIT_TRUE(ctx->session->status() == SessionStatus::Authenticated);
    EXPECT_TRUE(ctx->secureStore->damageNotice().isEmpty());
    ctx.reset();
    sim.stop();
}

namespace {

struct CounterStorageTest : test::PosFixture {
    PosSale *sale = nullptr;

    void openWithCart()
    {
        sale = openRegister(1);
        ASSERT_TRUE(sale);
        WAIT_TRUE(sale->ticket()->customer().has_value());
        int added = 0;
        const auto shownCatalog = sale->catalog();
        for (const Product &p : shownCatalog->products()) {
            if (knownStock(p, firstVariation(p)->id, 1).value_or(100) < 10) continue;
            blockOn(sale->ticket()->addProduct(p));
            if (++added == 2) break;
        }
        ASSERT_EQ(sale->ticket()->cart().lines().size(), 2u);
    }
};

} // namespace

// Offline, the sale goes to the queue; when this computer cannot keep it, the cashier is told
// why instead of "No se pudo cobrar.", and the ticket stays for another try.
TEST_F(CounterStorageTest, ASaleTheComputerCannotKeepSaysWhyAndKeepsTheCart)
{
    openWithCart();
    blockOn(ctx->outbox->count());  // the queue's database is open
    // The database stops taking writes, as a read-only file does.
    ctx->sql->execute(Outbox::kAddress, QStringLiteral("PRAGMA query_only = ON"));
    ctx->connectivity->markDown();

    sale->openPayment();
    const std::vector<SellPaymentLine> cash{{roundMoney(sale->ticket()->total()), "cash", std::nullopt}};
    blockOn(sale->ticket()->charge(cash, 0));
    EXPECT_EQ(sale->ticket()->errorText(),
              "No se puede guardar la venta en este equipo: la base de datos tdx.offline.db es de solo lectura.");
    EXPECT_TRUE(sale->paymentModal()->isOpen());
    EXPECT_EQ(sale->ticket()->cart().lines().size(), 2u);
    EXPECT_EQ(blockOn(ctx->outbox->count()), 0);

    // Writable again: the same ticket is charged and queued.
    ctx->sql->execute(Outbox::kAddress, QStringLiteral("PRAGMA query_only = OFF"));
    blockOn(sale->ticket()->charge(cash, 0));
    EXPECT_EQ(sale->ticket()->errorText(), "");
    EXPECT_EQ(sale->ticket()->successText(), "Venta guardada · se enviará al reconectar.");
    EXPECT_EQ(blockOn(ctx->outbox->count()), 1);
}

// A damaged queue database is shown in red with the file it was kept as; a queue that cannot
// be read shows no count rather than a count of 0.
TEST(DamagedQueueScreen, DiagnosticsShowItInRedWithTheFile)
{
    struct Case {
        const char *name;
        std::function<void(const test::TempDir &)> spoil;
        QString value;    // the queue card's figure
        QString inRed;    // part of the red line
    };
    const std::vector<Case> cases = {
        {"a database that is not one",
         [](const test::TempDir &d) { writeFile(d.file("data/tdx.offline.db"), QByteArray(8192, 'x')); }, "0",
         "La base de datos de la cola tdx.offline.db estaba dañada: se apartó como «tdx.offline.db.damaged-"},
        {"nothing readable",
         [](const test::TempDir &d) {
             ASSERT_TRUE(QDir().mkpath(d.file("data/tdx.offline.db")));  // a folder where the database goes
             writeFile(d.file("data/ui-storage/tdx.outbox.v1.json"), "[{\"id\":1, trunc");
         },
         "—", "No se puede leer la cola"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        sim::ErpSim sim;
        sim.start();
        c.spoil(dir);
        auto ctx = test::simContext(dir.path(), sim);
        {
            DiagnosticsScreen screen(*ctx);
            screen.resize(1100, 1200);
            screen.show();
            WAIT_TRUE(screen.storageErrorBox()->isVisible());
            EXPECT_EQ(screen.storageErrorBox()->objectName(), "ErrorBox");
            const QString text = screen.storageErrorLabel()->text();
            EXPECT_TRUE(text.contains(c.inRed)) << text.toStdString();
            EXPECT_TRUE(text.contains("Archivo: " + dir.file("data/tdx.offline.db"))) << text.toStdString();
            WAIT_EQ(screen.queueValue()->text(), c.value);
        }
        ctx.reset();
        sim.stop();
    }
}

// The catalog's copy cannot be written (a folder stands where its database goes, so nothing can
// open it, as with a full disk or a read-only data folder). The counter still has every product,
// says once why the copy is not kept, and writes it once it can, without a restart.
TEST_F(CounterStorageTest, TheProductsStayWhenTheCatalogsCopyCannotBeSaved)
{
    const QString catalogDb = QDir(ctx->paths.dataDir).filePath(QStringLiteral("tdx.catalog.db"));
    ASSERT_TRUE(QDir().mkpath(catalogDb));
    sale = openRegister(1);
    ASSERT_TRUE(sale);
    WAIT_TRUE(sale->catalogSettled() && !sale->catalog()->empty());
    EXPECT_GT(sale->gridModel()->rowCount(), 0);
    BranchCatalog *branch = ctx->catalogs->of(1, ctx->session->tenant());
    ASSERT_TRUE(branch->saveProblem().has_value());
    EXPECT_TRUE(branch->saveProblem()->startsWith("No se puede guardar la copia del catálogo en este equipo"))
        << branch->saveProblem()->toStdString();
    EXPECT_TRUE(sale->catalogNoticeLabel()->isVisibleTo(sale));
    EXPECT_EQ(sale->catalogNoticeLabel()->text(), *branch->saveProblem());

    // Retried while it still cannot: the products stay, the line is the same one.
    const std::size_t products = sale->catalog()->size();
    blockOn(branch->saveAgain());
    EXPECT_EQ(sale->catalog()->size(), products);
    EXPECT_TRUE(sale->catalogNoticeLabel()->isVisibleTo(sale));

    // Room again: written without a restart, and the line goes.
    ASSERT_TRUE(QDir(catalogDb).removeRecursively());
    blockOn(branch->saveAgain());
    EXPECT_FALSE(branch->saveProblem().has_value());
    EXPECT_FALSE(sale->catalogNoticeLabel()->isVisibleTo(sale));
    EXPECT_EQ(readCatalogSnapshot(ctx->paths.dataDir, 1, ctx->session->tenant()).size(), products);
    EXPECT_EQ(sale->catalog()->size(), products);
}
