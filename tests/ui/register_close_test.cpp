// A day at a register with the server away, end to end against erp-sim and the private print
// queue: five sales charged offline (three in cash with change, two by card), the drawer opened
// by each cash sale, a receipt printed in CP850, then the counted close short by Q5 with its
// reason. The Z report is read from the register's book; once the server is back it receives the
// five sales first and the close after them, with the counted amount.
#include "features/pos/close_register_modal.h"
#include "features/pos/customer_display.h"
#include "lib/erp/register_close_operation.h"
#include "lib/pos/pos_store.h"
#include "lib/pos/register_ledger.h"
#include "lib/pos/register_report.h"
#include "lib/sync.h"
#include "support/print_queue.h"
#include "ui/pos_fixture.h"
#include "ui/themed.h"

#include <QDir>
#include <QLabel>
#include <QToolButton>

using namespace tdx;

namespace {

struct RegisterCloseTest : test::PosFixture {
    ThemedApp themed;
    // Every job the print queue holds so far.
    std::vector<QByteArray> jobs(const test::Queue &q) const
    {
        std::vector<QByteArray> out;
        for (const QString &name : QDir(q.output).entryList({"job-*.bin"}, QDir::Files, QDir::Name))
            out.push_back(test::readAll(QDir(q.output).filePath(name)));
        return out;
    }
};

} // namespace

