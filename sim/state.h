// The ERP's data as the sim holds it in memory. Route handlers read and change it with the
// state lock held (see Router), so nothing here locks by itself.
#pragma once

#include "sim/ecommerce/ecommerce_state.h"
#include "sim/json.h"

#include <map>
#include <set>
#include <optional>
#include <string>
#include <vector>

namespace tdx::sim {

// A payment method as a branch offers it.
struct SimLocationPaymentMethod {
    std::string name;              // method key: "cash", "card", "custom_pay_1" ...
    std::string label;             // shown to the cashier
    std::optional<int> accountId;  // payment account its payments are booked to
};

struct SimLocation {
    int id = 0;
    std::string code{};  // the business's own code, sent as `location_id`
    std::string name{};
    std::string city{};
    std::string mobile{};
    std::string email{};
    std::string website{};
    std::optional<int> invoiceSchemeId{};
    std::optional<int> invoiceLayoutId{};
    std::vector<SimLocationPaymentMethod> paymentMethods{};  // only those enabled here
};

struct SimUser {
    int id = 0;
    std::string username{};
    std::string password{};
    std::string firstName{};
    std::string lastName{};  // sent both as `surname` and `last_name`
    std::string email{};
    std::string mobile{};
    std::string role{};      // role name, e.g. "Administrador", "Cajero"
    std::vector<std::string> permissions{};
    std::vector<int> locationIds{};  // branches the user works with
    bool active = true;

    std::string fullName() const;
};

struct SimBusiness {
    int id = 0;
    std::string name;
    std::string tenant;
    std::string currencyCode;
    std::string currencySymbol;
    std::string countryCode;
    std::string timeZone;
    std::string taxNumber;  // NIT of the business
    bool allowOverselling = false;
    bool felEnabled = true;
    bool nitLookupEnabled = true;
};

struct SimSellLine {
    int productId = 0;
    int variationId = 0;
    double quantity = 0;
    double unitPrice = 0;  // tax included, as charged
};

struct SimPayment {
    int id = 0;
    double amount = 0;
    std::string method{};  // "cash", "card", ...
    std::optional<int> accountId{};
    std::string paidOn{};  // "YYYY-MM-DD HH:MM:SS"
    std::string idempotencyKey{};  // empty when the client sent none
};

// A sale (transaction of type "sell") as the ERP keeps it.
struct SimSale {
    int id = 0;
    std::string invoiceNo;
    int locationId = 0;
    int contactId = 0;
    int createdBy = 0;  // user id
    std::string transactionDate;
    std::string status;  // "final", "draft"
    int isSuspend = 0;
    std::optional<int> sellingPriceGroupId;
    std::optional<int> commissionAgent;
    double discountAmount = 0;
    std::string discountType;  // "fixed", "percentage" or empty
    double changeReturn = 0;
    std::string saleNote;
    std::string idempotencyKey;  // empty when the client sent none
    std::vector<SimSellLine> lines;
    std::vector<SimPayment> payments;
    // CRM rows the ERP keeps in the same table and lists among sales.
    int isQuotation = 0;
    std::string subStatus;  // "quotation", "Proforma" … ; empty: null
    std::optional<int> registerId;  // cash register the sale was attached to

    double finalTotal() const;
    double totalPaid() const;
    std::string paymentStatus() const;  // "paid", "partial" or "due"
};

// A product line of a purchase: the unit cost before the line discount.
struct SimPurchaseLine {
    int productId = 0;
    int variationId = 0;
    double quantity = 0;
    double purchasePrice = 0;
    double discountPercent = 0;  // 0–100, taken off the unit cost
    std::string lotNumber, expDate;
};

// A purchase (transaction of type "purchase") as the ERP keeps it. Its id comes from the same
// sequence as the sales' ids: the ERP keeps both in one table, so a transaction id names one
// sale or one purchase, never both. (The seed's purchases are numbered apart: seed_purchases.h.)
struct SimPurchase {
    int id = 0;
    std::string refNo;
    int locationId = 0;
    int contactId = 0;  // the supplier
    int createdBy = 0;
    std::string transactionDate;
    std::string status;  // "received", "pending", "ordered"
    std::string discountType;  // "fixed", "percentage" or empty
    double discountAmount = 0;
    std::optional<int> taxId;
    double taxPercent = 0;  // the tax's rate when the purchase was stored
    double shippingCharges = 0;
    std::string shippingDetails;
    std::string expenseKey1, expenseKey2;
    double expenseValue1 = 0, expenseValue2 = 0;
    std::optional<int> payTermNumber;
    std::string payTermType;  // "days", "months" or empty
    std::string additionalNotes;
    std::vector<SimPurchaseLine> lines;
    std::vector<SimPayment> payments;
    Json received;  // the body as the client sent it (null for seeded purchases)

