// The cash drawer on the sale screen against erp-sim: the pulse after a sale paid in cash and from
// "Abrir cajón", nothing after card or unpaid sales, the device setting that turns it off, and a
// printer that refuses the pulse without undoing the sale. The printer is the host's fake, so
// every job (and its absence) can be counted; the real spooler's bytes are checked in
// print_queue_test.
#include "lib/erp/contacts.h"
#include "lib/erp/sales.h"
#include "lib/logger.h"
#include "lib/money.h"
#include "support/fake_host.h"
#include "support/qt_print.h"
#include "ui/pos_fixture.h"

#include <QToolButton>

using namespace tdx;

namespace {

const QByteArray kPulse("\x1b\x70\x00\x19\xfa", 5);

struct PosDrawerTest : test::PosFixture {
    PosSale *sale = nullptr;
    test::FakePrinter *printer = nullptr;

    void SetUp() override
    {
        PosFixture::SetUp();
        auto fake = std::make_unique<test::FakePrinter>();
        printer = fake.get();
        ctx->host.printer = std::move(fake);
        blockOn(ctx->secureStore->set(STORE_KEYS.printerName, Json("Caja_1")));
    }

    void openWithCart()
    {
        sale = openRegister(1);
        ASSERT_TRUE(sale);
        WAIT_TRUE(sale->ticket()->customer().has_value());
        fillCart();
    }
    void fillCart()
    {
        const auto shownCatalog = sale->catalog();
        for (const Product &p : shownCatalog->products()) {
            if (knownStock(p, firstVariation(p)->id, 1).value_or(100) < 10) continue;
            blockOn(sale->ticket()->addProduct(p));
            break;
        }
        ASSERT_FALSE(sale->ticket()->cart().empty());
    }
    void chargeWith(const QString &method)
    {
        blockOn(sale->ticket()->charge({{sale->ticket()->total(), method, std::nullopt}}, 0));
        ASSERT_TRUE(sale->ticket()->errorText().isEmpty()) << sale->ticket()->errorText().toStdString();
    }
    int pulses() const
    {
        int n = 0;
        for (const auto &job : printer->jobs)
            if (job.raw && job.content == kPulse && job.printer == QLatin1String("Caja_1")) ++n;
        return n;
    }
};

} // namespace

TEST_F(PosDrawerTest, CashSalesAndTheButtonOpenTheDrawerOthersDoNot)
{
    openWithCart();
    WAIT_TRUE(sale->drawerButton()->isVisibleTo(window.get()));

    chargeWith(QStringLiteral("cash"));
    WAIT_EQ(pulses(), 1);
    ASSERT_EQ(printer->jobs.size(), 1) << "the pulse is a job of its own, with no ticket text";

    // Card, and a sale left unpaid: the drawer stays shut.
    fillCart();
    chargeWith(QStringLiteral("card"));
    fillCart();
    const auto owing = blockOn(searchContacts(*ctx->api, QStringLiteral("customer"), QStringLiteral("Quetzal")));
    ASSERT_FALSE(owing.empty());
    sale->ticket()->chooseCustomer(owing.front());
    blockOn(sale->ticket()->charge({}, 0));
    EXPECT_EQ(sale->ticket()->successText(), "Venta registrada como pendiente de pago.");

    // The button opens it at any time (and, being after the two sales above, shows they sent none).
    QTest::mouseClick(sale->drawerButton(), Qt::LeftButton);
    WAIT_EQ(printer->jobs.size(), 2);
    EXPECT_EQ(pulses(), 2);
    EXPECT_TRUE(sale->ticket()->errorText().isEmpty());
}

TEST_F(PosDrawerTest, TheSettingTurnsTheDrawerOff)
{
    blockOn(ctx->secureStore->set(STORE_KEYS.cashDrawer, Json(false)));
    openWithCart();
    chargeWith(QStringLiteral("cash"));
    EXPECT_FALSE(sale->drawerButton()->isVisibleTo(window.get()));

    // Turned on again while the register is open: the button comes back and the next cash sale
    // opens the drawer. Nothing was sent for the sale made while it was off.
    blockOn(ctx->secureStore->set(STORE_KEYS.cashDrawer, Json(true)));
    WAIT_TRUE(sale->drawerButton()->isVisibleTo(window.get()));
    EXPECT_EQ(printer->jobs.size(), 0);
    fillCart();
    chargeWith(QStringLiteral("cash"));
    WAIT_EQ(pulses(), 1);
}

TEST_F(PosDrawerTest, APrinterThatRefusesThePulseDoesNotFailTheSale)
{
    printer->printFailure = QStringLiteral("lp: Unable to send data to printer.");
    openWithCart();
    chargeWith(QStringLiteral("cash"));
    WAIT_EQ(printer->jobs.size(), 1);
    // The sale stands, recorded and reported as charged; the refusal is in the log.
    EXPECT_EQ(sale->ticket()->successText(), "Venta cobrada con éxito.");
    EXPECT_TRUE(sale->ticket()->errorText().isEmpty());
    EXPECT_EQ(sim.withState([](sim::State &s) { return s.sales.size(); }), 1u);
    const auto logged = [&] {
        for (const LogEntry &e : ctx->logger->entries())
            if (e.scope == "print" && e.message == "No se pudo abrir el cajón: lp: Unable to send data to printer.") return true;
        return false;
    };
    WAIT_TRUE(logged());

    // Asked for by hand, the cashier is told.
    QTest::mouseClick(sale->drawerButton(), Qt::LeftButton);
    WAIT_EQ(sale->ticket()->errorText(), QStringLiteral("No se pudo abrir el cajón: lp: Unable to send data to printer."));
}
