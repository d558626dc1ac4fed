// The module registry, the shell's menus by permission, the gate and routing.
#include "app/modules.h"
#include "app/root_view.h"
#include "app/startup.h"
#include "components/shell/app_shell.h"
#include "components/shell/module_gate.h"
#include "components/shell/nav_dropdown.h"
#include "components/shell/user_menu.h"
#include "core/app_context.h"
#include "features/auth/login_screen.h"
#include "host/async.h"
#include "support/temp_dir.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>

#include "support/wait.h"

#include "ui/themed.h"

using namespace tdx;

namespace {

// Members are destroyed in reverse order, so the context goes first and its directory is still
// there while it shuts down.
struct ShellFixture : ::testing::Test {
    test::TempDir dir;
    std::unique_ptr<AppContext> ctx;

    void SetUp() override
    {
        ServiceOptions o;
        o.paths = HostPaths::under(dir.path());
        o.vault = std::make_unique<MemoryVault>();
        ctx = AppContext::create(std::move(o));
        // The tests work on the modules installed here and register or replace their own on top
        // through ctx->modules.
        installModules(*ctx);
    }

    // Signs in directly on the session, without the login screen, and then replaces the
    // permissions with the given list. An empty name leaves the user's name unset instead of
    // storing an empty string. The role counts by itself: "Administrador" with an empty list still
    // sees the reports.
    void loginAs(const QString &role, QStringList permissions, const QString &name = "Ana López")
    {
        AuthUser u;
        u.id = 7;
        u.role = role;
        if (!name.isEmpty()) u.name = name;
        ctx->session->becomeAuthenticated(u, QStringLiteral("t1"), std::nullopt, {});
        ctx->session->setPermissions(std::move(permissions));
    }

    // A separator is listed as a dash, so the expected lists fix where the separators stand as
    // well as the order of the items.
    static QStringList menuTitles(QMenu *menu)
    {
        QStringList out;
        for (QAction *a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("—") : a->text());
        return out;
    }

    // Matches the label shown in the bar, such as "Operaciones", not the group's internal name
    // "operacion". Null means that the shell has no such drop-down, which the permission test
    // relies on. Look it up again after a change of permissions or user instead of keeping the
    // pointer.
    static NavDropdown *dropdown(AppShell &shell, const QString &group)
    {
        for (auto *d : shell.findChildren<NavDropdown *>())
            if (d->property("group").toString() == group) return d;
        return nullptr;
    }
};

} // namespace

TEST(ModuleRegistry, KeepsOrderReplacesInPlaceAndHidesDisabled)
{
    ModuleRegistry r;
    registerCoreModules(r);
    QStringList ids;
    for (const AppModule *m : r.getModules()) ids << m->id;
    EXPECT_EQ(ids, (QStringList{"pos", "dashboard", "crm", "delivery", "sales", "products", "contacts", "purchases",
                                "stock-transfer", "stock-adjustment", "expenses", "ageing", "reports", "ecommerce",
                                "coupons", "surveys", "wanotify", "users", "settings", "diagnostics"}));
    // Runs parallel to the ids above: index 3 is "delivery" in "vantaro", standing between
    // "principal" and "operacion" modules. Registration order therefore need not keep a group
    // together.
    QStringList groups;
    for (const AppModule *m : r.getModules()) groups << m->group.name;
    EXPECT_EQ(groups, (QStringList{"principal", "principal", "principal", "vantaro", "operacion", "operacion", "operacion",
                                   "operacion", "operacion", "operacion", "operacion", "analisis", "analisis", "vantaro",
                                   "vantaro", "vantaro", "vantaro", "sistema", "sistema", "sistema"}));
    EXPECT_EQ(*r.getModule("ageing")->permission, "sell.view");
    EXPECT_EQ(r.getModule("ageing")->title, "Saldo antigüedad");
    EXPECT_TRUE(r.getModule("reports")->offline);

    // A copy, so the stored record stays as it is until registerModule puts the new one in its
    // place under the same id.
    AppModule replacement = *r.getModule("crm");
    replacement.title = "CRM nuevo";
    replacement.enabled = std::nullopt;
    r.registerModule(replacement);
    EXPECT_EQ(r.getModules()[2]->title, "CRM nuevo");
    // The replacement came with no value for enabled, yet the dereference needs one: registration
    // has to leave true there.
    EXPECT_TRUE(*r.getModule("crm")->enabled);

    AppModule off = *r.getModule("surveys");
    off.enabled = false;
    r.registerModule(off);
    // Twenty core modules less the one just disabled.
    EXPECT_EQ(r.getModules().size(), 19u);
    EXPECT_NE(r.getModule("surveys"), nullptr);  // still known, just not routed
    EXPECT_EQ(r.moduleForPath("/surveys"), nullptr);
    // A module owns its path and what follows it after a slash: "/pos/ticket/3" belongs to "pos",
    // "/posx" does not.
    EXPECT_EQ(r.moduleForPath("/pos/ticket/3")->id, "pos");
    EXPECT_EQ(r.moduleForPath("/posx"), nullptr);
}

