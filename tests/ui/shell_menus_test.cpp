// The top bar's menus: icons, a highlight that follows the open menu or the route only, and a
// user menu that opens inside the window.
#include "components/shell/nav_dropdown.h"
#include "components/shell/user_menu.h"
#include "core/modules/module_registry.h"
#include "core/router.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "support/wait.h"

#include "ui/themed.h"

using namespace tdx;

namespace {

AppModule module(const char *id, const char *title, const char *icon, const char *path)
{
    AppModule m;
    m.id = QString::fromUtf8(id);
    m.title = QString::fromUtf8(title);
    m.icon = QString::fromUtf8(icon);
    m.path = QString::fromUtf8(path);
    return m;
}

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

    auto active = [](NavDropdown *d) { return d->property("active").toBool(); };
    EXPECT_FALSE(active(ops));

    // Opened and closed without choosing: back to the route's say.
    ops->menuWidget()->popup(ops->mapToGlobal(QPoint(0, ops->height())));
    EXPECT_TRUE(active(ops));
    ops->menuWidget()->hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(active(ops)) << "a closed menu leaves no highlight behind";

    // Chosen from the menu: the group of the new route lights, no other.
    ops->menuWidget()->popup(ops->mapToGlobal(QPoint(0, ops->height())));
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
    EXPECT_TRUE(active(ops));
}

TEST_F(MenusFixture, TheUserMenuOpensInsideTheWindowWithItsIcons)
{
    ThemedApp theme;
    QWidget window;
    auto *lay = new QHBoxLayout(&window);
    lay->addStretch(1);
    auto *avatar = new UserMenu("Ana López", {&users}, &router, &window);
    lay->addWidget(avatar);
    // The window is as narrow as allowed and placed left of the screen's edge, so that only the
    // window, not the screen, can keep a menu hung from the avatar's left edge inside it.
    window.setGeometry(-400, 40, 1040, 680);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QRect shown;
    QTimer::singleShot(0, avatar, [&] {
        shown = avatar->menuWidget()->geometry();
        avatar->menuWidget()->close();
    });
    QTest::mouseClick(avatar, Qt::LeftButton);
    WAIT_TRUE(!shown.isNull());
    const QRect inside(window.mapToGlobal(QPoint(0, 0)), window.size());
    EXPECT_TRUE(inside.contains(shown)) << "menu " << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                        << shown.height() << " window " << inside.x() << ".." << inside.right();
    EXPECT_GE(shown.top(), avatar->mapToGlobal(QPoint(0, avatar->height())).y()) << "below the avatar";

    bool icons = false;
    for (QAction *a : avatar->menuWidget()->actions())
        if (a->text() == "Usuarios") icons = !a->icon().isNull();
    EXPECT_TRUE(icons);
}
