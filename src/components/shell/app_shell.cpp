#include "components/shell/app_shell.h"

#include "components/shell/module_gate.h"
#include "components/shell/nav_dropdown.h"
#include "components/shell/sync_badge.h"
#include "components/shell/user_menu.h"
#include "components/ui/icon.h"
#include "core/app_context.h"
#include "host/async.h"
#include "lib/config.h"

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
    m_rightLayout->addWidget(m_badge);
    m_rightLayout->addWidget(m_offlinePill);
    bar->addWidget(m_rightSlot);
    root->addWidget(m_topBar);

    // Point-of-sale bar: no way out of a sale but the explicit button.
    m_posBar = new QWidget(this);
    m_posBar->setObjectName(QStringLiteral("TopBar"));
    m_posBar->setAttribute(Qt::WA_StyledBackground);
    m_posBar->setFixedHeight(46);
    auto *pbar = new QHBoxLayout(m_posBar);
    pbar->setContentsMargins(kWindowButtonsInset, 0, 16, 0);
    pbar->setSpacing(10);
    auto *exit = new QPushButton(QStringLiteral("←  Salir del POS"), m_posBar);
    exit->setObjectName(QStringLiteral("ExitPos"));
    exit->setProperty("variant", QStringLiteral("ghost"));
    exit->setCursor(Qt::PointingHandCursor);
    connect(exit, &QPushButton::clicked, this, [this] { m_ctx.router->navigate(QStringLiteral("/dashboard")); });
    pbar->addWidget(exit);
    pbar->addStretch(1);
    m_posBadge = new SyncBadge(m_posBar);
    m_posOfflinePill = makePill(QStringLiteral("Sin conexión"), nullptr, m_posBar);
    m_posUserName = new QLabel(m_posBar);
    m_posUserName->setObjectName(QStringLiteral("PosUserName"));
    pbar->addWidget(m_posBadge);
    pbar->addWidget(m_posOfflinePill);
    pbar->addWidget(m_posUserName);
    root->addWidget(m_posBar);

    // Content: scrolling for modules, fixed for the point of sale.
    m_content = new QStackedWidget(this);
    m_content->setObjectName(QStringLiteral("ShellContent"));
    m_scroll = new QScrollArea(m_content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_posHolder = new QWidget(m_content);
    m_posHolder->setLayout(new QVBoxLayout);
    m_posHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_content->addWidget(m_scroll);
    m_content->addWidget(m_posHolder);
    root->addWidget(m_content, 1);

    for (SyncBadge *b : {m_badge, m_posBadge})
        connect(b, &SyncBadge::pressed, this, [this] {
            // Both at once, neither awaited: a probe and a sync run.
            spawn(m_ctx.connectivity->check().then([](bool) {}));
            m_ctx.sync->syncInBackground();
        });
    connect(ctx.connectivity.get(), &Connectivity::serverChanged, this, &AppShell::refreshBadges);
    connect(ctx.sync.get(), &SyncEngine::pendingChanged, this, &AppShell::refreshBadges);
    connect(ctx.sync.get(), &SyncEngine::syncingChanged, this, &AppShell::refreshBadges);
    connect(ctx.device.get(), &DeviceNetwork::changed, this, &AppShell::setDeviceOnline);
    refreshBadges();

    rebuildNav();
    connect(ctx.session.get(), &Session::changed, this, &AppShell::rebuildNav);
    connect(ctx.router.get(), &Router::pathChanged, this, &AppShell::route);
    setDeviceOnline(ctx.device->isOnline());
    route(ctx.router->path());
}

bool AppShell::canSee(const AppModule &m) const
{
    return !m.permission || m_ctx.session->hasPermission(*m.permission);
}