TEST_F(ShellFixture, SetsUpEachEnabledModuleOnceOrdersByMenuOrderAndKnowsItsHome)
{
    ModuleRegistry r;
    EXPECT_EQ(r.homePath(), "/") << "no home module yet";
    std::map<QString, int> runs;
    auto counted = [&](const char *id, const char *path, std::optional<bool> enabled = std::nullopt,
                       std::optional<int> menuOrder = std::nullopt) {
        AppModule m;
        m.id = id;
        m.path = path;
        m.enabled = enabled;
        m.menuOrder = menuOrder;
        // The id is captured by value because m is gone by the time the setup runs, while the
        // counter is shared by reference. A replacement built with the same id adds to the same
        // count, so a second setup would show up as 2.
        m.setup = [&runs, id = m.id](Services &) { ++runs[id]; };
        return m;
    };
    r.registerModule(counted("a", "/a"));
    r.registerModule(counted("off", "/off", false));
    r.registerModule(counted("b", "/b"));
    r.registerModule(counted("first", "/first", std::nullopt, -1));  // placed ahead of earlier ones
    QStringList ids;
    for (const AppModule *m : r.getModules()) ids << m->id;
    // The order of -1 goes ahead of modules that have none, "a" and "b" keep the order they were
    // registered in, and the disabled "off" is not listed.
    EXPECT_EQ(ids, (QStringList{"first", "a", "b"}));

    r.setUp(*ctx);
    r.setUp(*ctx);
    r.registerModule(counted("a", "/a"));  // a replacement keeps its place and is not set up again
    r.setUp(*ctx);
    // After three calls of setUp each enabled module has run once. "off" has no entry at all,
    // since its setup would have created one.
    EXPECT_EQ(runs, (std::map<QString, int>{{"a", 1}, {"b", 1}, {"first", 1}}));
    EXPECT_EQ(r.getModules()[1]->id, "a");

    r.setHome("b");
    EXPECT_EQ(r.homePath(), "/b");
    // Setting a disabled module as home is accepted; it is homePath that falls back to "/", the
    // same answer as with no home set.
    r.setHome("off");
    EXPECT_EQ(r.homePath(), "/") << "a disabled module is no home";

    // The point of sale's register is the module's own service, made by its setup.
    ASSERT_NE(ctx->pos, nullptr);
}

