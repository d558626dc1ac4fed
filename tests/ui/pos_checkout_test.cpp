// Finishing sales on the sale screen against erp-sim: card terminals with the cash rest, sales
// left unpaid, suspending and charging a held sale, and the failures a cashier must see.
#include "features/pos/held_sales_button.h"
#include "features/pos/payment_modal.h"
#include "lib/erp/contacts.h"
#include "lib/erp/sales.h"
#include "lib/money.h"
#include "lib/outbox.h"
#include "support/qt_print.h"
#include "ui/pos_fixture.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>

using namespace tdx;

namespace {

// Drives the real sale screen against the simulator and checks two sides of every checkout: the
// texts, dialogs and cart the cashier is left with, and the sales, payments and charges the
// simulator holds afterwards. A test first opens a register, which sets the shared screen pointer
// the rest depends on, and usually fills the cart with three lines. It then charges or suspends
// through the ticket, waiting for the work to end, and reads a fresh snapshot of the server.
// Faults set between those steps decide whether the server answers, refuses or goes silent.
struct PosCheckoutTest : test::PosFixture {
    PosSale *sale = nullptr;

    // A register at the central branch with the default customer and a cart of untracked and
    // well-stocked products.
    void openWithCart()
    {
        // Opening must come first, because every later step goes through this pointer. The
        // customer arrives some time after the screen does, so the wait keeps a test from charging
        // a ticket that has none yet.
        sale = openRegister(1);
        ASSERT_TRUE(sale);
        WAIT_TRUE(sale->ticket()->customer().has_value());
        fillCart();
    }
    void fillCart()
    {
        int added = 0;
        // Held in a named variable for the whole loop. Inside the range expression a temporary
        // handle could end before the first pass, and the body waits on asynchronous work while
        // the products are still being read.
        const auto shownCatalog = sale->catalog();
        for (const Product &p : shownCatalog->products()) {
            // A product without a known stock counts as 100 and passes; a tracked one with 9 left
            // is skipped and one with 10 is taken. The margin lets tests add more units or fill
            // the cart again without running out.
            if (knownStock(p, firstVariation(p)->id, 1).value_or(100) < 10) continue;
            blockOn(sale->ticket()->addProduct(p));
            if (++added == 3) break;
        }
        // Counts the lines of the whole cart, so callers start from an empty one. Later checks for
        // three lines, and for "3 productos" on the held sale, rest on this number.
        ASSERT_EQ(sale->ticket()->cart().lines().size(), 3u);
    }
    std::vector<sim::SimSale> serverSales()
    {
        // The lambda returns the sales by value, so the caller gets a copy that no longer follows
        // the server. Tests call this again after each charge instead of reading an old result.
        return sim.withState([](sim::State &s) { return s.sales; });
    }
    static std::vector<std::pair<std::string, double>> paymentsOf(const sim::SimSale &s)
    {
        // Keeps the order of the payment lines and the exact amounts. Comparing the result with ==
        // therefore fails on a swapped card and cash line as well as on a wrong sum.
        std::vector<std::pair<std::string, double>> out;
        for (const auto &p : s.payments) out.emplace_back(p.method, p.amount);
        return out;
    }
    Terminal terminal1()
    {
        Terminal t;
        t.id = 1;
        t.name = "Terminal Caja 1";
        return t;
    }
};

} // namespace

