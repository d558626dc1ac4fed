#pragma once
// The avatar at the right of the top bar and its menu.
#include <QToolButton>
#include <vector>

class QMenu;

namespace tdx {

struct AppModule;
class Router;

class UserMenu : public QToolButton {
    Q_OBJECT
public:
    UserMenu(const QString &displayName, std::vector<const AppModule *> systemItems, Router *router,
             QWidget *parent = nullptr);
    QMenu *menuWidget() const { return m_menu; }
    static QString initial(const QString &displayName);
    // Opens the menu under the avatar, right-aligned with it and inside the window.
    void openMenu();
    // Where the menu's top-left corner goes, in screen coordinates.
    QPoint menuPosition() const;

signals:
    void logoutRequested();

private:
    QMenu *m_menu;
};

} // namespace tdx
