#pragma once
// One context, built by main (or a test) and handed to whoever needs a piece of it: the
// services (src/lib/services.h) plus the router and the module registry.
#include "core/modules/module_registry.h"
#include "core/router.h"
#include "lib/services.h"

#include <memory>

namespace tdx {

struct AppContext : Services {
    explicit AppContext(ServiceOptions options = {});

    std::unique_ptr<Router> router;
    std::unique_ptr<ModuleRegistry> modules;

    static std::unique_ptr<AppContext> create(ServiceOptions options = {});
};

} // namespace tdx
