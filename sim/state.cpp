/*
 * Looks up records in the state's lists, derives money totals and payment status, and manages
 * session tokens. Totals and statuses are computed from lines and payments on every call and never
 * stored, so they follow any change to a record; an expense is the exception, as its total is a
 * plain member. Lookups scan from the front and return a pointer into the list, or null.
 */
#include "sim/state.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <stdexcept>

namespace tdx::sim {
namespace {

// Rounding the sum clears binary residue, so payments of 0.10 and 0.20 give 0.30.
double paidOf(const std::vector<SimPayment> &payments)
{
    double sum = 0;
    for (const auto &p : payments) sum += p.amount;
    return std::round(sum * 100.0) / 100.0;
}

// A transaction is settled once its payments cover its total, to the cent.
std::string paymentStatusOf(double paid, double total)
{
    // Half a cent of slack keeps tiny differences from leaving a sale open. A total of 0 counts as
    // paid even without payments.
    if (paid >= total - 0.005) return "paid";
    return paid > 0.005 ? "partial" : "due";
}

}  // namespace

std::string SimUser::fullName() const
{
    if (firstName.empty()) return lastName;
    if (lastName.empty()) return firstName;
    return firstName + " " + lastName;
}

const SimUser *State::findUser(std::string_view username) const
{
    for (const auto &u : users)
        if (u.username == username) return &u;
    return nullptr;
}

const SimUser *State::userById(int id) const
{
    for (const auto &u : users)
        if (u.id == id) return &u;
    return nullptr;
}

const SimLocation *State::locationById(int id) const
{
    for (const auto &l : locations)
        if (l.id == id) return &l;
    return nullptr;
}

// The pointer allows changes in place, but appending to sales may move the records and leave it
// dangling.
SimSale *State::saleById(int id)
{
    for (auto &sale : sales)
        if (sale.id == id) return &sale;
    return nullptr;
}

SimPurchase *State::purchaseById(int id)
{
    for (auto &purchase : purchases)
        if (purchase.id == id) return &purchase;
    return nullptr;
}

SimSale *State::saleByIdempotencyKey(const std::string &key)
{
    // Sales made without a key store an empty one, so without this check an empty key would match
    // the first of them.
    if (key.empty()) return nullptr;
    for (auto &sale : sales)
        if (sale.idempotencyKey == key) return &sale;
    return nullptr;
}

double SimSale::finalTotal() const
{
    double sum = 0;
    for (const auto &l : lines) sum += l.quantity * l.unitPrice;
    // On a sum of 200, a discountAmount of 10 gives 180 as a percentage and 190 otherwise. An
    // empty type counts as a fixed amount.
    if (discountType == "percentage") sum -= sum * discountAmount / 100.0;
    else sum -= discountAmount;
    // Money in cents, like the ERP's decimal(22,4) columns shown with two decimals.
    return std::round(std::max(sum, 0.0) * 100.0) / 100.0;
}

double SimSale::totalPaid() const { return paidOf(payments); }

std::string SimSale::paymentStatus() const { return paymentStatusOf(totalPaid(), finalTotal()); }

double SimPurchase::totalBeforeTax() const
{
    double sum = 0;
    // Line discounts come off first, so the purchase discount applies to the reduced sum.
    for (const auto &l : lines) sum += l.quantity * l.purchasePrice * (100.0 - l.discountPercent) / 100.0;
    if (discountType == "percentage") sum -= sum * discountAmount / 100.0;
    else sum -= discountAmount;
    return std::round(std::max(sum, 0.0) * 100.0) / 100.0;
}

// The percentage already scales the product to cents: 85.50 at 12 gives 1026, hence 10.26.
double SimPurchase::taxAmount() const { return std::round(totalBeforeTax() * taxPercent) / 100.0; }

double SimPurchase::finalTotal() const
{
    // Shipping and the extra expenses are added after the tax, so they are not taxed.
    const double sum = totalBeforeTax() + taxAmount() + shippingCharges + expenseValue1 + expenseValue2;
    return std::round(sum * 100.0) / 100.0;
}

double SimPurchase::totalPaid() const { return paidOf(payments); }

std::string SimPurchase::paymentStatus() const { return paymentStatusOf(totalPaid(), finalTotal()); }

double SimExpense::totalPaid() const { return paidOf(payments); }

std::string SimExpense::paymentStatus() const { return paymentStatusOf(totalPaid(), finalTotal); }

double SimStockMove::finalTotal() const
{
    double sum = 0;
    for (const auto &l : lines) sum += l.quantity * l.unitPrice;
    return std::round(sum * 100.0) / 100.0;
}

std::string State::issueToken(int userId)
{
    // Must run before the new token is added, or it would be erased with the old ones.
    std::erase_if(tokens, [userId](const auto &entry) { return entry.second == userId; });
    auto token = randomToken();
    tokens.emplace(token, userId);
    return token;
}

void State::revokeToken(const std::string &token) { tokens.erase(token); }

std::string randomToken()
{
    // std::random_device reads the kernel's random source on the platforms we build for.
    static thread_local std::random_device rd;
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (int i = 0; i < 8; ++i) {
        auto word = rd();
        // Each word yields eight digits from its low 32 bits, lowest four bits first; eight words
        // make 64.
        for (int n = 0; n < 8; ++n) {
            out.push_back(hex[word & 0xF]);
            word >>= 4;
        }
    }
    return out;
}

}  // namespace tdx::sim
