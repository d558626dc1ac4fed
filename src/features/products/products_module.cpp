// Productos: the catalog with its stock per branch, and the product dialog.
#include "core/app_context.h"
#include "features/products/products_screen.h"

namespace tdx {

void registerProductsModule(ModuleRegistry &registry)
{
    registry.registerModule({
        .id = QStringLiteral("products"),
        .title = QStringLiteral("Productos"),
        .icon = QStringLiteral("inventory_2"),
        .path = QStringLiteral("/products"),
        .component = [](AppContext &ctx, QWidget *parent) -> QWidget * { return makeProductsScreen(ctx, parent); },
        .group = menu_groups::operations(),
    });
}

} // namespace tdx
