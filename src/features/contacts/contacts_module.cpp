// Contactos: the business's customers and suppliers, their accounts and the contact editor.
#include "core/app_context.h"
#include "features/contacts/contacts_screen.h"

namespace tdx {

void registerContactsModule(ModuleRegistry &registry)
{
    registry.registerModule({
        .id = QStringLiteral("contacts"),
        .title = QStringLiteral("Contactos"),
        .icon = QStringLiteral("groups"),
        .path = QStringLiteral("/contacts"),
        .component = &makeContactsScreen,
        .group = menu_groups::operations(),
    });
}

} // namespace tdx
