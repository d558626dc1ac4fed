// "Inicio": the home screen, usable offline from the last good load.
#include "core/app_context.h"
#include "features/dashboard/dashboard_screen.h"

namespace tdx {

void registerDashboardModule(ModuleRegistry &registry)
{
    registry.registerModule({
        .id = QStringLiteral("dashboard"),
        .title = QStringLiteral("Inicio"),
        .icon = QStringLiteral("dashboard"),
        .path = QStringLiteral("/dashboard"),
        .component = &makeDashboardScreen,
        .group = menu_groups::principal(),
        .offline = true,
        .placement = ModulePlacement::BarStart,
    });
}

} // namespace tdx
