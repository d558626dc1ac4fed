// The home screen against erp-sim: the manager's and the cashier's panels, what a user without the
// profit permission is not asked for, and the last good figures kept for a start without the server.
#include "ui/sim_context.h"
#include "components/charts/area_chart.h"
#include "core/app_context.h"
#include "features/dashboard/dashboard_cards.h"
#include "features/dashboard/dashboard_screen.h"
#include "lib/dashboard.h"
#include "lib/api.h"
#include "lib/auth.h"
#include "lib/config.h"
#include "lib/offline_query.h"
#include "lib/secure_store.h"
#include "sim/erp_sim.h"
#include "sim/fault.h"
#include "sim/seed.h"
#include "sim/state.h"
#include "ui/themed.h"

#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tdx;

namespace {

// Fixture on top of SimAppTest, whose sim and ctx it uses. Sales go straight into the simulator's
// state, then a user logs in, then the screen is opened, and the test waits for its query before
// reading the cards.
struct DashboardScreenTest : test::SimAppTest {
    ThemedApp theme;

    // Blocks only until the login itself has finished. The permissions can come later, so a test
    // that depends on them waits for hasPermission as well.
    void login(const char *user)
    {
        blockOn(ctx->auth->login(QString::fromLatin1(user), QString::fromLatin1(sim::demo::kPassword)));
    }

    // A paid sale of `total`, `daysAgo` days old.
    void addSale(int daysAgo, double total)
    {
        // Writes the sale into the simulator's state without any request, so it never shows up in
        // requestsTo. The seed must hold a contact and a product with a variation, because front()
        // is called on all three lists.
        sim.withState([&](sim::State &s) {
            sim::SimSale sale;
            sale.id = s.nextSaleId++;
            sale.locationId = sim::demo::kCentralLocationId;
            sale.contactId = s.contacts.front().id;
            sale.createdBy = sim::demo::kAdminId;
            // The hour is fixed and only the date moves: daysAgo 0 is today and 1 is yesterday, by
            // the local calendar.
            sale.transactionDate = QDate::currentDate().addDays(-daysAgo).toString(Qt::ISODate).toStdString() + " 10:00:00";
            sale.status = "final";
            const sim::SimProduct &p = s.products.front();
            // One unit priced at `total`, so the sale adds up to exactly the amount the caller
            // gave and the expected figures can be worked out by hand.
            sale.lines.push_back({p.id, p.variations.front().id, 1, total});
            s.sales.push_back(sale);
        });
    }

    // Only the sales of this test: the demo's own history starts the week empty.
    void clearSales()
    {
        // Drops the sales added by addSale along with the seeded ones, so call it before the first
        // addSale.
        sim.withState([](sim::State &s) { s.sales.clear(); });
    }

    // Returns as soon as the screen is shown, without waiting for its read. The caller owns the
    // screen, and has to let it go before ctx is replaced, as the scopes in the offline test do.
    std::unique_ptr<DashboardScreen> open()
    {
        auto screen = std::make_unique<DashboardScreen>(*ctx);
        screen->resize(1180, 760);
        screen->show();
        return screen;
    }

    // True once there is data, even with a refresh still running, or once the read has failed and
    // no fetch is going on. An error during a running fetch does not count as the end.
    static bool settled(const DashboardScreen &s)
    {
        return s.query()->hasData() || (s.query()->isError() && !s.query()->isFetching());
    }

    // Counts the GETs whose path begins with `path` and contains `queryPart` anywhere. The
    // recorded path includes the query string, which is how "payment_status=due" is found. An
    // empty queryPart matches everything, since find of an empty string gives 0, and a longer path
    // with the same beginning is counted too.
    int requestsTo(const std::string &path, const std::string &queryPart = {}) const
    {
        int n = 0;
        for (const auto &r : sim.requests())
            if (r.method == "GET" && r.path.find(path) == 0 && r.path.find(queryPart) != std::string::npos) ++n;
        return n;
    }
};

} // namespace

