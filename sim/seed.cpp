/*
 * Builds the whole starting state of the simulated shop from a seed name. buildSeed picks a
 * variant and calls demoState, which fills in the business, branches and first users itself and
 * then hands the same State by reference to addDemoPeople and the catalog, purchase, expense,
 * stock and e-commerce seeders. Order counts: the catalog step walks the branches and
 * addDemoPeople edits users by position, so both must exist beforehand. The "shop" variant adds
 * recent sales on top of the finished demo state, while "bench" and "demo:N" only change the
 * product count passed down.
 */
#include "sim/seed.h"

#include "sim/ecommerce/seed_ecommerce.h"
#include "sim/seed_catalog.h"
#include "sim/seed_fel.h"
#include "sim/seed_purchases.h"
#include "sim/seed_stock_expenses.h"

#include <algorithm>
#include <ctime>
#include <cstdio>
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
    "expense.access", "stock_adjustment.view", "stock_adjustment.create", "stock_transfer.view", "stock_transfer.create",
    "purchase_n_sell_report.view", "contacts_report.view", "stock_report.view", "tax_report.view",
    "trending_product_report.view", "register_report.view", "sales_representative.view",
    "expense_report.view", "profit_loss_report.view",
    "dashboard.data", "business_settings.access", "access_all_locations",
};

// A counter clerk: sells and looks up customers and products, sees no profit figures.
const std::vector<std::string> kCashierPermissions = {
    "sell.create", "sell.view", "sell.payments", "customer.view", "customer.create", "product.view",
};

// A contact record as the ERP lists it; `name` is composed by the contact routes.
Json contactRecord(const char *type, const char *contactId, const char *first, const char *last, const char *taxNumber,
                   const char *mobile)
{
    // Every key is present even when it has no value, with null standing for "not filled in". The
    // arguments are plain C strings that become JSON strings, so a caller with no last name passes
    // "" and sets the field to null afterwards. Money fields are strings with four decimals, not
    // numbers.
    return Json{{"type", type},
                {"contact_type", "individual"},
                {"contact_id", contactId},
                {"supplier_business_name", nullptr},
                {"prefix", nullptr},
                {"first_name", first},
                {"middle_name", nullptr},
                {"last_name", last},
                {"tax_number", taxNumber},
                {"mobile", mobile},
                {"landline", nullptr},
                {"alternate_number", nullptr},
                {"email", nullptr},
                {"dob", nullptr},
                {"city", "Guatemala"},
                {"state", "Guatemala"},
                {"country", "Guatemala"},
                {"address_line_1", nullptr},
                {"pay_term_number", nullptr},
                {"pay_term_type", nullptr},
                {"credit_limit", nullptr},
                {"customer_group_id", nullptr},
                {"contact_status", "active"},
                {"opening_balance", "0.0000"},
                {"selling_price_group_id", nullptr}};
}

