// The catalog API against erp-sim over real HTTP: reference data, products with their stock per
// branch, both shapes of single-record answers, product writes and their refusals.
#include "lib/erp/catalog.h"
#include "lib/offline_db.h"
#include "lib/pos/sale_catalog.h"
#include "lib/schemas.h"
#include "sim/seed_catalog.h"
#include "support/sim_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace tdx;

namespace {

// Reads and writes catalog data through the client functions against a simulated server, then
// compares the results with the raw answers, with other reads of the same data, or with the
// server's own state through withState. The tests also change that state directly, to see whether
// the next read follows it. SetUp logs in before each test; a test that needs another user logs in
// again. The helpers turn an expected ApiError into a value, find the JSON body of a request
// already sent, and load the product list in one page.
struct Catalog : ::testing::Test {
    test::SimEnv env;
    void SetUp() override { env.login(); }

    // Runs the call and returns the ApiError it throws; other exceptions pass through and fail the
    // test. If nothing is thrown, the failure is recorded and a placeholder with status 0 comes
    // back, so the caller's status checks fail too instead of crashing.
    template <typename F>
    ApiError apiErrorOf(F &&call)
    {
        try {
            call();
        } catch (const ApiError &e) {
            return e;
        }
        ADD_FAILURE() << "no ApiError";
        return ApiError(0, {}, nullptr);
    }

    // The body of the last request with this method and path (background session reads may
    // land in between).
    Json lastBody(const std::string &method, const std::string &path)
    {
        // Works on its own copy of the log, so requests recorded during the walk can't disturb the
        // iterators. It goes from the newest entry back and stops at the first match. The path
        // must be equal in full, and recorded paths include the query string.
        const auto log = env.sim.requests();
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->method == method && it->path == path) return it->json();
        ADD_FAILURE() << "no " << method << " " << path;
        return nullptr;
    }

    // Reads a single page of up to 1000 products and asks for no second one, so it stands for the
    // whole list only while the seed fits in that page. Without a location the query is not tied
    // to a branch.
    std::vector<Product> allProducts(std::optional<long long> location = std::nullopt)
    {
        ProductQuery q;
        q.per_page = 1000;
        q.location_id = location;
        return blockOn(getProducts(*env.api, q));
    }
};

TEST_F(Catalog, BranchesReadAliasWhetherWrappedInAListOrNot)
{
    const auto locations = blockOn(getLocations(*env.api));
    ASSERT_EQ(locations.size(), 2u);
    EXPECT_EQ(locations[0].id, sim::demo::kCentralLocationId);
    EXPECT_EQ(locations[0].name, QStringLiteral("Sucursal Central"));
    EXPECT_EQ(locations[0].location_id, QStringLiteral("BL0001"));

    // The sim answers branch 1 as a one-element list and branch 2 as the record itself.
    const Json raw1 = blockOn(env.api->get(QStringLiteral("connector/api/business-location/1")));
    const Json raw2 = blockOn(env.api->get(QStringLiteral("connector/api/business-location/2")));
    ASSERT_TRUE(raw1["data"].is_array());
    ASSERT_TRUE(raw2["data"].is_object());

    const LocationDetail central = blockOn(getLocation(*env.api, 1));
    const LocationDetail zona10 = blockOn(getLocation(*env.api, 2));
    EXPECT_EQ(central.id, 1);
    EXPECT_EQ(central.name, QStringLiteral("Sucursal Central"));
    EXPECT_EQ(central.city, QStringLiteral("Ciudad de Guatemala"));
    EXPECT_EQ(zona10.id, 2);
    EXPECT_EQ(zona10.location_id, QStringLiteral("BL0002"));
    // Both lists must be present before front() and begin() are used on them below.
    ASSERT_TRUE(central.payment_methods && zona10.payment_methods);
    EXPECT_EQ(central.payment_methods->front(), (LocationPaymentMethod{QStringLiteral("cash"), QStringLiteral("Efectivo"), 1}));
    EXPECT_EQ(zona10.payment_methods->front().account_id, 2);
    const auto voucher = std::find_if(central.payment_methods->begin(), central.payment_methods->end(),
                                      [](const auto &m) { return m.name == QStringLiteral("custom_pay_1"); });
    // Stops the test if the method is not in the list, because the iterator is dereferenced on the
    // next line.
    ASSERT_NE(voucher, central.payment_methods->end());
    // A payment method without an account must read as an empty optional, not as account 0.
    EXPECT_FALSE(voucher->account_id.has_value());

    EXPECT_THROW(blockOn(getLocation(*env.api, 99)), ApiError);
}

