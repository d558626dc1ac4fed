// The point of sale against erp-sim: the register gate, the sale screen's catalog, scan box and
// cart, the stock guard in both modes (also across sales queued offline), price groups, and the
// register surviving restarts but not a change of user.
#include "components/ui/modal.h"
#include "components/ui/button.h"
#include "components/ui/filter_picker.h"
#include "components/ui/input.h"
#include "components/ui/money_input.h"
#include "components/ui/select.h"
#include "core/app_context.h"
#include "features/pos/cart_line_delegate.h"
#include "features/pos/cash_register_gate.h"
#include "features/pos/close_register_modal.h"
#include "features/pos/pos_sale.h"
#include "features/pos/pos_screen.h"
#include "features/pos/product_grid_model.h"
#include "lib/config.h"
#include "lib/erp/register_close_operation.h"
#include "lib/erp/catalog.h"
#include "lib/erp/sales.h"
#include "lib/money.h"
#include "lib/pos/branch_catalog.h"
#include "lib/pos/pos_store.h"
#include "sim/erp_sim.h"
#include "sim/fault.h"
#include "sim/seed.h"
#include "sim/seed_catalog.h"
#include "sim/state.h"
#include "support/qt_print.h"
#include "support/temp_dir.h"
#include "ui/pos_fixture.h"

#include <QPushButton>
#include <QLabel>
#include <QListView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "support/wait.h"

#include "ui/themed.h"

using namespace tdx;

namespace {

struct PosSaleTest : test::PosFixture {};

bool tracked(const sim::SimProduct &p) { return p.enableStock; }

} // namespace

TEST_F(PosSaleTest, GateOpensTheRegisterAndWarmsTheCatalog)
{
    ThemedApp theme;
    show();
    CashRegisterGate *gate = screen->gate();
    WAIT_TRUE(gate->isVisible());
    QStringList texts;
    for (auto *l : gate->findChildren<QLabel *>()) texts << l->text();
    EXPECT_TRUE(texts.contains("Abrir caja"));
    EXPECT_TRUE(texts.contains("Selecciona tu sucursal para empezar."));
    EXPECT_TRUE(texts.contains("Fondo inicial en caja"));
    EXPECT_EQ(gate->amountInput()->placeholderText(), "0.00");
    EXPECT_EQ(gate->openButton()->text(), "Abrir caja y vender");
    EXPECT_EQ(gate->locationSelect()->value().toLongLong(), 1) << "the first branch is preselected";
    shoot(*window, "pos-gate");

    // A decimal comma is refused in the field and opens nothing; a thousands comma is read as
    // typed. The catalog is in the cache before the sale screen shows.
    gate->amountInput()->setText(QStringLiteral("1,5"));
    QTest::mouseClick(gate->openButton(), Qt::LeftButton);
    EXPECT_TRUE(gate->amountInput()->reasonLabel()->isVisible());
    EXPECT_FALSE(ctx->pos->openRegister());
    gate->amountInput()->setText(QStringLiteral("1,500"));
    EXPECT_FALSE(gate->amountInput()->reasonLabel()->isVisible());
    PosSale *sale = openRegister(2);
    ASSERT_TRUE(sale);
    EXPECT_EQ(sale->ticket()->openRegister().locationName, "Sucursal Zona 10");
    EXPECT_TRUE(sale->ticket()->openRegister().id.has_value());
    EXPECT_EQ(sale->ticket()->openRegister().initialAmount, 1500);
    const auto stored = blockOn(ctx->secureStore->get(kOpenRegisterKey));
    EXPECT_EQ(stored.value("locationId", 0), 2);
    WAIT_TRUE(!readCatalogSnapshot(ctx->paths.dataDir, 2, ctx->session->tenant()).empty()) << "snapshot written";
    WAIT_TRUE(sale->searchInput()->hasFocus());
}

TEST_F(PosSaleTest, FailedOpeningKeepsTheGateWithTheReason)
{
    show();
    fault(sim::Fault::reply("/connector/api/cash-register", 422, R"({"message":"La caja ya está abierta."})"));
    QTest::mouseClick(screen->gate()->openButton(), Qt::LeftButton);
    WAIT_EQ(screen->gate()->errorLabel()->text(), QString("La caja ya está abierta."));
    EXPECT_FALSE(ctx->pos->openRegister());

    sim.clearFaults();
    fault(sim::Fault::drop("/connector/api/cash-register", 4));
    QTest::mouseClick(screen->gate()->openButton(), Qt::LeftButton);
    WAIT_EQ(screen->gate()->errorLabel()->text(), QString("No se pudo abrir la caja."));
    EXPECT_TRUE(screen->gate()->isVisible());
}

