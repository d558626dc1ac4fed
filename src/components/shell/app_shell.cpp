/*
 * Builds the application's main frame and keeps it in line with the session, the route and the
 * connection. Two bars and two content holders exist from the start, and route() shows one of each
 * according to the module's chrome and puts a ModuleGate for that module inside. rebuildNav()
 * recreates the links, menus and user menu when the session changes, because what is visible
 * depends on permissions. Connection and sync signals end in refreshBadges() and
 * refreshOfflinePill(), which read the current state afresh instead of relying on signal
 * arguments. The constructor makes the first call of each itself, since signals report only later
 * changes.
 */
#include "components/shell/app_shell.h"

#include "components/shell/module_gate.h"
#include "components/shell/nav_dropdown.h"
#include "components/shell/sync_badge.h"
#include "components/shell/user_menu.h"
#include "components/ui/icon.h"
#include "core/app_context.h"
#include "host/async.h"
#include "lib/config.h"
#include "lib/outbox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace tdx {

namespace {
constexpr int kWindowButtonsInset = 80;  // the window's own buttons sit over this corner
constexpr int kBrandNameMinWidth = 768;
constexpr int kPillTextMinWidth = 1024;

void setActive(QWidget *w, bool active)
{
    // A widget that never had the property reads as false, so a new inactive link costs nothing.
    // On a real change the style has to be reapplied by hand, because Qt does not re-evaluate
    // property selectors in a style sheet by itself.
    if (w->property("active").toBool() == active) return;
    w->setProperty("active", active);
    w->style()->unpolish(w);
    w->style()->polish(w);
}

// Takes a widget out of the bar now and deletes it once the event that caused the
// rebuild (a menu click, say) has finished with it.
void retire(QWidget *w)
{
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
}

QWidget *makePill(const QString &text, QLabel **textOut, QWidget *parent)
{
    auto *pill = new QWidget(parent);
    pill->setObjectName(QStringLiteral("OfflinePill"));
    pill->setAttribute(Qt::WA_StyledBackground);
    pill->setFixedHeight(26);
    auto *lay = new QHBoxLayout(pill);
    lay->setContentsMargins(10, 3, 12, 3);
    lay->setSpacing(6);
    lay->addWidget(new IconLabel(QStringLiteral("wifi_off"), 15, pill));
    auto *label = new QLabel(text, pill);
    lay->addWidget(label);
    // textOut may be null. The caller passes it when it needs to hide the text on its own later
    // and leave the icon.
    if (textOut) *textOut = label;
    return pill;
}
} // namespace