TEST_F(Catalog, ProductByIdIsTheSameRecordInEitherShape)
{
    const auto products = allProducts();
    ASSERT_GT(products.size(), 200u);
    // An odd and an even id, because the answer's shape depends on parity: 31 % 2 is 1, so its
    // data is a list, while 32 gives the record itself.
    for (long long id : {31LL, 32LL}) {
        const Json raw = blockOn(env.api->get(QStringLiteral("connector/api/product/%1").arg(id)));
        EXPECT_EQ(raw["data"].is_array(), id % 2 == 1) << id;
        const Product one = blockOn(getProductById(*env.api, id));
        const auto listed = std::find_if(products.begin(), products.end(), [&](const Product &p) { return p.id == id; });
        ASSERT_NE(listed, products.end());
        // Compares the whole record, so a field that is read differently from the single answer
        // than from the list makes this fail.
        EXPECT_EQ(one, *listed) << id;
        EXPECT_FALSE(one.name.isEmpty());
        EXPECT_GT(productPrice(one), 0);
    }
    const ApiError missing = apiErrorOf([&] { blockOn(getProductById(*env.api, 999999)); });
    EXPECT_EQ(missing.status, 404);
}

TEST_F(Catalog, ReferenceData)
{
    const auto groups = blockOn(getSellingPriceGroups(*env.api));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0], (PriceGroup{sim::demo::kMayoreoGroupId, QStringLiteral("Mayoreo")}));
    EXPECT_EQ(groups[1], (PriceGroup{sim::demo::kDistribuidorGroupId, QStringLiteral("Distribuidor")}));

    const auto taxes = blockOn(getTaxes(*env.api));
    ASSERT_FALSE(taxes.empty());
    EXPECT_EQ(taxes[0].name, QStringLiteral("IVA 12%"));
    EXPECT_DOUBLE_EQ(taxes[0].amount, 12);

    const auto units = blockOn(getUnits(*env.api));
    ASSERT_FALSE(units.empty());
    EXPECT_EQ(units[0].actual_name, QStringLiteral("Unidad"));
    EXPECT_EQ(units[0].short_name, QStringLiteral("Und"));

    const auto brands = blockOn(getBrands(*env.api));
    EXPECT_GE(brands.size(), 10u);

    const auto roots = blockOn(getCategories(*env.api));
    ASSERT_FALSE(roots.empty());
    EXPECT_EQ(roots[0].name, QStringLiteral("Abarrotes"));
    ASSERT_TRUE(roots[0].sub_categories.has_value());
    EXPECT_FALSE(roots[0].sub_categories->empty());
    // Flattening puts a parent before its children. Entry 0 is the first root, so entry 1 must be
    // that root's first subcategory, at level 1.
    const auto options = flattenCategories(roots);
    EXPECT_EQ(options[1].level, 1);
    EXPECT_EQ(options[1].name, roots[0].sub_categories->front().name);
    // The server's count covers roots and subcategories alike, so a flattened list of the same
    // size has neither dropped a branch of the tree nor listed one twice.
    const std::size_t total = env.sim.withState([](sim::State &s) { return s.categories.size(); });
    EXPECT_EQ(options.size(), total);

    const auto methods = blockOn(getPaymentMethods(*env.api));
    ASSERT_FALSE(methods.entries.empty());
    EXPECT_EQ(methods.entries.front(), std::make_pair(QStringLiteral("cash"), QStringLiteral("Efectivo")));
    EXPECT_EQ(methods.label(QStringLiteral("bank_transfer")), QStringLiteral("Transferencia bancaria"));

    const auto accounts = blockOn(getPaymentAccounts(*env.api));
    ASSERT_FALSE(accounts.empty());
    // The accounts include some with a number and some without. The first has none and must read
    // as empty, and the next check needs at least one that has it.
    EXPECT_FALSE(accounts.front().account_number.has_value());
    EXPECT_TRUE(std::any_of(accounts.begin(), accounts.end(), [](const auto &a) { return a.account_number.has_value(); }));

    const auto business = blockOn(getBusinessDetails(*env.api));
    EXPECT_EQ(business.name, QString::fromUtf8(sim::demo::kBusinessName));
    ASSERT_TRUE(business.currency.has_value());
    EXPECT_EQ(business.currency->code, QStringLiteral("GTQ"));
    EXPECT_EQ(business.currency_symbol, QStringLiteral("Q"));
}