TEST_F(PosSaleTest, RegisterSurvivesARestartButNotAnotherLogin)
{
    PosSale *sale = openRegister(1);
    ASSERT_TRUE(sale);
    const auto opened = sale->ticket()->openRegister();

    // A restart on the same data: straight back to the sale screen of that branch.
    window.reset();
    screen = nullptr;
    ctx.reset();
    ctx = makeContext();
    show();
    WAIT_TRUE(screen->sale() != nullptr);
    EXPECT_EQ(screen->sale()->ticket()->openRegister(), opened);

    // Logging out and in as someone else shows the gate.
    blockOn(ctx->auth->logout());
    login(sim::demo::kCashierUser);
    WAIT_TRUE(screen->gate()->isVisible());
    EXPECT_EQ(screen->sale(), nullptr);
    EXPECT_TRUE(blockOn(ctx->secureStore->get(kOpenRegisterKey)).is_null());
}

TEST_F(PosSaleTest, CloseButtonWaitsForAnEmptyCartAndClosesEvenOffline)
{
    PosSale *sale = openRegister(1);
    ASSERT_TRUE(sale);
    const auto [pid, vid] = demoProduct([](const sim::SimProduct &p) { return !p.enableStock; });
    blockOn(sale->ticket()->addProduct(productOf(*sale, pid)));
    EXPECT_FALSE(sale->closeButton()->isEnabled());
    EXPECT_EQ(sale->closeButton()->toolTip(), "Vacía el carrito para cerrar caja");
    blockOn(sale->ticket()->closeRegister());
    EXPECT_TRUE(ctx->pos->openRegister().has_value()) << "not closed with lines in the cart";

    sale->ticket()->reset();
    EXPECT_EQ(sale->closeButton()->toolTip(), "Cerrar caja");
    fault(sim::Fault::drop("/", {}));
    // The button opens the count; a drawer that matches what the book expects closes at once.
    QTest::mouseClick(sale->closeButton(), Qt::LeftButton);
    CloseRegisterModal *count = sale->closeModal();
    ASSERT_TRUE(count->isOpen());
    EXPECT_EQ(count->countedCents(), 0);
    ASSERT_EQ(count->expectedCents(), 0) << "nothing sold on a register opened with nothing";
    EXPECT_TRUE(count->confirmButton()->isEnabled());
    QTest::mouseClick(count->confirmButton(), Qt::LeftButton);
    WAIT_TRUE(screen->gate()->isVisible());
    EXPECT_TRUE(screen->gate()->errorLabel()->isHidden());
    EXPECT_FALSE(ctx->pos->openRegister());
    // Sent without an answer: the close waits in the outbox with its count, never lost.
    const std::vector<OutboxItem> queued = blockOn(ctx->outbox->all());
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].kind, kOutboxRegisterClose);
    EXPECT_EQ(queued[0].payload.value("closing_amount", Json()), Json(0));
}

TEST_F(PosSaleTest, StrictModeCountsSalesQueuedOffline)
{
    const auto [pid, vid] = demoProduct(tracked, 5);
    setStock(vid, 1, 3);
    setOverselling(false);
    PosSale *sale = openRegister(1);
    ASSERT_TRUE(sale);
    const Product product = productOf(*sale, pid);
    WAIT_TRUE(sale->ticket()->strictMode());

    // The server goes away; a sale of two units waits in the outbox.
    fault(sim::Fault::drop("/", {}));
    ctx->connectivity->markDown();
    SellInput queued;
    queued.location_id = 1;
    queued.contact_id = 1;
    queued.transaction_date = "2026-12-15 10:00:00";
    queued.products = {SellProductLine{pid, vid, 2, 10}};
    queued.payments = std::vector<SellPaymentLine>{};
    const Sell result = blockOn(createSell(SaleServices{ctx->api.get(), ctx->connectivity.get(), ctx->outbox.get(),
                                                        ctx->secureStore.get(), ctx->logger.get()},
                                           queued));
    ASSERT_TRUE(result.offline);
    blockOn(ctx->sync->refreshCount());
    WAIT_EQ(reservedQuantity(sale->ticket()->reserved(), vid), 2.0);
    WAIT_EQ(badgeOf(*sale, product), QString("1 disp."));

    blockOn(sale->ticket()->addProduct(product));
    EXPECT_EQ(qtyOf(*sale, product), 1) << "the first unit fits";
    blockOn(sale->ticket()->addProduct(product));
    EXPECT_EQ(qtyOf(*sale, product), 1) << "the second does not";
    EXPECT_EQ(sale->ticket()->errorText(), QString("Sin stock suficiente de \"%1\": 1 disponible(s).").arg(product.name));
    EXPECT_EQ(badgeOf(*sale, product), QString("1 disp.")) << "badges do not count the cart";

    // Lowering is never blocked; the error clears.
    blockOn(sale->ticket()->changeQty(vid, 0));
    EXPECT_EQ(qtyOf(*sale, product), 0);
    EXPECT_TRUE(sale->ticket()->errorText().isEmpty());
}

