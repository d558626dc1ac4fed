// The sale screen as cashiers use it by hand: a scan typed into an open filter, the keyboard back
// in the scan box after every button, the ticket's lines and the drop-down from the keyboard, the
// function keys, empty results and what the success line offers.
#include "components/ui/button.h"
#include "components/ui/filter_picker.h"
#include "components/ui/input.h"
#include "components/ui/modal.h"
#include "features/pos/cart_line_delegate.h"
#include "features/pos/cart_model.h"
#include "features/pos/close_register_modal.h"
#include "features/pos/customer_bar.h"
#include "features/pos/customer_dialog.h"
#include "features/pos/held_sales_button.h"
#include "features/pos/payment_modal.h"
#include "lib/erp/sales.h"
#include "lib/logger.h"
#include "lib/pos/pos_store.h"
#include "ui/pos_fixture.h"
#include "ui/themed.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "support/wait.h"

using namespace tdx;

namespace {

// Plays the cashier's hands: clicks and key presses go to the widgets of an open sale screen, and
// most checks ask where the keyboard focus ended up and what the ticket then holds. Server data
// such as names and stock is changed before the screen opens, so the catalog loads with it. Keys
// are often sent to whichever widget has the focus, so a step that leaves it in the wrong place
// also breaks the step after it. Results that depend on the server are awaited, while focus and
// dialog state are mostly checked at once.
struct PosCounterTest : test::PosFixture {
    PosSale *sale = nullptr;

    void open()
    {
        sale = openRegister(1);
        ASSERT_TRUE(sale);
        WAIT_TRUE(sale->ticket()->customer().has_value());
        window->activateWindow();  // a display without a window manager activates nothing itself
        // The tests start from the scan box having the focus. Keys sent to the focused widget
        // before this point could go nowhere.
        WAIT_TRUE(sale->searchInput()->hasFocus());
    }
    // Sending keys to this widget, and not to a named one, makes the test follow the path of real
    // typing. It is null when nothing in the application has the focus.
    static QWidget *focused() { return QApplication::focusWidget(); }
    int printFailures() const
    {
        // Counts the log entries of the print scope since the logger began, so a test that expects
        // two must have caused both itself.
        int n = 0;
        for (const LogEntry &e : ctx->logger->entries())
            if (e.scope == QLatin1String("print")) ++n;
        return n;
    }
    int requestsTo(const std::string &method, const std::string &path)
    {
        int n = 0;
        // Matches by the start of the path, so "/connector/api/brand" also counts requests with an
        // id or a query after it.
        for (const auto &r : sim.requests())
            if (r.method == method && r.path.rfind(path, 0) == 0) ++n;
        return n;
    }
    // Two tracked products renamed so one search lists both: the first out of stock.
    std::pair<Product, Product> outAndInStock()
    {
        // Different positions, 3 and 4, among the products that track stock, so the two are never
        // the same product.
        const auto [outId, outVar] = demoProduct([](const sim::SimProduct &p) { return p.enableStock; }, 3);
        const auto [inId, inVar] = demoProduct([](const sim::SimProduct &p) { return p.enableStock; }, 4);
        // The ids are copied into the lambda under their own names, because structured bindings
        // cannot be captured directly before C++20.
        sim.withState([&, outId = outId, inId = inId](sim::State &s) {
            for (auto &p : s.products) {
                if (p.id == outId) p.name = "Zeta prueba agotada";
                if (p.id == inId) p.name = "Zeta prueba con stock";
            }
        });
        // Stock, overselling and the new names are all set before the screen opens, so it loads
        // with them in place. Overselling lets a line be sold at stock 0 when the cashier chooses
        // it.
        setStock(outVar, 1, 0);
        setStock(inVar, 1, 25);
        setOverselling(true);
        open();
        return {productOf(*sale, outId), productOf(*sale, inId)};
    }
    // A cash sale charged through the keyboard: F12, then Enter in the dialog.
    void chargeByKeyboard()
    {
        // Adds the first product with enough stock; an unknown stock counts as 100. One line is
        // enough to charge, and the check after the loop catches a catalog that offered none.
        const auto shownCatalog = sale->catalog();
        for (const Product &p : shownCatalog->products())
            if (knownStock(p, firstVariation(p)->id, 1).value_or(100) >= 10) {
                blockOn(sale->ticket()->addProduct(p));
                break;
            }
        ASSERT_FALSE(sale->ticket()->cart().empty());
        // F12 goes to whatever has the focus, and Enter then goes to whatever the dialog focused.
        // The payment is accepted as the dialog proposes it, with nothing typed.
        QTest::keyClick(focused(), Qt::Key_F12);
        ASSERT_TRUE(sale->paymentModal()->isOpen());
        QTest::keyClick(focused(), Qt::Key_Return);
        WAIT_EQ(sale->ticket()->successText(), QString("Venta cobrada con éxito."));
    }
};

} // namespace