TEST_F(Catalog, OversellingFollowsTheBusinessSetting)
{
    EXPECT_FALSE(blockOn(getAllowOverselling(*env.api)));
    // Changes the setting on the server between two reads in the same session, so the second read
    // passes only if it does not repeat the earlier answer.
    env.sim.withState([](sim::State &s) { s.business.allowOverselling = true; });
    EXPECT_TRUE(blockOn(getAllowOverselling(*env.api)));
}

// The branch's catalog carries that branch's stock row; the figures agree with the stock report
// and with the server's own books, text location ids included.
TEST_F(Catalog, BranchCatalogStockMatchesTheStockReport)
{
    const long long branch = sim::demo::kZona10LocationId;
    const auto catalog = allProducts(branch);
    StockFilters filters;
    filters.location_id = branch;
    const auto report = blockOn(getProductStock(*env.api, filters));
    ASSERT_FALSE(report.empty());
    for (const auto &row : report) EXPECT_EQ(row.location_id, branch);

    // Keyed by variation, as stock is kept per variation and not per product. Filling it
    // dereferences variation_id, so each report row must carry one.
    std::map<long long, double> reported;
    for (const auto &row : report) reported[*row.variation_id] = row.stock;

    // Counters for the cases met in the loop. They are checked at the end, since the loop would
    // also pass if the seed had no product of a given kind.
    int untracked = 0, unstocked = 0, textIds = 0;
    for (const Product &p : catalog) {
        const auto v = firstVariation(p);
        ASSERT_TRUE(v.has_value()) << p.id;
        // An empty result means that stock is not tracked, which is different from a known stock
        // of 0.
        const auto known = knownStock(p, v->id, branch);
        const auto server = env.sim.withState([&](sim::State &s) { return s.stockOf(int(v->id), int(branch)); });
        // Both sides are optionals, so an untracked product must be untracked on the server as
        // well; a 0 in place of an empty value fails here.
        EXPECT_EQ(known, server) << p.name.toStdString();
        // Three outcomes are possible. An untracked variation must be missing from the report, a
        // reported one must show the same figure in both places, and a tracked one that the report
        // leaves out must have a stock of exactly 0.
        if (!known) {
            ++untracked;
            EXPECT_FALSE(reported.contains(v->id));
        } else if (reported.contains(v->id)) {
            EXPECT_DOUBLE_EQ(reported[v->id], *known) << p.name.toStdString();
        } else {
            ++unstocked;
            EXPECT_EQ(*known, 0);
        }
        // Only this branch's row comes with the branch catalog.
        if (v->variation_location_details) {
            EXPECT_LE(v->variation_location_details->size(), 1u);
        }
        // Counts products whose id divides by 5, such as 35, and whose stock was found in both
        // places, so the comparison above is known to have covered them.
        if (p.id % 5 == 0 && known && reported.contains(v->id)) ++textIds;
    }
    EXPECT_GT(untracked, 0);
    EXPECT_GT(unstocked, 0);
    EXPECT_GT(textIds, 0);
}