// The four sales are chosen so that each card has a different figure: 150.50 today, 100 yesterday,
// and 200 from eight days ago, which must stay out of the seven-day total.
TEST_F(DashboardScreenTest, TheManagerSeesTheFiguresTheTrendAndTheProfit)
{
    clearSales();
    addSale(0, 120);
    addSale(0, 30.5);
    addSale(1, 100);
    addSale(8, 200);
    login(sim::demo::kAdminUser);
    auto screen = open();
    // Waiting for settled rather than for data lets a failed read end the wait early; the
    // assertion after it then tells the two outcomes apart.
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(*screen); }));
    ASSERT_TRUE(screen->query()->hasData());
    EXPECT_TRUE(screen->isManager());
    EXPECT_FALSE(screen->offlineBadge()->isVisible());

    // Cards are looked up by their title, and a title that is not on the panel gives a null
    // pointer. Here 120 + 30.50 makes 150.50.
    EXPECT_EQ(screen->kpi(QStringLiteral("Ventas de hoy"))->valueText(), QStringLiteral("Q 150.50"));
    // Today against yesterday: (150.50 - 100) / 100 is +50.5%.
    EXPECT_EQ(screen->kpi(QStringLiteral("Ventas de hoy"))->badge()->text(), QStringLiteral("↑ +50.5%"));
    // 150.50 today plus 100 yesterday. With the sale of eight days ago it would read 450.50.
    EXPECT_EQ(screen->kpi(QStringLiteral("Últimos 7 días"))->valueText(), QStringLiteral("Q 250.50"));
    // Two sales today, so 150.50 / 2 is 75.25.
    EXPECT_EQ(screen->kpi(QStringLiteral("Ticket promedio (hoy)"))->valueText(), QStringLiteral("Q 75.25"));
    // Asserted because the next check dereferences the card. That check only asks for something
    // other than the dash, as no exact profit is laid down here.
    ASSERT_NE(screen->kpi(QStringLiteral("Ganancia neta (mes)")), nullptr);
    EXPECT_NE(screen->kpi(QStringLiteral("Ganancia neta (mes)"))->valueText(), QStringLiteral("—"));
    // One point for each of the seven days, with today last. The size is asserted first because
    // back() on an empty list is undefined.
    ASSERT_EQ(screen->trendChart()->points().size(), 7u);
    EXPECT_DOUBLE_EQ(screen->trendChart()->points().back().value, 151);  // 150.50 rounded
    // Index 6 is the last of the seven points, so the tooltip is today's and shows the same
    // rounded amount as the chart.
    EXPECT_EQ(screen->trendChart()->tooltipText(6), QStringLiteral("Ventas\nQ 151"));
    EXPECT_EQ(requestsTo("/connector/api/profit-loss-report"), 1);
    shoot(*screen, QStringLiteral("dashboard-manager"));
}

// "dashboard.data" is enough for the manager's panel but not for the profit, so the reads that
// need more must not even be sent.
TEST_F(DashboardScreenTest, BusinessDataWithoutProfitAsksForNoProfitDuesOrPurchases)
{
    // Changed in the simulator before the login, so that the profile read brings the permission to
    // the session the way it would for a real user.
    sim.withState([](sim::State &s) {
        for (sim::SimUser &u : s.users)
            if (u.username == sim::demo::kCashierUser) u.permissions.push_back("dashboard.data");
    });
    login(sim::demo::kCashierUser);
    // The permissions arrive with the profile read after the login.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctx->session->hasPermission(QStringLiteral("dashboard.data")); }));
    // Forgets the requests of the login, so the counts below hold only what the screen asks for.
    sim.clearRequests();
    auto screen = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->query()->hasData(); }));
    EXPECT_TRUE(screen->isManager());
    // The profit card is left out altogether; a dash would mean that its read had failed.
    EXPECT_EQ(screen->kpi(QStringLiteral("Ganancia neta (mes)")), nullptr);
    // These two cards stay on the panel at zero although no read was sent for them. The dash is
    // kept for a read that was sent and failed.
    EXPECT_EQ(screen->kpi(QStringLiteral("Cobros hoy y mañana"))->valueText(), QStringLiteral("Q 0.00"));
    EXPECT_EQ(screen->kpi(QStringLiteral("Pagos hoy y mañana"))->valueText(), QStringLiteral("Q 0.00"));
    EXPECT_EQ(requestsTo("/connector/api/profit-loss-report"), 0);
    EXPECT_EQ(requestsTo("/connector/api/sell", "payment_status=due"), 0);
    EXPECT_EQ(requestsTo("/connector/api/purchase"), 0);
    EXPECT_EQ(requestsTo("/connector/api/sell"), 2);  // this week and the one before
}

