#pragma once
// The keys of the query cache, one helper per cached read. Screens build keys only through
// these, so an invalidation names the very key some screen observes, and two screens reading
// the same thing share one entry.
//
// The JSON of every key is part of the persisted cache on the shop's disk: changing what a
// helper returns orphans the stored entries (they are simply fetched again), so change a key
// only on purpose.
#include "host/json.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tdx::keys {

// First segments, for the helpers below and for code that sorts keys by family (the persisted
// cache leaves some families out).
namespace name {
inline constexpr std::string_view usersAll = "users-all";
inline constexpr std::string_view users = "users";
inline constexpr std::string_view location = "location";
inline constexpr std::string_view invoiceFormats = "invoice-formats";
inline constexpr std::string_view allowOverselling = "allow-overselling";
inline constexpr std::string_view priceGroups = "price-groups";
inline constexpr std::string_view categories = "categories";
inline constexpr std::string_view brands = "brands";
inline constexpr std::string_view cfDefault = "cf-default";
inline constexpr std::string_view terminals = "terminals";
inline constexpr std::string_view reservedStock = "reserved-stock";
inline constexpr std::string_view heldSales = "held-sales";
inline constexpr std::string_view customerSearch = "customer-search";
inline constexpr std::string_view contacts = "contacts";
inline constexpr std::string_view customer = "customer";
inline constexpr std::string_view paymentMethods = "payment-methods";
inline constexpr std::string_view paymentAccounts = "payment-accounts";
inline constexpr std::string_view taxes = "taxes";
inline constexpr std::string_view units = "units";
inline constexpr std::string_view stockAll = "stock-all";
inline constexpr std::string_view product = "product";
inline constexpr std::string_view sellById = "sell-by-id";
inline constexpr std::string_view contactFull = "contact-full";
inline constexpr std::string_view contactFields = "contact-fields";
inline constexpr std::string_view contactTx = "contact-tx";
// Families whose reads change with every payment or sale.
inline constexpr std::string_view txPayment = "tx-payment";
inline constexpr std::string_view ageing = "ageing";
inline constexpr std::string_view sells = "sells";
inline constexpr std::string_view purchases = "purchases";
inline constexpr std::string_view expenses = "expenses";
inline constexpr std::string_view expenseCategories = "expense-cats";
inline constexpr std::string_view stockAdjustments = "stock-adjustments";
inline constexpr std::string_view stockTransfers = "stock-transfers";
} // namespace name

namespace detail {
inline Json word(std::string_view w) { return Json(std::string(w)); }
} // namespace detail

// The users screen's list (also the expense form's "Para quién").
inline Json usersAll() { return Json::array({detail::word(name::usersAll)}); }
// The sale screen's agents; a read of its own, apart from the users screen's list.
inline Json users() { return Json::array({detail::word(name::users)}); }
// One location's detail (payment methods, invoice settings).
inline Json location(std::int64_t locationId) { return Json::array({detail::word(name::location), locationId}); }
inline Json invoiceFormats() { return Json::array({detail::word(name::invoiceFormats)}); }
inline Json allowOverselling() { return Json::array({detail::word(name::allowOverselling)}); }
inline Json priceGroups() { return Json::array({detail::word(name::priceGroups)}); }
inline Json categories() { return Json::array({detail::word(name::categories)}); }
inline Json brands() { return Json::array({detail::word(name::brands)}); }
// The "Consumidor Final" customers the sale screen starts from.
inline Json cfDefault() { return Json::array({detail::word(name::cfDefault)}); }
inline Json terminals() { return Json::array({detail::word(name::terminals)}); }
// Stock held by queued sales of a location; the outbox count is part of the key so every
// change of the queue reads it afresh.
inline Json reservedStock(std::int64_t locationId, std::int64_t pendingWrites)
{
    return Json::array({detail::word(name::reservedStock), locationId, pendingWrites});
}
inline Json heldSales(std::int64_t locationId) { return Json::array({detail::word(name::heldSales), locationId}); }
// Customers found by name in the customer dialog.
inline Json customerSearch(const QString &text)
{
    return Json::array({detail::word(name::customerSearch), text.toStdString()});
}

// The business's payment methods (key → label) and payment accounts.
inline Json paymentMethods() { return Json::array({detail::word(name::paymentMethods)}); }
inline Json paymentAccounts() { return Json::array({detail::word(name::paymentAccounts)}); }
inline Json taxes() { return Json::array({detail::word(name::taxes)}); }
inline Json units() { return Json::array({detail::word(name::units)}); }
// The stock report of every product at every branch (the products screen sums it).
inline Json stockAll() { return Json::array({detail::word(name::stockAll)}); }
// The suppliers of the purchase form: one entry of the contact lists, so saving a contact
// (which invalidates contactsAll) refreshes it too.
inline Json suppliers() { return Json::array({detail::word(name::contacts), "supplier"}); }
// One product by id, as the transaction details look their lines up.
inline Json product(std::int64_t productId) { return Json::array({detail::word(name::product), productId}); }
// What is paid and owed on one sale or purchase.
inline Json txPayment(std::int64_t transactionId)
{
    return Json::array({detail::word(name::txPayment), transactionId});
}
// The sales list: the last week's sales.
inline Json sellsRecent() { return Json::array({detail::word(name::sells), "recent"}); }
// A sale looked up by the number typed in the sales list's search box.
inline Json sellById(const QString &text) { return Json::array({detail::word(name::sellById), text.toStdString()}); }
// The ageing screen's two reads: a year of sales, and the purchases.
inline Json ageingSells() { return Json::array({detail::word(name::ageing), detail::word(name::sells)}); }
inline Json ageingPurchases() { return Json::array({detail::word(name::ageing), detail::word(name::purchases)}); }
// A contact's account: the full record, the business's custom-field labels, and its history as
// a customer or as a supplier.
inline Json contactFull(std::int64_t contactId) { return Json::array({detail::word(name::contactFull), contactId}); }
inline Json contactFields() { return Json::array({detail::word(name::contactFields)}); }
inline Json contactTx(bool supplier, std::int64_t contactId)
{
    return Json::array({detail::word(name::contactTx), supplier ? "supplier" : "customer", contactId});
}
inline Json contactTxAll() { return Json::array({detail::word(name::contactTx)}); }
// The purchases list.
inline Json purchases() { return Json::array({detail::word(name::purchases)}); }
// The recent expenses, and the expense categories the new-expense dialog offers.
inline Json expenses() { return Json::array({detail::word(name::expenses)}); }
inline Json expenseCategories() { return Json::array({detail::word(name::expenseCategories)}); }
// The recent stock adjustments and stock transfers.
inline Json stockAdjustments() { return Json::array({detail::word(name::stockAdjustments)}); }
inline Json stockTransfers() { return Json::array({detail::word(name::stockTransfers)}); }

// Prefixes that invalidate a whole family.
// Every sale list, and every sale looked up by number (a payment changes their state).
inline Json sellsAll() { return Json::array({detail::word(name::sells)}); }
inline Json sellByIdAll() { return Json::array({detail::word(name::sellById)}); }
inline Json customerSearchAll() { return Json::array({detail::word(name::customerSearch)}); }
// The contact lists (`contacts` and the tab, `contacts` and "supplier" in the purchase form).
inline Json contactsAll() { return Json::array({detail::word(name::contacts)}); }
// The reads of one customer's account, `customer` and the contact id.
inline Json customerAll() { return Json::array({detail::word(name::customer)}); }

} // namespace tdx::keys
