#pragma once
// The built-in modules.

namespace tdx {

struct AppContext;
class ModuleRegistry;

// Registers the built-in modules, in menu order, and names the home module.
void registerCoreModules(ModuleRegistry &registry);
// Registers them in the context's registry and runs their setup hooks on its services. Safe to
// call again: registrations replace themselves and each setup runs once.
void installModules(AppContext &ctx);

} // namespace tdx
