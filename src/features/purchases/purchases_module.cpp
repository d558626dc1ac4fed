// Goods bought from suppliers into a branch's stock: the recent purchases, a new one, payments.
#include "core/app_context.h"
#include "features/purchases/purchases_screen.h"

namespace tdx {

void registerPurchasesModule(ModuleRegistry &registry)
{
    registry.registerModule({
        .id = QStringLiteral("purchases"),
        .title = QStringLiteral("Compras"),
        .icon = QStringLiteral("shopping_cart"),
        .path = QStringLiteral("/purchases"),
        .component = &makePurchasesScreen,
        .group = menu_groups::operations(),
    });
}

} // namespace tdx
