// The store's records as the ERP sends them (numbers as text, empty texts, odd ids), the bodies
// the console writes, the public store address and the store-origin setting.
#include "lib/ecommerce/ecommerce_api.h"
#include "lib/ecommerce/ecommerce_records.h"
#include "lib/ecommerce/store_origin.h"

#include <gtest/gtest.h>

using namespace tdx;
using namespace tdx::ecommerce;

namespace {

// Feeds JSON shaped like the server's to the store's record readers, and filled-in inputs to its
// writers, and compares the results as plain values. Orders and products come in through
// Json::get, the update body goes out through the opposite conversion, and the query texts are
// made by functions called on the EcommerceApi class itself. The address and origin rules are
// tables: each row becomes one run of a parameterised test, and an empty optional in the row
// stands for no address or a refusal.
TEST(StoreRecords, OrderDetailReadsTheErpsHabits)
{
    const Json j = Json::parse(R"({
        "id": "41", "uuid": "3f9a2c1e-77aa-4bcd", "status": "paid", "status_label": "Pagado",
        "payment_status": "paid", "payment_status_label": "Pagado", "total": "125.5000",
        "customer_name": "", "customer_email": null, "items_count": "2",
        "transaction_id": 0, "invoice_no": "", "created_at": "2026-12-01 08:15:33",
        "subtotal": "120.5", "discount_amount": "0.0000", "shipping_amount": 5,
        "shipping_address": {"line1": "4a avenida 12-34", "line2": "", "city": "Guatemala", "zip": null, "country": "GT"},
        "billing_address": "n/a",
        "items": [{"name": "Café", "quantity": "2", "unit_price": "60.25", "total": "120.50"}, 7],
        "contact": {"id": "9", "name": "Ana"}
    })");
    const OrderDetail o = j.get<OrderDetail>();
    EXPECT_EQ(o.id, 41);
    EXPECT_DOUBLE_EQ(o.total, 125.5);
    EXPECT_EQ(o.items_count, 2);
    // Empty texts and a zero id are no customer, no invoice and no sale.
    EXPECT_FALSE(o.customer_name);
    // The contact's name, "Ana", does not stand in for the empty customer name.
    EXPECT_EQ(customerOf(o), QStringLiteral("Consumidor Final"));
    EXPECT_FALSE(o.invoice_no);
    EXPECT_FALSE(o.transaction_id);
    // "3f9a2c1e-77aa-4bcd" gives "#" and its first eight characters, which here are also the part
    // before the first hyphen.
    EXPECT_EQ(shortUuid(o.uuid), QStringLiteral("#3f9a2c1e"));
    // Seconds are cut, not rounded: 08:15:33 stays 08:15, with no shift to another time zone.
    EXPECT_EQ(shortCreatedAt(o.created_at), QStringLiteral("2026-12-01 08:15"));
    // The empty line2 and the null zip must leave no stray comma behind; the other parts keep the
    // order line, city, country.
    EXPECT_EQ(addressText(o.shipping_address), QStringLiteral("4a avenida 12-34, Guatemala, GT"));
    // The address arrived as the text "n/a" instead of an object: it reads as absent and does not
    // fail the whole order.
    EXPECT_FALSE(o.billing_address);
    // Asserted because items[0] below would be out of range on an empty list.
    ASSERT_EQ(o.items.size(), 1u);  // the non-record is left out
    EXPECT_DOUBLE_EQ(o.items[0].unit_price, 60.25);
    ASSERT_TRUE(o.contact);
    EXPECT_EQ(o.contact->id, 9);
}

TEST(StoreRecords, StoreProductFlagsAndPrices)
{
    const Json j = Json::parse(R"({"id": 3, "product_id": "12", "display_name": "Arroz", "display_price": "9.7500",
        "price_type": "custom", "custom_price": "9.75", "published": "1", "featured": 0, "show_stock": true,
        "stock": "14.0000", "selling_price_group_id": null, "sku": ""})");
    const StoreProduct p = j.get<StoreProduct>();
    EXPECT_EQ(p.product_id, 12);
    EXPECT_DOUBLE_EQ(p.display_price, 9.75);
    // Flags come as the text "1", the number 0 and a real true; all three shapes must read as a
    // bool.
    EXPECT_TRUE(p.published);
    EXPECT_FALSE(p.featured);
    EXPECT_TRUE(p.show_stock);
    EXPECT_DOUBLE_EQ(p.stock, 14);
    EXPECT_FALSE(p.selling_price_group_id);
    EXPECT_FALSE(p.sku);
}

