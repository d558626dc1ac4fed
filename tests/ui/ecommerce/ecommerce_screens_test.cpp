// The online-store console against erp-sim: the rail and its routes, the dashboard and its link
// to the public store, the orders with their detail (conversion into a sale, status changes),
// and the store's products (optimistic toggles, removal, the add and edit dialogs).
#include "ui/sim_context.h"
#include "app/startup.h"
#include "components/shell/app_shell.h"
#include "components/rail/rail_workspace.h"
#include "components/ui/button.h"
#include "components/ui/data_table.h"
#include "components/ui/error_state.h"
#include "components/ui/input.h"
#include "components/ui/select.h"
#include "core/app_context.h"
#include "features/ecommerce/add_store_products_dialog.h"
#include "features/ecommerce/ecommerce_dashboard.h"
#include "features/ecommerce/ecommerce_screen.h"
#include "features/ecommerce/order_detail_modal.h"
#include "features/ecommerce/orders_screen.h"
#include "features/ecommerce/store_product_edit_dialog.h"
#include "features/ecommerce/store_products_screen.h"
#include "features/settings/store_origin_card.h"
#include "components/reports/report_kpi.h"
#include "lib/ecommerce/store_origin.h"
#include "sim/erp_sim.h"
#include "sim/fault.h"
#include "sim/seed.h"
#include "support/fake_host.h"
#include "support/qt_print.h"
#include "support/wait.h"
#include "ui/themed.h"

#include <QLabel>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

using namespace tdx;

namespace {

// Fixture for the store console tests. Each test gets a logged-in admin and an empty request log,
// shows one widget with show(), acts on it, then checks both what the widget displays and what
// writes() and reads() find in the simulator's log.
struct EcommerceUiTest : test::SimAppTest {
    ThemedApp theme;
    // Null until SetUp installs it. It records the URLs the app asks to open, so a test can check
    // a link without a browser.
    test::FakeOpener *opener = nullptr;

    void SetUp() override
    {
        // The base runs first because the steps after it use ctx and sim.
        SimAppTest::SetUp();
        opener = test::install<test::FakeOpener>(ctx->host.opener);
        blockOn(ctx->auth->login(QString::fromLatin1(sim::demo::kAdminUser), QString::fromLatin1(sim::demo::kPassword)));
        // Cleared last, so the login's own requests don't count in a test that looks at the log.
        sim.clearRequests();
    }

    // Takes the widget, gives it a fixed size, waits until its window is exposed and hands
    // ownership back to the caller. The check is an EXPECT because gtest's ASSERT macros can't be
    // used in a function that returns a value.
    template <typename W>
    std::unique_ptr<W> show(std::unique_ptr<W> w)
    {
        w->resize(1280, 860);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }

    // Copies the matching non-GET requests in log order, so sent[0] is the earlier one and the
    // result outlives a later clearRequests(). The match is by prefix: ".../products" also takes
    // in ".../products-bulk/destroy", while ".../products/" keeps to paths below it.
    std::vector<sim::LoggedRequest> writes(const std::string &prefix) const
    {
        std::vector<sim::LoggedRequest> out;
        for (const auto &r : sim.requests())
            if (r.method != "GET" && r.path.starts_with(prefix)) out.push_back(r);
        return out;
    }
    // Counts GETs by prefix. The logged path includes the query string, so ending the prefix in
    // "?" counts reads of a list and leaves out paths that go on with "/" and an id.
    int reads(const std::string &prefix) const
    {
        int n = 0;
        for (const auto &r : sim.requests())
            if (r.method == "GET" && r.path.starts_with(prefix)) ++n;
        return n;
    }

