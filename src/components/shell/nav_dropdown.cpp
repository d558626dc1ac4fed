#include "components/shell/nav_dropdown.h"

#include "components/ui/icon.h"
#include "core/modules/module_registry.h"
#include "core/router.h"

#include <QCursor>
#include <QMenu>
#include <QStyle>

#include <algorithm>

namespace tdx {

NavDropdown::NavDropdown(const QString &label, std::vector<const AppModule *> items, Router *router, QWidget *parent)
    : QToolButton(parent), m_items(std::move(items)), m_router(router)
{
    setObjectName(QStringLiteral("NavDropdown"));
    setText(label + QStringLiteral(" ▾"));
    setCursor(Qt::PointingHandCursor);
    // A drawn menu: it closes on a press outside it and on Escape by itself.
    m_menu = new QMenu(this);
    for (const AppModule *m : m_items) {
        QAction *a = m_menu->addAction(materialIcon(m->icon, 18, QColor(0xb8, 0xbe, 0xca)), m->title);
        a->setData(m->path);
        const QString path = m->path;
        connect(a, &QAction::triggered, this, [this, path] { m_router->navigate(path); });
    }
    // Opened by hand rather than as the button's own menu, like the user menu: under the button
    // and kept inside the window.
    connect(this, &QToolButton::clicked, this, [this] {
        if (m_menu->isVisible()) return;
        const QWidget *w = window();
        const QRect area(w->mapToGlobal(QPoint(0, 0)), w->size());
        QPoint at = mapToGlobal(QPoint(0, height() + 4));
        at.setX(std::max(area.left(), std::min(at.x(), area.right() - m_menu->sizeHint().width())));
        m_menu->popup(at);
    });
    // Highlighted while the menu is open, else only by the route.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        m_open = true;
        refresh();
    });
    connect(m_menu, &QMenu::aboutToHide, this, [this] {
        m_open = false;
        // The pointer went into the menu and may never have left the button as far as the
        // button knows: its hover look would stay on. It is set from where the pointer is.
        setAttribute(Qt::WA_UnderMouse, rect().contains(mapFromGlobal(QCursor::pos())));
        refresh();
    });
    connect(router, &Router::pathChanged, this, [this] {
        m_menu->close();
        refresh();
    });
    refresh();
}

bool NavDropdown::isHighlighted() const
{
    if (m_open) return true;
    for (const AppModule *m : m_items)
        if (Router::isUnder(m_router->path(), m->path)) return true;
    return false;
}

void NavDropdown::refresh()
{
    setProperty("active", isHighlighted());
    style()->unpolish(this);
    style()->polish(this);
    update();
}

} // namespace tdx