TEST_F(ShellFixture, MenusAndFramesComeFromTheModuleRecords)
{
    // Modules the shell has never heard of: a link after the drop-downs and a full-screen
    // module behind a bar button; "crm" becomes the home.
    AppModule agenda;
    agenda.id = "agenda";
    agenda.title = "Agenda";
    agenda.path = "/agenda";
    agenda.placement = ModulePlacement::BarEnd;
    ctx->modules->registerModule(agenda);
    AppModule kiosk;
    kiosk.id = "kiosk";
    kiosk.title = "Autoservicio";
    kiosk.barLabel = "Kiosco";
    kiosk.path = "/kiosk";
    kiosk.placement = ModulePlacement::BarButton;
    kiosk.chrome = ModuleChrome::FullScreen;
    kiosk.component = [](AppContext &, QWidget *parent) -> QWidget * { return new QLabel("kiosco", parent); };
    ctx->modules->registerModule(kiosk);
    // A group of its own, declared by the module: a drop-down at its place among the others.
    AppModule campaigns;
    campaigns.id = "campaigns";
    campaigns.title = "Campañas";
    campaigns.path = "/campaigns";
    // The expected bar below shows where 25 falls: after "Análisis" and before "Vantaro".
    campaigns.group = {.name = "marketing", .label = "Marketing", .order = 25};
    ctx->modules->registerModule(campaigns);
    // Set before the shell is built, because the shell turns the start path "/" into the home
    // path, as the path check below shows.
    ctx->modules->setHome("crm");

    loginAs("Administrador", {});
    AppShell shell(*ctx);
    shell.resize(1280, 832);
    shell.show();
    EXPECT_EQ(ctx->router->path(), "/crm");

    // Left to right: the start links, the drop-downs in their order, the end links.
    std::vector<std::pair<int, QString>> bar;
    // A widget's own x is relative to its parent, so the positions are mapped to the shell to make
    // links and drop-downs comparable. Sorting the pairs then gives the order seen on screen,
    // whatever order the children were created in.
    for (auto *b : shell.findChildren<QPushButton *>("NavLink")) bar.emplace_back(b->mapTo(&shell, QPoint()).x(), b->text());
    for (auto *d : shell.findChildren<NavDropdown *>()) bar.emplace_back(d->mapTo(&shell, QPoint()).x(), d->property("group").toString());
    std::sort(bar.begin(), bar.end());
    QStringList order;
    for (const auto &[x, text] : bar) order << text;
    EXPECT_EQ(order, (QStringList{"Inicio", "Operaciones", "Análisis", "Marketing", "Vantaro", "CRM", "Agenda"}));
    ASSERT_NE(dropdown(shell, "Marketing"), nullptr);
    EXPECT_EQ(menuTitles(dropdown(shell, "Marketing")->menuWidget()), (QStringList{"Campañas"}));

    QStringList buttons;
    QPushButton *kioskButton = nullptr;
    // The bar buttons share one object name, so the kiosk's has to be picked out by its text.
    for (auto *b : shell.findChildren<QPushButton *>("PosButton")) {
        buttons << b->text();
        if (b->text() == "Kiosco") kioskButton = b;
    }
    // The button takes the barLabel "Kiosco", not the title "Autoservicio".
    EXPECT_EQ(buttons, (QStringList{"POS", "Kiosco"}));
    ASSERT_NE(kioskButton, nullptr);
    QTest::mouseClick(kioskButton, Qt::LeftButton);
    EXPECT_EQ(ctx->router->path(), "/kiosk");
    EXPECT_TRUE(shell.isFullScreen());
    auto *exit = shell.findChild<QPushButton *>("ExitFullScreen");
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->text(), "←  Salir del Kiosco");
    // Goes straight from one full-screen module to another. The exit button found earlier stays in
    // use and only its text changes.
    ctx->router->navigate("/pos");
    EXPECT_EQ(exit->text(), "←  Salir del POS");
    QTest::mouseClick(exit, Qt::LeftButton);
    EXPECT_EQ(ctx->router->path(), "/crm") << "the way out leads home";
    EXPECT_FALSE(shell.isFullScreen());
}

