/*
 * Converts the store's JSON into records, writes the bodies of product edits, and derives the
 * texts and colours shown for them. The JSON library finds the from_json and to_json functions by
 * the namespace of their argument, so they must stay in the namespace of the records. Each reader
 * first resets its target, leaves the defaults when the input is no object, and then takes the
 * members one by one. Optional texts pass through storeText, and the display functions at the end
 * rely on that: for them a present text is never blank.
 */
#include "lib/ecommerce/ecommerce_records.h"

#include "lib/erp/commerce_records.h"
#include "lib/wire.h"

#include <QStringList>

namespace tdx::ecommerce {

namespace {

using wire::flag;
using wire::member;
using wire::num;
using wire::optId;
using wire::optNum;
using wire::optText;
using wire::text;

// Text members that arrive empty are as good as absent.
std::optional<QString> storeText(const Json &j, const char *name)
{
    // Trimming serves the test only: "  " becomes none, but " AB " comes back with its spaces.
    std::optional<QString> t = optText(j, name);
    if (t && t->trimmed().isEmpty()) return std::nullopt;
    return t;
}

std::optional<Address> storeAddress(const Json &j, const char *name)
{
    const Json *a = member(j, name);
    // Null, a text or an array means no address. An object with only blank members still counts as
    // one, and addressText then gives empty text for it.
    if (!a || !a->is_object()) return std::nullopt;
    return Address{text(*a, "line1"), text(*a, "line2"), text(*a, "city"),
                   text(*a, "state"), text(*a, "zip"),   text(*a, "country")};
}

std::vector<IdName> idNames(const Json &list)
{
    std::vector<IdName> out;
    for (const Json &e : list) {
        if (!e.is_object()) continue;
        const auto id = optId(e, "id");
        // An entry without an id is dropped, since nothing could be sent back for it when chosen.
        if (!id) continue;
        out.push_back({*id, text(e, "name")});
    }
    return out;
}

// The order of the rows is the order orderStatuses() hands out, so moving a row moves it for the
// callers too.
const std::vector<StatusStyle> kOrderStatusStyles = {
    {"pending", "Pendiente", "hsl(220 14% 55%)"},   {"paid", "Pagado", "hsl(152 56% 46%)"},
    {"processing", "Procesando", "hsl(217 91% 60%)"}, {"shipped", "Enviado", "hsl(199 89% 55%)"},
    {"delivered", "Entregado", "hsl(152 56% 46%)"},  {"cancelled", "Cancelado", "hsl(0 72% 56%)"},
    {"refunded", "Reembolsado", "hsl(38 92% 56%)"},  {"failed", "Fallido", "hsl(0 72% 56%)"},
};

// A separate table because the same key can differ in colour: a pending payment is hsl(38 92% 56%)
// and a pending order hsl(220 14% 55%), and for refunded it is the other way round.
const std::vector<StatusStyle> kPaymentStatusStyles = {
    {"pending", "Pendiente", "hsl(38 92% 56%)"},
    {"paid", "Pagado", "hsl(152 56% 46%)"},
    {"failed", "Fallido", "hsl(0 72% 56%)"},
    {"refunded", "Reembolsado", "hsl(220 14% 55%)"},
};

// The match is exact, case included: "paid" is found, "Paid" gives null. The pointer leads into
// the table, so it stays valid only as long as the table is neither changed nor destroyed.
const StatusStyle *styleOf(const std::vector<StatusStyle> &table, const QString &key)
{
    for (const StatusStyle &s : table)
        if (key == QLatin1String(s.key)) return &s;
    return nullptr;
}

} // namespace

void from_json(const Json &j, Order &o)
{
    // Clears whatever the target held, so a record that is read into twice keeps nothing of the
    // first reading.
    o = Order{};
    if (!j.is_object()) return;
    o.id = optId(j, "id").value_or(0);
    o.uuid = text(j, "uuid");
    o.order_type = text(j, "order_type");
    o.status = text(j, "status");
    o.status_label = text(j, "status_label");
    o.payment_status = text(j, "payment_status");
    o.payment_status_label = text(j, "payment_status_label");
    o.payment_gateway = storeText(j, "payment_gateway");
    o.total = num(j, "total");
    o.total_formatted = text(j, "total_formatted");
    o.currency = storeText(j, "currency");
    o.customer_name = storeText(j, "customer_name");
    o.customer_email = storeText(j, "customer_email");
    o.customer_phone = storeText(j, "customer_phone");
    o.items_count = optId(j, "items_count").value_or(0);
    o.tracking_number = storeText(j, "tracking_number");
    // value() works on objects only and relies on the early return above. An absent member is
    // passed on as null.
    o.transaction_id = wire::positiveId(j.value("transaction_id", Json()));
    o.invoice_no = storeText(j, "invoice_no");
    o.created_at = storeText(j, "created_at");
}

void from_json(const Json &j, OrderItem &i)
{
    i = OrderItem{};
    if (!j.is_object()) return;
    i.name = text(j, "name");
    i.quantity = num(j, "quantity");
    i.unit_price = num(j, "unit_price");
    i.total = num(j, "total");
}

void from_json(const Json &j, OrderDetail &o)
{
    o = OrderDetail{};
    if (!j.is_object()) return;
    // The cast picks the reader for Order; without it this function would call itself without end.
    // It has to follow the reset above, which would otherwise wipe the shared members again.
    from_json(j, static_cast<Order &>(o));
    o.subtotal = num(j, "subtotal");
    o.tax_amount = num(j, "tax_amount");
    o.shipping_amount = num(j, "shipping_amount");
    o.discount_amount = num(j, "discount_amount");
    o.shipping_method = storeText(j, "shipping_method");
    o.shipping_address = storeAddress(j, "shipping_address");
    o.billing_address = storeAddress(j, "billing_address");
    o.payment_id = storeText(j, "payment_id");
    o.items = readableRecordsOf<OrderItem>(wire::list(j, "items"));
    if (const Json *c = member(j, "contact"); c && c->is_object()) {
        // The id decides: a contact with a name but no id is left out altogether.
        if (const auto id = optId(*c, "id")) o.contact = OrderContact{*id, text(*c, "name")};
    }
}

void from_json(const Json &j, StoreProduct &p)
{
    p = StoreProduct{};
    if (!j.is_object()) return;
    p.id = optId(j, "id").value_or(0);
    p.product_id = optId(j, "product_id").value_or(0);
    p.variation_id = optId(j, "variation_id");
    p.display_name = text(j, "display_name");
    p.sku = storeText(j, "sku");
    p.category = storeText(j, "category");
    p.display_image = storeText(j, "display_image");
    p.display_price = num(j, "display_price");
    p.price_type = text(j, "price_type");
    p.price_type_label = text(j, "price_type_label");
    // Stays optional, unlike the display price: no price of its own and a price of 0 are different
    // things.
    p.custom_price = optNum(j, "custom_price");
    p.selling_price_group_id = optId(j, "selling_price_group_id");
    p.published = flag(j, "published");
    p.featured = flag(j, "featured");
    p.show_stock = flag(j, "show_stock");
    p.stock = num(j, "stock");
    p.sort_order = optId(j, "sort_order");
}

void from_json(const Json &j, AvailableProduct &p)
{
    p = AvailableProduct{};
    if (!j.is_object()) return;
    p.id = optId(j, "id").value_or(0);
    p.name = text(j, "name");
    p.sku = storeText(j, "sku");
    p.type = text(j, "type");
    p.category = storeText(j, "category");
    p.variations_count = optId(j, "variations_count").value_or(0);
    p.price = num(j, "price");
    p.image = storeText(j, "image");
}

void from_json(const Json &j, EcommerceStatus &s)
{
    s = EcommerceStatus{};
    if (!j.is_object()) return;
    s.module_active = flag(j, "module_active");
    s.is_active = flag(j, "is_active");
    s.store_name = storeText(j, "store_name");
    s.store_slug = storeText(j, "store_slug");
    s.custom_domain = storeText(j, "custom_domain");
    s.currency = storeText(j, "currency");
}

void from_json(const Json &j, Dashboard &d)
{
    d = Dashboard{};
    if (!j.is_object()) return;
    // A missing count reads as 0 and cannot be told from a real zero afterwards.
    d.product_count = optId(j, "product_count").value_or(0);
    d.published_count = optId(j, "published_count").value_or(0);
    d.order_count = optId(j, "order_count").value_or(0);
    d.pending_orders = optId(j, "pending_orders").value_or(0);
    d.paid_orders = optId(j, "paid_orders").value_or(0);
    d.need_fulfillment = optId(j, "need_fulfillment").value_or(0);
    d.total_revenue = num(j, "total_revenue");
    d.recent_orders = readableRecordsOf<Order>(wire::list(j, "recent_orders"));
}

void from_json(const Json &j, EcommerceMeta &m)
{
    m = EcommerceMeta{};
    if (!j.is_object()) return;
    m.categories = idNames(wire::list(j, "categories"));
    m.price_groups = idNames(wire::list(j, "price_groups"));
    for (const Json &e : wire::list(j, "price_types")) {
        if (!e.is_object()) continue;
        const QString value = text(e, "value");
        // Price types are identified by text, not by number. One without a value is dropped, as
        // there would be nothing to send for it; the label is not tested.
        if (!value.isEmpty()) m.price_types.push_back({value, text(e, "label")});
    }
}

void to_json(Json &j, const ProductUpdateInput &in)
{
    // Starts as an object so that an input with nothing set is written as {} and not as null.
    j = Json::object();
    wire::put(j, "custom_name", in.custom_name);
    wire::put(j, "custom_description", in.custom_description);
    wire::put(j, "price_type", in.price_type);
    // The plain name tests the outer optional, one star the inner, two stars give the number.
    // Unset writes nothing, set but empty writes null, and 12.5 writes 12.5.
    if (in.custom_price) j["custom_price"] = *in.custom_price ? Json(**in.custom_price) : Json(nullptr);
    if (in.selling_price_group_id)
        j["selling_price_group_id"] = *in.selling_price_group_id ? Json(**in.selling_price_group_id) : Json(nullptr);
    // The test asks whether a value was given, not whether it is true, so false is sent as false.
    if (in.published) j["published"] = *in.published;
    if (in.featured) j["featured"] = *in.featured;
    if (in.show_stock) j["show_stock"] = *in.show_stock;
    if (in.sort_order) j["sort_order"] = *in.sort_order;
}

void to_json(Json &j, const BulkStoreInput &in)
{
    j = Json::object();
    j["product_ids"] = in.product_ids;
    wire::put(j, "price_type", in.price_type);
    // One optional only, unlike the single-product edit: unset leaves the member out, and this
    // body has no way to send null for it.
    if (in.custom_price) j["custom_price"] = *in.custom_price;
    if (in.selling_price_group_id) j["selling_price_group_id"] = *in.selling_price_group_id;
    if (in.published) j["published"] = *in.published;
    if (in.featured) j["featured"] = *in.featured;
}

const std::vector<StatusStyle> &orderStatuses() { return kOrderStatusStyles; }
const std::vector<StatusStyle> &paymentStatuses() { return kPaymentStatusStyles; }

QString orderStatusColour(const QString &status)
{
    const StatusStyle *s = styleOf(kOrderStatusStyles, status);
    return s ? QString::fromLatin1(s->colour) : QString();
}

QString paymentStatusColour(const QString &status)
{
    const StatusStyle *s = styleOf(kPaymentStatusStyles, status);
    return s ? QString::fromLatin1(s->colour) : QString();
}

QString orderStatusLabel(const QString &status)
{
    const StatusStyle *s = styleOf(kOrderStatusStyles, status);
    // Labels are read as UTF-8, so one with accents can be added. Keys and colours are read as
    // Latin-1 and should stay plain ASCII.
    return s ? QString::fromUtf8(s->label) : status;
}

// A uuid starting "3f2a9c1e-77b0" gives "#3f2a9c1e". A shorter text is kept whole, and an empty
// one gives just "#".
QString shortUuid(const QString &uuid) { return QStringLiteral("#") + uuid.left(8); }

// Cut by position, not parsed: 10 characters of date, a separator and 5 of time make 16. Seconds
// drop off and no time zone is converted.
QString shortCreatedAt(const std::optional<QString> &createdAt) { return createdAt ? createdAt->left(16) : QString(); }

QString customerOf(const Order &order)
{
    // Testing for presence is enough, since the reader has already turned a blank name into none.
    return order.customer_name ? *order.customer_name : QStringLiteral("Consumidor Final");
}

QString addressText(const std::optional<Address> &address)
{
    if (!address) return {};
    QStringList parts;
    // Blank members are skipped so that no empty ", , " appears: line1 "Calle 5" and city " Cali "
    // give "Calle 5, Cali".
    for (const QString &p : {address->line1, address->line2, address->city, address->state, address->zip, address->country})
        if (!p.trimmed().isEmpty()) parts << p.trimmed();
    return parts.join(QStringLiteral(", "));
}

std::optional<QString> publicStoreAddress(const EcommerceStatus &status, const QString &storeOrigin)
{
    // The scheme is put in front without a look at the text, so the domain has to come without
    // one.
    if (status.custom_domain) return QStringLiteral("https://") + status.custom_domain->trimmed();
    if (status.store_slug && !storeOrigin.trimmed().isEmpty()) {
        // All slashes at the end are removed, because the path added below starts with its own: an
        // origin ending in "//" still gives a single slash before "tienda".
        QString origin = storeOrigin.trimmed();
        while (origin.endsWith(QLatin1Char('/'))) origin.chop(1);
        return origin + QStringLiteral("/tienda/") + status.store_slug->trimmed();
    }
    return std::nullopt;
}

} // namespace tdx::ecommerce
