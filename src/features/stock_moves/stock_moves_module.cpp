// Inventory that changes without a sale or a purchase: adjustments take units out of a branch,
// transfers move them to another. Two modules, one folder: their lists, forms and details are
// the same screen with different words, fields and calls.
#include "core/app_context.h"
#include "features/stock_moves/stock_moves_screen.h"

namespace tdx {

void registerStockTransferModule(ModuleRegistry &registry)
{
    registry.registerModule({
        .id = QStringLiteral("stock-transfer"),
        .title = QStringLiteral("Transferencias"),
        .icon = QStringLiteral("swap_horiz"),
        .path = QStringLiteral("/stock-transfer"),
        .component = &makeStockTransferScreen,
        .group = menu_groups::operations(),
    });
}

void registerStockAdjustmentModule(ModuleRegistry &registry)
{
    registry.registerModule({
        .id = QStringLiteral("stock-adjustment"),
        .title = QStringLiteral("Ajuste de stock"),
        .icon = QStringLiteral("tune"),
        .path = QStringLiteral("/stock-adjustment"),
        .component = &makeStockAdjustmentScreen,
        .group = menu_groups::operations(),
    });
}

} // namespace tdx