TEST_F(PosCounterTest, AScanIntoAnOpenFilterReachesTheScanBoxAndNeverCreates)
{
    open();
    // Both filters must be showing before they can be clicked or given the focus, and they may
    // appear only after the screen itself.
    WAIT_TRUE(sale->brandPicker()->isVisibleTo(sale) && sale->categoryPicker()->isVisibleTo(sale));
    struct Way {
        const char *name;
        FilterPicker *picker;
        bool keyboard;
    };
    const Way ways[] = {{"Marca by click", sale->brandPicker(), false},
                        {"Categoría by Tab and Space", sale->categoryPicker(), true}};
    for (const Way &w : ways) {
        SCOPED_TRACE(w.name);
        // A new spy for each filter, so its count starts at zero and belongs to this round alone.
        QSignalSpy creates(w.picker, &FilterPicker::createRequested);
        sim.clearRequests();
        if (w.keyboard) {
            w.picker->chip()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(w.picker->chip(), Qt::Key_Space);
        } else {
            QTest::mouseClick(w.picker->chip(), Qt::LeftButton);
        }
        ASSERT_TRUE(w.picker->isOpen());
        // Stops here if the search field did not take the focus, since a real scanner types into
        // whatever has it.
        ASSERT_EQ(focused(), w.picker->searchField());

        // The scanner types a code that names nothing, then Enter.
        QTest::keyClicks(w.picker->searchField(), "7501031311309");
        QTest::keyClick(w.picker->searchField(), Qt::Key_Return);
        EXPECT_EQ(creates.size(), 0);
        EXPECT_EQ(requestsTo("POST", "/connector/api/brand") + requestsTo("POST", "/connector/api/taxonomy"), 0);
        EXPECT_TRUE(w.picker->createButton()->isHidden()) << "the sale screen never creates brands or categories";
        EXPECT_FALSE(w.picker->isOpen()) << "a scan leaves the filter for the scan box";
        // The message quotes the whole code, which shows that the text typed into the filter was
        // handed on to the product search and not dropped when the filter closed.
        WAIT_EQ(sale->ticket()->errorText(), QString("No se encontró \"7501031311309\"."));
        EXPECT_EQ(focused(), sale->searchInput()) << "the next scan goes to the product search";

        // Esc closes it too.
        QTest::mouseClick(w.picker->chip(), Qt::LeftButton);
        ASSERT_TRUE(w.picker->isOpen());
        QTest::keyClick(w.picker->searchField(), Qt::Key_Escape);
        EXPECT_FALSE(w.picker->isOpen());
        EXPECT_EQ(focused(), sale->searchInput());
    }

    // Choosing by Enter closes it too and gives the search back.
    QTest::mouseClick(sale->categoryPicker()->chip(), Qt::LeftButton);
    ASSERT_TRUE(sale->categoryPicker()->isOpen());
    // The categories arrive from the server; on a busy machine they may still be on their way.
    WAIT_TRUE(sale->categoryPicker()->optionList()->model()->rowCount() > 0);
    // Enter with nothing typed takes an option from the list, which is why the rows are awaited
    // first: with an empty list there would be nothing to choose.
    QTest::keyClick(sale->categoryPicker()->searchField(), Qt::Key_Return);
    EXPECT_FALSE(sale->categoryPicker()->isOpen());
    EXPECT_TRUE(sale->categoryPicker()->selected().isValid());
    EXPECT_EQ(focused(), sale->searchInput());
}

