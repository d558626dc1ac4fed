// The top bar's menus: icons, a highlight that follows the open menu or the route only, and a
// user menu that opens inside the window.
#include "components/shell/app_shell.h"
#include "components/shell/nav_dropdown.h"
#include "components/shell/user_menu.h"
#include "core/app_context.h"
#include "core/modules/module_registry.h"
#include "core/router.h"
#include "sim/erp_sim.h"
#include "support/temp_dir.h"
#include "ui/sim_context.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "support/wait.h"

#include "ui/themed.h"

using namespace tdx;

namespace {

// Only these four fields are set and the rest keep AppModule's defaults, so a test that needs a
// group or a component adds it afterwards, as the top bar test does.
AppModule module(const char *id, const char *title, const char *icon, const char *path)
{
    AppModule m;
    m.id = QString::fromUtf8(id);
    m.title = QString::fromUtf8(title);
    m.icon = QString::fromUtf8(icon);
    m.path = QString::fromUtf8(path);
    return m;
}

// The menus are given the addresses of these modules and of the router. The widgets are locals of
// the test bodies, so they are destroyed before the fixture they point into, and each test starts
// again from a fresh router.
struct MenusFixture : ::testing::Test {
    Router router{QStringLiteral("/dashboard")};
    AppModule sales = module("sales", "Ventas", "receipt_long", "/sales");
    AppModule stock = module("stock-adjustment", "Ajuste de stock", "tune", "/stock-adjustment");
    AppModule reports = module("reports", "Reportes", "bar_chart", "/reports");
    AppModule users = module("users", "Usuarios", "manage_accounts", "/users");
};

} // namespace

TEST_F(MenusFixture, DropDownsShowIconsAndHighlightOnlyWhileOpenOrOnTheirRoute)
{
    QWidget bar;
    auto *lay = new QHBoxLayout(&bar);
    auto *ops = new NavDropdown("Operaciones", {&sales, &stock}, &router, &bar);
    auto *analysis = new NavDropdown("Análisis", {&reports}, &router, &bar);
    lay->addWidget(ops);
    lay->addWidget(analysis);
    bar.show();

    for (QAction *a : ops->menuWidget()->actions()) EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();

    // A property that was never set also reads as false here, so the EXPECT_FALSE lines mean
    // something only together with the EXPECT_TRUE ones.
    auto active = [](NavDropdown *d) { return d->property("active").toBool(); };
    EXPECT_FALSE(active(ops));

    // Opened and closed without choosing: back to the route's say.
    ops->menuWidget()->popup(ops->mapToGlobal(QPoint(0, ops->height())));
    // popup() returns while the menu is still open. The path is still "/dashboard", which belongs
    // to neither group, so only the open menu can light the button.
    EXPECT_TRUE(active(ops));
    ops->menuWidget()->hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(active(ops)) << "a closed menu leaves no highlight behind";

    // Chosen from the menu: the group of the new route lights, no other.
    ops->menuWidget()->popup(ops->mapToGlobal(QPoint(0, ops->height())));
    // Index 1 is the stock module, the second in the list given to the constructor. The item is
    // triggered in code, without a mouse event.
    ops->menuWidget()->actions()[1]->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ops->menuWidget()->isVisible());
    EXPECT_EQ(router.path(), "/stock-adjustment");
    EXPECT_TRUE(active(ops));
    EXPECT_FALSE(active(analysis));

    // A path that only starts like an item's is not under it.
    router.navigate("/salesforce");
    EXPECT_FALSE(active(ops));
    router.navigate("/sales/12");
    // "/sales/12" goes on with a slash after "/sales" and so counts as under it, while
    // "/salesforce" shares the same first letters but has no slash there.
    EXPECT_TRUE(active(ops));
}

