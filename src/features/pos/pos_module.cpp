// The point of sale: the register gate and the sale screen, full screen, behind the bar's "POS".
#include "core/app_context.h"
#include "features/pos/pos_screen.h"
#include "lib/pos/branch_catalog.h"
#include "lib/pos/counter_writes.h"
#include "lib/pos/pos_store.h"
#include "lib/pos/register_ledger.h"

namespace tdx {

void registerPosModule(ModuleRegistry &registry)
{
    registry.registerModule({
        .id = QStringLiteral("pos"),
        .title = QStringLiteral("Punto de venta"),
        .icon = QStringLiteral("point_of_sale"),
        .path = QStringLiteral("/pos"),
        .component = &makePosScreen,
        .group = menu_groups::principal(),
        .placement = ModulePlacement::BarButton,
        // No way out of a sale but the explicit button.
        .chrome = ModuleChrome::FullScreen,
        .barLabel = QStringLiteral("POS"),
        .setup =
            [](Services &s) {
                registerCounterWrites(*s.writes);
                s.pos = std::make_unique<PosState>(s.secureStore.get());
                s.ledger = std::make_unique<RegisterLedger>(s.sql.get(), s.logger.get());
                // A register opened by one user is never inherited by the next: closed locally,
                // no ERP call.
                s.session->addCacheClearer([reg = s.pos.get()] { return reg->close(); });
                s.catalogs = std::make_unique<BranchCatalogs>(
                    CatalogDeps{.api = s.api.get(), .logger = s.logger.get(), .clock = s.clock.get(), .dataDir = s.paths.dataDir});
                // The next user's counter reads the catalog afresh (its snapshot stays, per tenant).
                s.session->addCacheClearer([catalogs = s.catalogs.get()]() -> QCoro::Task<> {
                    catalogs->clear();
                    co_return;
                });
            },
    });
}

} // namespace tdx