TEST_F(RegisterCloseTest, AnOfflineDayClosesCountedAndTheServerGetsTheSalesBeforeTheClose)
{
    REQUIRE_QUEUE(q);
    blockOn(ctx->secureStore->set(STORE_KEYS.printerName, Json(q->name.toStdString())));
    blockOn(ctx->secureStore->set(STORE_KEYS.printerCodePage, Json("cp850")));
    // A product of its own for this test, so its receipt is told apart in the shared queue.
    const auto [pid, vid] = demoProduct([](const sim::SimProduct &p) { return !p.enableStock; });
    sim.withState([pid = pid](sim::State &s) {
        for (auto &p : s.products)
            if (p.id == pid) {
                p.name = "Piñata Año Nuevo";
                p.taxId = 0;
                for (auto &v : p.variations) v.sellPrice = v.sellPriceIncTax = 37.25;
            }
    });

    show();
    screen->gate()->amountInput()->setText(QStringLiteral("100"));
    PosSale *sale = openRegister(1);
    ASSERT_TRUE(sale);
    WAIT_TRUE(sale->ticket()->customer().has_value());
    const std::optional<std::int64_t> registerId = ctx->pos->openRegister()->id;
    ASSERT_TRUE(registerId);
    const Product pinata = productOf(*sale, pid);

    fault(sim::Fault::drop("/", {}));
    ctx->connectivity->markDown();
    const auto sell = [&](const QString &method, double tendered) {
        blockOn(sale->ticket()->addProduct(pinata));
        ASSERT_DOUBLE_EQ(sale->ticket()->total(), 37.25);
        blockOn(sale->ticket()->charge({{tendered, method, std::nullopt}}, tendered - 37.25));
        ASSERT_TRUE(sale->ticket()->errorText().isEmpty()) << sale->ticket()->errorText().toStdString();
        EXPECT_EQ(sale->ticket()->successText(), "Venta guardada · se enviará al reconectar.");
    };
    sell("cash", 50);  // Q12.75 back
    blockOn(sale->printLastReceipt());
    sell("cash", 37.25);
    sell("card", 37.25);
    sell("cash", 40);  // Q2.75 back
    sell("card", 37.25);
    // A ticket cancelled with a line in it is counted, not sold.
    blockOn(sale->ticket()->addProduct(pinata));
    sale->ticket()->voidTicket();
    ASSERT_EQ(blockOn(ctx->outbox->all()).size(), 5u);

    // The count: expected Q100 + Q127.25 cash received − Q15.50 change = Q211.75; counted Q206.75.
    QTest::mouseClick(sale->closeButton(), Qt::LeftButton);
    CloseRegisterModal *count = sale->closeModal();
    ASSERT_TRUE(count->isOpen());
    EXPECT_EQ(count->expectedCents(), 21175);
    const std::map<std::int64_t, const char *> typed = {{20000, "1"}, {500, "1"}, {100, "1"}, {50, "1"}, {25, "1"}};
    const std::vector<Denomination> &all = quetzalDenominations();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (typed.count(all[i].cents)) QTest::keyClicks(count->countField(i), QString::fromLatin1(typed.at(all[i].cents)));
    EXPECT_EQ(count->countedCents(), 20675);
    EXPECT_EQ(count->differenceLabel()->text(), "Faltan Q 5.00");
    EXPECT_FALSE(count->confirmButton()->isEnabled()) << "a difference needs its reason";
    shoot(*window, "cierre-de-caja");
    // Letters in a field are refused with a clear text, and nothing can close meanwhile.
    QTest::keyClicks(count->countField(all.size() - 1), "x");
    EXPECT_FALSE(count->countedCents());
    EXPECT_EQ(count->errorLabel()->text(), "Q0.01: Escribe solo números enteros.");
    count->countField(all.size() - 1)->clear();
    QTest::keyClicks(count->reasonField(), "Vuelto mal dado");
    ASSERT_TRUE(count->confirmButton()->isEnabled());
    QTest::mouseClick(count->confirmButton(), Qt::LeftButton);
    WAIT_TRUE(screen->gate()->isVisible());
    EXPECT_FALSE(ctx->pos->openRegister());

    // The Z report, from the book on this machine.
    const std::optional<OpenRegister> closed = ctx->ledger->lastClosed();
    ASSERT_TRUE(closed);
    const RegisterReport z = registerReport(*closed, ctx->ledger->entries(*closed), 0);
    EXPECT_TRUE(z.closing);
    EXPECT_EQ(z.sales, 5);
    EXPECT_EQ(z.offlineSales, 5);
    EXPECT_EQ(z.voided, 1);
    EXPECT_EQ(z.totalCents, 5 * 3725);
    ASSERT_EQ(z.byMethod.size(), 2u);
    EXPECT_EQ(z.byMethod[0].method, "cash");
    EXPECT_EQ(z.byMethod[0].cents, 3 * 3725);
    EXPECT_EQ(z.byMethod[1].method, "card");
    EXPECT_EQ(z.byMethod[1].cents, 2 * 3725);
    ASSERT_EQ(z.byCashier.size(), 1u);
    EXPECT_EQ(z.byCashier[0].sales, 5);
    EXPECT_EQ(z.expectedCashCents, 21175);
    EXPECT_EQ(z.countedCents, 20675);
    EXPECT_EQ(z.differenceCents(), -500);
    EXPECT_EQ(z.reason, "Vuelto mal dado");
    // The gate shows it again on screen, as printed.
    ASSERT_TRUE(screen->gate()->lastReportButton()->isVisible());
    QTest::mouseClick(screen->gate()->lastReportButton(), Qt::LeftButton);
    ASSERT_TRUE(screen->gate()->reportModal()->isOpen());
    EXPECT_EQ(screen->gate()->reportModal()->title(), "Corte Z");
    EXPECT_TRUE(screen->gate()->reportModal()->text().contains("Motivo: Vuelto mal dado"));
    shoot(*window, "corte-z");

    // Queued behind the sales, with its count and reason.
    const std::vector<OutboxItem> queued = blockOn(ctx->outbox->all());
    ASSERT_EQ(queued.size(), 6u);
    EXPECT_EQ(queued.back().kind, kOutboxRegisterClose);

    // The server comes back: sales first, then the close.
    sim.clearFaults();
    sim.clearRequests();
    blockOn(ctx->sync->sync());
    EXPECT_TRUE(blockOn(ctx->outbox->all()).empty());
    std::vector<std::string> writes;
    for (const auto &r : sim.requests())
        if (r.method == "POST") writes.push_back(r.path);
    const std::string closePath = "/api/pos/cash-register/" + std::to_string(*registerId) + "/close";
    ASSERT_EQ(writes.size(), 6u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(writes[i], "/connector/api/sell") << i;
    EXPECT_EQ(writes[5], closePath);
    const auto [status, amount, note] = sim.withState([id = int(*registerId)](sim::State &s) {
        for (const auto &r : s.registers)
            if (r.id == id) return std::tuple(r.status, r.closingAmount, r.closingNote);
        return std::tuple(std::string(), 0.0, std::string());
    });
    EXPECT_EQ(status, "close");
    EXPECT_DOUBLE_EQ(amount, 206.75);
    EXPECT_EQ(note, "Vuelto mal dado");

    // The printer: three drawer pulses, this sale's receipt in CP850, and the Z report.
    const QByteArray pulse("\x1b\x70\x00\x19\xfa", 5);
    const QByteArray anio("A\xa4o", 3);  // "Año" in CP850
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<QByteArray> all = jobs(*q);
            const bool receipt = std::any_of(all.begin(), all.end(), [&](const QByteArray &j) {
                return j.startsWith(QByteArray("\x1b\x40\x1b\x74\x02", 5)) && j.contains("Pi\xa4" "ata " + anio + " Nuevo");
            });
            const bool zReport = std::any_of(all.begin(), all.end(), [](const QByteArray &j) {
                return j.contains("CORTE Z") && j.contains("Motivo: Vuelto mal dado");
            });
            return receipt && zReport && std::count(all.begin(), all.end(), pulse) >= 3;
        },
        30000))
        << "jobs in the queue: " << jobs(*q).size();
}