// Customers with NITs (one code contains another, as an incomplete NIT search meets them),
// the final consumer, suppliers; more users; the card terminals; customer groups.
void addDemoPeople(State &s)
{
    // Users are addressed by position here, not by id: demoState must already have put the
    // administrator at index 0 and the cashier at index 1. The cashier's id is 3, so ids and
    // positions do not match, and the users appended below take the free ids 2, 4 and 5.
    s.users[0].mobile = "+50255501001";
    s.users[1].mobile = "+50255501003";
    // The one user here set inactive, so that a disabled account exists among the working ones.
    s.users.push_back({.id = 2, .username = "bodega", .password = demo::kPassword, .firstName = "Marta",
                       .lastName = "Gómez", .email = "bodega@laesperanza.gt", .role = "Bodega",
                       .permissions = {"product.view", "purchase.view", "stock_adjustment.view"},
                       .locationIds = {demo::kCentralLocationId}, .active = false});
    // No first name, last name or email is given, so those fields keep their defaults and code
    // that shows a user meets one without them.
    s.users.push_back({.id = 4, .username = "caja2", .password = demo::kPassword, .role = "Cajero",
                       .permissions = {"sell.create", "sell.view", "sell.payments", "customer.view"},
                       .locationIds = {demo::kZona10LocationId}});
    s.users.push_back({.id = 5, .username = "vendedor", .password = demo::kPassword, .firstName = "Jorge",
                       .lastName = "Castillo", .email = "ventas@laesperanza.gt", .role = "Vendedor",
                       .permissions = {"sell.create", "sell.view", "customer.view", "customer.create"},
                       .locationIds = {demo::kCentralLocationId, demo::kZona10LocationId}});

    s.customerGroups = {{.id = 1, .name = "Mayoristas", .amount = -5}, {.id = 2, .name = "Clientes frecuentes", .amount = 0}};

    // Numbers a contact, writes the same id into both the entry and its JSON record, and returns a
    // pointer to the stored record for later edits. Each pointer below is used up before the next
    // call, because growing s.contacts could move the records it points into.
    auto add = [&s](Json record) {
        const int id = s.nextContactId++;
        record["id"] = id;
        s.contacts.push_back({id, std::move(record)});
        return &s.contacts.back().record;
    };
    Json *cf = add(contactRecord("customer", "CF", "Consumidor Final", "", "CF", "+50200000000"));
    (*cf)["last_name"] = nullptr;
    // This code, 1234567, is the beginning of the business customer's 12345678 further down, so a
    // search for the shorter one can match both records.
    Json *maria = add(contactRecord("customer", "1234567", "María José", "García López", "1234567", "+50255512345"));
    (*maria)["email"] = "mariajose.garcia@correo.gt";
    (*maria)["customer_group_id"] = 2;
    (*maria)["address_line_1"] = "5a. Avenida 10-21, Zona 1";
    // The tax number carries its check character after a hyphen while contact_id does not, so a
    // lookup has to cope with both spellings.
    Json *carlos = add(contactRecord("customer", "7845126", "Carlos", "Ramírez", "7845126-K", "+50241234567"));
    (*carlos)["pay_term_number"] = "30";
    (*carlos)["pay_term_type"] = "days";
    (*carlos)["credit_limit"] = "5000.0000";
    // Group 1 is the wholesale customer group defined above; unlike the other contacts, this one
    // also has a selling price group.
    Json *quetzal = add(contactRecord("customer", "12345678", "Distribuidora El Quetzal, S.A.", "", "12345678", "+50223456789"));
    (*quetzal)["contact_type"] = "business";
    (*quetzal)["supplier_business_name"] = "Distribuidora El Quetzal, S.A.";
    (*quetzal)["last_name"] = nullptr;
    (*quetzal)["customer_group_id"] = 1;
    (*quetzal)["selling_price_group_id"] = 1;
    add(contactRecord("customer", "34567890", "Ana Lucía", "Pérez", "3456789-0", "+50230303030"));
    Json *molinos = add(contactRecord("supplier", "5478963", "Molinos Modernos, S.A.", "", "5478963", "+50224401000"));
    (*molinos)["contact_type"] = "business";
    (*molinos)["supplier_business_name"] = "Molinos Modernos, S.A.";
    (*molinos)["last_name"] = nullptr;
    (*molinos)["pay_term_number"] = "15";
    (*molinos)["pay_term_type"] = "days";
    Json *lacteos = add(contactRecord("both", "2233445", "Lácteos del Valle", "", "2233445", "+50277889900"));
    (*lacteos)["contact_type"] = "business";
    (*lacteos)["supplier_business_name"] = "Lácteos del Valle";
    (*lacteos)["last_name"] = nullptr;

    s.terminals = {
        {.id = 1, .terminalId = "TRM-0001", .name = "Terminal Caja 1", .location = "Sucursal Central"},
        {.id = 2, .terminalId = "TRM-0002", .name = "Terminal Zona 10", .location = "Sucursal Zona 10"},
    };
}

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
    // Must follow the user list above, whose first two entries it modifies.
    addDemoPeople(s);
    // Needs s.locations filled, since it sets payment methods on each branch found there. The
    // stock top-up at the end also relies on the variations created here.
    seedCatalog(s, productCount);
    seedTaxpayers(s);
    seedPurchases(s);
    seedExpenses(s);
    seedStockMoves(s);
    seedEcommerce(s);
    // The outbox and sync fixtures sell variation 101 by the unit at the central branch, and the
    // sale route refuses sales past the stock: keep that one product well stocked there.
    if (s.stockOf(101, demo::kCentralLocationId))
        s.stock[{101, demo::kCentralLocationId}] = std::max(s.stock[{101, demo::kCentralLocationId}], 48.0);
    return s;
}

}  // namespace

// Only the calendar date is computed; `time` is copied in as given and never checked. Zero days
// gives today, and a negative count gives a date in the future.
std::string daysAgoAt(int days, const char *time)
{
    // The cast makes the multiplication run in time_t rather than int, where more than 24855 days
    // of 86400 seconds would overflow.
    std::time_t t = std::time(nullptr) - std::time_t(days) * 86400;
    std::tm tm{};
    localtime_r(&t, &tm);
    // The date and the space take 11 characters, which leaves room for a `time` of 20 before
    // snprintf cuts it off.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %s", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, time);
    return buf;
}

// Also feeds the error text in buildSeed. A name added here needs its own branch there, or it
// would be rejected by a message that lists it as known.
std::vector<std::string> seedNames() { return {"demo", "shop", "bench"}; }

// Each call builds a new State from nothing and returns it by value, so no two callers share data.
State buildSeed(const std::string &name)
{
    if (name == "demo") return demoState();
    // The demo shop after a week of trading: what scripts/run and the guide's pictures show.
    if (name == "shop") {
        // The sales go in last because they build on a shop that already has its products,
        // customers and stock.
        State s = demoState();
        seedRecentSales(s);
        return s;
    }
    if (name == "bench") return demoState(demo::kBenchProductCount);
    // "demo:3500": the demo shop with its catalog grown to that many products.
    if (name.rfind("demo:", 0) == 0) {
        // Drops the five characters of "demo:", so "demo:3500" leaves "3500".
        const std::string count = name.substr(5);
        // Six digits at most keep std::stoi within int, the largest being 999999. The empty check
        // is needed because all_of is true for an empty range. "demo:", "demo:12a" and
        // "demo:1234567" therefore fall through to the error below, while "demo:0" gives the plain
        // demo shop.
        if (!count.empty() && count.size() <= 6 && std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return demoState(std::stoi(count));
    }
    std::string known;
    // The separator goes before each name except the first, giving "demo, shop, bench".
    for (const auto &n : seedNames()) known += (known.empty() ? "" : ", ") + n;
    throw std::invalid_argument("unknown seed '" + name + "' (known: " + known + ", or demo:N for N products)");
}

}  // namespace tdx::sim