TEST_F(Catalog, ProductFiltersAndPages)
{
    ProductQuery byName;
    byName.name = QStringLiteral("frijol negro");
    byName.per_page = 50;
    const auto beans = blockOn(getProducts(*env.api, byName));
    ASSERT_FALSE(beans.empty());
    // The filter was sent in lower case while the names are matched here with a capital F, so the
    // server's name search has to ignore case.
    for (const auto &p : beans) EXPECT_TRUE(p.name.contains(QStringLiteral("Frijol negro"))) << p.name.toStdString();

    const auto roots = blockOn(getCategories(*env.api));
    const Category &sub = roots[0].sub_categories->front();
    ProductQuery bySub;
    bySub.category_id = sub.id;
    bySub.per_page = 1000;
    const auto inSub = blockOn(getProducts(*env.api, bySub));
    ASSERT_FALSE(inSub.empty());
    bySub.category_id = roots[0].id;
    // Filtering by the root category must bring more products than its first subcategory alone, so
    // products filed under subcategories count for their parent.
    EXPECT_GT(blockOn(getProducts(*env.api, bySub)).size(), inSub.size());

    ProductQuery page1, page2;
    page1.per_page = page2.per_page = 10;
    page2.page = 2;
    const auto first = blockOn(getProducts(*env.api, page1));
    const auto second = blockOn(getProducts(*env.api, page2));
    ASSERT_EQ(first.size(), 10u);
    ASSERT_EQ(second.size(), 10u);
    // The pages must meet without a gap or an overlap: if the first page ends at id 10, the second
    // has to start at 11.
    EXPECT_EQ(second.front().id, first.back().id + 1);

    // The recorded path is compared with its query string, in this exact order. It also shows that
    // filters left unset add no parameters to the request.
    const auto &log = env.sim.requests();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const auto &r) {
        return r.path == "/connector/api/product?per_page=10&page=2";
    }));
}

TEST_F(Catalog, ProductWritesAndRefusals)
{
    NewProduct draft;
    draft.name = QStringLiteral("Atol de elote Doña Tina 1 L");
    draft.unit_id = sim::demo::kUnitId;
    draft.tax = sim::demo::kIvaTaxId;
    draft.single_dsp_inc_tax = 14.5;
    draft.single_dpp = 9;
    // With stock tracking on, the new product must report a known stock of 0 below, not an unknown
    // one.
    draft.enable_stock = 1;
    const Product created = blockOn(createProduct(*env.api, draft));
    EXPECT_GT(created.id, 0);
    EXPECT_DOUBLE_EQ(productPrice(created), 14.5);
    EXPECT_EQ(knownStock(created, firstVariation(created)->id, 1), 0.0);

    ProductChanges rename;
    rename.name = QStringLiteral("Atol de elote 1 L");
    rename.single_dsp_inc_tax = 15;
    const Product updated = blockOn(updateProduct(*env.api, created.id, rename));
    EXPECT_EQ(updated.name, QStringLiteral("Atol de elote 1 L"));
    // The record returned by the update must equal a fresh read of it, so callers can use the
    // answer without asking again.
    EXPECT_EQ(blockOn(getProductById(*env.api, created.id)), updated);
    EXPECT_DOUBLE_EQ(productPrice(updated), 15);
    // Only the fields given travel.
    EXPECT_EQ(lastBody("PUT", "/connector/api/product/" + std::to_string(created.id)),
              (Json{{"name", "Atol de elote 1 L"}, {"single_dsp_inc_tax", 15.0}}));

    // The unit is left unset on purpose. The server refuses the product with 422, and its message
    // must reach the caller unchanged.
    NewProduct noUnit;
    noUnit.name = QStringLiteral("Sin unidad");
    const ApiError refused = apiErrorOf([&] { blockOn(createProduct(*env.api, noUnit)); });
    EXPECT_EQ(refused.status, 422);
    EXPECT_EQ(refused.message, QStringLiteral("La unidad seleccionada no es válida."));

    NewCategory cat;
    cat.name = QStringLiteral("Temporada");
    cat.short_code = QStringLiteral("TEM");
    const Category category = blockOn(createCategory(*env.api, cat));
    EXPECT_EQ(category.name, QStringLiteral("Temporada"));
    // The test never sets category_type, yet the body must contain it, as categories are created
    // through the general taxonomy route.
    EXPECT_EQ(lastBody("POST", "/connector/api/taxonomy"),
              (Json{{"name", "Temporada"}, {"short_code", "TEM"}, {"category_type", "product"}}));
    NewBrand brand;
    brand.name = QStringLiteral("Nueva Marca");
    const Brand b = blockOn(createBrand(*env.api, brand));
    EXPECT_GT(b.id, 0);
    const auto brands = blockOn(getBrands(*env.api));
    // The new brand is expected at the end of the list, so this depends on the order in which the
    // server returns brands.
    EXPECT_EQ(brands.back(), b);
}

