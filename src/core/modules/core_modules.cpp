/*
 * Fills the module registry with the program's built-in modules. make() builds each entry with a
 * placeholder screen as its component, and pos, users, settings and diagnostics then replace that
 * with their own factory before they are registered. The component is a function that takes the
 * context and a parent, so registering a module creates no widget.
 */
#include "components/ui/placeholder_screen.h"
#include "core/modules/module_registry.h"
#include "features/diagnostics/diagnostics_screen.h"
#include "features/settings/settings_screen.h"
#include "features/pos/pos_screen.h"
#include "features/users/users_screen.h"

namespace tdx {

namespace {
AppModule::Component placeholder(const QString &title)
{
    // The title is captured by copy because the function outlives this call. The new screen
    // belongs to the parent it is given.
    return [title](AppContext &, QWidget *parent) -> QWidget * { return new PlaceholderScreen(title, parent); };
}

// Unless told otherwise, a module is not marked offline and carries no permission.
AppModule make(const char *id, const char *title, const char *icon, const char *path, ModuleGroup group,
               bool offline = false, std::optional<QString> permission = std::nullopt)
{
    AppModule m;
    m.id = QString::fromUtf8(id);
    // The titles hold accented letters, as in "Diagnóstico", so the bytes must be read as UTF-8.
    m.title = QString::fromUtf8(title);
    m.icon = QString::fromUtf8(icon);
    m.path = QString::fromUtf8(path);
    m.group = group;
    m.offline = offline;
    m.permission = std::move(permission);
    // Set after the title, which the placeholder shows as its heading. A module that gets a real
    // screen must overwrite this before it is moved into the registry.
    m.component = placeholder(m.title);
    return m;
}
} // namespace

void registerCoreModules(ModuleRegistry &r)
{
    using G = ModuleGroup;
    {
        AppModule pos = make("pos", "Punto de venta", "point_of_sale", "/pos", G::Principal);
        // Replaces the placeholder while the entry is still a local; registerModule() then takes
        // it by move, so `pos` must not be used afterwards.
        pos.component = &makePosScreen;
        r.registerModule(std::move(pos));
    }
    // The last argument sets the offline flag, which only dashboard, reports and diagnostics have.
    r.registerModule(make("dashboard", "Inicio", "dashboard", "/dashboard", G::Principal, true));
    r.registerModule(make("crm", "CRM", "forum", "/crm", G::Principal));
    r.registerModule(make("delivery", "Delivery", "local_shipping", "/delivery", G::Vantaro));
    r.registerModule(make("sales", "Ventas", "receipt_long", "/sales", G::Operacion));
    r.registerModule(make("products", "Productos", "inventory_2", "/products", G::Operacion));
    r.registerModule(make("contacts", "Contactos", "groups", "/contacts", G::Operacion));
    r.registerModule(make("purchases", "Compras", "shopping_cart", "/purchases", G::Operacion));
    r.registerModule(make("stock-transfer", "Transferencias", "swap_horiz", "/stock-transfer", G::Operacion));
    r.registerModule(make("stock-adjustment", "Ajuste de stock", "tune", "/stock-adjustment", G::Operacion));
    r.registerModule(make("expenses", "Gastos", "payments", "/expenses", G::Operacion));
    // The false is the default, written out only to reach the permission argument behind it.
    r.registerModule(make("ageing", "Saldo antigüedad", "hourglass_bottom", "/ageing", G::Analisis, false,
                          QStringLiteral("sell.view")));
    // The one entry with both the offline flag and a permission.
    r.registerModule(make("reports", "Reportes", "bar_chart", "/reports", G::Analisis, true,
                          QStringLiteral("profit_loss_report.view")));
    r.registerModule(make("ecommerce", "Ecommerce", "storefront", "/ecommerce", G::Vantaro));
    r.registerModule(make("coupons", "Cupones", "local_offer", "/coupons", G::Vantaro));
    r.registerModule(make("surveys", "Encuestas", "poll", "/surveys", G::Vantaro));
    r.registerModule(make("wanotify", "Notificaciones", "notifications", "/wanotify", G::Vantaro));
    {
        AppModule users = make("users", "Usuarios", "manage_accounts", "/users", G::Sistema);
        users.component = &makeUsersScreen;
        r.registerModule(std::move(users));
    }
    {
        AppModule settings = make("settings", "Configuraciones", "settings", "/settings", G::Sistema);
        settings.component = &makeSettingsScreen;
        r.registerModule(std::move(settings));
    }
    {
        // Marked offline like the dashboard, but with a screen of its own in place of the
        // placeholder.
        AppModule diagnostics = make("diagnostics", "Diagnóstico", "monitor_heart", "/diagnostics", G::Sistema, true);
        diagnostics.component = &makeDiagnosticsScreen;
        r.registerModule(std::move(diagnostics));
    }
}

} // namespace tdx
