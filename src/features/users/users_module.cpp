// The business's users, in the user menu.
#include "core/app_context.h"
#include "features/users/users_screen.h"

namespace tdx {

void registerUsersModule(ModuleRegistry &registry)
{
    registry.registerModule({
        .id = QStringLiteral("users"),
        .title = QStringLiteral("Usuarios"),
        .icon = QStringLiteral("manage_accounts"),
        .path = QStringLiteral("/users"),
        .component = &makeUsersScreen,
        .group = menu_groups::system(),
    });
}

} // namespace tdx
