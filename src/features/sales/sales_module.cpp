// The sales of the last days, their detail and payments on those not yet paid.
#include "core/app_context.h"
#include "features/sales/sales_screen.h"

namespace tdx {

void registerSalesModule(ModuleRegistry &registry)
{
    registry.registerModule({
        .id = QStringLiteral("sales"),
        .title = QStringLiteral("Ventas"),
        .icon = QStringLiteral("receipt_long"),
        .path = QStringLiteral("/sales"),
        .component = &makeSalesScreen,
        .group = menu_groups::operations(),
    });
}

} // namespace tdx
