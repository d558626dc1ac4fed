// Contactos: registered here; the screen stands as a placeholder until it is built.
#include "components/ui/placeholder_screen.h"
#include "core/app_context.h"

namespace tdx {

void registerContactsModule(ModuleRegistry &registry)
{
    registry.registerModule({
        .id = QStringLiteral("contacts"),
        .title = QStringLiteral("Contactos"),
        .icon = QStringLiteral("groups"),
        .path = QStringLiteral("/contacts"),
        .component = [](AppContext &, QWidget *parent) -> QWidget * {
            return new PlaceholderScreen(QStringLiteral("Contactos"), parent);
        },
        .group = ModuleGroup::Operacion,
    });
}

} // namespace tdx
