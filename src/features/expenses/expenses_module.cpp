// What the business pays out: rent, services, small purchases, money given to staff.
#include "core/app_context.h"
#include "features/expenses/expenses_screen.h"

namespace tdx {

void registerExpensesModule(ModuleRegistry &registry)
{
    registry.registerModule({
        .id = QStringLiteral("expenses"),
        .title = QStringLiteral("Gastos"),
        .icon = QStringLiteral("payments"),
        .path = QStringLiteral("/expenses"),
        .component = &makeExpensesScreen,
        .group = menu_groups::operations(),
    });
}

} // namespace tdx
