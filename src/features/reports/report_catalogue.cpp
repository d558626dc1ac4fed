/*
 * Turns a fixed table of report rows into ReportEntry values and passes them one by one to the
 * module registry, in the order written. Each row ties a section, slug, texts and icon name to the
 * function that builds the report's widget. Nothing is built here: the catalogue page draws a tile
 * for each registered entry, and ReportsScreen later finds an entry by its slug and calls its
 * maker.
 */
#include "features/reports/report_catalogue.h"

#include "core/modules/module_registry.h"
#include "features/reports/activity_log_report.h"
#include "features/reports/customer_group_report.h"
#include "features/reports/customer_supplier_report.h"
#include "features/reports/articles_report.h"
#include "features/reports/expense_report.h"
#include "features/reports/line_reports.h"
#include "features/reports/profit_loss_report.h"
#include "features/reports/purchase_sell_report.h"
#include "features/reports/stock_adjustment_report.h"
#include "features/reports/stock_report.h"
#include "features/reports/register_report_screen.h"
#include "features/reports/sales_representative_report.h"
#include "features/reports/tax_report.h"
#include "features/reports/trending_report.h"

namespace tdx {

// Every call passes the complete list to the registry again, because this function keeps no record
// of an earlier call.
void registerReportCatalogue(ModuleRegistry &registry)
{
    // The lambda runs on the spot, so the finished list can be const and the short row helper
    // stays out of the rest of the function.
    const std::vector<ReportEntry> entries = [] {
        const auto e = [](const char *section, const char *slug, const char *title, const char *description,
                          const char *icon, ReportMaker make) {
            // The titles and descriptions hold accented letters that take more than one byte in
            // UTF-8, so they need fromUtf8. A Latin-1 conversion would turn each such letter into
            // two wrong characters.
            return ReportEntry{QString::fromUtf8(section), QString::fromUtf8(slug), QString::fromUtf8(title),
                               QString::fromUtf8(description), QString::fromUtf8(icon), make};
        };
        // The catalogue page picks a section's tiles by comparing this first text for equality, so
        // rows of one group must spell it identically, accents and capitals included. The second
        // text is what ReportsScreen cuts from the route: "/reports/tax" is looked up as "tax".
        // Renaming a slug therefore changes which address opens the report.
        return std::vector<ReportEntry>{
            e("Financiero", "profit-loss", "Ganancias / pérdidas", "Estado de resultados por periodo", "trending_up",
              &makeProfitLossReport),
            e("Financiero", "tax", "Informe fiscal", "Impuestos de compras y ventas", "receipt_long", &makeTaxReport),
            e("Financiero", "expense", "Informe de gastos", "Gastos por categoría y periodo", "payments", &makeExpenseReport),
            e("Inventario", "stock", "Informe de stock", "Existencias y valor de inventario", "inventory_2", &makeStockReport),
            e("Inventario", "stock-adjustment", "Informe de ajuste de stock", "Ajustes de inventario registrados", "tune",
              &makeStockAdjustmentReport),
            e("Inventario", "trending", "Productos de tendencia", "Los más vendidos por periodo", "local_fire_department",
              &makeTrendingReport),
            e("Inventario", "articles", "Informe de artículos", "Catálogo con precios y existencias", "list_alt",
              &makeArticlesReport),
            e("Ventas y compras", "purchase-sell", "Compra y venta", "Resumen de compras contra ventas", "compare_arrows",
              &makePurchaseSellReport),
            e("Ventas y compras", "product-purchase", "Informe de compra del producto", "Compras desglosadas por artículo",
              "shopping_cart", &makeProductPurchaseReport),
            e("Ventas y compras", "product-sell", "Informe de venta del producto", "Ventas desglosadas por artículo", "sell",
              &makeProductSellReport),
            e("Ventas y compras", "purchase-payment", "Informe de pago de compra", "Pagos realizados a proveedores", "outbound",
              &makePurchasePaymentReport),
            e("Ventas y compras", "sell-payment", "Informe de pago de ventas", "Pagos recibidos de clientes", "point_of_sale",
              &makeSellPaymentReport),
            e("Clientes y equipo", "customer-supplier", "Proveedor y cliente", "Saldos y movimientos por contacto", "contacts",
              &makeCustomerSupplierReport),
            e("Clientes y equipo", "customer-group", "Grupos de clientes", "Ventas por grupo de clientes", "groups",
              &makeCustomerGroupReport),
            e("Clientes y equipo", "sales-representative", "Agente comercial", "Ventas y gastos del periodo", "badge",
              &makeSalesRepresentativeReport),
            e("Clientes y equipo", "register", "Registrar informe", "Cajas registradoras y sus totales",
              "account_balance_wallet", &makeRegisterReport),
            e("Clientes y equipo", "activity-log", "Registro de actividades", "Bitácora de acciones del sistema", "history",
              &makeActivityLogReport),
        };
    }();
    // The registry receives the rows from "profit-loss" first to "activity-log" last, so moving a
    // row in the table changes the order of registration.
    for (const ReportEntry &entry : entries) registry.registerReport(entry);
}

} // namespace tdx