TEST_F(Catalog, ACashierCannotCreateProducts)
{
    // Replaces the login made by SetUp, so both calls below run with the cashier's permissions.
    env.login(sim::demo::kCashierUser);
    NewProduct p;
    p.name = QStringLiteral("Intento");
    p.unit_id = sim::demo::kUnitId;
    const ApiError e = apiErrorOf([&] { blockOn(createProduct(*env.api, p)); });
    EXPECT_EQ(e.status, 403);
    // The cashier sees only the branch assigned.
    const auto locations = blockOn(getLocations(*env.api));
    ASSERT_EQ(locations.size(), 1u);
    EXPECT_EQ(locations[0].id, sim::demo::kCentralLocationId);
}

// Stock the sales routes take goes through the state's stock book.
TEST_F(Catalog, TakingStockShowsInTheNextRead)
{
    const auto before = allProducts(1);
    // Looks for a product with more than 3 units in branch 1, so that taking 3 leaves some over.
    // Untracked stock counts as 0 here and is passed over.
    const auto tracked = std::find_if(before.begin(), before.end(), [](const Product &p) {
        const auto v = firstVariation(p);
        return v && knownStock(p, v->id, 1).value_or(0) > 3;
    });
    ASSERT_NE(tracked, before.end());
    const long long vid = firstVariation(*tracked)->id;
    const double was = *knownStock(*tracked, vid, 1);
    env.sim.withState([&](sim::State &s) { EXPECT_TRUE(s.takeStock(int(vid), 1, 3)); });
    // Reads the product again from the server, because the copy in before still holds the old
    // figure. A stock of 10, for example, must now read as 7.
    EXPECT_DOUBLE_EQ(*knownStock(blockOn(getProductById(*env.api, tracked->id)), vid, 1), was - 3);
}

} // namespace

// A product list that is not one fails the read (offline for a page that is not JSON, invalid for
// JSON of the wrong shape): never an empty catalog.
TEST_F(Catalog, AnAnswerThatIsNotAProductListFailsTheRead)
{
    struct Case {
        const char *name;
        const char *body;
        const char *contentType;
        bool offline;
    };
    // The last field says which error is expected. A body that can't be parsed as JSON within the
    // depth limit counts as offline, while one that parses but holds no product list counts as
    // invalid.
    const Case cases[] = {
        {"a portal's page", "<html><body>Acepte las condiciones</body></html>", "text/html", true},
        {"invalid JSON", R"({"data": NaN})", "application/json", true},
        {"nested too deep", nullptr, "application/json", true},
        {"not a list", R"({"data": "mantenimiento"})", "application/json", false},
        {"no data at all", R"({"ok": true})", "application/json", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A null body stands for the deep nesting case: 5000 opening brackets followed by 5000
        // closing ones. The brackets balance, so the depth is the only thing wrong with it.
        const std::string body = c.body ? std::string(c.body) : std::string(5000, '[') + std::string(5000, ']');
        sim::Fault f = sim::Fault::reply("/connector/api/product", 200, body, c.contentType);
        f.method = "GET";
        env.sim.addFault(f);  // every attempt, retries included
        // Declared inside the loop so that each case starts with both flags false. If the read
        // returns normally they stay false, and one of the two checks below fails.
        bool offline = false, invalid = false;
        ProductQuery query;
        query.location_id = sim::demo::kCentralLocationId;
        try {
            blockOn(getProducts(*env.api, query));
        } catch (const OfflineError &) {
            offline = true;
        } catch (const ValidationError &) {
            invalid = true;
        }
        // Removes the fault before the next case adds its own for the same path, so that each case
        // meets just its own answer.
        env.sim.clearFaults();
        EXPECT_EQ(offline, c.offline);
        // Together with the check above, this requires exactly one of the two errors for each
        // case.
        EXPECT_EQ(invalid, !c.offline);
    }
}