TEST_F(PosCounterTest, EveryButtonGivesTheKeyboardBackSoTheNextScanIsNotLost)
{
    open();
    chargeByKeyboard();
    ASSERT_FALSE(sale->printButton()->isHidden());
    EXPECT_EQ(focused(), sale->searchInput());

    // "Imprimir" by mouse and by keyboard, then a scan. (A printer name the bridge refuses at
    // once: no print job outlives the test.)
    blockOn(ctx->secureStore->set(STORE_KEYS.printerName, Json("-sin-impresora")));
    QTest::mouseClick(sale->printButton(), Qt::LeftButton);
    EXPECT_EQ(focused(), sale->searchInput());
    // The mouse press has already sent the focus back to the scan box, so it is put on the button
    // again to try the keyboard way.
    sale->printButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sale->printButton(), Qt::Key_Space);
    EXPECT_EQ(focused(), sale->searchInput());
    // One failure for the click and one for the space bar. Waiting for both also means neither
    // print attempt is still running when the scan begins.
    WAIT_EQ(printFailures(), 2);
    // Looks for a product with no known stock and with a code to scan, so no stock limit can turn
    // the scan away. The loop does not stop at a match, so the last one is used.
    std::optional<Product> untracked;
    const auto shownCatalog = sale->catalog();
    for (const Product &p : shownCatalog->products())
        if (!knownStock(p, firstVariation(p)->id, 1) && p.sku) untracked = p;
    ASSERT_TRUE(untracked);
    const Product scanned = *untracked;
    // Typed into the focused widget, not into the scan box by name. If the print button had kept
    // the keyboard, the code would be lost and the quantity would stay 0.
    QTest::keyClicks(focused(), *scanned.sku);
    QTest::keyClick(focused(), Qt::Key_Return);
    WAIT_EQ(qtyOf(*sale, scanned), 1.0);

    // The header: the customer dialog and the held sales, closed with Escape; the grid toggle.
    struct Header {
        const char *name;
        std::function<void()> open;
        Modal *dialog;
    };
    const Header headers[] = {
        {"Cliente", [&] { QTest::mouseClick(sale->customerBar()->button(), Qt::LeftButton); }, sale->customerBar()->dialog()},
        {"Ventas suspendidas", [&] { QTest::mouseClick(sale->heldSalesButton(), Qt::LeftButton); },
         sale->heldSalesButton()->dialog()},
    };
    for (const Header &h : headers) {
        SCOPED_TRACE(h.name);
        h.open();
        ASSERT_TRUE(h.dialog->isOpen());
        QTest::keyClick(focused(), Qt::Key_Escape);
        EXPECT_FALSE(h.dialog->isOpen());
        EXPECT_EQ(focused(), sale->searchInput());
    }
    // The screen has two search boxes, one for the grid and one for the counter view. The toggle
    // must move the focus to the box of the view it switches to, and back again.
    QTest::mouseClick(sale->gridToggle(), Qt::LeftButton);
    EXPECT_EQ(focused(), sale->counterSearchInput());
    QTest::mouseClick(sale->gridToggle(), Qt::LeftButton);
    EXPECT_EQ(focused(), sale->searchInput());
}