TEST(StoreRecords, UpdateBodySendsNullOnlyWhenAsked)
{
    ProductUpdateInput in;
    in.price_type = QStringLiteral("group");
    in.selling_price_group_id = std::optional<std::int64_t>();  // "none": sent as null
    in.show_stock = false;
    // Comparing the whole object also proves that unset members, such as custom_price, add no key.
    // A false is a set value and is sent.
    EXPECT_EQ(Json(in), Json::parse(R"({"price_type": "group", "selling_price_group_id": null, "show_stock": false})"));

    in.custom_price = std::optional<double>(12.5);
    in.custom_name = QStringLiteral("Arroz blanco");
    // The same input is used again, so the three members set above are still in this body beside
    // the two new ones.
    const Json j = in;
    EXPECT_EQ(j.at("custom_price"), 12.5);
    EXPECT_EQ(j.at("custom_name"), "Arroz blanco");
    EXPECT_FALSE(j.contains("published"));
}

TEST(StoreRecords, QueryTextsLeaveEmptyFiltersOut)
{
    OrderQuery q;
    q.page = 2;
    EXPECT_EQ(EcommerceApi::ordersQs(q), QStringLiteral("?page=2"));
    q.status = QStringLiteral("paid");
    q.search = QStringLiteral("  ana  ");
    // The search is trimmed, and the order of the parameters is fixed: page was set first but
    // comes last.
    EXPECT_EQ(EcommerceApi::ordersQs(q), QStringLiteral("?status=paid&search=ana&page=2"));

    StoreProductQuery p;
    // With nothing set there is not even a lone "?".
    EXPECT_EQ(EcommerceApi::productsQs(p), QString());
    // The text "0" is a filter value and must not be mistaken for an empty one.
    p.published = QStringLiteral("0");
    EXPECT_EQ(EcommerceApi::productsQs(p), QStringLiteral("?published=0"));
}

struct AddressCase {
    const char *domain;
    const char *slug;
    const char *origin;
    std::optional<const char *> expected;
};

class PublicStoreAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(PublicStoreAddressTest, FollowsDomainThenSlug)
{
    const AddressCase &c = GetParam();
    EcommerceStatus s;
    // A null pointer leaves the member unset, which is not the same as setting it to an empty
    // text.
    if (c.domain) s.custom_domain = QString::fromUtf8(c.domain);
    if (c.slug) s.store_slug = QString::fromUtf8(c.slug);
    const auto got = publicStoreAddress(s, QString::fromUtf8(c.origin));
    if (c.expected) {
        ASSERT_TRUE(got) << c.domain << " " << c.slug;
        EXPECT_EQ(*got, QString::fromUtf8(*c.expected));
    } else {
        // The streamed part is evaluated only when the check fails, that is when there is a value
        // to dereference.
        EXPECT_FALSE(got) << got->toStdString();
    }
}

// The second origin ends in "/", yet the result has a single slash before "tienda": joining must
// not double it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PublicStoreAddressTest,
    ::testing::Values(
        // A domain of its own wins over the slug, over https.
        AddressCase{"tienda.laesperanza.gt", "la-esperanza", "https://tiendas.ejemplo.com", "https://tienda.laesperanza.gt"},
        AddressCase{nullptr, "la-esperanza", "https://tiendas.ejemplo.com/", "https://tiendas.ejemplo.com/tienda/la-esperanza"},
        // A slug without a configured origin has no address; neither has a store with neither.
        AddressCase{nullptr, "la-esperanza", "", std::nullopt},
        AddressCase{nullptr, nullptr, "https://tiendas.ejemplo.com", std::nullopt}));

// An empty stored text is not a refusal: it means the typed value was accepted as no origin.
struct OriginCase {
    const char *typed;
    std::optional<const char *> stored;  // none: refused
};

class StoreOriginTest : public ::testing::TestWithParam<OriginCase> {};

TEST_P(StoreOriginTest, HttpsOriginsOnly)
{
    const OriginCase &c = GetParam();
    // The answer holds either the cleaned origin or a refusal with its reason, so each branch
    // first asserts which one it got.
    const auto got = checkStoreOrigin(QString::fromUtf8(c.typed));
    if (c.stored) {
        ASSERT_TRUE(std::holds_alternative<QString>(got)) << c.typed;
        EXPECT_EQ(std::get<QString>(got), QString::fromUtf8(*c.stored));
    } else {
        ASSERT_TRUE(std::holds_alternative<StoreOriginRefusal>(got)) << c.typed;
        EXPECT_FALSE(std::get<StoreOriginRefusal>(got).reason.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoreOriginTest,
    ::testing::Values(OriginCase{"", ""}, OriginCase{"  https://Tiendas.Ejemplo.com/ ", "https://tiendas.ejemplo.com"},
                      OriginCase{"https://tiendas.ejemplo.com:8443", "https://tiendas.ejemplo.com:8443"},
                      OriginCase{"http://tiendas.ejemplo.com", std::nullopt},
                      OriginCase{"javascript:alert(1)", std::nullopt}, OriginCase{"file:///etc/passwd", std::nullopt},
                      OriginCase{"tiendas.ejemplo.com", std::nullopt},
                      OriginCase{"https://user:pw@tiendas.ejemplo.com", std::nullopt},
                      OriginCase{"https://tiendas.ejemplo.com/tienda", std::nullopt},
                      OriginCase{"https://tiendas.ejemplo.com/?x=1", std::nullopt}));

} // namespace