TEST_F(PosSaleTest, StrictModeAsksTheServerAndReusesTheReading)
{
    const auto [pid, vid] = demoProduct(tracked, 7);
    setStock(vid, 1, 0);
    PosSale *sale = openRegister(1);
    ASSERT_TRUE(sale);
    WAIT_TRUE(sale->ticket()->strictMode());
    const Product product = productOf(*sale, pid);
    EXPECT_EQ(badgeOf(*sale, product), QString("Agotado"));

    // The snapshot says 0 but the server now has 5.
    setStock(vid, 1, 5);
    sim.clearRequests();
    blockOn(sale->ticket()->addProduct(product));
    EXPECT_EQ(qtyOf(*sale, product), 1);
    EXPECT_EQ(badgeOf(*sale, product), QString("5 disp."));
    EXPECT_EQ(stockReads(), 1);
    blockOn(sale->ticket()->addProduct(product));
    blockOn(sale->ticket()->addProduct(product));
    EXPECT_EQ(qtyOf(*sale, product), 3);
    EXPECT_EQ(stockReads(), 1) << "a reading is reused for 8 s";

    // The unit buttons go through the same guard; the minus button is never blocked.
    setStock(vid, 1, 1);
    const QRect row = sale->cartView()->visualRect(sale->cartView()->model()->index(0, 0));
    QTest::mouseClick(sale->cartView()->viewport(), Qt::LeftButton, {},
                      CartLineDelegate::partRect(row, CartLineDelegate::Part::Minus).center());
    WAIT_EQ(qtyOf(*sale, product), 2.0);
}

// After an online sale the reading of what was sold is the figure from before it: it is dropped,
// so the next add asks the server again and the badge shows what the server now holds.
TEST_F(PosSaleTest, AnOnlineSaleDropsTheStockReadingsOfWhatItSold)
{
    const auto [pid, vid] = demoProduct(tracked, 9);
    setStock(vid, 1, 5);
    PosSale *sale = openRegister(1);
    ASSERT_TRUE(sale);
    WAIT_TRUE(sale->ticket()->strictMode());
    WAIT_TRUE(sale->ticket()->customer().has_value());
    const Product product = productOf(*sale, pid);
    blockOn(sale->ticket()->addProduct(product));
    blockOn(sale->ticket()->addProduct(product));
    EXPECT_EQ(badgeOf(*sale, product), QString("5 disp."));

    const std::vector<SellPaymentLine> cash{{sale->ticket()->cart().total(), QStringLiteral("cash"), std::nullopt}};
    blockOn(sale->ticket()->charge(cash, 0));
    ASSERT_TRUE(sale->ticket()->cart().lines().empty()) << sale->ticket()->errorText().toStdString();
    sim.clearRequests();
    blockOn(sale->ticket()->addProduct(product));
    EXPECT_EQ(stockReads(), 1) << "the reading from before the sale is not reused";
    EXPECT_EQ(badgeOf(*sale, product), QString("3 disp."));
}