// The permissions arrive in the background after sign-in: a screen opened before them turns to
// the manager's panel when they come, and back when they are taken away.
TEST_F(DashboardScreenTest, ThePanelFollowsThePermissionsAsTheyArrive)
{
    sim.withState([](sim::State &s) {
        for (sim::SimUser &u : s.users)
            if (u.username == sim::demo::kCashierUser) u.permissions.push_back("profit_loss_report.view");
    });
    login(sim::demo::kCashierUser);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctx->session->hasPermission(QStringLiteral("profit_loss_report.view")); }));
    // Keeps the real list so that it can be handed back later, which plays the late arrival
    // without depending on the timing of the network.
    const QStringList managerPermissions = ctx->session->permissions();
    ctx->session->setPermissions({});  // as just after the sign-in, before the profile read
    auto screen = open();
    EXPECT_FALSE(screen->isManager());
    EXPECT_NE(screen->kpi(QStringLiteral("Ventas de la tienda hoy")), nullptr);
    EXPECT_EQ(screen->kpi(QStringLiteral("Ventas de hoy")), nullptr);

    // The checks follow without a wait: the screen has to change panel inside setPermissions
    // itself. Cards are looked up again after each change, since the two panels do not hold the
    // same ones.
    ctx->session->setPermissions(managerPermissions);
    EXPECT_TRUE(screen->isManager());
    EXPECT_EQ(screen->kpi(QStringLiteral("Ventas de la tienda hoy")), nullptr);
    ASSERT_NE(screen->kpi(QStringLiteral("Ganancia neta (mes)")), nullptr);
    ASSERT_NE(screen->trendChart(), nullptr);
    // The panel has turned already, but its figures still have to be fetched, so the profit is
    // checked only after this wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->query()->hasData(); }));
    EXPECT_NE(screen->kpi(QStringLiteral("Ganancia neta (mes)"))->valueText(), QStringLiteral("—"));
    EXPECT_GE(requestsTo("/connector/api/profit-loss-report"), 1) << "the manager's figures are read";

    // The way back: losing the permission must take the chart and the manager's cards away from a
    // screen that is already open.
    ctx->session->setPermissions({});
    EXPECT_FALSE(screen->isManager());
    EXPECT_NE(screen->kpi(QStringLiteral("Ventas de la tienda hoy")), nullptr);
    EXPECT_EQ(screen->trendChart(), nullptr);
}

// The ERP answers the sale list for the whole shop, so the cashier's figures carry the shop's
// name: a cashier who sold nothing is never told the shop's money is theirs.
TEST_F(DashboardScreenTest, TheCashierSeesTheShopsSalesUnderTheShopsNameAndWhatRunsOut)
{
    // 45 today and 10 three days ago give 45.00 for the day and 55.00 for the week.
    clearSales();
    addSale(0, 45);
    addSale(3, 10);
    login(sim::demo::kCashierUser);
    auto screen = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->query()->hasData(); }));
    EXPECT_FALSE(screen->isManager());
    EXPECT_EQ(screen->kpi(QStringLiteral("Ventas de hoy")), nullptr);
    EXPECT_EQ(screen->kpi(QStringLiteral("Mis ventas de hoy")), nullptr);
    EXPECT_EQ(screen->kpi(QStringLiteral("Mis ventas (7 días)")), nullptr);
    EXPECT_EQ(screen->kpi(QStringLiteral("Ventas de la tienda hoy"))->valueText(), QStringLiteral("Q 45.00"));
    EXPECT_EQ(screen->kpi(QStringLiteral("Ventas de la tienda (7 días)"))->valueText(), QStringLiteral("Q 55.00"));
    EXPECT_EQ(screen->trendChart(), nullptr);
    EXPECT_EQ(requestsTo("/connector/api/profit-loss-report"), 0);
    shoot(*screen, QStringLiteral("dashboard-operator"));
}

