// Prices and stock read out of catalog products, the category tree for pickers, the overselling
// setting, and the offline reservations taken from a real outbox.
#include "host/async.h"
#include "host/key_value_store.h"
#include "host/secret_vault.h"
#include "host/sql_service.h"
#include "lib/clock.h"
#include "lib/config.h"
#include "lib/erp/catalog.h"
#include "lib/interface_storage.h"
#include "lib/outbox.h"
#include "lib/secure_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>

namespace tdx {
namespace {

Product productFrom(const Json &j) { return j.get<Product>(); }

// A product of one variation (id 812) as the ERP sends it: numbers as text, unknown members.
Json variationJson(Json extra = Json::object())
{
    // The two prices differ on purpose: reading default_sell_price where the tax-inclusive price
    // is wanted gives 11.1607 instead of 12.5.
    Json v = {{"id", 812}, {"name", "DUMMY"}, {"sub_sku", "7401000000011"}, {"sell_price_inc_tax", "12.50"},
              {"default_sell_price", "11.1607"}, {"dpp_inc_tax", "9.0000"}, {"combo_variations", Json::array()}};
    // Written after the defaults, so a member of the same name replaces the default and a new one
    // is added.
    for (const auto &[k, val] : extra.items()) v[k] = val;
    return v;
}

// Puts the given variations into one single group. A test that needs a second group appends it to
// product_variations itself.
Json productJson(Json variations, Json extra = Json::object())
{
    Json p = {{"id", 31}, {"name", "Frijol negro Don Chepe 1 lb"}, {"sku", "7401000000011"}, {"type", "single"},
              {"enable_stock", 1}, {"business_id", 1}, {"alert_quantity", "5.0000"},
              {"product_variations", Json::array({{{"id", 31}, {"is_dummy", 1}, {"variations", variations}}})}};
    for (const auto &[k, val] : extra.items()) p[k] = val;
    return p;
}

TEST(CatalogPrices, FirstVariationPricesUnderGroups)
{
    // Text and number are crossed over: group 1 has a numeric id and a text price, group "2" a
    // text id and a numeric price. Both members must therefore be read in either form.
    const Json groups = Json::array({{{"price_group_id", 1}, {"price_inc_tax", "11.90"}},
                                     {{"price_group_id", "2"}, {"price_inc_tax", 11.25}}});
    const Product grouped = productFrom(productJson(Json::array({variationJson({{"group_prices", groups}})})));
    // Three ways of having little to sell: no product_variations member at all, a group whose list
    // is empty, and a variation that has only the default price.
    const Product noVariations = productFrom({{"id", 1}, {"name", "Sin variaciones"}});
    const Product emptyGroup = productFrom({{"id", 2}, {"product_variations", Json::array({{{"variations", Json::array()}}})}});
    const Product defaultOnly = productFrom(productJson(Json::array({{{"id", 5}, {"default_sell_price", 10}}})));
    // An explicit null must count like a missing member. Asked for group 2, this product has no
    // group prices and a null tax-inclusive price, so the answer comes from the default, 7.5.
    const Product nullPrice = productFrom(productJson(Json::array({{{"id", 5}, {"sell_price_inc_tax", nullptr}, {"default_sell_price", "7.5"}}})));
    // Only the first variation of the first group is sold.
    const Product second = productFrom(productJson(Json::array({variationJson(), {{"id", 813}, {"sell_price_inc_tax", "99"}}})));

    // The product is held by reference, so a row may only name a product that outlives the vector,
    // such as the locals above. A temporary written in the row would be gone before the loop reads
    // it.
    struct Case {
        const char *label;
        const Product &product;
        std::optional<long long> group;
        double expected;
    };
    // The price is looked for in steps: the group's own price, then sell_price_inc_tax, then
    // default_sell_price, then 0. Group 7 is not in the list, so it falls to the second step and
    // gives 12.5; a product without variations reaches the last.
    const std::vector<Case> cases = {
        {"text price", grouped, std::nullopt, 12.5},
        {"group 0 is the default", grouped, 0, 12.5},
        {"group with price", grouped, 1, 11.9},
        {"group id sent as text", grouped, 2, 11.25},
        {"group without price falls back", grouped, 7, 12.5},
        {"no variations", noVariations, std::nullopt, 0},
        {"no variations, any group", noVariations, 1, 0},
        {"empty first group", emptyGroup, 1, 0},
        {"default price when inc-tax absent", defaultOnly, std::nullopt, 10},
        {"default price when inc-tax null", nullPrice, 2, 7.5},
        {"first variation only", second, std::nullopt, 12.5},
    };
    for (const Case &c : cases) EXPECT_DOUBLE_EQ(productPriceForGroup(c.product, c.group), c.expected) << c.label;
    EXPECT_DOUBLE_EQ(productPrice(grouped), 12.5);
    EXPECT_FALSE(firstVariation(noVariations).has_value());
    EXPECT_FALSE(firstVariation(emptyGroup).has_value());
    // The next line dereferences the optional, so the test has to stop here if it is empty.
    ASSERT_TRUE(firstVariation(second).has_value());
    EXPECT_EQ(firstVariation(second)->id, 812);
}

TEST(CatalogStock, KnownStockOfTrackedVariationsAtTheBranch)
{
    // Branches 2, 3 and 4 have rows and branch 1 has none, which lets the cases tell a missing row
    // from a row with a figure. Branch 3 is sent as text.
    const Json rows = Json::array({{{"location_id", 2}, {"qty_available", "7.0000"}},
                                   {{"location_id", "3"}, {"qty_available", "4.5000"}},
                                   {{"location_id", 4}, {"qty_available", "-2.0000"}}});
    const Json tracked = productJson(Json::array({variationJson({{"variation_location_details", rows}})}));
    // Copies the tracked product and changes only enable_stock. A discarded value is the marker
    // for removing the member, because null is itself one of the values tested.
    auto withStockFlag = [&](Json flag) {
        Json p = tracked;
        if (flag.is_discarded()) p.erase("enable_stock");
        else p["enable_stock"] = flag;
        return productFrom(p);
    };
    // A second variation group: stock is found in any group, not only the first.
    Json twoGroups = tracked;
    // The new group has no id and holds only variation 900, with 3 at branch 2. A lookup that
    // stopped at the first group would report it as unknown.
    twoGroups["product_variations"].push_back(
        {{"variations", Json::array({{{"id", 900}, {"variation_location_details", Json::array({{{"location_id", 2}, {"qty_available", 3}}})}}})}});

    // Here the product is held by value, since the rows build their products in place.
    struct Case {
        const char *label;
        Product product;
        long long variation, location;
        std::optional<double> expected;
    };
    // Zero and no value mean different things. Tracked stock without a row for the branch is 0,
    // while an untracked product or an unknown variation gives no value, that is, no known limit.
    // Only 1, as number or text, turns tracking on: 2, true and null leave the product unlimited
    // even though its rows are there.
    const std::vector<Case> cases = {
        {"row of the branch", productFrom(tracked), 812, 2, 7},
        {"text location id matches the number", productFrom(tracked), 812, 3, 4.5},
        {"oversold branch keeps its negative figure", productFrom(tracked), 812, 4, -2},
        {"only other branches: nothing here", productFrom(tracked), 812, 1, 0},
        {"unknown variation is unlimited", productFrom(tracked), 999, 2, std::nullopt},
        {"variation of a later group", productFrom(twoGroups), 900, 2, 3},
        {"tracked without any rows", productFrom(productJson(Json::array({variationJson()}))), 812, 2, 0},
        {"enable_stock 0", withStockFlag(0), 812, 2, std::nullopt},
        {"enable_stock absent", withStockFlag(Json(Json::value_t::discarded)), 812, 2, std::nullopt},
        {"enable_stock 2", withStockFlag(2), 812, 2, std::nullopt},
        {"enable_stock true", withStockFlag(true), 812, 2, std::nullopt},
        {"enable_stock null", withStockFlag(nullptr), 812, 2, std::nullopt},
        // The ERP sends flags as numeric text too; "1" is the tracked flag, not a stranger.
        {"enable_stock text 1", withStockFlag("1"), 812, 2, 7},
    };
    // Compares the optionals themselves, so an empty one does not pass for 0. Exact comparison is
    // fine because 7, 4.5, -2, 3 and 0 have exact binary values.
    for (const Case &c : cases) EXPECT_EQ(knownStock(c.product, c.variation, c.location), c.expected) << c.label;
}

TEST(CatalogTaxonomy, FlattensDepthFirstInServerOrder)
{
    // Children appear in four forms: a filled list, an empty list, null, and no member at all. The
    // flattening has to accept each as it comes.
    const Json tree = Json::array({
        {{"id", 1}, {"name", "Abarrotes"}, {"parent_id", 0}, {"sub_categories", Json::array({
            {{"id", 2}, {"name", "Granos básicos"}, {"parent_id", 1}, {"sub_categories", Json::array({
                {{"id", 9}, {"name", "Frijol"}, {"parent_id", 2}}})}},
            {{"id", 3}, {"name", "Enlatados"}, {"parent_id", "1"}, {"sub_categories", Json::array()}}})}},
        {{"id", 4}, {"name", "Bebidas"}, {"short_code", "BEB"}, {"sub_categories", nullptr}},
        {{"id", 5}, {"name", "Limpieza"}},
    });
    const auto roots = recordsOf<Category>(tree);
    ASSERT_EQ(roots.size(), 3u);
    // Enlatados sends its parent as the text "1", which must be read as the number 1.
    EXPECT_EQ(roots[0].sub_categories->at(1).parent_id, 1);
    EXPECT_FALSE(roots[1].sub_categories.has_value());

    // A parent comes right before its descendants, so Frijol (9), a grandchild, stands between
    // Granos básicos (2) and Enlatados (3). The last figure is 0 for the roots, 1 for their
    // children and 2 for the grandchild.
    const std::vector<CategoryOption> expected = {
        {1, QStringLiteral("Abarrotes"), 0}, {2, QStringLiteral("Granos básicos"), 1}, {9, QStringLiteral("Frijol"), 2},
        {3, QStringLiteral("Enlatados"), 1}, {4, QStringLiteral("Bebidas"), 0},        {5, QStringLiteral("Limpieza"), 0},
    };
    EXPECT_EQ(flattenCategories(roots), expected);
    EXPECT_TRUE(flattenCategories({}).empty());
}

TEST(CatalogSettings, OversellingOnlyForOneTextOneOrTrue)
{
    struct Case {
        const char *label;
        Json value;
        bool expected;
    };
    // Stricter than plain truthiness: the text "true" and the number 2 both leave overselling off.
    // Unlike enable_stock, a real boolean true is accepted here.
    const std::vector<Case> cases = {
        {"number 1", 1, true},      {"text 1", "1", true},         {"true", true, true},
        {"number 0", 0, false},     {"text 0", "0", false},        {"false", false, false},
        {"null", nullptr, false},   {"text true", "true", false},  {"number 2", 2, false},
    };
    for (const Case &c : cases) {
        // The setting is nested under data and then pos_settings, so the cases vary the innermost
        // value only.
        const Json answer = {{"data", {{"name", "La Esperanza"}, {"pos_settings", {{"allow_overselling", c.value}}}}}};
        EXPECT_EQ(allowOversellingOf(answer), c.expected) << c.label;
    }
    // What follows breaks the path one step at a time: no pos_settings, settings without the
    // member, and settings sent as JSON text. The last stays off although the text holds a "1",
    // because the text is not parsed. A null answer is off too.
    EXPECT_FALSE(allowOversellingOf(Json{{"data", {{"name", "Sin ajustes"}}}}));
    EXPECT_FALSE(allowOversellingOf(Json{{"data", {{"pos_settings", {{"disable_draft", "0"}}}}}}));
    EXPECT_FALSE(allowOversellingOf(Json{{"data", {{"pos_settings", "{\"allow_overselling\":\"1\"}"}}}}));
    EXPECT_FALSE(allowOversellingOf(Json()));
}

// What the query cache writes to disk and reads back must be the same record.
TEST(CatalogRecords, SurviveTheJsonRoundTrip)
{
    // Mixes text and numeric ids with null members, so the first read has something to normalise
    // before the record is written out again.
    const Json erp = productJson(
        Json::array({variationJson({{"group_prices", Json::array({{{"price_group_id", 1}, {"price_inc_tax", "11.90"}}})},
                                    {"variation_location_details", Json::array({{{"location_id", "2"}, {"qty_available", "7.0000"}}})}})}),
        {{"image_url", nullptr}, {"category_id", 3}, {"brand_id", "4"}, {"unit", {{"id", 1}, {"actual_name", "Libra"}}},
         {"brand", {{"name", "Don Chepe"}}}, {"category", nullptr}});
    const Product p = productFrom(erp);
    EXPECT_EQ(p.brand_id, 4);
    EXPECT_FALSE(p.image_url.has_value());
    EXPECT_FALSE(p.category.has_value());
    // Goes through real text with dump and parse instead of copying the Json value, so whatever
    // the text form loses would show up in the comparison.
    const Json copy = Json::parse(Json(p).dump());
    EXPECT_EQ(copy.get<Product>(), p);
    // The fallback of -1 makes lost stock rows or a lost tracking flag fail the check, as an empty
    // result could not be mistaken for the 7 expected.
    EXPECT_DOUBLE_EQ(knownStock(copy.get<Product>(), 812, 2).value_or(-1), 7);

    const Json location = {{"id", "1"}, {"name", "Sucursal Central"}, {"location_id", "BL0001"}, {"invoice_layout_id", nullptr},
                           {"payment_methods", Json::array({{{"name", "cash"}, {"label", "Efectivo"}, {"account_id", "1"}},
                                                            {{"name", "custom_pay_1"}, {"label", "Vale"}, {"account_id", nullptr}}})}};
    const auto detail = location.get<LocationDetail>();
    EXPECT_EQ(detail.id, 1);
    ASSERT_TRUE(detail.payment_methods.has_value());
    EXPECT_EQ(detail.payment_methods->at(0).account_id, 1);
    // A null account stays empty and does not become account 0, while the text "1" of the cash
    // method is read as 1.
    EXPECT_FALSE(detail.payment_methods->at(1).account_id.has_value());
    EXPECT_EQ(Json::parse(Json(detail).dump()).get<LocationDetail>(), detail);

    // The answer is an object from code to label. It is kept as a list of pairs, and label() finds
    // the text for a code.
    const auto methods = Json::parse(R"({"cash":"Efectivo","card":"Tarjeta","custom_pay_1":"Vale de despensa"})").get<PaymentMethodCatalog>();
    EXPECT_EQ(methods.entries.size(), 3u);
    EXPECT_EQ(methods.entries[2].first, QStringLiteral("custom_pay_1"));
    EXPECT_EQ(methods.label(QStringLiteral("card")), QStringLiteral("Tarjeta"));
    EXPECT_EQ(Json(methods).get<PaymentMethodCatalog>(), methods);
}

// Sales queued offline, on a real outbox in a temporary data folder.
class ReservedStock : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse. The folder has to come first so
    // that it exists before the stores open files in it and is still there when they close; the
    // outbox comes last because it holds pointers to the members above it.
    test::TempDir dir;
    // A fixed instant, so no result depends on the day the test runs.
    ManualClock clock{QDateTime::fromMSecsSinceEpoch(1714550400000)};
    MemoryVault vault;
    KeyValueStore keyValue{dir.file("data"), &vault, QSet<QString>{STORE_KEYS.token}};
    SecureStore store{&keyValue};
    InterfaceStorage storage{dir.file("ui-storage")};
    SqlService sql{dir.file("data")};
    Outbox outbox{&sql, &storage, &clock, nullptr};