    // A seeded order in `status` with no sale yet.
    int orderIn(const char *status)
    {
        // Takes the first match in the simulator's own order, or gives 0 when there is none.
        // Orders that already have a sale are skipped because a converted order no longer offers
        // the button the tests press.
        return sim.withState([&](sim::State &s) {
            for (const auto &o : s.ecommerce.orders)
                if (o.status == status && !o.transactionId) return o.id;
            return 0;
        });
    }
};

// ---- rail ----

TEST_F(EcommerceUiTest, RailLeadsTheBaseAndUnknownChildrenToThePanel)
{
    // replace() leaves one history entry, which is what lets the size check below show that the
    // redirect didn't push a second one.
    ctx->router->replace(QStringLiteral("/ecommerce"));
    auto screen = show(std::make_unique<EcommerceScreen>(*ctx));
    RailWorkspace *rail = screen->workspace();
    // Checked before waiting: the page has to be there as soon as the screen is shown, while the
    // path may catch up a moment later.
    EXPECT_TRUE(qobject_cast<EcommerceDashboard *>(rail->currentPage())) << "the default page shows at once";
    WAIT_EQ(ctx->router->path(), QStringLiteral("/ecommerce/panel"));
    EXPECT_EQ(ctx->router->history().size(), 1) << "no history entry for the redirect";
    EXPECT_TRUE(qobject_cast<EcommerceDashboard *>(rail->currentPage()));
    EXPECT_TRUE(rail->link(QStringLiteral("panel"))->property("active").toBool());

    rail->link(QStringLiteral("pedidos"))->click();
    EXPECT_EQ(ctx->router->path(), QStringLiteral("/ecommerce/pedidos"));
    EXPECT_TRUE(qobject_cast<OrdersScreen *>(rail->currentPage()));
    EXPECT_TRUE(rail->link(QStringLiteral("pedidos"))->property("active").toBool());
    EXPECT_FALSE(rail->link(QStringLiteral("panel"))->property("active").toBool());

    // Only the first segment after the base picks the page. Here that is "nada", which names none,
    // so the route ends on the panel and "mas" plays no part.
    ctx->router->navigate(QStringLiteral("/ecommerce/nada/mas"));
    WAIT_EQ(ctx->router->path(), QStringLiteral("/ecommerce/panel"));
    EXPECT_EQ(rail->currentSegment(), QStringLiteral("panel"));
    // The query is not part of the segment: "productos?x=1" still selects the products page.
    ctx->router->navigate(QStringLiteral("/ecommerce/productos?x=1"));
    EXPECT_TRUE(qobject_cast<StoreProductsScreen *>(rail->currentPage()));

    // The base has to end at a segment boundary. "/ecommercex" begins with the same letters but
    // isn't under "/ecommerce", so there is no child.
    EXPECT_EQ(RailWorkspace::childSegment(QStringLiteral("/ecommercex/pedidos"), QStringLiteral("/ecommerce")), QString());
    // Empty segments are skipped and the rest is cut: "//pedidos/7" gives "pedidos".
    EXPECT_EQ(RailWorkspace::childSegment(QStringLiteral("/ecommerce//pedidos/7"), QStringLiteral("/ecommerce")),
              QStringLiteral("pedidos"));
}

TEST_F(EcommerceUiTest, StartRouteOpensTheOrdersPageDirectly)
{
    ctx->router->replace(QStringLiteral("/ecommerce/pedidos"));
    // A child path resolves to the module that owns its base, so a start route may point below the
    // module's own path.
    EXPECT_EQ(ctx->modules->moduleForPath(ctx->router->path())->id, QStringLiteral("ecommerce"));
    auto screen = show(std::make_unique<EcommerceScreen>(*ctx));
    EXPECT_EQ(ctx->router->path(), QStringLiteral("/ecommerce/pedidos"));
    auto *orders = qobject_cast<OrdersScreen *>(screen->workspace()->currentPage());
    ASSERT_TRUE(orders);
    // page() gives null for a page not shown yet and doesn't create it, so asking here has no
    // effect on the result.
    EXPECT_FALSE(screen->workspace()->page(QStringLiteral("panel"))) << "pages are made when first shown";
    WAIT_TRUE(!orders->isLoading());
    EXPECT_FALSE(orders->rows().empty());
    shoot(*screen, QStringLiteral("store-orders"));
}

TEST_F(EcommerceUiTest, ShellOpensTheWorkspaceOnceAndFollowsItsChildRoutes)
{
    // The route is set before the shell exists, so the shell has to pick it up while it is being
    // built and not from a later change.
    openStartRoute(*ctx, QStringLiteral("/ecommerce/pedidos"));
    AppShell shell(*ctx);
    shell.resize(1366, 800);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    // Looks the screens up afresh on each call, since leaving the module may destroy the one found
    // earlier. Don't keep a pointer from it across a navigation.
    auto screens = [&] { return shell.findChildren<EcommerceScreen *>(); };
    ASSERT_EQ(screens().size(), 1);
    EXPECT_EQ(screens().front()->workspace()->currentSegment(), QStringLiteral("pedidos"));

    // Coming from another module to the bare path: one workspace, on its panel.
    ctx->router->navigate(QStringLiteral("/sales"));
    // Lets the event loop run between the two navigations.
    QTest::qWait(10);
    ctx->router->navigate(QStringLiteral("/ecommerce"));
    WAIT_EQ(ctx->router->path(), QStringLiteral("/ecommerce/panel"));
    // Objects released with deleteLater() stay children until their deferred delete event is
    // delivered. Flushing those events here keeps a discarded screen from being counted as a
    // second workspace.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(screens().size(), 1);
    EXPECT_EQ(screens().front()->workspace()->currentSegment(), QStringLiteral("panel"));
    // With a pushed redirect, going back would land on "/ecommerce" instead of "/sales".
    ctx->router->back();
    EXPECT_EQ(ctx->router->path(), QStringLiteral("/sales")) << "the redirect added no history entry";
}

// ---- dashboard ----

TEST_F(EcommerceUiTest, DashboardLinksTheStoreAndShowsItsFigures)
{
    // Stored before the dashboard is created, because the public address is built on it: the
    // origin, then "/tienda/", then the slug "la-esperanza".
    blockOn(ctx->secureStore->set(ecommerce::kStoreOriginKey, Json("https://tiendas.ejemplo.com")));
    auto dash = show(std::make_unique<EcommerceDashboard>(*ctx));
    WAIT_TRUE(!dash->isLoading());
    EXPECT_FALSE(dash->errorState()->isVisible());
    EXPECT_EQ(dash->bannerName()->text(), QStringLiteral("La Esperanza en línea"));
    EXPECT_EQ(dash->bannerLine()->text(), QStringLiteral("Tienda publicada y activa · /la-esperanza"));
    EXPECT_EQ(dash->banner()->property("tone").toString(), QStringLiteral("success"));
    // The expected total comes from the simulator's state, so the check holds if the seed gets
    // more orders. The recent list is separate from that total and shows five lines.
    const int orders = sim.withState([](sim::State &s) { return int(s.ecommerce.orders.size()); });
    EXPECT_EQ(dash->figure(QStringLiteral("Pedidos totales"))->valueText(), QString::number(orders));
    EXPECT_EQ(dash->recentLines().size(), 5);
    ASSERT_TRUE(dash->viewStoreButton()->isVisible());
    dash->viewStoreButton()->click();
    EXPECT_EQ(opener->urls, QStringList{QStringLiteral("https://tiendas.ejemplo.com/tienda/la-esperanza")});
    shoot(*dash, QStringLiteral("store-dashboard"));

    // A domain of its own wins over the slug; an inactive store shows the amber banner.
    sim.withState([](sim::State &s) {
        s.ecommerce.customDomain = "tienda.laesperanza.gt";
        s.ecommerce.isActive = false;
    });
    // The change was made inside the simulator, so the dashboard has to be told to read again.
    dash->load();
    WAIT_TRUE(!dash->isLoading());
    EXPECT_EQ(dash->storeAddress(), QStringLiteral("https://tienda.laesperanza.gt"));
    EXPECT_EQ(dash->bannerLine()->text(), QStringLiteral("Tienda inactiva — actívala desde el panel web · /la-esperanza"));
    EXPECT_EQ(dash->banner()->property("tone").toString(), QStringLiteral("warning"));

    // Neither domain nor slug: no "Ver tienda".
    sim.withState([](sim::State &s) {
        // Clearing the slug as well also drops the " · /la-esperanza" ending from the banner line.
        // The orders go too, to check that an empty store shows the figure "0" and no recent
        // lines.
        s.ecommerce.customDomain.clear();
        s.ecommerce.storeSlug.clear();
        s.ecommerce.orders.clear();
    });
    dash->load();
    WAIT_TRUE(!dash->isLoading());
    EXPECT_FALSE(dash->viewStoreButton()->isVisible());
    EXPECT_EQ(dash->bannerLine()->text(), QStringLiteral("Tienda inactiva — actívala desde el panel web"));
    EXPECT_TRUE(dash->recentLines().isEmpty());
    EXPECT_EQ(dash->figure(QStringLiteral("Pedidos totales"))->valueText(), QStringLiteral("0"));
}

TEST_F(EcommerceUiTest, StoreOriginSettingTakesHttpsOnly)
{
    auto card = show(std::make_unique<StoreOriginCard>(*ctx));
    // The field is enabled only once the card is ready for input, so the test waits before typing.
    WAIT_TRUE(card->field()->isEnabled());
    card->field()->setText(QStringLiteral("http://tiendas.ejemplo.com"));
    card->save();
    // Checked without waiting: the refusal is decided in the card before save() returns, and the
    // message tells the user which scheme is needed.
    EXPECT_TRUE(card->status()->text().contains(QStringLiteral("https://"))) << card->status()->text().toStdString();
    EXPECT_TRUE(blockOn(ctx->secureStore->get(ecommerce::kStoreOriginKey)).is_null()) << "nothing stored";

    // Saving tidies the address: the spaces go, the host becomes lower case and the final slash is
    // dropped. The same tidied text is stored and put back in the field. Return is used here to
    // show that it saves too.
    card->field()->setText(QStringLiteral(" https://Tiendas.Ejemplo.com/ "));
    QTest::keyClick(card->field(), Qt::Key_Return);
    WAIT_TRUE(!card->saveButton()->isLoading());
    EXPECT_EQ(card->status()->text(), QStringLiteral("Guardado."));
    EXPECT_EQ(blockOn(ctx->secureStore->get(ecommerce::kStoreOriginKey)), Json("https://tiendas.ejemplo.com"));
    EXPECT_EQ(card->field()->text(), QStringLiteral("https://tiendas.ejemplo.com"));
}

TEST_F(EcommerceUiTest, DashboardShowsTheErrorWhenTheStatusAloneFails)
{
    // The failure is in the body, under a 200 status, so a check of the HTTP status alone would
    // miss it. The fault covers the status path only and leaves the dashboard's other request to
    // succeed.
    sim.addFault(sim::Fault::reply("/connector/api/ecommerce/status", 200, R"({"success": false, "msg": "Módulo no activo"})"));
    auto dash = show(std::make_unique<EcommerceDashboard>(*ctx));
    WAIT_TRUE(!dash->isLoading());
    // Shows that the dashboard figures were asked for as well, so the error comes from the status
    // and not from a load that never started.
    EXPECT_GE(reads("/connector/api/ecommerce/dashboard"), 1);
    EXPECT_TRUE(dash->errorState()->isVisible());
    EXPECT_TRUE(dash->errorState()->text().contains(QStringLiteral("Módulo no activo"))) << dash->errorState()->text().toStdString();
    EXPECT_FALSE(dash->banner()->isVisible());
    EXPECT_FALSE(dash->viewStoreButton()->isVisible());

    // Removed before the retry, so that the status can be read this time.
    sim.clearFaults();
    dash->errorState()->retryButton()->click();
    WAIT_TRUE(!dash->isLoading());
    EXPECT_FALSE(dash->errorState()->isVisible());
    EXPECT_TRUE(dash->banner()->isVisible());
}

// ---- orders ----

TEST_F(EcommerceUiTest, OrdersListFiltersSearchesAndNamesTheFinalConsumer)
{
    auto screen = show(std::make_unique<OrdersScreen>(*ctx));
    WAIT_TRUE(!screen->isLoading());
    DataTableModel *model = screen->table()->model();
    // Without this flag the loop would also pass on a page where each buyer has a name, and would
    // check nothing.
    bool sawConsumer = false;
    for (int r = 0; r < model->rowCount(); ++r) {
        // Row r of the model and rows()[r] are the same order, which is why the shown text can be
        // compared with the raw record.
        if (screen->rows()[std::size_t(r)].customer_name) continue;
        EXPECT_EQ(model->index(r, 0).data().toString(), QStringLiteral("Consumidor Final"));
        sawConsumer = true;
    }
    EXPECT_TRUE(sawConsumer) << "the seed has buyers without a name";

    // Leaves page 1 first; otherwise the check that a new filter returns to it would hold without
    // any reset.
    screen->goToPage(2);
    WAIT_TRUE(!screen->isLoading());
    screen->statusFilter()->setValue(QStringLiteral("paid"));
    WAIT_TRUE(!screen->isLoading());
    EXPECT_EQ(screen->page(), 1) << "a new filter goes back to page 1";
    for (const auto &o : screen->rows()) EXPECT_EQ(o.status, QStringLiteral("paid"));

    // The "paid" filter is still set, so the search narrows it further. No match is a normal
    // outcome with its own label, kept apart from a failed load.
    screen->search()->setText(QStringLiteral("nadie-se-llama-asi"));
    QTest::keyClick(screen->search(), Qt::Key_Return);
    WAIT_TRUE(!screen->isLoading());
    EXPECT_EQ(screen->table()->state(), DataTable::State::Empty);
    EXPECT_EQ(screen->table()->emptyLabel(), QStringLiteral("Sin pedidos que coincidan."));

    // A failed load with no rows shows the error panel.
    sim.addFault(sim::Fault::reply("/connector/api/ecommerce/orders", 200, "<html>portal</html>", "text/html"));
    // A 200 status is not enough: an HTML body has to count as a failed load. The search above
    // left the list without rows, which is the case where the error panel takes its place.
    screen->load();
    WAIT_TRUE(!screen->isLoading());
    EXPECT_TRUE(screen->errorState()->isVisible());
}

TEST_F(EcommerceUiTest, PaidOrderBecomesOneSaleAndShowsItsInvoice)
{
    const int id = orderIn("paid");
    auto screen = show(std::make_unique<OrdersScreen>(*ctx));
    OrderDetailModal *detail = screen->detail();
    // The order is read from the server, so order() stays empty until the reply arrives.
    detail->openOrder(id);
    WAIT_TRUE(detail->order().has_value());
    ASSERT_TRUE(detail->convertButton());
    EXPECT_EQ(detail->convertButton()->text(), QStringLiteral("Convertir en venta del ERP"));
    shoot(*screen, QStringLiteral("store-order-detail"));

    // Drops the list and detail reads made so far, so the counts below belong to the conversion.
    sim.clearRequests();
    detail->convertButton()->click();
    // Busy is set during the click itself. Both buttons are blocked meanwhile, since a status
    // change must not overlap the conversion.
    EXPECT_TRUE(detail->isBusy());
    EXPECT_FALSE(detail->convertButton()->isEnabled());
    EXPECT_FALSE(detail->applyButton()->isEnabled());
    // Called directly because a click on a disabled button does nothing and would never reach the
    // guard inside convert().
    detail->convert();  // a second press while it runs is ignored
    // Waits for the refreshed order, which has an invoice number and no convert button, and not
    // merely for the end of the request.
    WAIT_TRUE(!detail->convertButton() && detail->order()->invoice_no.has_value());
    // Exactly one write shows that the second call sent nothing.
    EXPECT_EQ(writes("/connector/api/ecommerce/orders/").size(), 1u);
    const QString invoice = *detail->order()->invoice_no;
    EXPECT_EQ(detail->message(), QStringLiteral("Venta creada: ") + invoice);
    EXPECT_TRUE(detail->shownTexts().contains(QStringLiteral("Factura ") + invoice));
    // The list was read again.
    WAIT_TRUE(reads("/connector/api/ecommerce/orders?") >= 1);
}

TEST_F(EcommerceUiTest, ConversionOfferedOnlyForPaidOrdersAndRefusalsShowTheirWords)
{
    auto screen = show(std::make_unique<OrdersScreen>(*ctx));
    OrderDetailModal *detail = screen->detail();
    detail->openOrder(orderIn("pending"));
    WAIT_TRUE(detail->order().has_value());
    // convertButton() is null when conversion isn't offered, so callers have to test it before
    // use.
    EXPECT_FALSE(detail->convertButton());

    const int paid = orderIn("paid");
    detail->openOrder(paid);
    // has_value() alone could be satisfied by the pending order opened before, so the id is
    // compared too.
    WAIT_TRUE(detail->order().has_value() && detail->order()->id == paid);
    // Added once the order has loaded, and limited by the final 1 to a single reply, so the
    // conversion is what receives it.
    sim.addFault(sim::Fault::reply("/connector/api/ecommerce/orders/", 200, R"({"success": false, "msg": "La caja está cerrada."})",
                                   "application/json", 1));
    detail->convert();
    WAIT_TRUE(!detail->isBusy());
    EXPECT_EQ(detail->message(), QStringLiteral("La caja está cerrada."));
    EXPECT_TRUE(detail->shownTexts().contains(QStringLiteral("La caja está cerrada.")));
    ASSERT_TRUE(detail->convertButton()) << "still offered";

    // The number 0 has to count as a refusal just as false does. With no "msg" to show, the dialog
    // falls back on its own sentence.
    sim.addFault(sim::Fault::reply("/connector/api/ecommerce/orders/", 200, R"({"success": 0})", "application/json", 1));
    detail->convert();
    WAIT_TRUE(!detail->isBusy());
    EXPECT_EQ(detail->message(), QStringLiteral("No se pudo crear la venta."));
}

TEST_F(EcommerceUiTest, ShippedWithTrackingThenDeliveredSendsTheStoredNumber)
{
    const int id = orderIn("processing");
    auto screen = show(std::make_unique<OrdersScreen>(*ctx));
    OrderDetailModal *detail = screen->detail();
    detail->openOrder(id);
    WAIT_TRUE(detail->order().has_value());
    EXPECT_FALSE(detail->applyButton()->isEnabled()) << "nothing chosen";
    // isHidden() reads the row's own flag, so the answer doesn't depend on whether its parent
    // widgets are on screen.
    EXPECT_TRUE(detail->trackingRow()->isHidden());
    detail->statusSelect()->setValue(QStringLiteral("shipped"));
    EXPECT_FALSE(detail->trackingRow()->isHidden());
    detail->trackingField()->setText(QStringLiteral("GT777"));
    sim.clearRequests();
    detail->applyButton()->click();
    // Waits for the order itself to say "shipped", because the next step starts from the stored
    // status and tracking number.
    WAIT_TRUE(!detail->isBusy() && detail->order()->status == QStringLiteral("shipped"));

    detail->statusSelect()->setValue(QStringLiteral("delivered"));
    EXPECT_TRUE(detail->trackingRow()->isHidden());
    detail->applyButton()->click();
    WAIT_TRUE(!detail->isBusy() && detail->order()->status == QStringLiteral("delivered"));
    // One write per status change, in the order they were applied.
    const auto sent = writes("/connector/api/ecommerce/orders/");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].json(), Json::parse(R"({"status": "shipped", "tracking_number": "GT777"})"));
    // The tracking row is hidden for "delivered", yet the number goes along again, so the second
    // change doesn't reach the server without it.
    EXPECT_EQ(sent[1].json(), Json::parse(R"({"status": "delivered", "tracking_number": "GT777"})"));

    // A move the server refuses shows its words and keeps the order.
    detail->statusSelect()->setValue(QStringLiteral("processing"));
    detail->applyButton()->click();
    // Waits on the message, since the status is expected to stay as it was.
    WAIT_TRUE(!detail->isBusy() && !detail->message().isEmpty());
    EXPECT_EQ(detail->message(), QStringLiteral("No se puede pasar un pedido de Entregado a Procesando."));
    EXPECT_EQ(detail->order()->status, QStringLiteral("delivered"));
}

