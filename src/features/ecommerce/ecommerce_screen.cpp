#include "features/ecommerce/ecommerce_screen.h"

#include "components/rail/rail_workspace.h"
#include "core/app_context.h"
#include "features/ecommerce/ecommerce_dashboard.h"
#include "features/ecommerce/orders_screen.h"
#include "features/ecommerce/store_products_screen.h"

#include <QVBoxLayout>

namespace tdx {

EcommerceScreen::EcommerceScreen(AppContext &ctx, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("EcommerceScreen"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    AppContext *c = &ctx;
    m_workspace = new RailWorkspace(
        ctx.router.get(), QStringLiteral("/ecommerce"), QStringLiteral("Ecommerce"),
        {
            {QStringLiteral("panel"), QStringLiteral("Panel"), QStringLiteral("dashboard"),
             [c](QWidget *p) -> QWidget * { return new EcommerceDashboard(*c, p); }},
            {QStringLiteral("pedidos"), QStringLiteral("Pedidos"), QStringLiteral("receipt_long"),
             [c](QWidget *p) -> QWidget * { return new OrdersScreen(*c, p); }},
            {QStringLiteral("productos"), QStringLiteral("Productos"), QStringLiteral("inventory_2"),
             [c](QWidget *p) -> QWidget * { return new StoreProductsScreen(*c, p); }},
        },
        QStringLiteral("panel"), this);
    lay->addWidget(m_workspace);
}

QWidget *makeEcommerceScreen(AppContext &ctx, QWidget *parent) { return new EcommerceScreen(ctx, parent); }

} // namespace tdx