    double totalBeforeTax() const;  // line nets less the purchase discount, never below 0
    double taxAmount() const;
    double finalTotal() const;      // plus tax, shipping and the additional expenses
    double totalPaid() const;
    std::string paymentStatus() const;  // "paid", "partial" or "due"
};

// ---- expenses and stock moves (routes_expenses, routes_stock_moves) ----------------------

struct SimExpenseCategory {
    int id = 0;
    std::string name;
};

// How an expense lists whom it was for: the ERP sends the user, null, or (older records) no
// member at all; the client must read all three.
enum class SimExpenseFor { Record, Null, Absent };

// An expense (transaction of type "expense"). New ones take ids from the sales' sequence.
struct SimExpense {
    int id = 0;
    std::string refNo;
    int locationId = 0;
    int createdBy = 0;
    std::string transactionDate;
    double finalTotal = 0;
    std::optional<int> categoryId;
    std::optional<int> expenseFor;  // user id
    SimExpenseFor expenseForShape = SimExpenseFor::Record;  // Record lists null without a user
    std::string additionalNotes;
    std::vector<SimPayment> payments;
    Json received;  // the body as sent (null for seeded ones)

    double totalPaid() const;
    std::string paymentStatus() const;  // "paid", "partial" or "due"
};

// A line of a stock adjustment or transfer.
struct SimStockLine {
    int productId = 0;
    int variationId = 0;
    double quantity = 0;
    double unitPrice = 0;
};

// A stock adjustment (units taken out of a branch) or a stock transfer (units moved from
// `locationId` to `transferLocationId`).
struct SimStockMove {
    int id = 0;
    std::string refNo;
    int locationId = 0;
    int transferLocationId = 0;  // transfers only
    int createdBy = 0;
    std::string transactionDate;
    std::string adjustmentType;  // adjustments: "normal", "abnormal"; empty lists as absent
    std::string status;          // transfers: "completed", "pending", "in_transit"
    double totalAmountRecovered = 0;
    std::vector<SimStockLine> lines;
    Json received;

    double finalTotal() const;  // quantity × unit price over the lines, to the cent
};

// ---- contacts, registers, card terminals ------------------------------------------------

// A contact as the ERP returns it in lists: wire members, numbers as numeric text. The contact
// routes compose `name` and add the single-read extras (group name, dues).
struct SimContact {
    int id = 0;
    Json record;
};

struct SimCustomerGroup {
    int id = 0;
    std::string name;
    double amount = 0;  // percent
};

struct SimCashRegister {
    int id = 0;
    int userId = 0;
    int locationId = 0;
    std::string status;  // "open", "close"
    double initialAmount = 0;
    double closingAmount = 0;
    std::string closingNote;  // why the count differs, when the cashier said
    std::string openedAt, closedAt;
};

// A card terminal of the outside payment provider, charged through the ERP.
struct SimTerminal {
    int id = 0;
    std::string terminalId;  // the provider's id
    std::string name;
    std::string location;
};

struct SimTerminalCharge {
    int terminalId = 0;  // SimTerminal::id
    double amount = 0;
    std::string currency;
    std::optional<int> transactionId;
    bool approved = false;
    std::string chargeId;
};

// A taxpayer in the tax authority's registry, answered by the NIT lookup (routes_fel).
struct SimTaxpayer {
    std::string nit{};  // digits and check letter, no hyphen: "7845126K"
    std::string taxName{};  // people: "APELLIDOS, NOMBRES"
    std::string firstName{}, middleName{}, lastName{};
    std::string businessName{};
    std::string email{};
    std::string address{};
    std::string type{};  // "individual", "business"
};

// ---- catalog --------------------------------------------------------------------------

struct SimCategory {
    int id = 0;
    std::string name;
    int parentId = 0;  // 0 for a root, as the ERP stores it
    std::string shortCode;
    std::string description;
};

struct SimBrand {
    int id = 0;
    std::string name;
    std::string description;
};

struct SimUnit {
    int id = 0;
    std::string actualName;
    std::string shortName;
    bool allowDecimal = false;
};

struct SimTax {
    int id = 0;
    std::string name;
    double amount = 0;  // percent
};

struct SimPriceGroup {
    int id = 0;
    std::string name;
    std::string description;
};

struct SimPaymentAccount {
    int id = 0;
    std::string name;
    std::string accountNumber;  // empty: sent as null
    std::string accountType;
};

struct SimVariation {
    int id = 0;
    std::string name = "DUMMY";  // the ERP's name for the only variation of a single product
    std::string subSku;
    double purchasePrice = 0;   // before tax
    double sellPrice = 0;       // before tax
    double sellPriceIncTax = 0;
    std::map<int, double> groupPrices;  // price group id -> price, tax included
};

struct SimProduct {
    int id = 0;
    std::string name;
    std::string sku;
    std::string type = "single";
    int categoryId = 0;     // 0: none
    int subCategoryId = 0;  // 0: none
    int brandId = 0;        // 0: none
    int unitId = 0;
    int taxId = 0;          // 0: none
    bool enableStock = true;  // false for services and open items
    double alertQuantity = 0;
    std::string imageUrl;        // empty: no photo
    std::string imageData;       // bytes of an uploaded photo, served under /uploads/img/
    std::string imageType;       // its content type
    std::string description;
    std::vector<SimVariation> variations;  // never empty
};

struct State {
    SimBusiness business;
    std::vector<SimLocation> locations;
    std::vector<SimUser> users;
    std::map<std::string, int> tokens;  // live session token -> user id

