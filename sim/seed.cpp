#include "sim/seed.h"

#include "sim/seed_catalog.h"

#include <stdexcept>

namespace tdx::sim {
namespace {

// Administrators hold every permission anyway; the list is long like the ERP's so that
// code reading it meets a realistic size.
const std::vector<std::string> kAdminPermissions = {
    "user.view", "user.create", "user.update", "user.delete",
    "supplier.view", "supplier.create", "supplier.update", "supplier.delete",
    "customer.view", "customer.create", "customer.update", "customer.delete",
    "product.view", "product.create", "product.update", "product.delete", "product.opening_stock",
    "view_purchase_price",
    "purchase.view", "purchase.create", "purchase.update", "purchase.delete", "purchase.payments",
    "sell.view", "sell.create", "sell.update", "sell.delete", "sell.payments",
    "direct_sell.access", "list_drafts", "list_quotations",
    "view_cash_register", "close_cash_register",
    "brand.view", "brand.create", "brand.update", "brand.delete",
    "tax_rate.view", "unit.view", "category.view", "category.create",
    "expense.access", "stock_adjustment.view", "stock_transfer.view",
    "purchase_n_sell_report.view", "contacts_report.view", "stock_report.view", "tax_report.view",
    "trending_product_report.view", "register_report.view", "sales_representative.view",
    "expense_report.view", "profit_loss_report.view",
    "dashboard.data", "business_settings.access", "access_all_locations",
};

// A counter clerk: sells and looks up customers and products, sees no profit figures.
const std::vector<std::string> kCashierPermissions = {
    "sell.create", "sell.view", "sell.payments", "customer.view", "customer.create", "product.view",
};

// `productCount` above zero grows the catalog to that many products (the benchmark seed).
State demoState(int productCount = 0)
{
    State s;
    s.business = SimBusiness{
        .id = demo::kBusinessId,
        .name = demo::kBusinessName,
        .tenant = demo::kTenant,
        .currencyCode = "GTQ",
        .currencySymbol = "Q",
        .countryCode = "GT",
        .timeZone = "America/Guatemala",
        .taxNumber = "4785213-9",
        .allowOverselling = false,
        .felEnabled = true,
        .nitLookupEnabled = true,
    };
    s.locations = {
        {.id = demo::kCentralLocationId, .code = "BL0001", .name = "Sucursal Central",
         .city = "Ciudad de Guatemala", .mobile = "2245-1100", .email = "central@laesperanza.gt"},
        {.id = demo::kZona10LocationId, .code = "BL0002", .name = "Sucursal Zona 10",
         .city = "Ciudad de Guatemala", .mobile = "2366-7020", .email = "zona10@laesperanza.gt"},
    };
    s.users = {
        {.id = demo::kAdminId, .username = demo::kAdminUser, .password = demo::kPassword,
         .firstName = "Andrea", .lastName = "Morales", .email = "andrea.morales@laesperanza.gt",
         .role = "Administrador", .permissions = kAdminPermissions,
         .locationIds = {demo::kCentralLocationId, demo::kZona10LocationId}},
        {.id = demo::kCashierId, .username = demo::kCashierUser, .password = demo::kPassword,
         .firstName = "Luis", .lastName = "Pérez", .email = "caja1@laesperanza.gt",
         .role = "Cajero", .permissions = kCashierPermissions,
         .locationIds = {demo::kCentralLocationId}},
    };
    seedCatalog(s, productCount);
    return s;
}

}  // namespace

std::vector<std::string> seedNames() { return {"demo", "bench"}; }

State buildSeed(const std::string &name)
{
    if (name == "demo") return demoState();
    if (name == "bench") return demoState(demo::kBenchProductCount);
    std::string known;
    for (const auto &n : seedNames()) known += (known.empty() ? "" : ", ") + n;
    throw std::invalid_argument("unknown seed '" + name + "' (known: " + known + ")");
}

}  // namespace tdx::sim
