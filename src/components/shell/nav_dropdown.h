#pragma once
// A top-bar button that opens a menu of modules, each with its icon.
#include <QToolButton>
#include <vector>

class QMenu;

namespace tdx {

struct AppModule;
class Router;

class NavDropdown : public QToolButton {
    Q_OBJECT
public:
    NavDropdown(const QString &label, std::vector<const AppModule *> items, Router *router, QWidget *parent = nullptr);
    QMenu *menuWidget() const { return m_menu; }
    // Highlighted while its menu is open or while the current path lies under one of its items,
    // and at no other time.
    bool isHighlighted() const;

private:
    void refresh();
    std::vector<const AppModule *> m_items;
    Router *m_router;
    QMenu *m_menu;
    bool m_open = false;
};

} // namespace tdx
