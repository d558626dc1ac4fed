// The online store's console: its dashboard, its orders and the products it shows.
#include "core/app_context.h"
#include "features/ecommerce/ecommerce_screen.h"

namespace tdx {

void registerEcommerceModule(ModuleRegistry &registry)
{
    registry.registerModule({
        .id = QStringLiteral("ecommerce"),
        .title = QStringLiteral("Ecommerce"),
        .icon = QStringLiteral("storefront"),
        .path = QStringLiteral("/ecommerce"),
        .component = &makeEcommerceScreen,
        .group = menu_groups::vantaro(),
    });
}

} // namespace tdx
