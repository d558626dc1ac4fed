// The ERP's data as the sim holds it in memory. Route handlers read and change it with the
// state lock held (see Router), so nothing here locks by itself.
#pragma once

#include "sim/json.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tdx::sim {

struct SimLocation {
    int id = 0;
    std::string code;  // the business's own code, sent as `location_id`
    std::string name;
    std::string city;
    std::string mobile;
    std::string email;
};

struct SimUser {
    int id = 0;
    std::string username;
    std::string password;
    std::string firstName;
    std::string lastName;  // sent both as `surname` and `last_name`
    std::string email;
    std::string role;      // role name, e.g. "Administrador", "Cajero"
    std::vector<std::string> permissions;
    std::vector<int> locationIds;  // branches the user works with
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
    std::string method;  // "cash", "card", ...
    std::optional<int> accountId;
    std::string paidOn;  // "YYYY-MM-DD HH:MM:SS"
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

    double finalTotal() const;
    double totalPaid() const;
    std::string paymentStatus() const;  // "paid", "partial" or "due"
};

struct State {
    SimBusiness business;
    std::vector<SimLocation> locations;
    std::vector<SimUser> users;
    std::map<std::string, int> tokens;  // live session token -> user id

    std::vector<SimSale> sales;
    int nextSaleId = 1;
    int nextPaymentId = 1;
    // Sales refused with HTTP 200 and an error body, the way the ERP refuses for stock: a sale
    // holding a line of one of these products is refused with the mapped message. Tests set it.
    std::map<int, std::string> refusedProducts;

    const SimUser *findUser(std::string_view username) const;
    const SimUser *userById(int id) const;
    const SimLocation *locationById(int id) const;
    SimSale *saleById(int id);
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