TEST_F(MenusFixture, TheUserMenuOpensInsideTheWindowWithItsIcons)
{
    ThemedApp theme;
    QWidget window;
    auto *lay = new QHBoxLayout(&window);
    // The stretch takes up the free width and pushes the avatar to the right edge, where a menu
    // aligned with its left side would run out of the window.
    lay->addStretch(1);
    auto *avatar = new UserMenu("Ana López", {&users}, &router, &window);
    lay->addWidget(avatar);
    // The window is as narrow as allowed and placed left of the screen's edge, so that only the
    // window, not the screen, can keep a menu hung from the avatar's left edge inside it.
    window.setGeometry(-400, 40, 1040, 680);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QRect shown;
    // Queued before the click, because a click that opens the menu in a nested event loop returns
    // only once the menu is closed. The callback then runs inside that loop, notes the geometry
    // while the menu is open and closes it.
    QTimer::singleShot(0, avatar, [&] {
        shown = avatar->menuWidget()->geometry();
        avatar->menuWidget()->close();
    });
    QTest::mouseClick(avatar, Qt::LeftButton);
    // A default QRect is null, which here stands for "not recorded yet".
    WAIT_TRUE(!shown.isNull());
    // A popup's geometry is in global coordinates, so the window's own area is mapped to them
    // before the two are compared.
    const QRect inside(window.mapToGlobal(QPoint(0, 0)), window.size());
    EXPECT_TRUE(inside.contains(shown)) << "menu " << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                        << shown.height() << " window " << inside.x() << ".." << inside.right();
    EXPECT_GE(shown.top(), avatar->mapToGlobal(QPoint(0, avatar->height())).y()) << "below the avatar";

    // Stays false when the item is missing too, so the check covers both its presence and its
    // icon.
    bool icons = false;
    for (QAction *a : avatar->menuWidget()->actions())
        if (a->text() == "Usuarios") icons = !a->icon().isNull();
    EXPECT_TRUE(icons);
}

TEST(TopBar, TheOfflinePillFitsAtTheMinimumWindowWidth)
{
    ThemedApp theme;
    test::TempDir dir;
    sim::ErpSim sim;
    sim.start();
    auto ctx = test::simContext(dir.path(), sim);
    // An administrator's bar: every group of the menu holds items.
    namespace G = menu_groups;
    struct Item {
        const char *id, *title, *icon, *path;
        MenuGroup group;
    };
    const Item items[] = {
        {"pos", "Punto de venta", "point_of_sale", "/pos", G::principal()},
        {"dashboard", "Inicio", "dashboard", "/dashboard", G::principal()},
        {"crm", "CRM", "forum", "/crm", G::principal()},
        {"sales", "Ventas", "receipt_long", "/sales", G::operations()},
        {"stock-adjustment", "Ajuste de stock", "tune", "/stock-adjustment", G::operations()},
        {"ageing", "Saldo antigüedad", "hourglass_bottom", "/ageing", G::analysis()},
        {"reports", "Reportes", "bar_chart", "/reports", G::analysis()},
        {"delivery", "Delivery", "local_shipping", "/delivery", G::vantaro()},
        {"users", "Usuarios", "manage_accounts", "/users", G::system()},
    };
    for (const Item &i : items) {
        AppModule m = module(i.id, i.title, i.icon, i.path);
        m.group = i.group;
        // An empty page, so that no module's content adds to the minimum width measured below.
        m.component = [](AppContext &, QWidget *parent) { return new QWidget(parent); };
        ctx->modules->registerModule(std::move(m));
    }
    AuthUser u;
    u.id = 7;
    u.role = QStringLiteral("Administrador");
    u.name = QStringLiteral("Ana López");
    ctx->session->becomeAuthenticated(u, QStringLiteral("t1"), std::nullopt, {});
    ctx->router->navigate(QStringLiteral("/dashboard"));

    AppShell shell(*ctx);
    shell.resize(1040, 680);
    shell.show();
    ctx->device->setOnline(false);
    QCoreApplication::processEvents();
    auto *pill = shell.findChild<QWidget *>(QStringLiteral("OfflinePill"));
    ASSERT_NE(pill, nullptr);
    ASSERT_TRUE(pill->isVisible());
    // The label is found by its exact text and stays null if the wording changes, which stops the
    // test before the pointer is used.
    QLabel *words = nullptr;
    for (QLabel *l : pill->findChildren<QLabel *>())
        if (l->text() == QStringLiteral("Sin conexión · datos en caché")) words = l;
    ASSERT_NE(words, nullptr);
    EXPECT_TRUE(words->isVisible()) << "the words show from 1 024 px up";
    EXPECT_EQ(shell.width(), 1040) << "the bar does not push the window wider";
    // A top-level layout can widen its window to fit its minimum, so the hint is checked as well
    // as the actual width.
    EXPECT_LE(shell.minimumSizeHint().width(), 1040);
    EXPECT_GE(words->width(), words->sizeHint().width()) << "the words are not cut";
    const QRect inBar(pill->mapTo(&shell, QPoint(0, 0)), pill->size());
    EXPECT_LE(inBar.right(), shell.width()) << "the pill is not pushed off the window";
    shoot(shell, "shell-admin-offline-1040x680");
}
