#pragma once
// The online store's calls, all under connector/api/ecommerce and all straight to the server:
// nothing here is cached offline or queued. Reads pass the read gate (a refusal sent with HTTP
// 200 or a wrong shape throws); writes read the server's verdict from its answer.
#include "lib/ecommerce/ecommerce_records.h"

#include <QCoroTask>

namespace tdx {
class ErpClient;
}

namespace tdx::ecommerce {

class EcommerceApi {
public:
    explicit EcommerceApi(ErpClient &api) : m_api(api) {}

    QCoro::Task<EcommerceStatus> status();
    QCoro::Task<Dashboard> dashboard();
    QCoro::Task<EcommerceMeta> meta();
    QCoro::Task<OrdersPage> orders(OrderQuery query);
    QCoro::Task<OrderDetail> order(std::int64_t id);
    // A refusal (HTTP 200 with success false) throws ApiError 400 with the server's words.
    QCoro::Task<StatusChange> setOrderStatus(std::int64_t id, QString status, QString trackingNumber);
    // Never throws for the server's own "no": the answer's success, invoice, sale id and words.
    QCoro::Task<TransactionResult> createTransaction(std::int64_t id);

    QCoro::Task<StoreProductsPage> products(StoreProductQuery query);
    QCoro::Task<AvailableProductsPage> availableProducts(AvailableQuery query);
    // The number of products the store took.
    QCoro::Task<std::int64_t> addProducts(BulkStoreInput input);
    QCoro::Task<ProductUpdateResult> updateProduct(std::int64_t id, ProductUpdateInput input);
    // The new value the server reports.
    QCoro::Task<bool> togglePublished(std::int64_t id);
    QCoro::Task<bool> toggleFeatured(std::int64_t id);
    QCoro::Task<> bulkPublish(std::vector<std::int64_t> ids);
    QCoro::Task<> bulkUnpublish(std::vector<std::int64_t> ids);
    QCoro::Task<> bulkDestroy(std::vector<std::int64_t> ids);

    // The query texts, for the tests and the requests above: non-empty members only.
    static QString ordersQs(const OrderQuery &query);
    static QString productsQs(const StoreProductQuery &query);
    static QString availableQs(const AvailableQuery &query);

private:
    QCoro::Task<> bulk(QString action, std::vector<std::int64_t> ids);
    QCoro::Task<bool> toggle(std::int64_t id, QString action, const char *member);

    ErpClient &m_api;
};

} // namespace tdx::ecommerce
