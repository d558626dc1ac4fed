// The one list of modules. A module with a folder under src/features registers itself from its
// <id>_module.cpp (a function register<Name>Module); the others stand as placeholders until their
// screens land. Adding a module is its folder plus one line below, `TDX_MODULE(Name);`, at its
// place in the menu order.
#include "app/modules.h"

#include "components/ui/placeholder_screen.h"
#include "core/app_context.h"

namespace tdx {

namespace {

struct Placeholder {
    const char *id, *title, *icon, *path;
    MenuGroup group;
    ModulePlacement placement = ModulePlacement::GroupMenu;
    bool offline = false;
    const char *permission = nullptr;
};

void placeholder(ModuleRegistry &registry, const Placeholder &p)
{
    const QString title = QString::fromUtf8(p.title);
    registry.registerModule({
        .id = QString::fromUtf8(p.id),
        .title = title,
        .icon = QString::fromUtf8(p.icon),
        .path = QString::fromUtf8(p.path),
        .component = [title](AppContext &, QWidget *parent) -> QWidget * { return new PlaceholderScreen(title, parent); },
        .permission = p.permission ? std::optional(QString::fromUtf8(p.permission)) : std::nullopt,
        .group = p.group,
        .offline = p.offline,
        .placement = p.placement,
    });
}

} // namespace

// Declares the folder's register<Name>Module where it is used and calls it on `r`, so the list
// needs no declarations of its own. A misspelt name fails to link.
#define TDX_MODULE(Name)                                        \
    do {                                                        \
        void register##Name##Module(ModuleRegistry &registry);  \
        register##Name##Module(r);                              \
    } while (false)

void registerCoreModules(ModuleRegistry &r)
{
    namespace G = menu_groups;
    using P = ModulePlacement;
    // In menu order: the order of the items in every menu.
    TDX_MODULE(Pos);
    TDX_MODULE(Dashboard);
    placeholder(r, {"crm", "CRM", "forum", "/crm", G::principal(), P::BarEnd});
    placeholder(r, {"delivery", "Delivery", "local_shipping", "/delivery", G::vantaro()});
    TDX_MODULE(Sales);
    TDX_MODULE(Products);
    TDX_MODULE(Contacts);
    TDX_MODULE(Purchases);
    TDX_MODULE(StockTransfer);
    TDX_MODULE(StockAdjustment);
    TDX_MODULE(Expenses);
    TDX_MODULE(Ageing);
    TDX_MODULE(Reports);
    TDX_MODULE(Ecommerce);
    placeholder(r, {"coupons", "Cupones", "local_offer", "/coupons", G::vantaro()});
    placeholder(r, {"surveys", "Encuestas", "poll", "/surveys", G::vantaro()});
    placeholder(r, {"wanotify", "Notificaciones", "notifications", "/wanotify", G::vantaro()});
    TDX_MODULE(Users);
    TDX_MODULE(Settings);
    TDX_MODULE(Diagnostics);

    r.setHome(QStringLiteral("dashboard"));
}

#undef TDX_MODULE

void installModules(AppContext &ctx)
{
    registerCoreModules(*ctx.modules);
    ctx.modules->setUp(ctx);
}

} // namespace tdx