AppShell::AppShell(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("AppShell"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Normal navigation bar.
    m_topBar = new QWidget(this);
    m_topBar->setObjectName(QStringLiteral("TopBar"));
    m_topBar->setAttribute(Qt::WA_StyledBackground);
    m_topBar->setFixedHeight(52);
    auto *bar = new QHBoxLayout(m_topBar);
    bar->setContentsMargins(kWindowButtonsInset, 0, 16, 0);
    bar->setSpacing(6);
    auto *badge = new QLabel(APP.name.left(1), m_topBar);
    badge->setObjectName(QStringLiteral("BrandBadge"));
    badge->setFixedSize(28, 28);
    badge->setAlignment(Qt::AlignCenter);
    m_brandName = new QLabel(QStringLiteral("Tiendix"), m_topBar);
    m_brandName->setObjectName(QStringLiteral("BrandName"));
    bar->addWidget(badge);
    bar->addWidget(m_brandName);
    bar->addSpacing(14);
    // The links have a layout of their own, so rebuildNav() can empty it completely without
    // touching the brand, the stretch or the right side.
    m_navLayout = new QHBoxLayout();
    m_navLayout->setSpacing(2);
    bar->addLayout(m_navLayout);
    bar->addStretch(1);
    m_rightSlot = new QWidget(m_topBar);
    m_rightLayout = new QHBoxLayout(m_rightSlot);
    m_rightLayout->setContentsMargins(0, 0, 0, 0);
    m_rightLayout->setSpacing(10);
    m_badge = new SyncBadge(m_rightSlot);
    m_offlinePill = makePill(QStringLiteral("Sin conexión · datos en caché"), &m_offlineText, m_rightSlot);
    // The badge and pill are permanent and come first. rebuildNav() appends the module buttons and
    // the user menu after them.
    m_rightLayout->addWidget(m_badge);
    m_rightLayout->addWidget(m_offlinePill);
    bar->addWidget(m_rightSlot);
    root->addWidget(m_topBar);

    // Full-screen bar (the sale screen's): no way out but the explicit button.
    m_fullBar = new QWidget(this);
    m_fullBar->setObjectName(QStringLiteral("TopBar"));
    m_fullBar->setAttribute(Qt::WA_StyledBackground);
    m_fullBar->setFixedHeight(46);
    auto *pbar = new QHBoxLayout(m_fullBar);
    pbar->setContentsMargins(kWindowButtonsInset, 0, 16, 0);
    pbar->setSpacing(10);
    m_exit = new QPushButton(m_fullBar);
    m_exit->setObjectName(QStringLiteral("ExitFullScreen"));
    m_exit->setProperty("variant", QStringLiteral("ghost"));
    m_exit->setCursor(Qt::PointingHandCursor);
    // The home path is looked up at the click, not fixed when the bar is built.
    connect(m_exit, &QPushButton::clicked, this, [this] { m_ctx.router->navigate(m_ctx.modules->homePath()); });
    pbar->addWidget(m_exit);
    pbar->addStretch(1);
    m_fullBadge = new SyncBadge(m_fullBar);
    m_fullOfflinePill = makePill(QStringLiteral("Sin conexión"), nullptr, m_fullBar);
    m_fullUserName = new QLabel(m_fullBar);
    m_fullUserName->setObjectName(QStringLiteral("FullScreenUserName"));
    pbar->addWidget(m_fullBadge);
    pbar->addWidget(m_fullOfflinePill);
    pbar->addWidget(m_fullUserName);
    root->addWidget(m_fullBar);

    // Content: scrolling for pages, fixed for full-screen modules (they lay themselves out).
    m_content = new QStackedWidget(this);
    m_content->setObjectName(QStringLiteral("ShellContent"));
    m_scroll = new QScrollArea(m_content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_fullHolder = new QWidget(m_content);
    m_fullHolder->setLayout(new QVBoxLayout);
    m_fullHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_content->addWidget(m_scroll);
    m_content->addWidget(m_fullHolder);
    root->addWidget(m_content, 1);

    // Both badges get the same handler, so a press does the same in either bar.
    for (SyncBadge *b : {m_badge, m_fullBadge})
        connect(b, &SyncBadge::pressed, this, [this] {
            // Both at once, neither awaited: a probe and a sync run.
            spawn(m_ctx.connectivity->check().then([](bool) {}));
            m_ctx.sync->syncInBackground();
        });
    connect(ctx.connectivity.get(), &Connectivity::serverChanged, this, &AppShell::refreshBadges);
    // The server's state feeds the pill as well as the badges, hence a second connection for the
    // same signal.
    connect(ctx.connectivity.get(), &Connectivity::serverChanged, this, &AppShell::refreshOfflinePill);
    connect(ctx.sync.get(), &SyncEngine::pendingChanged, this, &AppShell::refreshBadges);
    connect(ctx.sync.get(), &SyncEngine::syncingChanged, this, &AppShell::refreshBadges);
    connect(ctx.sync.get(), &SyncEngine::refusedChanged, this, &AppShell::refreshBadges);
    // A count that failed leaves the last one in place: the badge must not show it as the truth.
    connect(ctx.outbox.get(), &Outbox::problemChanged, this, &AppShell::refreshBadges);
    connect(ctx.device.get(), &DeviceNetwork::changed, this, &AppShell::setDeviceOnline);
    refreshBadges();

    rebuildNav();
    connect(ctx.session.get(), &Session::changed, this, &AppShell::rebuildNav);
    connect(ctx.router.get(), &Router::pathChanged, this, &AppShell::route);
    setDeviceOnline(ctx.device->isOnline());
    // Opens the page for the path the router already has. pathChanged must be connected by now:
    // for an unknown path route() only replaces it with the home path and returns, and leaves it
    // to that signal to bring it back.
    route(ctx.router->path());
}

bool AppShell::canSee(const AppModule &m) const
{
    // A module that names no permission is visible to everyone.
    return !m.permission || m_ctx.session->hasPermission(*m.permission);
}

void AppShell::rebuildNav()
{
    // takeAt() hands over the layout item but not the widget in it, so the two are disposed of
    // separately: the item at once, the widget through retire().
    while (QLayoutItem *item = m_navLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) retire(w);
        delete item;
    }
    const auto visible = m_ctx.modules->getVisibleModules([this](const AppModule &m) { return canSee(m); });
    // Keeps the order of the visible modules. An empty group name matches any group, which the
    // user menu's search below relies on.
    auto placed = [&](ModulePlacement where, const QString &group = {}) {
        std::vector<const AppModule *> out;
        for (const AppModule *m : visible)
            if (m->placement == where && (group.isEmpty() || m->group.name == group)) out.push_back(m);
        return out;
    };
    auto link = [this](const AppModule *m) {
        auto *b = new QPushButton(m->label(), m_topBar);
        b->setObjectName(QStringLiteral("NavLink"));
        b->setProperty("path", m->path);
        b->setCursor(Qt::PointingHandCursor);
        // The path is copied into the handler, so a click depends neither on the module pointer
        // nor on this loop's variables.
        const QString path = m->path;
        connect(b, &QPushButton::clicked, this, [this, path] { m_ctx.router->navigate(path); });
        m_navLayout->addWidget(b);
    };
    for (const AppModule *m : placed(ModulePlacement::BarStart)) link(m);
    // The drop-downs in their groups' order, each only with a visible item.
    const std::vector<MenuGroup> groups = m_ctx.modules->menuGroups();
    for (const MenuGroup &group : groups) {
        if (group.place != MenuGroupPlace::DropDown) continue;
        std::vector<const AppModule *> items = placed(ModulePlacement::GroupMenu, group.name);
        // Checked before a menu is made, so a user without permission for any of a group's modules
        // does not see its heading.
        if (items.empty()) continue;
        auto *dd = new NavDropdown(group.label, std::move(items), m_ctx.router.get(), m_topBar);
        dd->setProperty("group", group.label);
        m_navLayout->addWidget(dd);
    }
    for (const AppModule *m : placed(ModulePlacement::BarEnd)) link(m);

    // Right side: the bar's buttons and the user menu follow the badge and pill.
    for (QPushButton *b : m_barButtons) retire(b);
    m_barButtons.clear();
    if (m_userMenu) retire(m_userMenu), m_userMenu = nullptr;
    for (const AppModule *m : placed(ModulePlacement::BarButton)) {
        auto *b = new QPushButton(m->label(), m_rightSlot);
        // The theme's name for the bar's accented button.
        b->setObjectName(QStringLiteral("PosButton"));
        b->setProperty("path", m->path);
        b->setCursor(Qt::PointingHandCursor);
        const QString path = m->path;
        connect(b, &QPushButton::clicked, this, [this, path] { m_ctx.router->navigate(path); });
        m_rightLayout->addWidget(b);
        m_barButtons.push_back(b);
    }
    const QString name = displayName(m_ctx.session->user());
    std::vector<const AppModule *> userItems;
    // Selects by where the group is placed, not by its name, so several groups can feed the user
    // menu.
    for (const AppModule *m : placed(ModulePlacement::GroupMenu))
        if (m->group.place == MenuGroupPlace::UserMenu) userItems.push_back(m);
    m_userMenu = new UserMenu(name, std::move(userItems), m_ctx.router.get(), m_rightSlot);
    connect(m_userMenu, &UserMenu::logoutRequested, this, &AppShell::logoutRequested);
    m_rightLayout->addWidget(m_userMenu);
    m_fullUserName->setText(name);

    // The buttons are new and carry no active mark yet, although the path has not changed.
    refreshHighlights();
    applyWidthRules();
}

void AppShell::route(const QString &path)
{
    const AppModule *module = m_ctx.modules->moduleForPath(path);
    if (!module) {
        // Unknown paths (and "/") land on the home module without a history entry.
        const QString home = m_ctx.modules->homePath();
        // The comparison prevents an endless round of replacements when the home path itself has
        // no module.
        if (path != home) m_ctx.router->replace(home);
        return;
    }
    const bool fullScreen = module->chrome == ModuleChrome::FullScreen;
    // The test for a missing gate covers the first route. It also makes the condition below stop
    // early, before m_gate->module() is called on nothing.
    const bool modeChanged = fullScreen != m_fullScreen || !m_gate;
    m_fullScreen = fullScreen;
    m_topBar->setVisible(!fullScreen);
    m_fullBar->setVisible(fullScreen);
    // Modules are compared by address. Moving between paths of one module keeps the existing gate,
    // and with it the page's state. Only another module or a change of mode builds a new one.
    if (modeChanged || &m_gate->module() != module) {
        if (m_gate) m_gate->deleteLater();
        if (fullScreen) {
            m_exit->setText(QStringLiteral("←  Salir del %1").arg(module->label()));
            // Makes the scroll area let go of the old gate, which is already marked for deletion.
            // Coming from another full-screen module, it holds nothing to take.
            m_scroll->takeWidget();
            m_gate = new ModuleGate(m_ctx, *module, m_fullHolder);
            m_fullHolder->layout()->addWidget(m_gate);
            m_content->setCurrentWidget(m_fullHolder);
        } else {
            // Created without a parent because setWidget() makes the scroll area its owner.
            m_gate = new ModuleGate(m_ctx, *module);
            m_scroll->setWidget(m_gate);
            m_content->setCurrentWidget(m_scroll);
        }
    }
    refreshHighlights();
    // The value is unchanged. The call is there to choose the pill again, since m_fullScreen may
    // just have switched bars.
    setDeviceOnline(m_deviceOnline);
}

void AppShell::refreshHighlights()
{
    const QString path = m_ctx.router->path();
    for (int i = 0; i < m_navLayout->count(); ++i) {
        QWidget *w = m_navLayout->itemAt(i)->widget();
        // The layout also holds the drop-downs, which have no path of their own to compare, so
        // only the plain links are marked here.
        if (!w || w->objectName() != QLatin1String("NavLink")) continue;
        setActive(w, Router::isUnder(path, w->property("path").toString()));
    }
    for (QPushButton *b : m_barButtons) setActive(b, Router::isUnder(path, b->property("path").toString()));
}

void AppShell::refreshBadges()
{
    // The badge in the hidden bar is updated too, so it is already right when route() switches to
    // it.
    for (SyncBadge *b : {m_badge, m_fullBadge})
        b->setState(m_ctx.connectivity->server(), m_ctx.sync->pending(), m_ctx.sync->syncing(), m_ctx.sync->refused(),
                    m_ctx.outbox->readable());
}

void AppShell::setDeviceOnline(bool online)
{
    m_deviceOnline = online;
    refreshOfflinePill();
}

void AppShell::refreshOfflinePill()
{
    // The operating system may report no default route while the ERP answers (a VPN, a local
    // server): while it answers the program is online, and the badge alone says so.
    const bool offline = !m_deviceOnline && m_ctx.connectivity->server() != ServerStatus::Online;
    // At most one pill shows, the one in the visible bar. With the device offline but the server
    // answering, neither does. The same holds when the device is online and the server fails,
    // which is left to the badge.
    m_offlinePill->setVisible(offline && !m_fullScreen);
    m_fullOfflinePill->setVisible(offline && m_fullScreen);
}

void AppShell::applyWidthRules()
{
    // At a width of 900 the brand name shows but the pill is reduced to its icon. The full-screen
    // pill keeps its text at any width, as its label was not kept when it was made.
    const int w = window() ? window()->width() : width();
    m_brandName->setVisible(w >= kBrandNameMinWidth);
    m_offlineText->setVisible(w >= kPillTextMinWidth);
}

void AppShell::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    applyWidthRules();
}

} // namespace tdx