TEST_F(ShellFixture, MenusFollowPermissions)
{
    loginAs("Cajero", {"sell.view"});
    AppShell shell(*ctx);
    ASSERT_NE(dropdown(shell, "Operaciones"), nullptr);
    EXPECT_EQ(menuTitles(dropdown(shell, "Operaciones")->menuWidget()),
              (QStringList{"Ventas", "Productos", "Contactos", "Compras", "Transferencias", "Ajuste de stock", "Gastos"}));
    // Without profit_loss_report.view there are no reports; ageing needs sell.view.
    EXPECT_EQ(menuTitles(dropdown(shell, "Análisis")->menuWidget()), (QStringList{"Saldo antigüedad"}));
    EXPECT_EQ(menuTitles(dropdown(shell, "Vantaro")->menuWidget()),
              (QStringList{"Delivery", "Ecommerce", "Cupones", "Encuestas", "Notificaciones"}));
    // mid(1) leaves out the entry ahead of the first separator, whose text is not checked here.
    const QStringList user = menuTitles(shell.userMenu()->menuWidget());
    EXPECT_EQ(user.mid(1), (QStringList{"—", "Usuarios", "Configuraciones", "Diagnóstico", "—", "Cerrar sesión"}));

    ctx->session->setPermissions({});
    // No events are processed in between, so the old drop-down has to leave the shell's children
    // within the setPermissions call. One that was only queued for deletion would still be found.
    EXPECT_EQ(dropdown(shell, "Análisis"), nullptr);  // no visible item, no drop-down

    // The role is matched without regard to case, and it opens "Reportes" although the permission
    // list is empty.
    loginAs("ADMINISTRADOR", {});
    EXPECT_EQ(menuTitles(dropdown(shell, "Análisis")->menuWidget()), (QStringList{"Saldo antigüedad", "Reportes"}));
}

TEST_F(ShellFixture, UserMenuWithoutSystemItemsHasNoFirstSeparator)
{
    loginAs("Cajero", {}, "");
    // Puts the three system items behind a permission the cashier lacks. This happens before the
    // shell is built, so its menu never holds them. Their separator has to go with them, or two
    // dashes would stand in a row.
    for (const char *id : {"users", "settings", "diagnostics"}) {
        AppModule m = *ctx->modules->getModule(id);
        m.permission = QStringLiteral("never.granted");
        ctx->modules->registerModule(m);
    }
    AppShell shell(*ctx);
    EXPECT_EQ(menuTitles(shell.userMenu()->menuWidget()).mid(1), (QStringList{"—", "Cerrar sesión"}));
    EXPECT_EQ(shell.userMenu()->text(), "U");  // a user without names is "Usuario"
    EXPECT_EQ(UserMenu::initial(""), "?");
    // No user at all gives "?", unlike a signed-in user without a name, who gives "U".
    EXPECT_EQ(UserMenu::initial(displayName(std::nullopt)), "?");
    EXPECT_EQ(UserMenu::initial("ana"), "A");
}

TEST_F(ShellFixture, GateDeniesWithTheModuleTitleAndLinksHome)
{
    loginAs("Cajero", {});
    // Navigates before the shell exists, so the shell has to open on the path it finds.
    ctx->router->navigate("/ageing");
    AppShell shell(*ctx);
    ModuleGate *gate = shell.currentGate();
    ASSERT_NE(gate, nullptr);
    EXPECT_TRUE(gate->isDenied());
    QStringList texts;
    for (auto *l : gate->findChildren<QLabel *>()) texts << l->text();
    EXPECT_TRUE(texts.contains("Sin permiso"));
    EXPECT_TRUE(texts.contains("Tu usuario no tiene permiso para acceder a \"Saldo antigüedad\". Pídele a un administrador que te lo habilite."));
    EXPECT_EQ(ctx->router->path(), "/ageing");  // a denial, never a redirect

    // Permissions that arrive later open the module in place.
    ctx->session->setPermissions({"sell.view"});
    // This is the gate taken before the permission arrived: it has to update itself, since a
    // replacement would leave this pointer dangling.
    EXPECT_FALSE(gate->isDenied());
    // Takes the permission away again to bring the denial back, and only then looks for its
    // button.
    ctx->session->setPermissions({});
    QPushButton *home = nullptr;
    for (auto *b : gate->findChildren<QPushButton *>())
        if (b->text() == "Volver al inicio") home = b;
    ASSERT_NE(home, nullptr);
    QTest::mouseClick(home, Qt::LeftButton);
    EXPECT_EQ(ctx->router->path(), "/dashboard");
}