// A damaged record (1e300 for a stock, 1e308 for a price) is an invalid figure: no negative count on the
// badge, and a price that cannot be charged keeps the product out of the cart.
TEST_F(PosSaleTest, NumbersOutOfRangeAreInvalidNotCharged)
{
    const auto [pid, vid] = demoProduct(tracked, 11);
    setStock(vid, 1, 1e300);
    PosSale *sale = openRegister(1);
    ASSERT_TRUE(sale);
    const Product product = productOf(*sale, pid);
    EXPECT_EQ(badgeOf(*sale, product), QString()) << "no count at all rather than a wrapped one";

    Product damaged = product;
    for (auto &group : damaged.product_variations.value())
        for (auto &v : group.variations.value()) {
            v.sell_price_inc_tax = 1e308;
            v.default_sell_price = 1e308;
            v.group_prices.reset();
        }
    blockOn(sale->ticket()->addProduct(damaged));
    EXPECT_TRUE(sale->ticket()->cart().empty());
    EXPECT_EQ(sale->ticket()->errorText(), QString("El precio de \"%1\" no es válido; revíselo en el ERP.").arg(product.name));
}

TEST_F(PosSaleTest, CounterModeAddsAtOnceAndUntrackedIsNeverBlocked)
{
    const auto [pid, vid] = demoProduct(tracked, 9);
    setStock(vid, 1, 0);
    setOverselling(true);
    PosSale *sale = openRegister(1);
    ASSERT_TRUE(sale);
    WAIT_TRUE(!sale->ticket()->strictMode());
    const Product product = productOf(*sale, pid);

    // A physical scan wins: added before any stock answer.
    fault(sim::Fault::delay("/", 1500, {}));
    auto add = sale->ticket()->addProduct(product);
    EXPECT_EQ(qtyOf(*sale, product), 1) << "added without waiting";
    blockOn(std::move(add));
    EXPECT_EQ(badgeOf(*sale, product), QString("Agotado"));
    sim.clearFaults();

    setOverselling(false);
    const auto [upid, uvid] = demoProduct([](const sim::SimProduct &p) { return !p.enableStock; });
    PosSale &s = *sale;
    const Product service = productOf(s, upid);
    for (int i = 0; i < 3; ++i) blockOn(s.ticket()->addProduct(service));
    EXPECT_EQ(qtyOf(s, service), 3);
    EXPECT_EQ(badgeOf(s, service), QString()) << "untracked: no badge";
}

// "Cancelar venta" asks before it empties the cart: "Volver a la venta" (which holds the keyboard)
// and Esc keep every line; only the confirmation cancels, and the next ticket is the final consumer's.
TEST_F(PosSaleTest, CancellingASaleAsksFirst)
{
    PosSale *sale = openRegister(1);
    ASSERT_TRUE(sale);
    WAIT_TRUE(sale->ticket()->customer().has_value());
    const auto shownCatalog = sale->catalog();
    for (const Product &p : shownCatalog->products()) {
        if (p.enable_stock && *p.enable_stock == 0) {
            blockOn(sale->ticket()->addProduct(p));
            if (sale->ticket()->cart().lines().size() == 2) break;
        }
    }
    ASSERT_EQ(sale->ticket()->cart().lines().size(), 2u);
    Modal *ask = sale->cancelConfirm();
    auto *keep = ask->findChild<QPushButton *>("keepSale");
    auto *confirm = ask->findChild<QPushButton *>("confirmCancelSale");
    ASSERT_TRUE(keep && confirm);

    sale->cancelSaleButton()->click();
    ASSERT_TRUE(ask->isOpen());
    EXPECT_TRUE(keep->hasFocus()) << "an Enter meant for the scan box keeps the sale";
    keep->click();
    EXPECT_FALSE(ask->isOpen());
    EXPECT_EQ(sale->ticket()->cart().lines().size(), 2u);

    sale->cancelSaleButton()->click();
    emit ask->closeRequested();  // Esc or a click outside
    EXPECT_FALSE(ask->isOpen());
    EXPECT_EQ(sale->ticket()->cart().lines().size(), 2u);

    sale->cancelSaleButton()->click();
    confirm->click();
    EXPECT_FALSE(ask->isOpen());
    EXPECT_TRUE(sale->ticket()->cart().empty());
    EXPECT_EQ(sale->ticket()->report().voided, 1);
}