TEST_F(PosCheckoutTest, TerminalSettlesTheCardPartAndCashTheRest)
{
    openWithCart();
    // Copied out of the cart before more units are added to it. The loop below lifts the total
    // strictly above 60, since at exactly 60 the card would cover everything and no cash part
    // would be left to check.
    const Product first = sale->ticket()->cart().lines()[0].product;
    while (sale->ticket()->total() <= 60) blockOn(sale->ticket()->addProduct(first));
    const double total = sale->ticket()->total();
    sale->openPayment();
    ASSERT_TRUE(sale->paymentModal()->isOpen());

    // The second argument is the card's part, not the total; the ticket works out the cash itself.
    // With a total of 85.50 this call leads to 60 on the card and 25.50 in cash.
    blockOn(sale->ticket()->chargeWithTerminal(terminal1(), 60));
    EXPECT_EQ(sale->ticket()->successText(), "Venta cobrada con éxito.");
    EXPECT_FALSE(sale->paymentModal()->isOpen());
    auto sales = serverSales();
    ASSERT_EQ(sales.size(), 1u);
    // The amounts are compared exactly, so the expected rest comes from the money helper and not
    // from a plain subtraction of doubles, which could differ in the last digits.
    EXPECT_EQ(paymentsOf(sales[0]), (std::vector<std::pair<std::string, double>>{{"card", 60}, {"cash", subMoney(total, 60)}}));
    EXPECT_EQ(sales[0].changeReturn, 0);
    EXPECT_TRUE(sales[0].registerId.has_value()) << "linked to the open register";
    // Charges are kept apart from sales in the simulator. This proves that the terminal was asked
    // for 60 and not for the total, which the sale's payment lines alone would not show.
    const auto charges = sim.withState([](sim::State &s) { return s.charges; });
    ASSERT_EQ(charges.size(), 1u);
    EXPECT_EQ(charges[0].amount, 60);
    EXPECT_EQ(charges[0].currency, "GTQ");

    // The whole total on the card: one card line.
    fillCart();
    const double second = sale->ticket()->total();
    sale->openPayment();
    // With the total itself as the card amount nothing remains, and the check below expects a
    // single line, so a cash line of 0 would fail it.
    blockOn(sale->ticket()->chargeWithTerminal(terminal1(), second));
    sales = serverSales();
    ASSERT_EQ(sales.size(), 2u);
    EXPECT_EQ(paymentsOf(sales[1]), (std::vector<std::pair<std::string, double>>{{"card", second}}));
}

TEST_F(PosCheckoutTest, DeclinedOrUnreachableTerminalKeepsTheSaleOpen)
{
    openWithCart();
    sale->openPayment();
    blockOn(sale->ticket()->chargeWithTerminal(terminal1(), 10.13));  // the provider declines .13
    EXPECT_FALSE(sale->ticket()->errorText().isEmpty());
    EXPECT_TRUE(sale->paymentModal()->isOpen());
    EXPECT_EQ(sale->ticket()->cart().lines().size(), 3u);
    EXPECT_TRUE(serverSales().empty());

    // The dialog is still open from the declined charge, so it is not opened again. The amount is
    // now 10, which keeps the provider's refusal of .13 out of the way and leaves the dropped
    // connection as the only cause.
    fault(sim::Fault::drop("/api/pos/recurrente", {}));
    blockOn(sale->ticket()->chargeWithTerminal(terminal1(), 10));
    EXPECT_EQ(sale->ticket()->errorText(), "Error con la terminal.");
    EXPECT_TRUE(serverSales().empty());
}

TEST_F(PosCheckoutTest, LeavePendingRecordsAnUnpaidSaleForANamedCustomer)
{
    openWithCart();
    sale->openPayment();
    auto *leave = sale->paymentModal()->findChild<QPushButton *>("leavePending");
    ASSERT_TRUE(leave);
    // The final consumer cannot owe a sale: the dialog stays open and says why.
    leave->click();
    // The click only starts the work, so the outcome is awaited through the error text. Checking
    // the dialog or the server straight after the click could pass before anything had happened.
    WAIT_TRUE(!sale->ticket()->errorText().isEmpty());
    EXPECT_TRUE(sale->paymentModal()->isOpen());
    EXPECT_TRUE(serverSales().empty());

    const auto quetzal = blockOn(searchContacts(*ctx->api, QStringLiteral("customer"), QStringLiteral("Quetzal")));
    ASSERT_FALSE(quetzal.empty());
    // The customer changes while the payment dialog stays open, and the same button is clicked
    // again. Only the customer differs between the refused attempt and the accepted one.
    sale->ticket()->chooseCustomer(quetzal.front());
    leave->click();
    WAIT_EQ(sale->ticket()->successText(), QString("Venta registrada como pendiente de pago."));
    const auto sales = serverSales();
    ASSERT_EQ(sales.size(), 1u);
    // An unpaid sale is stored as final with no payment lines. That sets it apart from a suspended
    // one, which the next test finds stored as a draft.
    EXPECT_EQ(sales[0].status, "final");
    EXPECT_TRUE(sales[0].payments.empty());
    ASSERT_TRUE(sale->ticket()->lastReceipt());
    EXPECT_TRUE(sale->ticket()->lastReceipt()->payments.isEmpty());
    // The receipt keeps the buyer's name although the ticket has already moved on to the default
    // customer, so it must not be read from the ticket's current customer.
    EXPECT_EQ(sale->ticket()->lastReceipt()->customerName, quetzal.front().name);
    EXPECT_EQ(sale->ticket()->customer()->name, "Consumidor Final") << "the next ticket is for the final consumer";
}