TEST_F(ShellFixture, UnknownPathsReplaceToDashboardAndPosPathsUseThePosFrame)
{
    loginAs("Administrador", {});
    AppShell shell(*ctx);
    EXPECT_EQ(ctx->router->path(), "/dashboard");  // the start path "/"
    // A single entry shows that "/" was replaced and not followed by a second one, so going back
    // cannot land on it.
    EXPECT_EQ(ctx->router->history().size(), 1);

    ctx->router->navigate("/no-such-module/x");
    EXPECT_EQ(ctx->router->path(), "/dashboard");
    // Navigating added "/no-such-module/x" as a second entry, which the fallback then replaced.
    // The path appears twice because the first "/dashboard" was already there.
    EXPECT_EQ(ctx->router->history(), (QStringList{"/dashboard", "/dashboard"}));

    // The bare path, a deeper one and one with a trailing slash all have to reach the same module
    // and frame.
    for (const char *p : {"/pos", "/pos/registro/4", "/pos/"}) {
        ctx->router->navigate(p);
        EXPECT_TRUE(shell.isFullScreen()) << p;
        EXPECT_EQ(shell.currentGate()->module().id, "pos") << p;
    }
    ctx->router->navigate("/products");
    EXPECT_FALSE(shell.isFullScreen());
    EXPECT_EQ(shell.currentGate()->module().id, "products");
}

TEST_F(ShellFixture, DropDownHighlightsFollowThePathAndMenusCloseOnNavigation)
{
    loginAs("Administrador", {});
    AppShell shell(*ctx);
    NavDropdown *ops = dropdown(shell, "Operaciones");
    ASSERT_NE(ops, nullptr);
    EXPECT_FALSE(ops->isHighlighted());
    ctx->router->navigate("/contacts/12");
    EXPECT_TRUE(ops->isHighlighted());
    EXPECT_FALSE(dropdown(shell, "Vantaro")->isHighlighted());

    // The position does not matter here. The menu is opened so that the navigation below, made
    // without a click in it, has something to close.
    ops->menuWidget()->popup(QPoint(0, 0));
    EXPECT_TRUE(ops->menuWidget()->isVisible());
    ctx->router->navigate("/dashboard");
    EXPECT_FALSE(ops->menuWidget()->isVisible());
}

TEST_F(ShellFixture, LoggingOutKeepsThePathForTheNextLogin)
{
    RootView root(*ctx);
    root.show();
    // No token stored: the first appearance ends at the login screen.
    WAIT_TRUE(ctx->session->status() == SessionStatus::Guest);
    EXPECT_EQ(root.currentWidget(), root.loginScreen());

    loginAs("Administrador", {});
    // The shell is there as soon as the session is authenticated, without waiting.
    ASSERT_NE(root.shell(), nullptr);
    ctx->router->navigate("/settings");
    blockOn(ctx->session->logout());
    EXPECT_EQ(root.currentWidget(), root.loginScreen());
    // Another role with no permissions: the path is kept by the router in the context, not by the
    // user or the shell.
    loginAs("Cajero", {});
    WAIT_TRUE(root.shell() != nullptr && root.currentWidget() == root.shell());
    EXPECT_EQ(ctx->router->path(), "/settings");
    EXPECT_EQ(root.shell()->currentGate()->module().id, "settings");
}

