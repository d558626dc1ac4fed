// Productos: registered here; the screen stands as a placeholder until it is built.
#include "components/ui/placeholder_screen.h"
#include "core/app_context.h"

namespace tdx {

void registerProductsModule(ModuleRegistry &registry)
{
    registry.registerModule({
        .id = QStringLiteral("products"),
        .title = QStringLiteral("Productos"),
        .icon = QStringLiteral("inventory_2"),
        .path = QStringLiteral("/products"),
        .component = [](AppContext &, QWidget *parent) -> QWidget * {
            return new PlaceholderScreen(QStringLiteral("Productos"), parent);
        },
        .group = ModuleGroup::Operacion,
    });
}

} // namespace tdx