TEST_F(PosCheckoutTest, SuspendedSaleIsChargedLaterWithAnUpdate)
{
    openWithCart();
    // Taken before suspending, because that empties the cart. The lines and total are compared
    // again once the sale has come back from the server.
    const auto lines = sale->ticket()->productLines();
    const double total = sale->ticket()->total();
    blockOn(sale->ticket()->suspend());
    EXPECT_EQ(sale->ticket()->successText(), "Venta suspendida. Otro cajero puede cobrarla.");
    EXPECT_TRUE(sale->ticket()->cart().empty());
    auto sales = serverSales();
    ASSERT_EQ(sales.size(), 1u);
    EXPECT_EQ(sales[0].status, "draft");
    EXPECT_EQ(sales[0].isSuspend, 1);
    EXPECT_TRUE(sales[0].payments.empty());

    // The held-sales dialog lists it; "Cobrar" brings it back into the cart.
    HeldSalesButton *held = sale->heldSalesButton();
    QTest::mouseClick(held, Qt::LeftButton);
    WAIT_EQ(held->model()->rowCount(), 1);
    const QModelIndex row = held->model()->index(0);
    EXPECT_EQ(row.data(HeldSalesModel::TitleRole).toString(), QString("Consumidor Final · #%1").arg(sales[0].id));
    EXPECT_TRUE(row.data(HeldSalesModel::DetailRole).toString().endsWith(" · 3 productos"));
    EXPECT_EQ(held->badgeCount(), 1);
    // Lets pending layout work run before the row's rectangle is read; a rectangle taken too early
    // could send the click to the wrong place.
    QCoreApplication::processEvents();
    const QRect r = held->list()->visualRect(row);
    // The charge button is drawn by the delegate and is no widget of its own. The click goes to
    // the list's viewport, at the centre of the rectangle the delegate computes for this row.
    QTest::mouseClick(held->list()->viewport(), Qt::LeftButton, {}, HeldSaleDelegate::chargeRect(r).center());
    WAIT_TRUE(sale->ticket()->heldSaleId().has_value());
    EXPECT_FALSE(held->dialog()->isOpen());
    EXPECT_EQ(sale->heldChip()->text(), QString("Cobrando suspendida #%1").arg(sales[0].id));
    EXPECT_EQ(sale->ticket()->productLines().size(), lines.size());
    EXPECT_DOUBLE_EQ(sale->ticket()->total(), total);
    EXPECT_FALSE(sale->suspendButton()->isEnabled()) << "a held sale is not suspended again";

    // Charging it while the server is away fails: an update cannot wait in the queue.
    fault(sim::Fault::drop("/connector/api/sell", {}));
    sale->openPayment();
    // The same payment serves both attempts below, which works because the failed one leaves the
    // cart and its total untouched.
    const std::vector<SellPaymentLine> cash{{roundMoney(total), "cash", std::nullopt}};
    blockOn(sale->ticket()->charge(cash, 0));
    EXPECT_EQ(sale->ticket()->errorText(), "No se pudo cobrar.");
    EXPECT_TRUE(sale->paymentModal()->isOpen());
    EXPECT_FALSE(sale->ticket()->cart().empty());

    // Back: the same sale becomes final, no second sale appears.
    sim.clearFaults();
    blockOn(sale->ticket()->charge(cash, 0));
    EXPECT_EQ(sale->ticket()->successText(), "Venta cobrada con éxito.");
    sales = serverSales();
    // Still one sale: charging turned the stored draft into a final sale, with the suspend flag
    // going from 1 to 0. Two entries here would mean the goods were sold twice.
    ASSERT_EQ(sales.size(), 1u);
    EXPECT_EQ(sales[0].status, "final");
    EXPECT_EQ(sales[0].isSuspend, 0);
    EXPECT_EQ(paymentsOf(sales[0]).size(), 1u);
    EXPECT_FALSE(sale->ticket()->heldSaleId().has_value());
    EXPECT_TRUE(sale->heldChip()->isHidden());
}

