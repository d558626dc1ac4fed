// "Reportes": the catalogue of the business's reports, each on its own route under /reports and
// viewable offline from the last result it saw.
#include "core/app_context.h"
#include "features/reports/report_catalogue.h"
#include "features/reports/reports_screen.h"

namespace tdx {

void registerReportsModule(ModuleRegistry &registry)
{
    registry.registerModule({
        .id = QStringLiteral("reports"),
        .title = QStringLiteral("Reportes"),
        .icon = QStringLiteral("bar_chart"),
        .path = QStringLiteral("/reports"),
        .component = &makeReportsScreen,
        .permission = QStringLiteral("profit_loss_report.view"),
        .group = menu_groups::analysis(),
        .offline = true,
    });
    registerReportCatalogue(registry);
}

} // namespace tdx