    // Variation, quantity and location are taken as Json so that a test can send a number, a text
    // or null through the same helper.
    static Json line(Json variation, Json qty) { return {{"product_id", 1}, {"variation_id", variation}, {"quantity", qty}, {"unit_price", "5.00"}}; }
    static Json sale(Json location, Json lines) { return {{"location_id", location}, {"contact_id", 1}, {"products", lines}}; }
    // Waits for the insert and returns the id that setStatus needs later. Without a tenant
    // argument the entry is tagged la-esperanza; std::nullopt queues it with no tag.
    std::int64_t queue(const QString &kind, Json payload, std::optional<QString> tenant = QStringLiteral("la-esperanza"))
    {
        return blockOn(outbox.enqueue(kind, std::move(payload), Json::object(), std::move(tenant)));
    }
    Json reserved(long long location) { return blockOn(reservedOfflineStock(outbox, store, location)); }
};

TEST_F(ReservedStock, CountsQueuedSalesOfThisTenantAndBranchWhateverTheirStatus)
{
    // Decides which entries count below: those tagged with this same tenant.
    blockOn(store.set(STORE_KEYS.tenant, "la-esperanza"));
    queue(kOutboxSell, {{"sells", Json::array({sale(1, Json::array({line(812, 2), line(813, "1.5")}))})}});
    // Branch, variation and quantity are all text here. They must add to the numeric sale above
    // under the same key: 2 + 3 = 5 for variation 812.
    const auto failed = queue(kOutboxSell, {{"sells", Json::array({sale("1", Json::array({line("812", "3")}))})}});
    // A failed or syncing sale still reserves its goods, so neither status may drop it from the
    // sum.
    blockOn(outbox.setStatus(failed, OutboxStatus::Failed, QStringLiteral("Stock insuficiente")));
    const auto syncing = queue(kOutboxSell, {{"sells", Json::array({sale(1, Json::array({line(900, 1)}))})}});
    blockOn(outbox.setStatus(syncing, OutboxStatus::Syncing));
    // None of these take stock from branch 1 of this tenant.
    queue(kOutboxSell, {{"sells", Json::array({sale(2, Json::array({line(812, 10)}))})}});
    // Carries a variation, a quantity and the right branch, so only its kind keeps it out of the
    // count.
    queue(kOutboxPayment, {{"amount", 50}, {"method", "cash"}, {"variation_id", 812}, {"quantity", 4}, {"location_id", 1}});
    queue(kOutboxSell, {{"sells", Json::array({sale(1, Json::array({line(812, 20)}))})}}, QStringLiteral("otra-tienda"));
    // An entry without a tag does not belong to the tenant that is set; the next test shows when
    // it does count.
    queue(kOutboxSell, {{"sells", Json::array({sale(1, Json::array({line(812, 30)}))})}}, std::nullopt);

    const Json r = reserved(1);
    // The entries left out hold 10, 4, 20 and 30 units of 812, so counting any one of them by
    // mistake moves the 5. Keys are text, as JSON objects require.
    EXPECT_EQ(r, (Json{{"812", 5.0}, {"813", 1.5}, {"900", 1.0}}));
    EXPECT_DOUBLE_EQ(reservedQuantity(r, 812), 5);
    EXPECT_DOUBLE_EQ(reservedQuantity(r, 777), 0);
    EXPECT_EQ(reserved(2), (Json{{"812", 10.0}}));
    // A branch with nothing queued gives an empty object, not null, so callers can look up in it
    // directly.
    EXPECT_EQ(reserved(3), Json::object());

    // The query cache keeps it as JSON text on disk; it must come back as the same map.
    const Json restored = Json::parse(r.dump());
    EXPECT_TRUE(restored.is_object());
    EXPECT_DOUBLE_EQ(reservedQuantity(restored, 812), 5);
    EXPECT_DOUBLE_EQ(reservedQuantity(restored, 813), 1.5);
}

TEST_F(ReservedStock, WithoutATenantOnlyUntaggedSalesCount)
{
    // No tenant is stored in this test. The tagged sale of 2 is ignored and the untagged one of 4
    // counts, the reverse of the case with a tenant.
    queue(kOutboxSell, {{"sells", Json::array({sale(1, Json::array({line(812, 2)}))})}});
    queue(kOutboxSell, {{"sells", Json::array({sale(1, Json::array({line(812, 4)}))})}}, std::nullopt);
    EXPECT_EQ(reserved(1), (Json{{"812", 4.0}}));
}

TEST_F(ReservedStock, MalformedQueuedSalesAreSkippedNotFatal)
{
    blockOn(store.set(STORE_KEYS.tenant, "la-esperanza"));
    // The payload goes wrong at two depths: here sells is a text, and in the next entry the
    // payload itself is an array and not an object.
    queue(kOutboxSell, {{"sells", "no es una lista"}});
    queue(kOutboxSell, Json::array({1, 2}));
    // Bad parts are skipped one by one, not the entry as a whole. The null sale, the sale whose
    // products are a text, the line without a variation and the line with a null one add nothing,
    // yet the last line still gives its 2 units.
    queue(kOutboxSell, {{"sells", Json::array({nullptr, sale(1, "sin productos"), sale(1, Json::array({{{"quantity", 3}}, line(nullptr, 1), line(812, 2)}))})}});
    EXPECT_EQ(reserved(1), (Json{{"812", 2.0}}));
}

} // namespace
} // namespace tdx