// The sale screen's filters never create brands or categories, and a code scanned while one of
// them is open is not lost in its search: it leaves the filter and is added like any scan.
TEST_F(PosSaleTest, AScanWhileAFilterIsOpenReachesTheCart)
{
    PosSale *sale = openRegister(1);
    ASSERT_TRUE(sale);
    const Product first = sale->catalog()->at(0);
    ASSERT_TRUE(first.sku);
    for (FilterPicker *picker : {sale->categoryPicker(), sale->brandPicker()}) {
        SCOPED_TRACE(picker->objectName().toStdString());
        const double before = qtyOf(*sale, first);
        picker->openPanel();
        ASSERT_TRUE(picker->isOpen());
        QTest::keyClicks(picker->searchField(), *first.sku);
        EXPECT_TRUE(picker->createButton()->isHidden()) << "no \"Crear\" offered from the sale screen";
        QTest::keyClick(picker->searchField(), Qt::Key_Return);
        WAIT_EQ(qtyOf(*sale, first), before + 1);
        EXPECT_FALSE(picker->isOpen());
        EXPECT_TRUE(sale->searchInput()->hasFocus());
    }
}

// A catalog of several pages: the scanner finds a product of the fourth page, online and after a
// cold start without the server, from the snapshot.
TEST_F(PosSaleTest, AScanFindsAProductOnALaterPageOnlineAndOffline)
{
    sim.withState([](sim::State &s) { s = sim::buildSeed("demo:3500"); });
    login();
    const auto [id, sku] = sim.withState([](sim::State &s) {
        const sim::SimProduct &p = s.products.at(3399);
        return std::make_pair((long long)p.id, QString::fromStdString(p.sku));
    });
    PosSale *sale = openRegister(1);
    ASSERT_TRUE(sale);
    EXPECT_EQ(sale->catalog()->size(), 3500u);
    Input *box = sale->searchInput();
    QTest::keyClicks(box, sku);
    QTest::keyClick(box, Qt::Key_Return);
    WAIT_EQ(qtyOf(*sale, productOf(*sale, int(id))), 1.0);

    // A refresh shows its progress under the search box and keeps the cart.
    BranchCatalog *branch = ctx->catalogs->of(1, ctx->session->tenant());
    spawn(branch->refresh());
    WAIT_TRUE(sale->catalogProgressLabel()->isVisible());
    EXPECT_TRUE(sale->catalogProgressLabel()->text().startsWith(QString::fromUtf8("Cargando catálogo… ")))
        << sale->catalogProgressLabel()->text().toStdString();
    EXPECT_TRUE(sale->catalogProgressLabel()->text().endsWith(" de 3 500")) << sale->catalogProgressLabel()->text().toStdString();
    shoot(*window, "pos-catalog-loading");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sale->catalogSettled(); }, 60000));
    EXPECT_FALSE(sale->catalogProgressLabel()->isVisible());
    EXPECT_EQ(qtyOf(*sale, productOf(*sale, int(id))), 1.0);

    // The program starts again with the server gone, the register still open and the session
    // kept (the credential store outlives the program; this test's is in memory).
    const Json token = blockOn(ctx->secureStore->get(STORE_KEYS.token));
    window.reset();
    screen = nullptr;
    ctx.reset();
    fault(sim::Fault::drop("/", {}));
    ctx = makeContext();
    blockOn(ctx->secureStore->set(STORE_KEYS.token, token));
    blockOn(ctx->auth->hydrate());  // as at start-up
    ASSERT_EQ(ctx->session->status(), SessionStatus::Authenticated);
    show();
    WAIT_TRUE(screen->sale() != nullptr);
    sale = screen->sale();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sale->catalogSettled(); }, 60000));
    EXPECT_EQ(sale->catalog()->size(), 3500u) << "the whole catalog from the snapshot";
    box = sale->searchInput();
    QTest::keyClicks(box, sku);
    QTest::keyClick(box, Qt::Key_Return);
    WAIT_EQ(qtyOf(*sale, productOf(*sale, int(id))), 1.0);
}

