// The endpoint families of the sim. A new family is a routes_<family>.cpp with one register
// function, declared here and added to ErpSim's list. The list is explicit on purpose: static
// self-registration would be dropped by the linker from a static library.
#pragma once

#include "sim/router.h"

namespace tdx::sim {

void registerControlRoutes(Router &router);   // /__sim/ test controls
void registerSystemRoutes(Router &router);    // health probe
void registerSessionRoutes(Router &router);   // login, logout, logged-in user, FEL config
void registerBusinessRoutes(Router &router);  // business details
void registerSalesRoutes(Router &router);     // sales, payments, cash registers, card terminals
void registerPurchaseRoutes(Router &router);  // purchases from suppliers
void registerExpenseRoutes(Router &router);   // expenses and their categories
void registerStockMoveRoutes(Router &router); // stock adjustments and transfers
void registerContactRoutes(Router &router);   // contacts and the contact editor's metadata
void registerUserRoutes(Router &router);      // the business's users
void registerCatalogRoutes(Router &router);   // products, stock, taxonomy, branches, payment methods
void registerLocationAdminRoutes(Router &router);  // branch edit, invoice schemes and layouts
void registerReportRoutes(Router &router);    // reports: income statement, purchases and sales, taxes, expenses
void registerLineReportRoutes(Router &router);  // paged reports: product lines, purchase and sale payments
void registerFelRoutes(Router &router);       // the tax authority's NIT lookup
void registerStockReportRoutes(Router &router);  // reports: stock adjustments, best sellers
void registerTeamReportRoutes(Router &router);  // reports: contacts, customer groups, sales totals, registers, activity
void registerEcommerceRoutes(Router &router);  // the online store: status, orders, store products (sim/ecommerce)

}  // namespace tdx::sim