// Runs through three starts on the same directory: one with the server that leaves saved figures,
// one with every request dropped, and one where the server refuses the sales read.
TEST_F(DashboardScreenTest, AStartWithoutTheServerShowsTheLastFiguresButARefusalShowsItself)
{
    clearSales();
    addSale(0, 80);
    login(sim::demo::kAdminUser);
    {
        auto screen = open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->query()->hasData(); }));
    }
    // Read before the first restart, because the context that holds the store is destroyed there.
    const Json token = blockOn(ctx->secureStore->get(STORE_KEYS.token));
    // Plays a new start of the program: the old context goes first, then a new one opens on the
    // same directory and simulator, so only what was saved survives. The token is put back by hand
    // and hydrate brings the session back from the store. An ASSERT in here leaves only the
    // lambda, not the test.
    const auto restart = [&] {
        ctx.reset();
        ctx = test::simContext(dir.path(), sim);
        blockOn(ctx->secureStore->set(STORE_KEYS.token, token));
        blockOn(ctx->auth->hydrate());
        ASSERT_EQ(ctx->session->status(), SessionStatus::Authenticated);
    };

    // Set before the restart, so the new context finds no server from its very first request and
    // the session has to come from the store alone.
    sim.addFault(sim::Fault::drop("/", {}));
    restart();
    {
        // The saved figures paint as the screen opens, while the read still waits out its retries.
        auto screen = open();
        ASSERT_TRUE(screen->query()->hasData());
        EXPECT_TRUE(screen->query()->showsStandIn());
        EXPECT_EQ(screen->kpi(QStringLiteral("Ventas de hoy"))->valueText(), QStringLiteral("Q 80.00"));
        EXPECT_EQ(screen->offlineBadge()->text(), QStringLiteral("Actualizando · datos guardados"));
        // Once the read has failed for lack of a connection they stay, marked as such.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->query()->showsStandIn(); }));
        EXPECT_TRUE(screen->query()->hasData());
        EXPECT_TRUE(screen->offlineBadge()->isVisible());
        EXPECT_EQ(screen->offlineBadge()->text(), QStringLiteral("Sin conexión · datos guardados"));
        EXPECT_EQ(screen->kpi(QStringLiteral("Ventas de hoy"))->valueText(), QStringLiteral("Q 80.00"));
        shoot(*screen, QStringLiteral("dashboard-offline"));
    }

    // A refusal is not a missing connection: its message, not the saved figures.
    sim.clearFaults();
    // Only the sales read is refused; it is in place before the restart so that the new screen's
    // first read meets it.
    sim.addFault(sim::Fault::reply("/connector/api/sell", 403, R"({"message":"Forbidden"})"));
    restart();
    {
        auto screen = open();
        // The wait is on the error label and not on settled(), which would be true at once because
        // the saved figures count as data until the read answers.
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->errorLabel()->isVisible(); }));
        EXPECT_EQ(screen->errorLabel()->text(), QStringLiteral("Tu usuario no tiene permiso para ver estos datos."));
        EXPECT_FALSE(screen->query()->hasData()) << "the snapshot only stands in until the read answers";
        // Cleared before the click, so that the retry reaches a server that answers.
        sim.clearFaults();
        screen->retryButton()->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->query()->hasData() && !screen->errorLabel()->isVisible(); }));
    }
}