TEST_F(PosSaleTest, EnterScansASkuAnywhereInTheCatalogIgnoringCase)
{
    PosSale *sale = openRegister(1);
    ASSERT_TRUE(sale);
    ASSERT_GT(sale->catalog()->size(), 200u);
    const Product far = sale->catalog()->at(250);
    ASSERT_TRUE(far.sku);
    // A filter that hides it does not stop a scan.
    std::optional<long long> otherCategory;
    const auto shownCatalog = sale->catalog();
    for (const Product &p : shownCatalog->products())
        if (p.category_id && p.category_id != far.category_id) otherCategory = p.category_id;
    ASSERT_TRUE(otherCategory);
    sale->setCategoryFilter(otherCategory);

    Input *box = sale->searchInput();
    box->setFocus();
    QTest::keyClicks(box, far.sku->toLower());
    QTest::keyClick(box, Qt::Key_Return);
    WAIT_EQ(qtyOf(*sale, far), 1.0);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_TRUE(box->hasFocus()) << "ready for the next scan";

    // Not a SKU: the first product of the list. Nothing at all: the message, and the text stays
    // in sight but selected, so the next scan replaces it instead of being appended to it.
    QTest::keyClicks(box, "zzzz-no-existe");
    QTest::keyClick(box, Qt::Key_Return);
    WAIT_EQ(sale->ticket()->errorText(), QString("No se encontró \"zzzz-no-existe\"."));
    EXPECT_EQ(box->text(), "zzzz-no-existe");
    EXPECT_EQ(box->selectedText(), "zzzz-no-existe");
    EXPECT_TRUE(box->hasFocus());
    QTest::keyClicks(box, far.sku->toLower());
    QTest::keyClick(box, Qt::Key_Return);
    WAIT_EQ(qtyOf(*sale, far), 2.0);
    EXPECT_TRUE(box->text().isEmpty());

    // Esc clears what was typed.
    QTest::keyClicks(box, "aceite");
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_TRUE(box->hasFocus());
}

TEST_F(PosSaleTest, PriceGroupsRepriceTheCart)
{
    PosSale *sale = openRegister(1);
    ASSERT_TRUE(sale);
    WAIT_TRUE(sale->priceGroupSelect()->isVisibleTo(sale));
    // A product with a Mayoreo price.
    std::optional<Product> grouped;
    const auto shownCatalog = sale->catalog();
    for (const Product &p : shownCatalog->products())
        if (productPriceForGroup(p, sim::demo::kMayoreoGroupId) != productPrice(p) &&
            knownStock(p, firstVariation(p)->id, 1).value_or(100) > 5) {
            grouped = p;
            break;
        }
    ASSERT_TRUE(grouped);
    const double base = productPrice(*grouped), mayoreo = productPriceForGroup(*grouped, sim::demo::kMayoreoGroupId);
    blockOn(sale->ticket()->addProduct(*grouped));
    blockOn(sale->ticket()->addProduct(*grouped));
    ASSERT_EQ(sale->ticket()->cart().lines().size(), 1u);
    EXPECT_DOUBLE_EQ(sale->ticket()->cart().lines()[0].price, base);

    // By the selector.
    sale->priceGroupSelect()->setValue(QVariant(qlonglong(sim::demo::kMayoreoGroupId)));
    EXPECT_DOUBLE_EQ(sale->ticket()->cart().lines()[0].price, mayoreo);
    EXPECT_DOUBLE_EQ(sale->ticket()->total(), mulMoney(mayoreo, 2));
    sale->priceGroupSelect()->setValue(QVariant(QString()));
    EXPECT_DOUBLE_EQ(sale->ticket()->cart().lines()[0].price, base);

    // By the customer's group.
    Contact customer;
    for (const Contact &c : blockOn(searchContacts(*ctx->api, "customer", "Quetzal"))) customer = c;
    ASSERT_EQ(customer.selling_price_group_id, std::optional<std::int64_t>(sim::demo::kMayoreoGroupId));
    sale->ticket()->setCustomer(customer);
    EXPECT_EQ(sale->ticket()->priceGroupId(), std::optional<long long>(sim::demo::kMayoreoGroupId));
    EXPECT_DOUBLE_EQ(sale->ticket()->cart().lines()[0].price, mayoreo);
    EXPECT_EQ(sale->priceGroupSelect()->value().toLongLong(), sim::demo::kMayoreoGroupId);
}

TEST_F(PosSaleTest, FullCartPicture)
{
    ThemedApp theme;
    PosSale *sale = openRegister(1);
    ASSERT_TRUE(sale);
    WAIT_TRUE(sale->ticket()->customer().has_value());
    EXPECT_EQ(sale->ticket()->customer()->name, "Consumidor Final") << "the default customer";
    for (int i : {0, 3, 3, 8, 12, 20}) blockOn(sale->ticket()->addProduct(sale->catalog()->at(std::size_t(i))));
    sale->searchInput()->clear();
    QCoreApplication::processEvents();
    shoot(*window, "pos-sale-cart");
    sale->setGridVisible(false);
    QTest::keyClicks(sale->counterSearchInput(), "ar");
    WAIT_TRUE(sale->dropdown()->isVisible());
    EXPECT_LE(sale->dropdownModel()->rowCount(), 20);
    shoot(*window, "pos-sale-counter");
}