TEST_F(PosCounterTest, TheTicketLinesAnswerTheKeyboard)
{
    open();
    const Product a = sale->catalog()->at(5), b = sale->catalog()->at(6);
    blockOn(sale->ticket()->addProduct(a));
    blockOn(sale->ticket()->addProduct(b));

    // Tab from the scan box lands on the first line.
    QTest::keyClick(sale->searchInput(), Qt::Key_Tab);
    ASSERT_EQ(focused(), sale->cartView());
    EXPECT_EQ(sale->cartView()->currentIndex().row(), 0);

    // One key and the quantities of both products after it. Checking the line that should not
    // change catches a key that acts on the wrong row.
    struct Step {
        Qt::Key key;
        double qtyA, qtyB;
    };
    // Both lines start at 1. Plus, plus and minus take A to 3 and back to 2; after Down the next
    // plus raises B to 2; Up returns to A, where Right and Space remove the line, so A reads 0 and
    // B stays at 2.
    const Step steps[] = {
        {Qt::Key_Plus, 2, 1},   {Qt::Key_Plus, 3, 1},  {Qt::Key_Minus, 2, 1},
        {Qt::Key_Down, 2, 1},   {Qt::Key_Plus, 2, 2},  {Qt::Key_Up, 2, 2},
        {Qt::Key_Right, 2, 2},  // onto the remove button of line A
        {Qt::Key_Space, 0, 2},  // presses it
    };
    for (const Step &s : steps) {
        QTest::keyClick(sale->cartView(), s.key);
        WAIT_EQ(qtyOf(*sale, a), s.qtyA);
        EXPECT_EQ(qtyOf(*sale, b), s.qtyB) << "after key " << s.key;
    }
    // The remaining line is the keyboard's; Delete removes it and the scan box takes over.
    EXPECT_EQ(sale->cartView()->currentIndex().row(), 0);
    // Removing the last line leaves the list with nothing to act on, so the focus must go back to
    // the scan box by itself.
    QTest::keyClick(sale->cartView(), Qt::Key_Delete);
    WAIT_TRUE(sale->ticket()->cart().empty());
    EXPECT_EQ(focused(), sale->searchInput());
}

TEST_F(PosCounterTest, FunctionKeysReachTheCommonActionsAndTheTooltipsSaySo)
{
    open();
    EXPECT_TRUE(sale->searchInput()->toolTip().contains("(F2)"));
    EXPECT_TRUE(sale->customerBar()->button()->toolTip().contains("(F4)"));
    EXPECT_TRUE(sale->suspendButton()->toolTip().contains("(F8)"));
    EXPECT_TRUE(sale->heldSalesButton()->toolTip().contains("(F9)"));
    EXPECT_TRUE(sale->chargeButton()->toolTip().contains("(F12)"));
    EXPECT_TRUE(sale->xReportButton()->toolTip().contains("(F6)"));
    // The accessible name is checked apart from the tooltip, as it is what a screen reader
    // announces.
    EXPECT_EQ(sale->xReportButton()->accessibleName(), QString("Corte X"));
    EXPECT_FALSE(sale->heldSalesButton()->accessibleName().isEmpty());
    EXPECT_FALSE(sale->gridToggle()->accessibleName().isEmpty());

    // Gives the ticket a line, so that Tab has somewhere to land and F2 can be shown to bring the
    // focus back from there.
    blockOn(sale->ticket()->addProduct(sale->catalog()->at(2)));
    QTest::keyClick(sale->searchInput(), Qt::Key_Tab);
    ASSERT_EQ(focused(), sale->cartView());
    QTest::keyClick(focused(), Qt::Key_F2);
    EXPECT_EQ(focused(), sale->searchInput());

    // Each dialog is closed before the next key is pressed, so every function key is tried from
    // the sale screen and not from inside another dialog.
    QTest::keyClick(focused(), Qt::Key_F4);
    EXPECT_TRUE(sale->customerBar()->dialog()->isOpen());
    QTest::keyClick(focused(), Qt::Key_Escape);
    QTest::keyClick(focused(), Qt::Key_F9);
    EXPECT_TRUE(sale->heldSalesButton()->dialog()->isOpen());
    QTest::keyClick(focused(), Qt::Key_Escape);
    QTest::keyClick(focused(), Qt::Key_F12);
    EXPECT_TRUE(sale->paymentModal()->isOpen());
    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_FALSE(sale->paymentModal()->isOpen());
    // F6: the X report from the counter, with no close started.
    QTest::keyClick(focused(), Qt::Key_F6);
    ASSERT_TRUE(sale->reportModal()->isOpen());
    EXPECT_EQ(sale->reportModal()->title(), QString("Corte X"));
    // The X report only reads the register. This check and the one on the open register below make
    // sure F6 does not slip into closing it.
    EXPECT_FALSE(sale->closeModal()->isOpen());
    EXPECT_TRUE(sale->reportModal()->text().contains("CORTE X")) << sale->reportModal()->text().toStdString();
    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_FALSE(sale->reportModal()->isOpen());
    EXPECT_TRUE(ctx->pos->openRegister().has_value()) << "the register stays open";

    // F8 suspends: "Imprimir" is not offered beside it, and the held sales badge counts it.
    QTest::keyClick(focused(), Qt::Key_F8);
    WAIT_EQ(sale->ticket()->successText(), QString("Venta suspendida. Otro cajero puede cobrarla."));
    EXPECT_TRUE(sale->printButton()->isHidden());
    // The expected badge is asked of the server and not written as 1, so sales already held there
    // do not upset the check. Requiring more than 0 keeps it from passing on two empty counts.
    const int onServer = int(blockOn(listHeldSales(*ctx->api, 1)).size());
    ASSERT_GT(onServer, 0);
    WAIT_EQ(sale->heldSalesButton()->badgeCount(), onServer);
}