TEST_F(PosCheckoutTest, HeldSaleLinesTakeCatalogPricesAndPlaceholders)
{
    sale = openRegister(1);
    ASSERT_TRUE(sale);
    const Product known = sale->catalog()->at(4);
    // Built by hand, so both odd lines can be tried without storing such a sale on the server
    // first.
    Sell held;
    held.id = 77;
    // Two units with no price of their own: the cart must fall back to the catalog price. The next
    // line is the reverse case, ids the catalog does not know but a price of 12.5, which must be
    // kept under a placeholder name.
    SellLine noPrice{known.id, firstVariation(known)->id, 2, std::nullopt, std::nullopt};
    SellLine missing{999999, 555555, 1, 12.5, std::nullopt};
    held.sell_lines = std::vector<SellLine>{noPrice, missing};
    blockOn(sale->retrieveHeldSale(held));
    ASSERT_EQ(sale->ticket()->cart().lines().size(), 2u);
    EXPECT_DOUBLE_EQ(sale->ticket()->cart().lines()[0].price, productPrice(known));
    EXPECT_EQ(sale->ticket()->cart().lines()[1].product.name, "Producto #999999");
    EXPECT_DOUBLE_EQ(sale->ticket()->cart().lines()[1].price, 12.5);
    EXPECT_EQ(sale->heldChip()->text(), "Cobrando suspendida #77");
    // Resetting the ticket must also let go of the held sale; otherwise the chip would go on
    // announcing number 77 over an unrelated cart.
    sale->ticket()->reset();
    EXPECT_TRUE(sale->heldChip()->isHidden());
}

TEST_F(PosCheckoutTest, RefusalIsShownVerbatimAndTheCartKept)
{
    openWithCart();
    const long long refused = sale->ticket()->cart().lines()[0].product.id;
    // Refuses one product of the cart with a text of its own, so finding exactly that text on the
    // screen proves the server's reason was passed on unchanged.
    sim.withState([&](sim::State &s) { s.refusedProducts[int(refused)] = "Stock insuficiente en la sucursal."; });
    sale->openPayment();
    const std::vector<SellPaymentLine> cash{{roundMoney(sale->ticket()->total()), "cash", std::nullopt}};
    blockOn(sale->ticket()->charge(cash, 0));
    EXPECT_EQ(sale->ticket()->errorText(), "Stock insuficiente en la sucursal.");
    EXPECT_TRUE(sale->paymentModal()->isOpen());
    EXPECT_EQ(sale->ticket()->cart().lines().size(), 3u);
    EXPECT_EQ(ctx->sync->pending(), 0) << "a refusal is not queued";
}

// A 200 that names no stored sale is not a sale: the cashier hears it will be sent, the sale
// waits in the outbox with the key it was sent with, and the replay stores it once.
TEST_F(PosCheckoutTest, AnAnswerThatNamesNoSaleIsQueuedNotCelebrated)
{
    openWithCart();
    const char *bodies[] = {"{}", R"({"message":"Venta registrada"})", R"({"status":"error","message":"Fallo interno"})",
                            R"({"data":null})"};
    // Sales the server should hold so far. It stays put while a sale is only queued and grows by
    // one after each replay, from 0 to 4 over the four bodies.
    std::size_t stored = 0;
    for (const char *body : bodies) {
        SCOPED_TRACE(body);
        // A queued sale leaves the cart empty, so every round after the first fills it again.
        if (sale->ticket()->cart().empty()) fillCart();
        sim::Fault f = sim::Fault::reply("/connector/api/sell", 200, body);
        f.method = "POST";
        // Only the first POST gets the empty answer. The replay further down then reaches the
        // simulator's normal handling and can be stored.
        f.times = 1;
        fault(f);
        // Forgets the requests of earlier rounds, so the single key collected below belongs to
        // this charge.
        sim.clearRequests();
        sale->openPayment();
        const std::vector<SellPaymentLine> cash{{roundMoney(sale->ticket()->total()), "cash", std::nullopt}};
        blockOn(sale->ticket()->charge(cash, 0));
        EXPECT_EQ(sale->ticket()->successText(), "Venta guardada · se enviará al reconectar.");
        EXPECT_EQ(sale->ticket()->errorText(), "");
        const std::vector<OutboxItem> queued = blockOn(ctx->outbox->all());
        ASSERT_EQ(queued.size(), 1u);
        std::vector<std::string> sent;
        for (const auto &r : sim.requests())
            if (r.method == "POST" && r.path == "/connector/api/sell") sent.push_back(r.json()["sells"][0]["idempotency_key"]);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(queued[0].payload["sells"][0]["idempotency_key"], sent[0]) << "queued with the key it was sent with";
        EXPECT_EQ(serverSales().size(), stored);

        blockOn(ctx->sync->sync());
        EXPECT_TRUE(blockOn(ctx->outbox->all()).empty());
        EXPECT_EQ(serverSales().size(), ++stored);
    }
}

