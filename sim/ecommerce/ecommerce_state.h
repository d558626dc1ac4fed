// The online store the ERP runs for the business: its orders, the catalogue entries it shows
// and the store's own settings. Kept as one member of State so the family stays in this folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tdx::sim {

struct SimStoreAddress {
    std::string line1, line2, city, state, zip, country;
};

struct SimStoreOrderItem {
    std::string name;
    double quantity = 0;
    double unitPrice = 0;
};

struct SimStoreOrder {
    int id = 0;
    std::string uuid;
    std::string orderType = "online";
    std::string status = "pending";         // pending, paid, processing, shipped, delivered, cancelled, refunded, failed
    std::string paymentStatus = "pending";  // pending, paid, failed, refunded
    std::string paymentGateway;             // empty: null
    std::string currency = "GTQ";
    std::string customerName, customerEmail, customerPhone;  // empty: null
    std::string trackingNumber;                              // empty: null
    std::optional<int> transactionId;  // the ERP sale made from the order
    std::string invoiceNo;             // empty: not converted
    std::string createdAt;             // "YYYY-MM-DD HH:MM:SS"
    double shippingAmount = 0, discountAmount = 0, taxAmount = 0;
    std::string shippingMethod;  // empty: null
    std::optional<SimStoreAddress> shippingAddress, billingAddress;
    std::string paymentId;  // empty: null
    std::optional<int> contactId;
    std::vector<SimStoreOrderItem> items;

    double subtotal() const;
    double total() const;
};

// A catalogue product as the store carries it.
struct SimStoreEntry {
    int id = 0;
    int productId = 0;
    std::optional<int> variationId;
    std::string customName;  // empty: the product's own name
    std::string customDescription;
    std::string priceType = "default";  // default, group, custom
    std::optional<double> customPrice;
    std::optional<int> priceGroupId;
    bool published = true;
    bool featured = false;
    bool showStock = true;
    int sortOrder = 0;
};

struct SimEcommerce {
    bool moduleActive = true;
    bool isActive = true;
    std::string storeName, storeSlug, customDomain;  // empty: null
    std::string currency = "GTQ";
    std::vector<SimStoreOrder> orders;  // in creation order
    int nextOrderId = 1;
    std::vector<SimStoreEntry> entries;
    int nextEntryId = 1;
    int nextInvoice = 1;
    // Rows per page of the store's product list when the request names none (the program never
    // does); benchmarks raise it to page through a large store at once.
    int productsPerPage = 20;

    SimStoreOrder *orderById(int id);
    SimStoreEntry *entryById(int id);
    bool carries(int productId) const;
};

}  // namespace tdx::sim
