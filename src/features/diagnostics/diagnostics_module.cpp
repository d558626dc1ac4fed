// Diagnostics (server, queue, printer, event log), in the user menu; works from local data.
#include "core/app_context.h"
#include "features/diagnostics/diagnostics_screen.h"

namespace tdx {

void registerDiagnosticsModule(ModuleRegistry &registry)
{
    registry.registerModule({
        .id = QStringLiteral("diagnostics"),
        .title = QStringLiteral("Diagnóstico"),
        .icon = QStringLiteral("monitor_heart"),
        .path = QStringLiteral("/diagnostics"),
        .component = &makeDiagnosticsScreen,
        .group = menu_groups::system(),
        .offline = true,
    });
}

} // namespace tdx