// No answer, then no room to queue the sale: the cashier's retry carries the same key, so the
// server can never record it twice. A refusal, though, frees the key: nothing was recorded.
TEST_F(PosCheckoutTest, ARetryAfterAFailedQueueKeepsTheSalesKey)
{
    openWithCart();
    // Collects the keys in the order they were sent: the front is the first attempt and the back
    // the latest. Clearing the requests starts a new series.
    auto sentKeys = [this] {
        std::vector<std::string> keys;
        for (const auto &r : sim.requests())
            if (r.method == "POST" && r.path == "/connector/api/sell") keys.push_back(r.json()["sells"][0]["idempotency_key"]);
        return keys;
    };
    blockOn(ctx->outbox->count());  // the table exists
    // The trigger makes each insert into the outbox fail while the table stays readable. That
    // stands for a full disk without touching the file, and dropping the trigger later restores
    // it.
    ctx->sql->execute(Outbox::kAddress, QStringLiteral("CREATE TRIGGER refuse_outbox BEFORE INSERT ON outbox "
                                                       "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END;"));
    // The server stores the sale and the answer is lost.
    sim::Fault lost = sim::Fault::dropAfterCommit("/connector/api/sell");
    lost.method = "POST";
    lost.times = 1;
    fault(lost);
    sim.clearRequests();
    sale->openPayment();
    const std::vector<SellPaymentLine> cash{{roundMoney(sale->ticket()->total()), "cash", std::nullopt}};
    blockOn(sale->ticket()->charge(cash, 0));
    EXPECT_FALSE(sale->ticket()->errorText().isEmpty());
    EXPECT_EQ(sale->ticket()->cart().lines().size(), 3u) << "the ticket is kept for another try";
    // The server already holds the sale although the cashier saw an error. This is the state in
    // which a retry under a new key would record it a second time.
    ASSERT_EQ(serverSales().size(), 1u);

    ctx->sql->execute(Outbox::kAddress, QStringLiteral("DROP TRIGGER refuse_outbox"));
    blockOn(ctx->connectivity->check());  // the server is back
    blockOn(sale->ticket()->charge(cash, 0));
    EXPECT_EQ(sale->ticket()->successText(), "Venta cobrada con éxito.");
    const auto keys = sentKeys();
    // At least two, because the number of requests is not fixed here. Comparing the first key with
    // the last still covers the original attempt and the cashier's retry.
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(keys.front(), keys.back()) << "the retry is the same sale to the server";
    EXPECT_EQ(serverSales().size(), 1u) << "one sale, not two";

    // A refused sale: the next attempt is a sale of its own.
    fillCart();
    // Also a 200 that stores nothing, but its "success":false is an explicit refusal. The ticket
    // shows the message and frees the key, unlike the unclear answers of the test above, which are
    // queued.
    sim::Fault no = sim::Fault::reply("/connector/api/sell", 200, R"({"success":false,"msg":"Caja cerrada"})");
    no.times = 1;
    fault(no);
    sim.clearRequests();
    sale->openPayment();
    const std::vector<SellPaymentLine> again{{roundMoney(sale->ticket()->total()), "cash", std::nullopt}};
    blockOn(sale->ticket()->charge(again, 0));
    EXPECT_EQ(sale->ticket()->errorText(), "Caja cerrada");
    blockOn(sale->ticket()->charge(again, 0));
    EXPECT_EQ(sale->ticket()->successText(), "Venta cobrada con éxito.");
    const auto refusedThenSold = sentKeys();
    ASSERT_EQ(refusedThenSold.size(), 2u);
    EXPECT_NE(refusedThenSold[0], refusedThenSold[1]);
}
