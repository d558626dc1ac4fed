#pragma once
// The business's reports of this module, in the catalogue's order: their section, title,
// description, route and the screen that shows them. Another module adds its own entries from
// its registration (ModuleRegistry::registerReport).
#include "core/modules/report_entry.h"

namespace tdx {

class ModuleRegistry;

void registerReportCatalogue(ModuleRegistry &registry);

} // namespace tdx
