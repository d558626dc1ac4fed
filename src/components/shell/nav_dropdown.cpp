#include "components/shell/nav_dropdown.h"

#include "core/modules/module_registry.h"
#include "core/router.h"

#include <QMenu>
#include <QStyle>

namespace tdx {

NavDropdown::NavDropdown(const QString &label, std::vector<const AppModule *> items, Router *router, QWidget *parent)
    : QToolButton(parent), m_items(std::move(items)), m_router(router)
{
    setObjectName(QStringLiteral("NavDropdown"));
    setText(label + QStringLiteral("  ▾"));
    setCursor(Qt::PointingHandCursor);
    // A drawn menu: it closes on a press outside it and on Escape by itself.
    m_menu = new QMenu(this);
    for (const AppModule *m : m_items) {
        QAction *a = m_menu->addAction(m->title);
        a->setIconText(m->icon);
        a->setData(m->path);
        const QString path = m->path;
        connect(a, &QAction::triggered, this, [this, path] { m_router->navigate(path); });
    }
    setMenu(m_menu);
    setPopupMode(QToolButton::InstantPopup);
    connect(m_menu, &QMenu::aboutToShow, this, [this] { setProperty("active", true), style()->unpolish(this), style()->polish(this); });
    connect(m_menu, &QMenu::aboutToHide, this, [this] { QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection); });
    connect(router, &Router::pathChanged, this, [this] {
        m_menu->close();
        refresh();
    });
    refresh();
}

bool NavDropdown::isHighlighted() const
{
    if (m_menu->isVisible()) return true;
    for (const AppModule *m : m_items)
        if (m_router->path().startsWith(m->path)) return true;
    return false;
}

void NavDropdown::refresh()
{
    setProperty("active", isHighlighted());
    style()->unpolish(this);
    style()->polish(this);
}

} // namespace tdx