TEST_F(ShellFixture, AStartRouteOpensOnceSignedInAndAnUnknownOneFallsBackHomeWithALogLine)
{
    // Reads the log afresh on every call. Entries pile up over the cases, so the loop compares the
    // count before and after instead of expecting a total.
    auto routerWarnings = [&] {
        QStringList out;
        for (const LogEntry &e : ctx->logger->entries())
            if (e.level == LogLevel::Warn && e.scope == "router") out << e.message;
        return out;
    };
    struct Case {
        QString route, opened;
        bool warned;
    };
    // A missing leading slash is added, as in "sales/12", and deeper paths are kept whole.
    // "/salesforce" counts as unknown although it begins like "/sales".
    const Case cases[] = {
        {"/sales", "/sales", false},
        {"sales/12", "/sales/12", false},
        {"/pos/registro/4", "/pos/registro/4", false},
        {"/no-such-module", "/dashboard", true},
        {"/salesforce", "/dashboard", true},
    };
    for (const Case &c : cases) {
        // Resets the path, so that the "/dashboard" left by one fallback cannot make the next case
        // pass. No shell exists during this loop, so the path comes from openStartRoute alone.
        ctx->router->replace("/");
        const qsizetype before = routerWarnings().size();
        openStartRoute(*ctx, c.route);
        EXPECT_EQ(ctx->router->path(), c.opened) << c.route.toStdString();
        EXPECT_EQ(routerWarnings().size() - before, c.warned ? 1 : 0) << c.route.toStdString();
        if (c.warned) EXPECT_TRUE(routerWarnings().last().contains(c.route)) << routerWarnings().last().toStdString();
    }
    ctx->router->replace("/");
    openStartRoute(*ctx, "");
    EXPECT_EQ(ctx->router->path(), "/") << "no route given: the usual start";

    // The route waits for the sign-in, then opens in the shell.
    openStartRoute(*ctx, "/sales");
    RootView root(*ctx);
    root.show();
    WAIT_TRUE(ctx->session->status() == SessionStatus::Guest);
    EXPECT_EQ(root.currentWidget(), root.loginScreen());
    loginAs("Administrador", {});
    WAIT_TRUE(root.shell() != nullptr && root.currentWidget() == root.shell());
    // The route was given before the root view existed and has to survive the login screen,
    // instead of giving way to the home path.
    EXPECT_EQ(ctx->router->path(), "/sales");
    EXPECT_EQ(root.shell()->currentGate()->module().id, "sales");
}

TEST_F(ShellFixture, LooksRightAtBothWindowSizes)
{
    // Declared before the widgets, so the theme is in place when they are built and outlives them.
    ThemedApp theme;
    loginAs("Administrador", {}, "Ana López");
    AppShell shell(*ctx);
    LoginScreen login(*ctx);
    for (const QSize size : {QSize(1280, 832), QSize(1040, 680)}) {
        const QString tag = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        shell.resize(size);
        shell.show();
        // The second pass begins offline, because the first one ended that way.
        ctx->device->setOnline(true);
        shoot(shell, "shell-" + tag);
        ctx->device->setOnline(false);
        ctx->router->navigate("/pos");
        shoot(shell, "shell-pos-offline-" + tag);
        ctx->router->navigate("/ageing");
        ctx->session->setPermissions({});
        // The path is already "/ageing", so signing in as a cashier without permissions turns that
        // page into the denial.
        loginAs("Cajero", {});
        shoot(shell, "shell-denied-offline-" + tag);
        // Brings back the administrator and the dashboard, so the next size starts from the same
        // state.
        loginAs("Administrador", {}, "Ana López");
        ctx->router->navigate("/dashboard");
        login.resize(size);
        login.show();
        shoot(login, "login-" + tag);
    }
    // The pill's words fit from 1024 px up; the minimum window is 1040.
    EXPECT_FALSE(shell.findChild<QWidget *>("OfflinePill")->isHidden());
}