// A card whose own read failed says so: no zero that reads as "nothing due", no all-clear for
// a stock read that never answered. The cards whose reads answered keep their figures.
TEST_F(DashboardScreenTest, ACardWhoseReadFailedSaysSoInsteadOfAnAllClear)
{
    // Four reads fail in four ways while the week's sales still answer: an HTTP error with plain
    // text, a 200 that says success is false, a 200 without the list, and a 200 whose data is a
    // text.
    clearSales();
    addSale(0, 80);
    sim.addFault(sim::Fault::reply("/connector/api/product-stock-report", 502, "Bad gateway", "text/plain"));
    // The week's sales come from the same path, so the fault is limited to requests with
    // payment_status=due; without that the sales figures would fail too.
    sim.addFault(sim::Fault::reply("/connector/api/sell", 200, R"({"success":false,"msg":"Sin acceso"})")
                     .onlyWith("payment_status", "due"));
    sim.addFault(sim::Fault::reply("/connector/api/purchase", 200, R"({"message":"Mantenimiento"})"));
    sim.addFault(sim::Fault::reply("/connector/api/profit-loss-report", 200, R"({"data":"mantenimiento"})"));
    login(sim::demo::kAdminUser);
    auto screen = open();
    // settled() accepts data while a fetch is still running, so the end of the fetch is waited for
    // as well before the marks are read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(*screen) && !screen->query()->isFetching(); }));
    ASSERT_TRUE(screen->query()->hasData());
    EXPECT_EQ(screen->kpi(QStringLiteral("Ventas de hoy"))->valueText(), QStringLiteral("Q 80.00"));
    EXPECT_EQ(screen->kpi(QStringLiteral("Cobros hoy y mañana"))->valueText(), QStringLiteral("—"));
    EXPECT_EQ(screen->kpi(QStringLiteral("Pagos hoy y mañana"))->valueText(), QStringLiteral("—"));
    EXPECT_EQ(screen->kpi(QStringLiteral("Ganancia neta (mes)"))->valueText(), QStringLiteral("—"));
    EXPECT_EQ(screen->lowStock()->rowTexts(),
              QStringList{QStringLiteral("No se pudo leer el stock. Se intentará de nuevo al actualizar.")});

    // The saved copy keeps the marks: a start without the server shows the same.
    const DashboardData saved = screen->query()->data().get<DashboardData>();
    EXPECT_TRUE(saved.readFailed(DashboardRead::Stock));
    EXPECT_TRUE(saved.readFailed(DashboardRead::DueSales));
    EXPECT_TRUE(saved.readFailed(DashboardRead::Purchases));
    EXPECT_TRUE(saved.readFailed(DashboardRead::Profit));
    // The counter-check: the read of the week before did answer, so the marks are kept for each
    // read and not for the whole screen.
    EXPECT_FALSE(saved.readFailed(DashboardRead::PriorWeek));

    // Answered again: the figures and the list come back.
    sim.clearFaults();
    // The same screen is used on, which shows that a mark goes away with the next good answer.
    screen->query()->refetch();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return screen->kpi(QStringLiteral("Cobros hoy y mañana"))->valueText() != QStringLiteral("—") &&
               !screen->query()->isFetching();
    }));
    // value(0) gives an empty string when there are no rows, so this passes for an empty list too
    // and only rules out the failure sentence.
    EXPECT_NE(screen->lowStock()->rowTexts().value(0), QStringLiteral("No se pudo leer el stock. Se intentará de nuevo al actualizar."));
}

// 401 and 403 have sentences of their own, while other HTTP errors show their code and message. A
// null pointer and an exception of another type both end in the general sentence.
TEST(DashboardErrorText, EachFailureHasItsSentence)
{
    struct Case {
        std::exception_ptr error;
        const char *text;
    };
    const Case cases[] = {
        {std::make_exception_ptr(OfflineError()), "Sin conexión y aún no hay datos guardados para mostrar."},
        {std::make_exception_ptr(ApiError(401, QStringLiteral("x"), Json())), "Tu sesión expiró. Vuelve a iniciar sesión."},
        {std::make_exception_ptr(ApiError(500, QStringLiteral("boom"), Json())), "No se pudieron cargar los datos (HTTP 500: boom)."},
        {std::make_exception_ptr(ApiError(403, QStringLiteral("x"), Json())), "Tu usuario no tiene permiso para ver estos datos."},
        {std::make_exception_ptr(ApiError(404, QStringLiteral("no hay"), Json())), "No se pudieron cargar los datos (HTTP 404: no hay)."},
        {nullptr, "No se pudieron cargar los datos."},
        {std::make_exception_ptr(std::runtime_error("?")), "No se pudieron cargar los datos."},
    };
    // fromUtf8 is needed for the accented letters, which fromLatin1 would turn into wrong
    // characters.
    for (const Case &c : cases) EXPECT_EQ(dashboardErrorText(c.error), QString::fromUtf8(c.text));
}
