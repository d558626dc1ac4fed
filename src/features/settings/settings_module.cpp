// The device's settings (business, branches, receipt printing), in the user menu.
#include "core/app_context.h"
#include "features/settings/settings_screen.h"

namespace tdx {

void registerSettingsModule(ModuleRegistry &registry)
{
    registry.registerModule({
        .id = QStringLiteral("settings"),
        .title = QStringLiteral("Configuraciones"),
        .icon = QStringLiteral("settings"),
        .path = QStringLiteral("/settings"),
        .component = &makeSettingsScreen,
        .group = menu_groups::system(),
    });
}

} // namespace tdx
