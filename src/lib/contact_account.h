#pragma once
// A contact's account over its transactions: what was bought, what is still owed on each, and
// the products bought most.
#include "lib/erp/purchases.h"
#include "lib/erp/sales.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace tdx {

// One transaction of the history as the account shows it.
struct AccountMovement {
    std::int64_t id = 0;
    QString title;  // invoice number, else reference, else "#" and the id
    QString date;   // first 10 characters
    double total = 0;
    double open = 0;  // total minus paid, never below 0
};

struct AccountSummary {
    std::vector<AccountMovement> movements;  // in the order read
    double total = 0;
    double due = 0;
    // The 5 products bought most (product id, quantity), largest first; ties in order of first appearance.
    std::vector<std::pair<std::int64_t, double>> mostBought;
};

AccountSummary customerAccount(const std::vector<Sell> &sales);
AccountSummary supplierAccount(const std::vector<Purchase> &purchases);

} // namespace tdx