TEST_F(EcommerceUiTest, ZeroAmountsHideTheirSummaryLines)
{
    // The amounts are zeroed before the screen exists, so its first read already sees them. The id
    // is returned because the order is found again by it further down.
    const int id = sim.withState([](sim::State &s) {
        sim::SimStoreOrder &o = s.ecommerce.orders.front();
        o.discountAmount = o.taxAmount = o.shippingAmount = 0;
        // An emptied name has to read like a missing one and show "Consumidor Final".
        o.customerName.clear();
        return o.id;
    });
    auto screen = show(std::make_unique<OrdersScreen>(*ctx));
    OrderDetailModal *detail = screen->detail();
    detail->openOrder(id);
    WAIT_TRUE(detail->order().has_value());
    QStringList texts = detail->shownTexts();
    EXPECT_FALSE(texts.contains(QStringLiteral("Descuento")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Impuesto")));
    // "Envío" labels two things, the shipping method and the shipping amount. A zero amount leaves
    // one, and the 25 set below brings the count to 2.
    EXPECT_EQ(texts.count(QStringLiteral("Envío")), 1) << "the shipping method only";
    EXPECT_TRUE(texts.contains(QStringLiteral("Consumidor Final")));

    sim.withState([&](sim::State &s) {
        auto *o = s.ecommerce.orderById(id);
        o->discountAmount = 5;
        o->taxAmount = 1.5;
        o->shippingAmount = 25;
    });
    detail->openOrder(id);
    WAIT_TRUE(detail->order().has_value());
    texts = detail->shownTexts();
    // The discount is stored as a positive 5 and shown with a minus sign. Either spacing after the
    // "Q" is accepted.
    EXPECT_TRUE(texts.contains(QStringLiteral("-Q 5.00")) || texts.contains(QStringLiteral("-Q5.00"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Impuesto")));
    EXPECT_EQ(texts.count(QStringLiteral("Envío")), 2);
}

// ---- store products ----

TEST_F(EcommerceUiTest, RefusedToggleReloadsTheServersFlag)
{
    auto screen = show(std::make_unique<StoreProductsScreen>(*ctx));
    WAIT_TRUE(!screen->isLoading());
    ASSERT_FALSE(screen->rows().empty());
    EXPECT_TRUE(screen->counts()->text().endsWith(QStringLiteral("en la tienda")));
    // Remembered instead of assumed, so the test works whichever way the first seeded product is
    // set.
    const bool before = screen->rows()[0].published;
    shoot(*screen, QStringLiteral("store-products"));

    // Refuses one request only, so the reload that follows gets a real answer.
    sim.addFault(sim::Fault::reply("/connector/api/ecommerce/products/", 200, R"({"success": false, "msg": "No"})",
                                   "application/json", 1));
    // The list has been read already, so a reload is recognised by the count going above this
    // number.
    const int listed = reads("/connector/api/ecommerce/products?");
    screen->togglePublished(0);
    // The flag flips before any reply. That is why a refusal must read the list again: the row is
    // showing a value the server never took.
    EXPECT_EQ(screen->rows()[0].published, !before) << "shown at once";
    WAIT_TRUE(reads("/connector/api/ecommerce/products") > listed && !screen->isLoading());
    EXPECT_EQ(screen->rows()[0].published, before);

    // Accepted: the flag stays and the server has it.
    const std::int64_t id = screen->rows()[0].id;
    screen->toggleFeatured(0);
    // Read straight after the toggle, so this is the value shown ahead of the reply.
    const bool featured = screen->rows()[0].featured;
    // Checked in the simulator's state, because the screen would show the new flag even if the
    // request had not arrived yet.
    WAIT_EQ(sim.withState([&](sim::State &s) { return s.ecommerce.entryById(int(id))->featured; }), featured);
}

TEST_F(EcommerceUiTest, RemovalAsksFirstAndCancellingSendsNothing)
{
    auto screen = show(std::make_unique<StoreProductsScreen>(*ctx));
    WAIT_TRUE(!screen->isLoading());
    QString asked;
    // Stands in for the question to the user: it records the text and answers no. It captures a
    // local by reference, so it must not be called after the test ends.
    screen->setConfirm([&](const QString &q) {
        asked = q;
        return false;
    });
    const QString name = screen->rows()[0].display_name;
    screen->remove(0);
    EXPECT_EQ(asked, QStringLiteral("¿Quitar \"") + name + QStringLiteral("\" de la tienda?"));
    // A request that should not happen can't be waited for, so this leaves 50 ms for a wrong one
    // to turn up.
    QTest::qWait(50);
    EXPECT_TRUE(writes("/connector/api/ecommerce/products-bulk").empty());

    screen->setConfirm([](const QString &) { return true; });
    // Taken before the removal, since afterwards row 0 is another product or no longer exists.
    const std::int64_t id = screen->rows()[0].id;
    screen->remove(0);
    WAIT_TRUE(!writes("/connector/api/ecommerce/products-bulk/destroy").empty());
    // The list counts as updated when it is empty or when its first row has a different id.
    WAIT_TRUE(!screen->isLoading() && (screen->rows().empty() || screen->rows()[0].id != id));
}

TEST_F(EcommerceUiTest, AddDialogKeepsTheSelectionAcrossPagesAndSendsOneRequest)
{
    auto screen = show(std::make_unique<StoreProductsScreen>(*ctx));
    WAIT_TRUE(!screen->isLoading());
    screen->addButton()->click();
    AddStoreProductsDialog *add = screen->addDialog();
    ASSERT_TRUE(add->isOpen());
    WAIT_TRUE(!add->isLoading());
    EXPECT_FALSE(add->addButton()->isEnabled());
    // Kept now because moving to page 2 replaces the shown products.
    const std::int64_t first = add->shownProducts()[0].id;
    // Ticks through the list model, the way a checkbox does, to show that the dialog's selection
    // follows the model. setTicked() is used further down.
    add->listModel()->item(0, 0)->setCheckState(Qt::Checked);
    EXPECT_EQ(add->addButton()->text(), QStringLiteral("Agregar (1)"));

    add->goToPage(2);
    WAIT_TRUE(!add->isLoading());
    const std::int64_t second = add->shownProducts()[0].id;
    // Row 1 is ticked and unticked again, so page 2 adds one product and the total is 2, not 3.
    add->setTicked(0, true);
    add->setTicked(1, true);
    add->setTicked(1, false);
    // A search keeps the selection too.
    add->search()->setText(QStringLiteral("a"));
    // isLoading() may still be false before the search starts, so the wait also asks for the
    // search request in the log.
    WAIT_TRUE(reads("/connector/api/ecommerce/products-available?search=a") >= 1 && !add->isLoading());
    EXPECT_EQ(add->addButton()->text(), QStringLiteral("Agregar (2)"));
    add->publishBox()->setChecked(false);
    sim.clearRequests();
    add->addButton()->click();
    WAIT_TRUE(!add->isOpen());
    const auto sent = writes("/connector/api/ecommerce/products");
    ASSERT_EQ(sent.size(), 1u);
    // The ids go out in the order they were ticked, across both pages, and the cleared box becomes
    // "published": false.
    EXPECT_EQ(sent[0].json(), Json({{"product_ids", {first, second}}, {"price_type", "default"}, {"published", false}}));
    WAIT_TRUE(reads("/connector/api/ecommerce/products?") >= 1 && !screen->isLoading());
}

TEST_F(EcommerceUiTest, EditWithGroupAndNoGroupChosenSendsNull)
{
    auto screen = show(std::make_unique<StoreProductsScreen>(*ctx));
    WAIT_TRUE(!screen->isLoading());
    StoreProductEditDialog *edit = screen->editDialog();
    screen->edit(0);
    ASSERT_TRUE(edit->isOpen());
    // The price groups arrive after the dialog opens; the checks on the group selector need them
    // loaded.
    WAIT_TRUE(edit->metaLoaded());
    edit->nameField()->clear();
    edit->priceType()->setValue(QStringLiteral("group"));
    // isVisibleTo() asks whether the selector would show inside the dialog, whatever the state of
    // the window around it.
    EXPECT_TRUE(edit->priceGroup()->isVisibleTo(edit));
    EXPECT_GT(edit->priceGroup()->count(), 1);
    sim.clearRequests();
    edit->saveButton()->click();
    WAIT_TRUE(!edit->saveButton()->isLoading());
    const auto sent = writes("/connector/api/ecommerce/products/");
    ASSERT_EQ(sent.size(), 1u);
    const Json body = sent[0].json();
    // A key sent as null and a key left out are different things here, so the presence of each key
    // is checked as well as its value.
    EXPECT_TRUE(body.contains("selling_price_group_id") && body["selling_price_group_id"].is_null()) << body.dump();
    EXPECT_TRUE(body.contains("custom_price") && body["custom_price"].is_null());
    EXPECT_FALSE(body.contains("custom_name")) << "an emptied name is left as it is";
    // The server refuses a group price without a group: the dialog stays open with its words.
    EXPECT_TRUE(edit->isOpen());
    EXPECT_EQ(edit->errorLabel()->text(), QStringLiteral("Elige un grupo de precios."));

    edit->priceType()->setValue(QStringLiteral("custom"));
    // The comma groups thousands: "1,250.50" is sent as the number 1250.5.
    edit->customPrice()->setText(QStringLiteral("1,250.50"));
    edit->saveButton()->click();
    WAIT_TRUE(!edit->isOpen());
    // The log still holds the refused save, so the accepted one is the last entry.
    EXPECT_EQ(writes("/connector/api/ecommerce/products/").back().json().at("custom_price"), 1250.5);
}

} // namespace