// The customer's screen is off until the device's setting turns it on; then it follows the ticket
// line by line, shows the change of the sale just charged, and goes when the setting is undone.
TEST_F(RegisterCloseTest, TheCustomerDisplayShowsTheTicketAndTheChange)
{
    const auto [pid, vid] = demoProduct([](const sim::SimProduct &p) { return !p.enableStock; });
    sim.withState([pid = pid](sim::State &s) {
        for (auto &p : s.products)
            if (p.id == pid) {
                p.name = "Piñata Año Nuevo";
                p.taxId = 0;
                for (auto &v : p.variations) v.sellPrice = v.sellPriceIncTax = 37.25;
            }
    });
    PosSale *sale = openRegister(1);
    ASSERT_TRUE(sale);
    WAIT_TRUE(sale->ticket()->customer().has_value());
    EXPECT_FALSE(sale->customerDisplay()) << "off by default";

    blockOn(ctx->secureStore->set(STORE_KEYS.customerDisplay, Json(true)));
    WAIT_TRUE(sale->customerDisplay() && sale->customerDisplay()->isVisible());
    CustomerDisplay *display = sale->customerDisplay();
    EXPECT_EQ(display->windowTitle(), "Pantalla del cliente");
    EXPECT_TRUE(display->isWindow());

    const Product pinata = productOf(*sale, pid);
    blockOn(sale->ticket()->addProduct(pinata));
    blockOn(sale->ticket()->addProduct(pinata));
    EXPECT_EQ(display->lineTexts(), QStringList{"2 × Piñata Año Nuevo · Q 74.50"});
    EXPECT_EQ(display->totalText(), "Q 74.50");
    shoot(*display, "pantalla-del-cliente");

    blockOn(sale->ticket()->charge({{100, "cash", std::nullopt}}, 25.5));
    EXPECT_TRUE(display->thanking());
    EXPECT_EQ(display->totalText(), "Q 74.50");
    EXPECT_EQ(display->changeText(), "Su cambio: Q 25.50");
    shoot(*display, "pantalla-del-cliente-cambio");
    blockOn(sale->ticket()->addProduct(pinata));
    EXPECT_FALSE(display->thanking()) << "the next sale replaces the thanks";
    EXPECT_EQ(display->totalText(), "Q 37.25");

    blockOn(ctx->secureStore->set(STORE_KEYS.customerDisplay, Json(false)));
    WAIT_TRUE(!sale->customerDisplay());
}
