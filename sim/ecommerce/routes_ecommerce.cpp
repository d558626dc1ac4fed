// The online store under connector/api/ecommerce: its status and figures, the orders with the
// status machine the ERP enforces, the conversion of a paid order into one sale, and the
// catalogue entries the store shows. Refusals come back with HTTP 200 and
// {"success": false, "msg": ...}, as the ERP's store controller answers; decimals go out as the
// ERP's numeric text.
#include "sim/ecommerce/ecommerce_state.h"
#include "sim/route_helpers.h"
#include "sim/routes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>

namespace tdx::sim {

// Sums the lines without rounding; an order with no items gives 0.
double SimStoreOrder::subtotal() const
{
    double sum = 0;
    for (const auto &item : items) sum += item.quantity * item.unitPrice;
    return sum;
}

// Worked out from the lines on each call, never stored. Two units at 50 with discount 10, tax 12
// and shipping 25 give 100 - 10 + 12 + 25 = 127.
double SimStoreOrder::total() const { return subtotal() - discountAmount + taxAmount + shippingAmount; }

// The pointer leads into the orders vector, so adding or removing orders can invalidate it. Use it
// within the request and do not keep it. Null when no order has the id.
SimStoreOrder *SimEcommerce::orderById(int id)
{
    for (auto &o : orders)
        if (o.id == id) return &o;
    return nullptr;
}

// Looks up the store entry's own id, not the product's. As with orders, the pointer does not
// survive a change in the vector's size.
SimStoreEntry *SimEcommerce::entryById(int id)
{
    for (auto &e : entries)
        if (e.id == id) return &e;
    return nullptr;
}

// True for unpublished entries too. Adding products and listing the available ones both rely on
// this to keep a product from being entered twice.
bool SimEcommerce::carries(int productId) const
{
    return std::any_of(entries.begin(), entries.end(), [&](const SimStoreEntry &e) { return e.productId == productId; });
}

namespace {

const std::string kBase = "/connector/api/ecommerce";

// The order of these tables is the order the ERP lists them in.
const std::vector<std::pair<std::string, std::string>> kStoreOrderStatuses = {
    {"pending", "Pendiente"},  {"paid", "Pagado"},          {"processing", "Procesando"}, {"shipped", "Enviado"},
    {"delivered", "Entregado"}, {"cancelled", "Cancelado"}, {"refunded", "Reembolsado"},  {"failed", "Fallido"},
};
const std::vector<std::pair<std::string, std::string>> kStorePaymentStatuses = {
    {"pending", "Pendiente"}, {"paid", "Pagado"}, {"failed", "Fallido"}, {"refunded", "Reembolsado"}};
// storePriceOf and the PATCH route compare against these same keys. A type added only here would
// pass validation but be priced at the normal selling price.
const std::vector<std::pair<std::string, std::string>> kStorePriceTypes = {
    {"default", "Precio de venta"}, {"group", "Grupo de precios"}, {"custom", "Precio personalizado"}};

// An unknown key comes back unchanged, so an unexpected stored value still shows up in the answer
// instead of a blank label.
std::string labelIn(const std::vector<std::pair<std::string, std::string>> &table, const std::string &key)
{
    for (const auto &[k, label] : table)
        if (k == key) return label;
    return key;
}

bool knownIn(const std::vector<std::pair<std::string, std::string>> &table, const std::string &key)
{
    return std::any_of(table.begin(), table.end(), [&](const auto &p) { return p.first == key; });
}

// The moves the store allows; anything else is refused.
const std::map<std::string, std::set<std::string>> kStoreOrderMoves = {
    {"pending", {"paid", "processing", "cancelled", "failed"}},
    {"paid", {"processing", "shipped", "delivered", "cancelled", "refunded"}},
    {"processing", {"shipped", "delivered", "cancelled", "refunded"}},
    {"shipped", {"delivered", "refunded"}},
    {"delivered", {"refunded"}},
};

// Cancelled, refunded and failed have no row above, which makes them final. No status lists itself
// either, so paid to paid is refused like any other missing move.
bool storeMoveAllowed(const std::string &from, const std::string &to)
{
    const auto it = kStoreOrderMoves.find(from);
    return it != kStoreOrderMoves.end() && it->second.count(to) > 0;
}

// For business refusals, which the handler sends with call.ok before returning. Malformed input
// goes through invalid or HttpError instead, which leave the handler by themselves.
Json storeRefusal(const std::string &message) { return {{"success", false}, {"msg", message}}; }

// Works byte by byte. In the C locale only A to Z change, so the UTF-8 bytes of an accented
// capital stay as they are and "É" does not match "é".
std::string lowerAscii(std::string s)
{
    // tolower is undefined for negative values other than EOF, which a plain char holding a UTF-8
    // byte may be, hence the cast.
    for (char &c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// An empty needle is found in any text, so callers test for an empty search first.
bool containsFolded(const std::string &haystack, const std::string &needle)
{
    return lowerAscii(haystack).find(lowerAscii(needle)) != std::string::npos;
}

// Pages count from 1, and perPage must stay above 0 because storePaged divides by it.
struct StorePage {
    int page = 1;
    int perPage = 15;
};

// Out-of-range values are ignored, not refused or clamped: per_page=500 gives the default, not
// 200. The limit of 200 applies only to the request, so the caller's default may be larger.
StorePage storePageOf(const Call &call, int defaultPerPage)
{
    StorePage p;
    p.perPage = defaultPerPage;
    if (auto page = wholeQuery(call, "page"); page && *page >= 1) p.page = *page;
    if (auto per = wholeQuery(call, "per_page"); per && *per >= 1 && *per <= 200) p.perPage = *per;
    return p;
}

// {data, meta} over `rows`, one page of them.
Json storePaged(std::vector<Json> rows, const StorePage &p)
{
    // Wide arithmetic, because page comes from the request and page times perPage could overflow
    // an int.
    const long long total = (long long)rows.size();
    // Rounds up: 31 rows at 15 per page give (31 + 14) / 15 = 3 pages. An empty list still reports
    // one page.
    const long long last = std::max(1LL, (total + p.perPage - 1) / p.perPage);
    Json data = Json::array();
    // Page 3 at 15 per page starts at index 30 and stops at 45 or at the end of the rows. A page
    // past the end gives empty data, not an error. The rows are this function's own copy, so they
    // can be moved out.
    for (long long i = (long long)(p.page - 1) * p.perPage; i < total && i < (long long)p.page * p.perPage; ++i)
        data.push_back(std::move(rows[std::size_t(i)]));
    return {{"data", std::move(data)},
            {"meta", {{"current_page", p.page}, {"last_page", last}, {"per_page", p.perPage}, {"total", total}}}};
}

// No address at all is null; an address with blank parts is an object whose blank members are
// null.
Json storeAddressJson(const std::optional<SimStoreAddress> &a)
{
    if (!a) return nullptr;
    return {{"line1", textOrNull(a->line1)}, {"line2", textOrNull(a->line2)}, {"city", textOrNull(a->city)},
            {"state", textOrNull(a->state)},  {"zip", textOrNull(a->zip)},     {"country", textOrNull(a->country)}};
}

// The row shared by the order list, the dashboard and the status change; the detail view builds on
// it, so a member added here appears in all four.
Json storeOrderJson(const SimStoreOrder &o)
{
    return {{"id", o.id},
            {"uuid", o.uuid},
            {"order_type", o.orderType},
            {"status", o.status},
            {"status_label", labelIn(kStoreOrderStatuses, o.status)},
            {"payment_status", o.paymentStatus},
            {"payment_status_label", labelIn(kStorePaymentStatuses, o.paymentStatus)},
            {"payment_gateway", textOrNull(o.paymentGateway)},
            {"total", decimal(o.total())},
            {"total_formatted", "Q " + money(o.total())},
            {"currency", textOrNull(o.currency)},
            {"customer_name", textOrNull(o.customerName)},
            {"customer_email", textOrNull(o.customerEmail)},
            {"customer_phone", textOrNull(o.customerPhone)},
            {"items_count", (int)o.items.size()},
            {"tracking_number", textOrNull(o.trackingNumber)},
            {"transaction_id", o.transactionId ? Json(*o.transactionId) : Json(nullptr)},
            {"invoice_no", textOrNull(o.invoiceNo)},
            {"created_at", textOrNull(o.createdAt)}};
}

// Adds the amounts, addresses, items and contact to the list row. Item quantities go out as plain
// numbers, while prices and totals pass through decimal.
Json storeOrderDetailJson(const State &state, const SimStoreOrder &o)
{
    Json j = storeOrderJson(o);
    j["subtotal"] = decimal(o.subtotal());
    j["tax_amount"] = decimal(o.taxAmount);
    j["shipping_amount"] = decimal(o.shippingAmount);
    j["discount_amount"] = decimal(o.discountAmount);
    j["shipping_method"] = textOrNull(o.shippingMethod);
    j["shipping_address"] = storeAddressJson(o.shippingAddress);
    j["billing_address"] = storeAddressJson(o.billingAddress);
    j["payment_id"] = textOrNull(o.paymentId);
    Json items = Json::array();
    for (const auto &item : o.items)
        items.push_back({{"name", item.name},
                         {"quantity", item.quantity},
                         {"unit_price", decimal(item.unitPrice)},
                         {"total", decimal(item.quantity * item.unitPrice)}});
    j["items"] = std::move(items);
    // Stays null when the order has no contact or its id is no longer among the contacts. The name
    // sent is the one on the order, not the contact's own.
    j["contact"] = nullptr;
    if (o.contactId) {
        for (const auto &c : state.contacts)
            if (c.id == *o.contactId) j["contact"] = {{"id", c.id}, {"name", o.customerName}};
    }
    return j;
}

// Uses the entry's chosen variation, or the product's first one when none is chosen or the chosen
// id is gone. Null only when the product is missing or has no variations, which callers must
// check.
const SimVariation *storeVariationOf(const State &state, const SimStoreEntry &e)
{
    const SimProduct *p = state.productById(e.productId);
    if (!p || p->variations.empty()) return nullptr;
    if (e.variationId)
        for (const auto &v : p->variations)
            if (v.id == *e.variationId) return &v;
    return &p->variations.front();
}

// Falls back to the tax-inclusive selling price whenever the special price cannot be found. With a
// selling price of 100 and a group price of 90, type "group" gives 90, but 100 if the variation
// has no price for that group. A custom price applies even when the product has no variation.
double storePriceOf(const State &state, const SimStoreEntry &e)
{
    const SimVariation *v = storeVariationOf(state, e);
    const double base = v ? v->sellPriceIncTax : 0;
    if (e.priceType == "custom" && e.customPrice) return *e.customPrice;
    if (e.priceType == "group" && e.priceGroupId && v) {
        const auto it = v->groupPrices.find(*e.priceGroupId);
        if (it != v->groupPrices.end()) return it->second;
    }
    return base;
}

// Adds up all variations at all locations, even for an entry tied to one variation. A pair with no
// stock record counts as 0.
double storeStockOf(const State &state, const SimProduct &p)
{
    double sum = 0;
    for (const auto &v : p.variations)
        for (const auto &loc : state.locations) sum += state.stockOf(v.id, loc.id).value_or(0);
    return sum;
}

// Category id 0 means none. The empty text returned for a missing category is turned into null by
// textOrNull in the callers.
std::string storeCategoryName(const State &state, int categoryId)
{
    const SimCategory *c = categoryId ? state.categoryById(categoryId) : nullptr;
    return c ? c->name : std::string();
}

// An entry whose product no longer exists still gives a full row: product fields are null, stock
// is 0 and the price is 0 unless a custom one applies. Stock is sent whatever show_stock says, and
// custom_price whatever the price type is.
Json storeEntryJson(const State &state, const SimStoreEntry &e)
{
    const SimProduct *p = state.productById(e.productId);
    const std::string name = !e.customName.empty() ? e.customName : (p ? p->name : std::string());
    return {{"id", e.id},
            {"product_id", e.productId},
            {"variation_id", e.variationId ? Json(*e.variationId) : Json(nullptr)},
            {"display_name", name},
            {"sku", p ? textOrNull(p->sku) : Json(nullptr)},
            {"category", p ? textOrNull(storeCategoryName(state, p->categoryId)) : Json(nullptr)},
            {"display_image", p ? textOrNull(p->imageUrl) : Json(nullptr)},
            {"display_price", decimal(storePriceOf(state, e))},
            {"price_type", e.priceType},
            {"price_type_label", labelIn(kStorePriceTypes, e.priceType)},
            {"custom_price", e.customPrice ? Json(decimal(*e.customPrice)) : Json(nullptr)},
            {"selling_price_group_id", e.priceGroupId ? Json(*e.priceGroupId) : Json(nullptr)},
            {"published", e.published},
            {"featured", e.featured},
            {"show_stock", e.showStock},
            {"stock", p ? storeStockOf(state, *p) : 0.0},
            {"sort_order", e.sortOrder}};
}

// Only the name, e-mail and uuid are searched; phone, invoice and tracking numbers are not.
bool orderMatchesSearch(const SimStoreOrder &o, const std::string &search)
{
    return containsFolded(o.customerName, search) || containsFolded(o.customerEmail, search) ||
           containsFolded(o.uuid, search);
}

// A boolean member of a body: true/false, 1/0 or "1"/"0"; none when absent or null.
std::optional<bool> storeFlag(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || it->is_null()) return std::nullopt;
    if (it->is_boolean()) return it->get<bool>();
    // Numbers other than 0 and 1 fall through to the error, so 2 is refused rather than read as
    // true.
    if (auto n = intOf(*it); n && (*n == 0 || *n == 1)) return *n == 1;
    invalid(key, std::string("El campo ") + key + " debe ser verdadero o falso.");
}

// The key must be present and hold a list, but an empty list is returned as such so that each
// route can refuse it in its own words. Order and duplicates are kept for the caller to deal with.
std::vector<int> storeIdList(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || !it->is_array()) invalid(key, std::string("El campo ") + key + " debe ser una lista.");
    std::vector<int> ids;
    for (const Json &v : *it) {
        const auto id = intOf(v);
        if (!id) invalid(key, std::string("El campo ") + key + " solo admite números enteros.");
        ids.push_back(*id);
    }
    return ids;
}

// A null body is treated as {}, so a request without fields meets the route's own field checks.
// Lists and single values are refused with 400.
Json requireObjectBody(const Call &call)
{
    Json body = call.body();
    if (body.is_null()) body = Json::object();
    if (!body.is_object()) throw HttpError(400, "El cuerpo debe ser un objeto JSON.");
    return body;
}

}  // namespace

// Handlers read and change call.state directly. Those that write finish their checks first, so a
// refused or failed request leaves the store as it was; keep that order when adding fields.
// intParam(1) and param(1) read the first group of the route's pattern.
void registerEcommerceRoutes(Router &router)
{
    router.get(kBase + "/status", Access::Session, [](Call &call) {
        const SimEcommerce &e = call.state.ecommerce;
        call.ok({{"data",
                  {{"module_active", e.moduleActive},
                   {"is_active", e.isActive},
                   {"store_name", textOrNull(e.storeName)},
                   {"store_slug", textOrNull(e.storeSlug)},
                   {"custom_domain", textOrNull(e.customDomain)},
                   {"currency", textOrNull(e.currency)}}}});
    });

    // Figures are recomputed from the orders and entries on each request, so no counter has to be
    // kept in step with the other routes.
    router.get(kBase + "/dashboard", Access::Session, [](Call &call) {
        const SimEcommerce &e = call.state.ecommerce;
        int pending = 0, paid = 0, fulfil = 0, published = 0;
        double revenue = 0;
        for (const auto &o : e.orders) {
            if (o.status == "pending") ++pending;
            // Goes by payment status, not order status: a delivered order counts while its payment
            // is paid, and a refund takes it out of the revenue again.
            if (o.paymentStatus == "paid") {
                ++paid;
                revenue += o.total();
            }
            // Independent of the tests above, so an order with both statuses at paid is counted as
            // paid and as needing fulfilment.
            if (o.status == "paid" || o.status == "processing") ++fulfil;
        }
        for (const auto &entry : e.entries) published += entry.published ? 1 : 0;
        Json recent = Json::array();
        // Orders are stored in creation order, so walking backwards yields the newest ones, at
        // most five.
        for (auto it = e.orders.rbegin(); it != e.orders.rend() && recent.size() < 5; ++it) recent.push_back(storeOrderJson(*it));
        call.ok({{"data",
                  {{"product_count", (int)e.entries.size()},
                   {"published_count", published},
                   {"order_count", (int)e.orders.size()},
                   {"pending_orders", pending},
                   {"paid_orders", paid},
                   {"need_fulfillment", fulfil},
                   {"total_revenue", decimal(revenue)},
                   {"recent_orders", std::move(recent)}}}});
    });

    router.get(kBase + "/meta", Access::Session, [](Call &call) {
        Json categories = Json::array(), groups = Json::array(), types = Json::array();
        // Only top-level categories are offered; a parentId of 0 marks them.
        for (const auto &c : call.state.categories)
            if (c.parentId == 0) categories.push_back({{"id", c.id}, {"name", c.name}});
        for (const auto &g : call.state.priceGroups) groups.push_back({{"id", g.id}, {"name", g.name}});
        for (const auto &[value, label] : kStorePriceTypes) types.push_back({{"value", value}, {"label", label}});
        call.ok({{"categories", categories}, {"price_groups", groups}, {"price_types", types}});
    });

    router.get(kBase + "/orders", Access::Session, [](Call &call) {
        const auto status = call.query("status").value_or("");
        const auto payment = call.query("payment_status").value_or("");
        const auto search = call.query("search").value_or("");
        const auto from = call.query("date_from").value_or("");
        const auto to = call.query("date_to").value_or("");
        std::vector<Json> rows;
        const auto &orders = call.state.ecommerce.orders;
        // Backwards for newest first. An empty filter is skipped, and an unknown status matches
        // nothing instead of raising an error.
        for (auto it = orders.rbegin(); it != orders.rend(); ++it) {
            const SimStoreOrder &o = *it;
            if (!status.empty() && o.status != status) continue;
            if (!payment.empty() && o.paymentStatus != payment) continue;
            if (!search.empty() && !orderMatchesSearch(o, search)) continue;
            // The first ten characters are the YYYY-MM-DD part, which sorts as text in date order.
            // Both bounds are inclusive, so the same day in date_from and date_to selects that
            // whole day.
            const std::string day = o.createdAt.substr(0, 10);
            if (!from.empty() && day < from) continue;
            if (!to.empty() && day > to) continue;
            rows.push_back(storeOrderJson(o));
        }
        // Paging comes after filtering, so total and last_page describe the matching orders, not
        // the whole store.
        Json answer = storePaged(std::move(rows), storePageOf(call, 15));
        Json statuses = Json::object(), payments = Json::object();
        for (const auto &[k, label] : kStoreOrderStatuses) statuses[k] = label;
        for (const auto &[k, label] : kStorePaymentStatuses) payments[k] = label;
        answer["statuses"] = std::move(statuses);
        answer["payment_statuses"] = std::move(payments);
        call.ok(answer);
    });

    router.get(kBase + "/orders/(\\d+)", Access::Session, [](Call &call) {
        const SimStoreOrder *o = call.state.ecommerce.orderById(call.intParam(1));
        if (!o) throw HttpError(404, "Pedido no encontrado.");
        call.ok({{"data", storeOrderDetailJson(call.state, *o)}});
    });

    router.post(kBase + "/orders/(\\d+)/status", Access::Session, [](Call &call) {
        SimStoreOrder *o = call.state.ecommerce.orderById(call.intParam(1));
        if (!o) throw HttpError(404, "Pedido no encontrado.");
        const Json body = requireObjectBody(call);
        const std::string status = textField(body, "status").value_or("");
        // A status outside the table is a validation error, while a known one that cannot follow
        // the current status gets the refusal below.
        if (!knownIn(kStoreOrderStatuses, status)) invalid("status", "El estado no es válido.");
        const std::optional<std::string> tracking = textField(body, "tracking_number");
        // For example shipped to cancelled is refused, and the message names both by label:
        // "Enviado" and "Cancelado".
        if (!storeMoveAllowed(o->status, status)) {
            call.ok(storeRefusal("No se puede pasar un pedido de " + labelIn(kStoreOrderStatuses, o->status) + " a " +
                                 labelIn(kStoreOrderStatuses, status) + "."));
            return;
        }
        o->status = status;
        // A missing or empty tracking number keeps the stored one, so later moves need not repeat
        // it.
        if (tracking && !tracking->empty()) o->trackingNumber = *tracking;
        // Only the move to paid marks the payment as paid. An order taken straight from pending to
        // processing keeps its pending payment and cannot be turned into a sale yet.
        if (status == "paid") o->paymentStatus = "paid";
        // Only money received can be refunded: an order refunded without having been paid keeps
        // its payment status.
        if (status == "refunded" && o->paymentStatus == "paid") o->paymentStatus = "refunded";
        call.ok({{"success", true}, {"order", storeOrderJson(*o)}});
    });

    // At most one sale per order: asking again answers with the sale already made, so a second
    // click or a retry after a lost answer never makes two.
    router.post(kBase + "/orders/(\\d+)/transaction", Access::Session, [](Call &call) {
        SimStoreOrder *o = call.state.ecommerce.orderById(call.intParam(1));
        if (!o) throw HttpError(404, "Pedido no encontrado.");
        // Must come before the payment check: an order refunded after its sale was made still
        // answers with that sale instead of a refusal.
        if (o->transactionId) {
            call.ok({{"success", true},
                     {"invoice_no", o->invoiceNo},
                     {"transaction_id", *o->transactionId},
                     {"msg", "El pedido ya tenía una venta."}});
            return;
        }
        // Looks at the payment, not at the order status, so a shipped order with a pending payment
        // is refused.
        if (o->paymentStatus != "paid") {
            call.ok(storeRefusal("El pedido aún no está pagado."));
            return;
        }
        char invoice[32];
        // The counter moves only after every refusal, so refused requests leave no gaps. Five
        // digits is a minimum width: 1 gives TW-00001 and 123456 gives TW-123456.
        std::snprintf(invoice, sizeof invoice, "TW-%05d", call.state.ecommerce.nextInvoice++);
        // Drawn from the state's sale counter, which moves on with it. Setting transactionId is
        // what makes the next request take the early answer above.
        o->transactionId = call.state.nextSaleId++;
        o->invoiceNo = invoice;
        call.ok({{"success", true}, {"invoice_no", o->invoiceNo}, {"transaction_id", *o->transactionId}});
    });

    router.get(kBase + "/products", Access::Session, [](Call &call) {
        const State &state = call.state;
        const auto search = call.query("search").value_or("");
        const auto category = wholeQuery(call, "category_id");
        const auto published = call.query("published").value_or("");
        std::vector<const SimStoreEntry *> entries;
        for (const auto &e : state.ecommerce.entries) entries.push_back(&e);
        // Sorts pointers, so the stored entries are neither copied nor reordered. The sort is
        // stable, which keeps entries with equal sort_order in the order they were added and the
        // pages consistent between requests.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const SimStoreEntry *a, const SimStoreEntry *b) { return a->sortOrder < b->sortOrder; });
        std::vector<Json> rows;
        int publishedCount = 0;
        for (const SimStoreEntry *e : entries) {
            // Counted before the filters, so published_count and total_count cover the whole store
            // while meta.total covers only the matches.
            publishedCount += e->published ? 1 : 0;
            const SimProduct *p = state.productById(e->productId);
            if (published == "1" && !e->published) continue;
            if (published == "0" && e->published) continue;
            // Matches the exact category, not its children. An entry whose product is missing
            // drops out as soon as a category is asked for.
            if (category && (!p || p->categoryId != *category)) continue;
            if (!search.empty()) {
                // Searches the name the store displays: once an entry has a custom name, the
                // product's own name no longer finds it, though its SKU still does.
                const std::string name = !e->customName.empty() ? e->customName : (p ? p->name : std::string());
                if (!containsFolded(name, search) && !(p && containsFolded(p->sku, search))) continue;
            }
            rows.push_back(storeEntryJson(state, *e));
        }
        Json answer = storePaged(std::move(rows), storePageOf(call, state.ecommerce.productsPerPage));
        answer["published_count"] = publishedCount;
        answer["total_count"] = (int)entries.size();
        call.ok(answer);
    });

    router.get(kBase + "/products-available", Access::Session, [](Call &call) {
        const State &state = call.state;
        const auto search = call.query("search").value_or("");
        const auto category = wholeQuery(call, "category_id");
        const auto type = call.query("type").value_or("");
        std::vector<Json> rows;
        for (const auto &p : state.products) {
            // Carried products are left out even when their entry is unpublished; removing the
            // entry brings the product back here.
            if (state.ecommerce.carries(p.id)) continue;
            if (category && p.categoryId != *category) continue;
            if (!type.empty() && p.type != type) continue;
            if (!search.empty() && !containsFolded(p.name, search) && !containsFolded(p.sku, search)) continue;
            // The price is that of the first variation, or 0 for a product without any, the same
            // base price a new default entry would show.
            rows.push_back({{"id", p.id},
                            {"name", p.name},
                            {"sku", textOrNull(p.sku)},
                            {"type", p.type},
                            {"category", textOrNull(storeCategoryName(state, p.categoryId))},
                            {"variations_count", (int)p.variations.size()},
                            {"price", decimal(p.variations.empty() ? 0.0 : p.variations.front().sellPriceIncTax)},
                            {"image", textOrNull(p.imageUrl)}});
        }
        call.ok(storePaged(std::move(rows), storePageOf(call, 20)));
    });

    router.post(kBase + "/products", Access::Session, [](Call &call) {
        State &state = call.state;
        const Json body = requireObjectBody(call);
        const std::vector<int> ids = storeIdList(body, "product_ids");
        if (ids.empty()) {
            call.ok(storeRefusal("Elige al menos un producto."));
            return;
        }
        const std::string priceType = textField(body, "price_type").value_or("default");
        if (!knownIn(kStorePriceTypes, priceType)) invalid("price_type", "El tipo de precio no es válido.");
        const auto published = storeFlag(body, "published");
        const auto featured = storeFlag(body, "featured");
        // Indexing a const JSON object needs an existing key, so contains has to be asked first.
        const auto customPrice = body.contains("custom_price") ? numberOf(body["custom_price"]) : std::nullopt;
        const auto group = body.contains("selling_price_group_id") ? intOf(body["selling_price_group_id"]) : std::nullopt;
        // All ids are checked before the first entry is made, so one unknown product refuses the
        // whole request instead of adding half of it.
        for (int id : ids)
            if (!state.productById(id)) invalid("product_ids", "Producto desconocido: " + std::to_string(id) + ".");
        int count = 0;
        int order = 0;
        // New entries go after the existing ones: with sort orders 1, 2 and 7 they get 8, 9 and so
        // on. An empty store starts at 1.
        for (const auto &e : state.ecommerce.entries) order = std::max(order, e.sortOrder);
        for (int id : ids) {
            // Also sees entries added earlier in this loop, so ids 4, 4, 9 with 9 already carried
            // add one entry and report a count of 1.
            if (state.ecommerce.carries(id)) continue;
            // variationId stays empty, so the entry stands for the whole product and takes its
            // base price from the first variation.
            SimStoreEntry e;
            e.id = state.ecommerce.nextEntryId++;
            e.productId = id;
            e.priceType = priceType;
            e.customPrice = customPrice;
            e.priceGroupId = group;
            e.published = published.value_or(true);
            e.featured = featured.value_or(false);
            e.sortOrder = ++order;
            state.ecommerce.entries.push_back(e);
            ++count;
        }
        call.ok({{"success", true}, {"count", count}});
    });

    router.patch(kBase + "/products/(\\d+)", Access::Session, [](Call &call) {
        State &state = call.state;
        SimStoreEntry *e = state.ecommerce.entryById(call.intParam(1));
        if (!e) throw HttpError(404, "Producto de la tienda no encontrado.");
        const Json body = requireObjectBody(call);
        // Changes are gathered in a copy and stored only once every check has passed. An error or
        // refusal halfway leaves the entry untouched.
        SimStoreEntry next = *e;
        if (auto name = textField(body, "custom_name")) next.customName = *name;
        if (auto description = textField(body, "custom_description")) next.customDescription = *description;
        if (auto type = textField(body, "price_type")) {
            if (!knownIn(kStorePriceTypes, *type)) invalid("price_type", "El tipo de precio no es válido.");
            next.priceType = *type;
        }
        // A present key replaces the stored price even when numberOf yields none, which clears it;
        // an absent key leaves it alone. The price group below works the same way.
        if (body.contains("custom_price")) next.customPrice = numberOf(body["custom_price"]);
        if (body.contains("selling_price_group_id")) next.priceGroupId = intOf(body["selling_price_group_id"]);
        if (auto v = storeFlag(body, "published")) next.published = *v;
        if (auto v = storeFlag(body, "featured")) next.featured = *v;
        if (auto v = storeFlag(body, "show_stock")) next.showStock = *v;
        // Null counts as absent here, because sortOrder has no empty state to return to.
        if (body.contains("sort_order") && !body["sort_order"].is_null()) {
            const auto order = intOf(body["sort_order"]);
            if (!order) invalid("sort_order", "El orden debe ser un número entero.");
            next.sortOrder = *order;
        }
        // Tests the merged result, not the body: sending only price_type "custom" is accepted when
        // the entry already holds a price, and clearing the price of a custom entry is refused.
        // Zero is a valid price.
        if (next.priceType == "custom" && (!next.customPrice || *next.customPrice < 0)) {
            call.ok(storeRefusal("Indica un precio personalizado válido."));
            return;
        }
        if (next.priceType == "group") {
            // The group has to exist, but the product need not have a price in it; storePriceOf
            // then uses the normal selling price.
            const bool known = next.priceGroupId &&
                               std::any_of(state.priceGroups.begin(), state.priceGroups.end(),
                                           [&](const SimPriceGroup &g) { return g.id == *next.priceGroupId; });
            if (!known) {
                call.ok(storeRefusal("Elige un grupo de precios."));
                return;
            }
        }
        *e = next;
        call.ok({{"success", true}, {"product", storeEntryJson(state, *e)}});
    });

    router.post(kBase + "/products/(\\d+)/toggle-published", Access::Session, [](Call &call) {
        SimStoreEntry *e = call.state.ecommerce.entryById(call.intParam(1));
        if (!e) throw HttpError(404, "Producto de la tienda no encontrado.");
        // Flips the stored value, so sending the request twice undoes it. The answer carries the
        // new state for the caller to show; PATCH sets a definite value instead.
        e->published = !e->published;
        call.ok({{"success", true}, {"published", e->published}});
    });

    router.post(kBase + "/products/(\\d+)/toggle-featured", Access::Session, [](Call &call) {
        SimStoreEntry *e = call.state.ecommerce.entryById(call.intParam(1));
        if (!e) throw HttpError(404, "Producto de la tienda no encontrado.");
        e->featured = !e->featured;
        call.ok({{"success", true}, {"featured", e->featured}});
    });

    // The ids are those of store entries, not of products. The pattern admits only the three
    // actions, so the else branch below has just publish and unpublish to tell apart.
    router.post(kBase + "/products-bulk/(publish|unpublish|destroy)", Access::Session, [](Call &call) {
        SimEcommerce &store = call.state.ecommerce;
        const std::string action = call.param(1);
        const std::vector<int> ids = storeIdList(requireObjectBody(call), "ids");
        if (ids.empty()) {
            call.ok(storeRefusal("No se eligió ningún producto."));
            return;
        }
        // As a set, repeated ids count once and each entry needs only one lookup.
        const std::set<int> chosen(ids.begin(), ids.end());
        int count = 0;
        if (action == "destroy") {
            const auto before = store.entries.size();
            // Removes only the store's entry; the catalogue product itself stays.
            std::erase_if(store.entries, [&](const SimStoreEntry &e) { return chosen.count(e.id) > 0; });
            // Counts what was really removed: ids 2, 2 and 99, with only entry 2 present, give 1.
            // Unknown ids are passed over without an error.
            count = int(before - store.entries.size());
        } else {
            for (auto &e : store.entries)
                if (chosen.count(e.id)) {
                    e.published = action == "publish";
                    // Counts every chosen entry found, including those already in the requested
                    // state.
                    ++count;
                }
        }
        call.ok({{"success", true}, {"count", count}});
    });
}

}  // namespace tdx::sim
