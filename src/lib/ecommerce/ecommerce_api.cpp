/*
 * Sends the online store's requests and turns the answers into typed records. A read builds its
 * path and query text, awaits the answer, has a wire reader check its shape and then converts it
 * through the from_json functions of the records. A write sends a JSON body or none and has to
 * pass requireStoreYes before its answer counts as done; createTransaction is the exception and
 * hands a refusal back in its result. Nothing is kept between calls. The object holds only a
 * reference to the client, so both have to outlive a task that is still running.
 */
#include "lib/ecommerce/ecommerce_api.h"

#include "lib/api.h"
#include "lib/erp/commerce_records.h"
#include "lib/wire.h"

namespace tdx::ecommerce {

namespace {

const QString kStorePrefix = QStringLiteral("connector/api/ecommerce");

// `rest` brings its own leading slash, because the prefix ends without one: "/orders/5" gives
// connector/api/ecommerce/orders/5.
QString storePath(const QString &rest) { return kStorePrefix + rest; }

// An empty filter becomes null so that it drops out of the query text: with status "paid" and all
// else empty, only status is sent.
Json textOrNullMember(const QString &t) { return t.isEmpty() ? Json(nullptr) : Json(toStd(t)); }
Json idOrNullMember(const std::optional<std::int64_t> &v) { return v ? Json(*v) : Json(nullptr); }

// A write the server answered without a recognisable yes is not done: the person is told and
// the screen reads the server's state again.
void requireStoreYes(const Json &answer)
{
    // The refusal is looked for first, so that the server's own words reach the person. The
    // general text below is left for an answer that neither refuses nor confirms.
    wire::throwIfRefused(answer);
    if (!wire::accepted(answer))
        throw ApiError(200, QStringLiteral("El servidor no confirmó la operación."), answer);
}

// The status tables of the orders answer in the order they came; anything but an object of
// texts reads as none.
std::vector<std::pair<QString, QString>> storeLabelMap(const Json &answer, const char *name)
{
    std::vector<std::pair<QString, QString>> out;
    // A table that is missing, or arrives as [] instead of {}, ends as an empty list and does not
    // fail the page of orders.
    const Json *m = wire::member(answer, name);
    if (!m || !m->is_object()) return out;
    // The pairs go into a vector in the order the object is walked; a sorted map here would
    // reorder the statuses by key.
    for (auto it = m->begin(); it != m->end(); ++it)
        if (it->is_string()) out.emplace_back(QString::fromStdString(it.key()), QString::fromStdString(it->get<std::string>()));
    return out;
}

// The ids 3 and 7 give {"ids":[3,7]}. An empty vector gives an empty array, not null.
Json idsBody(const std::vector<std::int64_t> &ids)
{
    Json body = Json::object();
    body["ids"] = ids;
    return body;
}

} // namespace

QString EcommerceApi::ordersQs(const OrderQuery &q)
{
    Json j = Json::object();
    j["status"] = textOrNullMember(q.status);
    j["payment_status"] = textOrNullMember(q.payment_status);
    // Only the search is trimmed, being free text: a search of blanks alone becomes empty, then
    // null, and does not filter.
    j["search"] = textOrNullMember(q.search.trimmed());
    j["date_from"] = textOrNullMember(q.date_from);
    j["date_to"] = textOrNullMember(q.date_to);
    j["per_page"] = idOrNullMember(q.per_page);
    j["page"] = idOrNullMember(q.page);
    return qs(j);
}

QString EcommerceApi::productsQs(const StoreProductQuery &q)
{
    Json j = Json::object();
    j["search"] = textOrNullMember(q.search.trimmed());
    j["category_id"] = idOrNullMember(q.category_id);
    // Kept as text because the filter has three states: "1", "0" and empty. "0" is not empty and
    // so is sent, while empty means no filter.
    j["published"] = textOrNullMember(q.published);
    j["page"] = idOrNullMember(q.page);
    return qs(j);
}

QString EcommerceApi::availableQs(const AvailableQuery &q)
{
    Json j = Json::object();
    j["search"] = textOrNullMember(q.search.trimmed());
    j["category_id"] = idOrNullMember(q.category_id);
    j["type"] = textOrNullMember(q.type);
    j["page"] = idOrNullMember(q.page);
    return qs(j);
}

QCoro::Task<EcommerceStatus> EcommerceApi::status()
{
    const Json answer = co_await m_api.get(storePath(QStringLiteral("/status")));
    co_return wire::readDataObject(answer, "ecommerce-status").get<EcommerceStatus>();
}

QCoro::Task<Dashboard> EcommerceApi::dashboard()
{
    const Json answer = co_await m_api.get(storePath(QStringLiteral("/dashboard")));
    co_return wire::readDataObject(answer, "ecommerce-dashboard").get<Dashboard>();
}

QCoro::Task<EcommerceMeta> EcommerceApi::meta()
{
    const Json answer = co_await m_api.get(storePath(QStringLiteral("/meta")));
    co_return wire::readObject(answer, "ecommerce-meta").get<EcommerceMeta>();
}

// The query is taken by value: a coroutine keeps its own copy of such a parameter, so the caller's
// object may be gone before the answer arrives.
QCoro::Task<OrdersPage> EcommerceApi::orders(OrderQuery query)
{
    const QString path = storePath(QStringLiteral("/orders") + ordersQs(query));
    const Json answer = co_await m_api.get(path);
    // Called for its check alone, the result is not used: an answer of the wrong shape throws
    // here, before any row is read. The rows are then taken from the whole answer, because the
    // paging data and status tables are read from it too.
    wire::readDataList(answer, "ecommerce-orders");
    Paged<Order> page = pagedOf<Order>(answer);
    OrdersPage out;
    out.data = std::move(page.data);
    out.meta = page.meta;
    out.statuses = storeLabelMap(answer, "statuses");
    out.payment_statuses = storeLabelMap(answer, "payment_statuses");
    co_return out;
}

QCoro::Task<OrderDetail> EcommerceApi::order(std::int64_t id)
{
    const QString path = storePath(QStringLiteral("/orders/%1").arg(id));
    const Json answer = co_await m_api.get(path);
    co_return wire::readDataObject(answer, "ecommerce-order").get<OrderDetail>();
}

QCoro::Task<StatusChange> EcommerceApi::setOrderStatus(std::int64_t id, QString status, QString trackingNumber)
{
    Json body = Json::object();
    body["status"] = toStd(status);
    // A blank number is left out of the body, so this call cannot send an empty one. " AB1 " is
    // sent as "AB1".
    if (!trackingNumber.trimmed().isEmpty()) body["tracking_number"] = toStd(trackingNumber.trimmed());
    const QString path = storePath(QStringLiteral("/orders/%1/status").arg(id));
    std::optional<Json> sent = std::move(body);
    const Json answer = co_await m_api.post(path, std::move(sent));
    requireStoreYes(answer);
    StatusChange out;
    out.success = true;
    // By now the change is confirmed. An answer without the order still counts as success and
    // leaves `order` empty, so callers must test it before use.
    if (const Json *o = wire::member(answer, "order"); o && o->is_object()) out.order = o->get<Order>();
    co_return out;
}

QCoro::Task<TransactionResult> EcommerceApi::createTransaction(std::int64_t id)
{
    const QString path = storePath(QStringLiteral("/orders/%1/transaction").arg(id));
    const Json answer = co_await m_api.post(path);
    TransactionResult out;
    // A refusal returns normally, with `success` still at its default of false. Both member names
    // are tried and the later one wins: with words in msg and in message, those of message are
    // kept.
    if (const std::optional<QString> refused = wire::refusal(answer)) {
        // A "no" without words reads as the screen's own text.
        for (const char *name : {"msg", "message"})
            if (auto words = wire::optText(answer, name); words && !words->trimmed().isEmpty()) out.msg = words;
        // The text from the refusal check is used only when the answer is no object. For an object
        // without words `msg` stays empty, which tells the screen to use its own.
        if (!out.msg && !answer.is_object()) out.msg = refused;
        co_return out;
    }
    // Not refused is not yet accepted: an answer without a clear yes goes on from here with
    // `success` false.
    out.success = wire::accepted(answer);
    out.invoice_no = wire::optText(answer, "invoice_no");
    // A blank invoice number counts as none, so a caller can rely on a present one having text.
    if (out.invoice_no && out.invoice_no->trimmed().isEmpty()) out.invoice_no.reset();
    // value() throws on anything but an object, hence the test before it. A missing member is
    // passed on as null.
    out.transaction_id = wire::positiveId(answer.is_object() ? answer.value("transaction_id", Json()) : Json());
    out.msg = wire::optText(answer, "msg");
    co_return out;
}

QCoro::Task<StoreProductsPage> EcommerceApi::products(StoreProductQuery query)
{
    const QString path = storePath(QStringLiteral("/products") + productsQs(query));
    const Json answer = co_await m_api.get(path);
    wire::readDataList(answer, "ecommerce-products");
    Paged<StoreProduct> page = pagedOf<StoreProduct>(answer);
    StoreProductsPage out;
    out.data = std::move(page.data);
    out.meta = page.meta;
    // Both totals stand beside the rows in the answer, and a missing one reads as 0.
    out.published_count = wire::optId(answer, "published_count").value_or(0);
    out.total_count = wire::optId(answer, "total_count").value_or(0);
    co_return out;
}

QCoro::Task<AvailableProductsPage> EcommerceApi::availableProducts(AvailableQuery query)
{
    const QString path = storePath(QStringLiteral("/products-available") + availableQs(query));
    const Json answer = co_await m_api.get(path);
    wire::readDataList(answer, "ecommerce-available");
    Paged<AvailableProduct> page = pagedOf<AvailableProduct>(answer);
    co_return AvailableProductsPage{std::move(page.data), page.meta};
}

QCoro::Task<std::int64_t> EcommerceApi::addProducts(BulkStoreInput input)
{
    std::optional<Json> body = Json(input);
    const QString path = storePath(QStringLiteral("/products"));
    const Json answer = co_await m_api.post(path, std::move(body));
    requireStoreYes(answer);
    // A result of 0 can also mean that the answer carried no count. It does not signal failure,
    // since an unconfirmed write has already thrown.
    co_return wire::optId(answer, "count").value_or(0);
}

QCoro::Task<ProductUpdateResult> EcommerceApi::updateProduct(std::int64_t id, ProductUpdateInput input)
{
    // The conversion runs to_json for ProductUpdateInput, which writes only the members that are
    // set, so the PATCH names just what changes.
    std::optional<Json> body = Json(input);
    const QString path = storePath(QStringLiteral("/products/%1").arg(id));
    const Json answer = co_await m_api.patch(path, std::move(body));
    requireStoreYes(answer);
    ProductUpdateResult out;
    out.success = true;
    if (const Json *p = wire::member(answer, "product"); p && p->is_object()) out.product = p->get<StoreProduct>();
    co_return out;
}

// `action` is the last part of the path and `member` the name under which the answer gives the new
// value. `member` is read after the wait and only the pointer is kept, so it must point to text
// that lives on, such as a string literal.
QCoro::Task<bool> EcommerceApi::toggle(std::int64_t id, QString action, const char *member)
{
    const QString path = storePath(QStringLiteral("/products/%1/%2").arg(id).arg(action));
    const Json answer = co_await m_api.post(path);
    requireStoreYes(answer);
    co_return wire::flag(answer, member);
}

// Not a coroutine itself: it hands on the task of toggle, whose result is the server's new value
// and not the old one inverted here.
QCoro::Task<bool> EcommerceApi::togglePublished(std::int64_t id)
{
    return toggle(id, QStringLiteral("toggle-published"), "published");
}

QCoro::Task<bool> EcommerceApi::toggleFeatured(std::int64_t id)
{
    return toggle(id, QStringLiteral("toggle-featured"), "featured");
}

QCoro::Task<> EcommerceApi::bulk(QString action, std::vector<std::int64_t> ids)
{
    std::optional<Json> body = idsBody(ids);
    const QString path = storePath(QStringLiteral("/products-bulk/") + action);
    const Json answer = co_await m_api.post(path, std::move(body));
    requireStoreYes(answer);
}

// These three differ only in the last part of the path. The ids are moved along into the
// coroutine's own copy, so nothing refers to the caller's list.
QCoro::Task<> EcommerceApi::bulkPublish(std::vector<std::int64_t> ids) { return bulk(QStringLiteral("publish"), std::move(ids)); }
QCoro::Task<> EcommerceApi::bulkUnpublish(std::vector<std::int64_t> ids) { return bulk(QStringLiteral("unpublish"), std::move(ids)); }
QCoro::Task<> EcommerceApi::bulkDestroy(std::vector<std::int64_t> ids) { return bulk(QStringLiteral("destroy"), std::move(ids)); }

} // namespace tdx::ecommerce
