// Receivables and payables by age, in the analysis menu.
#include "core/app_context.h"
#include "features/ageing/ageing_screen.h"

namespace tdx {

void registerAgeingModule(ModuleRegistry &registry)
{
    registry.registerModule({
        .id = QStringLiteral("ageing"),
        .title = QStringLiteral("Saldo antigüedad"),
        .icon = QStringLiteral("hourglass_bottom"),
        .path = QStringLiteral("/ageing"),
        .component = &makeAgeingScreen,
        .permission = QStringLiteral("sell.view"),
        .group = menu_groups::analysis(),
    });
}

} // namespace tdx