    std::vector<SimSale> sales;
    // The next transaction id, for sales and purchases alike.
    int nextSaleId = 1;
    std::vector<SimPurchase> purchases;
    int nextPaymentId = 1;
    // Sales refused with HTTP 200 and an error body, the way the ERP refuses for stock: a sale
    // holding a line of one of these products is refused with the mapped message. Tests set it.
    std::map<int, std::string> refusedProducts;

    // Expenses and stock moves; seeded ones are numbered apart (seed_stock_expenses.h).
    std::vector<SimExpenseCategory> expenseCategories;
    std::vector<SimExpense> expenses;
    std::vector<SimStockMove> stockAdjustments;
    std::vector<SimStockMove> stockTransfers;

    // Contacts, cash registers and card terminals (routes_contacts, routes_sales).
    std::vector<SimContact> contacts;
    int nextContactId = 1;
    std::vector<SimCustomerGroup> customerGroups;
    std::vector<SimCashRegister> registers;
    int nextRegisterId = 1;
    std::vector<SimTerminal> terminals;
    bool recurrenteEnabled = true;
    // Card charges: an amount whose cents are 13 is declined; tests may decline every charge.
    bool declineAllCharges = false;
    std::vector<SimTerminalCharge> charges;
    // The tax authority's registry behind the NIT lookup (seed_fel).
    std::vector<SimTaxpayer> taxpayers;
    // Report figures a test lays over the computed answer (routes_reports): report name
    // ("profit-loss", "purchase-sell", "tax", "expense") -> members that replace the computed ones.
    std::map<std::string, Json> reportFigures;
    // The business's online store (sim/ecommerce).
    SimEcommerce ecommerce;

    SimContact *contactById(int id)
    {
        for (auto &c : contacts)
            if (c.id == id) return &c;
        return nullptr;
    }

    // Catalog. Products stay in creation order, so their ids and their variations' ids both
    // ascend along the list (lookups rely on it).
    std::vector<SimCategory> categories;
    std::vector<SimBrand> brands;
    std::vector<SimUnit> units;
    std::vector<SimTax> taxes;
    std::vector<SimPriceGroup> priceGroups;
    std::vector<SimPaymentAccount> paymentAccounts;
    std::vector<std::pair<std::string, std::string>> paymentMethods;  // key -> label, in order
    // Some deployments answer the payment accounts as a bare list instead of {"data": [...]}.
    bool paymentAccountsBare = false;
    std::vector<SimProduct> products;
    // Quantity on hand of stock-tracked variations: (variation id, location id) -> qty. A
    // missing entry means the variation was never stocked at that branch.
    std::map<std::pair<int, int>, double> stock;
    // Products whose alert level the stock report sends as null, as the ERP does for one never
    // set (the catalog keeps 0 for it). Tests set it.
    std::set<int> productsWithoutAlert;
    int nextProductId = 1;
    int nextVariationId = 1;
    int nextCategoryId = 1;
    int nextBrandId = 1;

    const SimProduct *productById(int id) const;
    SimProduct *productById(int id);
    // The product a variation belongs to, or null.
    const SimProduct *productOfVariation(int variationId) const;
    const SimVariation *variationById(int variationId) const;
    const SimCategory *categoryById(int id) const;
    const SimBrand *brandById(int id) const;
    const SimUnit *unitById(int id) const;
    const SimTax *taxById(int id) const;
    // Appends a product, giving it and its variations fresh ids; returns the stored product.
    SimProduct &addProduct(SimProduct product);

    // Stock, for the sales routes and the tests:
    // Quantity on hand of a variation at a branch (0 when never stocked there); none for an
    // unknown variation or a product that does not track stock.
    std::optional<double> stockOf(int variationId, int locationId) const;
    // True when selling `qty` would take a tracked variation below zero at the branch while the
    // business does not allow overselling: the ERP refuses such a sale.
    bool lacksStock(int variationId, int locationId, double qty) const;
    // Takes `qty` off the branch's stock of a tracked variation (a negative qty puts it back);
    // it may go below zero when overselling is allowed. Untracked products are left alone.
    // False for an unknown variation.
    bool takeStock(int variationId, int locationId, double qty);

    const SimUser *findUser(std::string_view username) const;
    const SimUser *userById(int id) const;
    const SimLocation *locationById(int id) const;
    SimSale *saleById(int id);
    SimPurchase *purchaseById(int id);
    // The sale created earlier for an idempotency key, if any.
    SimSale *saleByIdempotencyKey(const std::string &key);

    // Issues a fresh token for the user and revokes the user's earlier ones, as the ERP's
    // point-of-sale login does.
    std::string issueToken(int userId);
    void revokeToken(const std::string &token);
};

// 64 hex digits from the system's random source.
std::string randomToken();

}  // namespace tdx::sim