void AppShell::rebuildNav()
{
    while (QLayoutItem *item = m_navLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) retire(w);
        delete item;
    }
    const auto visible = m_ctx.modules->getVisibleModules([this](const AppModule &m) { return canSee(m); });
    auto has = [&](const QString &id) -> const AppModule * {
        for (const AppModule *m : visible)
            if (m->id == id) return m;
        return nullptr;
    };
    auto link = [this](const AppModule *m, const QString &label) {
        auto *b = new QPushButton(label, m_topBar);
        b->setObjectName(QStringLiteral("NavLink"));
        b->setProperty("path", m->path);
        b->setCursor(Qt::PointingHandCursor);
        const QString path = m->path;
        connect(b, &QPushButton::clicked, this, [this, path] { m_ctx.router->navigate(path); });
        m_navLayout->addWidget(b);
    };
    auto group = [&](const QString &label, ModuleGroup g) {
        std::vector<const AppModule *> items;
        for (const AppModule *m : visible)
            if (m->group == g) items.push_back(m);
        if (items.empty()) return;
        auto *dd = new NavDropdown(label, items, m_ctx.router.get(), m_topBar);
        dd->setProperty("group", label);
        m_navLayout->addWidget(dd);
    };
    if (const AppModule *d = has(QStringLiteral("dashboard"))) link(d, QStringLiteral("Inicio"));
    group(QStringLiteral("Operaciones"), ModuleGroup::Operacion);
    group(QStringLiteral("Análisis"), ModuleGroup::Analisis);
    group(QStringLiteral("Vantaro"), ModuleGroup::Vantaro);
    if (const AppModule *c = has(QStringLiteral("crm"))) link(c, QStringLiteral("CRM"));

    // Right side: POS button and user menu follow the badge and pill.
    if (m_posButton) retire(m_posButton), m_posButton = nullptr;
    if (m_userMenu) retire(m_userMenu), m_userMenu = nullptr;
    if (const AppModule *p = has(QStringLiteral("pos"))) {
        m_posButton = new QPushButton(QStringLiteral("POS"), m_rightSlot);
        m_posButton->setObjectName(QStringLiteral("PosButton"));
        m_posButton->setCursor(Qt::PointingHandCursor);
        const QString path = p->path;
        connect(m_posButton, &QPushButton::clicked, this, [this, path] { m_ctx.router->navigate(path); });
        m_rightLayout->addWidget(m_posButton);
    }
    std::vector<const AppModule *> system;
    for (const AppModule *m : visible)
        if (m->group == ModuleGroup::Sistema) system.push_back(m);
    const QString name = displayName(m_ctx.session->user());
    m_userMenu = new UserMenu(name, system, m_ctx.router.get(), m_rightSlot);
    connect(m_userMenu, &UserMenu::logoutRequested, this, &AppShell::logoutRequested);
    m_rightLayout->addWidget(m_userMenu);
    m_posUserName->setText(name);

    refreshHighlights();
    applyWidthRules();
}

void AppShell::route(const QString &path)
{
    const AppModule *module = m_ctx.modules->moduleForPath(path);
    if (!module) {
        // Unknown paths (and "/") land on the dashboard without a history entry.
        m_ctx.router->replace(QStringLiteral("/dashboard"));
        return;
    }
    const bool pos = module->id == QLatin1String("pos");
    const bool modeChanged = pos != m_posMode || !m_gate;
    m_posMode = pos;
    m_topBar->setVisible(!pos);
    m_posBar->setVisible(pos);
    if (modeChanged || &m_gate->module() != module) {
        if (m_gate) m_gate->deleteLater();
        if (pos) {
            m_scroll->takeWidget();
            m_gate = new ModuleGate(m_ctx, *module, m_posHolder);
            m_posHolder->layout()->addWidget(m_gate);
            m_content->setCurrentWidget(m_posHolder);
        } else {
            m_gate = new ModuleGate(m_ctx, *module);
            m_scroll->setWidget(m_gate);
            m_content->setCurrentWidget(m_scroll);
        }
    }
    refreshHighlights();
    setDeviceOnline(m_deviceOnline);
}

void AppShell::refreshHighlights()
{
    const QString path = m_ctx.router->path();
    for (int i = 0; i < m_navLayout->count(); ++i) {
        QWidget *w = m_navLayout->itemAt(i)->widget();
        if (!w || w->objectName() != QLatin1String("NavLink")) continue;
        setActive(w, Router::isUnder(path, w->property("path").toString()));
    }
    if (m_posButton) setActive(m_posButton, Router::isUnder(path, QStringLiteral("/pos")));
}

void AppShell::refreshBadges()
{
    for (SyncBadge *b : {m_badge, m_posBadge})
        b->setState(m_ctx.connectivity->server(), m_ctx.sync->pending(), m_ctx.sync->syncing());
}

void AppShell::setDeviceOnline(bool online)
{
    m_deviceOnline = online;
    m_offlinePill->setVisible(!online && !m_posMode);
    m_posOfflinePill->setVisible(!online && m_posMode);
}

void AppShell::applyWidthRules()
{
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