// F9, the arrows and Enter take up a held sale without the mouse; the sale in progress at that
// moment is held first, never thrown away.
TEST_F(PosCounterTest, EnterResumesAHeldSaleAndTheCartInProgressIsHeldFirst)
{
    open();
    blockOn(sale->ticket()->addProduct(sale->catalog()->at(2)));
    blockOn(sale->ticket()->suspend());
    const auto first = blockOn(listHeldSales(*ctx->api, 1));
    ASSERT_FALSE(first.empty());
    // Remembered by id, because the list may hold other sales and the row of this one is looked up
    // later.
    const std::int64_t firstId = first.front().id;

    // Another sale in progress, then F9 and Enter on the first row.
    blockOn(sale->ticket()->addProduct(sale->catalog()->at(2)));
    ASSERT_FALSE(sale->ticket()->cart().empty()) << sale->ticket()->errorText().toStdString();
    QTest::keyClick(focused(), Qt::Key_F9);
    HeldSalesButton *held = sale->heldSalesButton();
    // Two separate waits: the rows come from the server, and the list must have the keyboard
    // before Enter can mean anything there.
    WAIT_TRUE(held->model()->rowCount() > 0);
    WAIT_TRUE(held->list()->hasFocus());
    // Starts at -1 so that a sale missing from the list stops the test at the check below instead
    // of resuming another one.
    int row = -1;
    for (int r = 0; r < held->model()->rowCount(); ++r)
        if (held->model()->sales()[std::size_t(r)].id == firstId) row = r;
    ASSERT_GE(row, 0);
    held->list()->setCurrentIndex(held->model()->index(row));
    QTest::keyClick(held->list(), Qt::Key_Return);
    // Once the id is set, the single line in the cart is that of the resumed sale; the cart in
    // progress must not have been merged into it.
    WAIT_EQ(sale->ticket()->heldSaleId(), std::optional<std::int64_t>(firstId));
    EXPECT_FALSE(held->dialog()->isOpen());
    ASSERT_EQ(sale->ticket()->cart().lines().size(), 1u);

    // The other product waits on the server as a held sale of its own.
    const auto after = blockOn(listHeldSales(*ctx->api, 1));
    // A resumed sale stays on the server's list until it is charged. With one sale held at first,
    // two are expected now: that one and the cart that was put aside.
    EXPECT_EQ(after.size(), first.size() + 1) << "the cart in progress was held before the other sale was taken up";
}

