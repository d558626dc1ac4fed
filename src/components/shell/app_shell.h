#pragma once
// The frame around every module screen: the navigation bar (or a full-screen module's compact
// bar) and the content. Menus, frames and routes come from the module registry.
#include "components/shell/module_gate.h"

#include <QPointer>
#include <QWidget>
#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace tdx {

struct AppContext;
struct AppModule;
class ModuleGate;
class NavDropdown;
class SyncBadge;
class UserMenu;

class AppShell : public QWidget {
    Q_OBJECT
public:
    explicit AppShell(AppContext &ctx, QWidget *parent = nullptr);

    // A full-screen module is showing (navigation hidden).
    bool isFullScreen() const { return m_fullScreen; }
    ModuleGate *currentGate() const { return m_gate; }
    SyncBadge *syncBadge() const { return m_fullScreen ? m_fullBadge : m_badge; }
    UserMenu *userMenu() const { return m_userMenu; }
    // The device's own network flag, shown as the no-network pill.
    void setDeviceOnline(bool online);
    bool deviceOnline() const { return m_deviceOnline; }

signals:
    void logoutRequested();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    // The no-network pill: the device has no route and the ERP does not answer either.
    void refreshOfflinePill();
    void route(const QString &path);
    void refreshBadges();
    void rebuildNav();
    void applyWidthRules();
    void refreshHighlights();
    bool canSee(const AppModule &m) const;

    AppContext &m_ctx;
    bool m_fullScreen = false;
    bool m_deviceOnline = true;

    QWidget *m_topBar = nullptr;
    QWidget *m_fullBar = nullptr;
    QPushButton *m_exit = nullptr;
    QHBoxLayout *m_navLayout = nullptr;
    QLabel *m_brandName = nullptr;
    SyncBadge *m_badge = nullptr;
    SyncBadge *m_fullBadge = nullptr;
    QWidget *m_offlinePill = nullptr;
    QLabel *m_offlineText = nullptr;
    QWidget *m_fullOfflinePill = nullptr;
    QLabel *m_fullUserName = nullptr;
    QWidget *m_rightSlot = nullptr;
    QHBoxLayout *m_rightLayout = nullptr;
    UserMenu *m_userMenu = nullptr;
    std::vector<QPushButton *> m_barButtons;

    QStackedWidget *m_content = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_fullHolder = nullptr;
    QPointer<ModuleGate> m_gate;
};

} // namespace tdx
