/*
 * Builds the avatar button and the menu it opens: a header with the user's name, the system
 * modules and the logout entry. A click goes through openMenu, which asks menuPosition for a
 * screen point and pops the menu up there. Module entries navigate through the router, whose path
 * changes also close the menu, while logout is only passed on as a signal for the owner to act on.
 */
#include "components/shell/user_menu.h"

#include "components/ui/icon.h"
#include "core/modules/module_registry.h"
#include "core/router.h"

#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>

namespace tdx {

// Blank names give "?"; otherwise surrounding spaces are dropped first, so " ana" gives "A".
QString UserMenu::initial(const QString &displayName)
{
    const QString trimmed = displayName.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper();
}

UserMenu::UserMenu(const QString &displayName, std::vector<const AppModule *> systemItems, Router *router, QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("Avatar"));
    setText(initial(displayName));
    setFixedSize(32, 32);
    setCursor(Qt::PointingHandCursor);
    setToolTip(displayName);

    m_menu = new QMenu(this);
    auto *header = new QWidget(m_menu);
    auto *hl = new QVBoxLayout(header);
    hl->setContentsMargins(10, 6, 16, 6);
    hl->setSpacing(2);
    auto *name = new QLabel(displayName, header);
    name->setObjectName(QStringLiteral("UserMenuName"));
    auto *active = new QLabel(QStringLiteral("Sesión activa"), header);
    active->setObjectName(QStringLiteral("Muted"));
    hl->addWidget(name);
    hl->addWidget(active);
    auto *headerAction = new QWidgetAction(m_menu);
    // The action takes ownership of the header widget.
    headerAction->setDefaultWidget(header);
    m_menu->addAction(headerAction);

    // With no modules, the separator before the logout entry is enough.
    if (!systemItems.empty()) m_menu->addSeparator();
    for (const AppModule *m : systemItems) {
        QAction *a = m_menu->addAction(materialIcon(m->icon, 18, QColor(0xb8, 0xbe, 0xca)), m->title);
        a->setData(m->path);
        // The handler keeps its own copy of the path, so it doesn't reach back into the module
        // when triggered.
        const QString path = m->path;
        connect(a, &QAction::triggered, this, [router, path] { router->navigate(path); });
    }
    m_menu->addSeparator();
    QAction *logout = m_menu->addAction(QStringLiteral("Cerrar sesión"));
    logout->setObjectName(QStringLiteral("logout"));
    connect(logout, &QAction::triggered, this, &UserMenu::logoutRequested);

    // Placed by hand rather than by the button: the avatar sits at the window's right edge and
    // a menu hung from its left edge would open past the window.
    setAccessibleName(QStringLiteral("Menú de usuario"));
    connect(this, &QToolButton::clicked, this, &UserMenu::openMenu);
    connect(router, &Router::pathChanged, m_menu, &QMenu::close);
}

QPoint UserMenu::menuPosition() const
{
    // The size hint is used because a menu that has not been shown yet has no laid-out size.
    const QSize size = m_menu->sizeHint();
    constexpr int kGap = 6, kMargin = 8;
    // Right edges aligned under the avatar, kept inside the window.
    QPoint at = mapToGlobal(QPoint(width() - size.width(), height() + kGap));
    const QWidget *w = window();
    const QRect area(w->mapToGlobal(QPoint(0, 0)), w->size());
    // The lower bound must not pass the upper one, or std::clamp is undefined. In a window 1280
    // wide at x 0, a 200 wide menu may start at 1279 - 8 - 200 = 1071 at most; in one 180 wide
    // that would be -29, so the left margin of 8 wins.
    const int maxX = std::max(area.left() + kMargin, area.right() - kMargin - size.width());
    at.setX(std::clamp(at.x(), area.left() + kMargin, maxX));
    return at;
}

void UserMenu::openMenu()
{
    if (m_menu->isVisible()) return;
    m_menu->popup(menuPosition());
}

} // namespace tdx