// A quantity is typed, not pressed 23 times: a digit on a cart line opens its quantity, Enter
// applies it; what is not a quantity above zero is refused in the editor and changes nothing.
TEST_F(PosCounterTest, TheQuantityOfALineIsTyped)
{
    // Without overselling, a quantity such as 24 could be turned down for lack of stock, and the
    // test would no longer be about typing.
    setOverselling(true);
    open();
    const Product p = sale->catalog()->at(2);
    blockOn(sale->ticket()->addProduct(p));
    const long long variation = firstVariation(p)->id;
    // The digit goes to the current line of the focused list, so both the focus and the row are
    // set before anything is typed.
    sale->cartView()->setFocus();
    sale->cartView()->setCurrentIndex(sale->cartView()->model()->index(0, 0));
    Modal *editor = sale->quantityEditor();

    // Each case gives what is typed, whether it is accepted and the quantity afterwards. The comma
    // counts as a decimal sign, so "1,5" gives 1.5; the three refused entries must then leave that
    // 1.5 in place, which makes their order matter.
    const struct {
        const char *typed;
        bool applied;
        double qty;
    } cases[] = {{"24", true, 24}, {"1,5", true, 1.5}, {"0", false, 1.5}, {"2x", false, 1.5}, {"9999999", false, 1.5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = QString::fromLatin1(c.typed);
        // The first digit goes to the list and the rest to the editor it opens. For "24" the 2
        // opens it and the 4 follows, and the result of 24 proves that the opening digit was not
        // lost.
        QTest::keyClick(sale->cartView(), typed.at(0).toLatin1());
        ASSERT_TRUE(editor->isOpen());
        QTest::keyClicks(focused(), typed.mid(1));
        QTest::keyClick(focused(), Qt::Key_Return);
        // An accepted quantity closes the editor. A refused one leaves it open for correction, and
        // Escape then closes it without a change.
        EXPECT_EQ(editor->isOpen(), !c.applied);
        WAIT_EQ(sale->ticket()->cart().qtyOf(variation), c.qty);
        if (editor->isOpen()) QTest::keyClick(focused(), Qt::Key_Escape);
        EXPECT_FALSE(editor->isOpen());
        EXPECT_EQ(focused(), sale->cartView()) << "the keyboard goes back to the lines";
    }
}

TEST_F(PosCounterTest, ChargingAHeldSaleTakesItOffTheBadgeAtOnce)
{
    open();
    blockOn(sale->ticket()->addProduct(sale->catalog()->at(2)));
    blockOn(sale->ticket()->suspend());
    HeldSalesButton *held = sale->heldSalesButton();
    held->openDialog();
    WAIT_TRUE(held->model()->rowCount() > 0);
    // Read only after the rows have arrived, so it is the full count from which the charged sale
    // is later taken.
    const int before = held->badgeCount();
    // A copy, since the model may replace its rows while the sale is being fetched and charged.
    const Sell sale0 = held->model()->sales().front();
    QTest::keyClick(focused(), Qt::Key_Escape);

    blockOn(sale->retrieveHeldSale(sale0));
    ASSERT_EQ(sale->ticket()->heldSaleId(), std::optional<std::int64_t>(sale0.id));
    blockOn(sale->ticket()->charge({{sale->ticket()->total(), QStringLiteral("cash"), std::nullopt}}, 0));
    EXPECT_EQ(sale->ticket()->successText(), "Venta cobrada con éxito.");
    // Checked without waiting: the badge has to drop as part of the charge, for example from 3 to
    // 2, and not at some later refresh.
    EXPECT_EQ(held->badgeCount(), before - 1);
}

TEST_F(PosCounterTest, TheCounterDropDownFollowsTheArrowsAndNeverTakesAnOutOfStockRowSilently)
{
    const auto [out, in] = outAndInStock();
    ASSERT_EQ(badgeOf(*sale, out), QString("Agotado"));
    sale->searchInput()->clear();
    // Hiding the grid switches to the counter view with its own search box, and the focus must
    // follow.
    sale->setGridVisible(false);
    Input *box = sale->counterSearchInput();
    ASSERT_EQ(focused(), box);

    QTest::keyClicks(box, "zeta prueba");
    WAIT_TRUE(sale->dropdown()->isVisible());
    // Both renamed products match, with the one out of stock in row 0. The checks on the highlight
    // need this order, so the test stops if it differs.
    ASSERT_EQ(sale->dropdownModel()->rowCount(), 2);
    ASSERT_EQ(sale->dropdownModel()->productAt(0)->id, out.id);
    EXPECT_EQ(sale->dropdown()->currentIndex().row(), 1) << "the highlight starts on a row in stock";
    QTest::keyClick(box, Qt::Key_Return);
    WAIT_EQ(qtyOf(*sale, in), 1.0);
    EXPECT_EQ(qtyOf(*sale, out), 0.0);

    // Moving onto the out-of-stock row is a choice: Enter takes it (counter mode lets it through).
    QTest::keyClicks(box, "zeta prueba");
    WAIT_TRUE(sale->dropdown()->isVisible());
    // The highlight begins on row 1, the last of two, so Down has nowhere to go and must not wrap
    // round to the out-of-stock row.
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(sale->dropdown()->currentIndex().row(), 1) << "kept at the last row";
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(sale->dropdown()->currentIndex().row(), 0);
    QTest::keyClick(box, Qt::Key_Return);
    // The same row that Enter passed over a moment ago is now added, because the cashier moved
    // onto it. The other product stays at 1, so only one line was touched.
    WAIT_EQ(qtyOf(*sale, out), 1.0);
    EXPECT_EQ(qtyOf(*sale, in), 1.0);

    // Only out-of-stock rows and no choice: nothing is added, the cashier is told.
    QTest::keyClicks(box, "zeta prueba agot");
    WAIT_TRUE(sale->dropdown()->isVisible());
    // Enter without an arrow key first: the only row is out of stock and was not chosen, so the
    // quantity stays at 1 from the step before and the message names the product.
    QTest::keyClick(box, Qt::Key_Return);
    WAIT_EQ(sale->ticket()->errorText(), QString("Sin stock suficiente de \"%1\": 0 disponible(s).").arg(out.name));
    EXPECT_EQ(qtyOf(*sale, out), 1.0);

    // The grid's Enter follows the same rule for its first tile.
    sale->setGridVisible(true);
    sale->searchInput()->setText("zeta prueba agot");
    QTest::keyClick(sale->searchInput(), Qt::Key_Return);
    EXPECT_EQ(qtyOf(*sale, out), 1.0);
}

TEST_F(PosCounterTest, ASearchThatMatchesNothingSaysSoAndAccentsDoNotCount)
{
    const auto [pid, vid] = demoProduct([](const sim::SimProduct &) { return true; }, 11);
    (void)vid;
    // Renamed on the server before the screen opens, since the search works on the catalog loaded
    // with it. The name has both an accent and an ñ to be matched.
    sim.withState([pid = pid](sim::State &s) {
        for (auto &p : s.products)
            if (p.id == pid) p.name = "Café de altura Niño Dios";
    });
    open();
    EXPECT_FALSE(sale->noMatchesLabel()->isVisible());
    QTest::keyClicks(sale->searchInput(), "zzzz-no-existe");
    // Checked straight after typing, with no wait. The label replaces the grid, so the cashier
    // does not take an empty area for one still loading.
    EXPECT_TRUE(sale->noMatchesLabel()->isVisible());
    EXPECT_EQ(sale->noMatchesLabel()->text(), "Sin productos que coincidan.");
    EXPECT_FALSE(sale->grid()->isVisible());

    // Nothing is typed again here, so the search text must carry over into the counter view for
    // its own label to show.
    sale->setGridVisible(false);
    EXPECT_TRUE(sale->counterNoMatchesLabel()->isVisible());
    EXPECT_EQ(sale->counterNoMatchesLabel()->text(), "Sin productos que coincidan.");
    sale->setGridVisible(true);

    // Three spellings of one name: small letters without the accent, capitals without the tilde,
    // and capitals with the accent cut off in the middle of a word.
    for (const char *typed : {"cafe de altura", "NINO DIOS", "CAFÉ DE ALT"}) {
        SCOPED_TRACE(typed);
        sale->searchInput()->setText(QString::fromUtf8(typed));
        ASSERT_GE(sale->gridModel()->rowCount(), 1);
        EXPECT_EQ(sale->gridModel()->productAt(0)->id, pid);
        EXPECT_TRUE(sale->grid()->isVisible());
        EXPECT_FALSE(sale->noMatchesLabel()->isVisible());
    }
}

TEST_F(PosCounterTest, LongNamesStayApartOnTheTicket)
{
    ThemedApp theme;
    // The first three products that do not track stock, told apart by position, so none of them
    // can be refused for lack of it.
    const int ids[] = {demoProduct([](const sim::SimProduct &p) { return !p.enableStock; }, 0).first,
                       demoProduct([](const sim::SimProduct &p) { return !p.enableStock; }, 1).first,
                       demoProduct([](const sim::SimProduct &p) { return !p.enableStock; }, 2).first};
    const char *longName = "Detergente líquido concentrado para ropa de color aroma lavanda fresca 3 L";
    sim.withState([&](sim::State &s) {
        for (auto &p : s.products) {
            if (p.id == ids[0]) p.name = "Gaseosa cola El Quetzal 2 L";
            if (p.id == ids[1]) p.name = "Gaseosa cola El Quetzal 3 L";
            if (p.id == ids[2]) p.name = longName;
        }
    });
    open();
    // The order of adding fixes the rows checked below: the two sodas in 0 and 1, the long name in
    // 2.
    std::vector<Product> sodas{productOf(*sale, ids[0]), productOf(*sale, ids[1])};
    for (const Product &p : sodas) blockOn(sale->ticket()->addProduct(p));
    blockOn(sale->ticket()->addProduct(productOf(*sale, ids[2])));
    EXPECT_EQ(sale->cartView()->model()->index(2, 0).data(Qt::ToolTipRole).toString(), QString::fromUtf8(longName));
    sale->searchInput()->clear();

    QListView *cart = sale->cartView();
    const QFont font = CartLineDelegate::nameFont(cart->font());
    // Font and width come from the delegate's own helpers, so the names are broken here as they
    // are when the ticket is painted.
    const int width = CartLineDelegate::nameRect(cart->visualRect(cart->model()->index(0, 0)), 16).width();
    QStringList shown;
    for (int r = 0; r < 2; ++r) {
        const QModelIndex i = cart->model()->index(r, 0);
        EXPECT_EQ(i.data(Qt::ToolTipRole).toString(), sodas[std::size_t(r)].name) << "the whole name on hover";
        const QStringList lines = CartLineDelegate::nameLines(i.data(CartModel::NameRole).toString(), QFontMetrics(font), width);
        EXPECT_LE(lines.size(), 2);
        // The lines are joined again so the check covers all the text on view. The two names
        // differ only in "2 L" and "3 L" at the end, the part that cutting off the tail would
        // lose.
        shown << lines.join(' ');
    }
    EXPECT_NE(shown[0], shown[1]) << "2 L and 3 L must read differently";
    EXPECT_TRUE(shown[0].endsWith("2 L")) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].endsWith("3 L")) << shown[1].toStdString();

    // A name too long even for two lines keeps both of its ends.
    const QFontMetrics fm(font);
    // Uses a fixed width of 180, so the name has to be shortened whatever the size of the window.
    const QStringList cut = CartLineDelegate::nameLines(
        "Detergente líquido concentrado para ropa de color aroma lavanda fresca edición especial 3 L", fm, 180);
    ASSERT_EQ(cut.size(), 2);
    EXPECT_TRUE(cut[0].startsWith("Detergente"));
    // U+2026 is the single ellipsis character. It must stand in the second line with "3 L" after
    // it, so the cut falls inside the name and the size stays readable.
    EXPECT_TRUE(cut[1].contains(QChar(0x2026)));
    EXPECT_TRUE(cut[1].endsWith("3 L"));
    for (const QString &line : cut) EXPECT_LE(fm.horizontalAdvance(line), 180);

    // Moves the focus onto the ticket, so the picture taken next shows the focused line together
    // with the long names.
    QTest::keyClick(sale->searchInput(), Qt::Key_Tab);
    shoot(*window, "pos-cart-long-names-and-focus");
}
