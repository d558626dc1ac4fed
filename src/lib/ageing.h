#pragma once
// Who owes what, and for how long: open balances of sales (receivable) or purchases (payable)
// per contact, in four age buckets, computed from the transactions themselves.
#include "lib/erp/purchases.h"
#include "lib/erp/sales.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tdx {

// 0–30, 31–60, 61–90 and more than 90 days.
inline constexpr int kAgeingBuckets = 4;

// One transaction as the ageing reads it.
struct AgeingItem {
    std::int64_t contactId = 0;  // 0: the transaction names no contact
    std::optional<QString> contactName;
    QString transactionDate;
    double finalTotal = 0;
    double paid = 0;
    bool settled = false;  // payment_status "paid"
};

struct CustomerAgeing {
    std::int64_t contactId = 0;
    QString name;
    std::array<double, kAgeingBuckets> buckets{};
    double total = 0;
    bool operator==(const CustomerAgeing &) const = default;
};

struct AgeingReport {
    std::vector<CustomerAgeing> rows;  // largest total first
    std::array<double, kAgeingBuckets> buckets{};
    double total = 0;
};

// Paid = the payment lines that are not returns, or the whole total when the transaction has no
// lines and is "paid"; the same for a sale and for a purchase.
AgeingItem ageingItem(const Sell &sale);
AgeingItem ageingItem(const Purchase &purchase);

// Whole days from local midnight of the date (first 10 characters) until `now`, rounded down;
// none for a text that is not a date.
std::optional<int> ageInDays(const QString &transactionDate, const QDateTime &now);
// 0 for 30 days or less, 1 up to 60, 2 up to 90, 3 beyond.
int ageingBucket(int days);

AgeingReport computeAgeing(const std::vector<AgeingItem> &items, const QDateTime &now);

} // namespace tdx
