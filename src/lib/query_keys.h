#pragma once
// The keys of the query cache, one helper per cached read. Screens build keys only through
// these, so an invalidation names the very key some screen observes, and two screens reading
// the same thing share one entry. Here: the families several modules read, and those the
// persisted cache must know (money reads are never stored). A family one module owns is declared
// beside that module's API, in namespace tdx::keys as well.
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
inline constexpr std::string_view location = "location";
inline constexpr std::string_view categories = "categories";
inline constexpr std::string_view brands = "brands";
inline constexpr std::string_view contacts = "contacts";
inline constexpr std::string_view customer = "customer";
inline constexpr std::string_view paymentMethods = "payment-methods";
inline constexpr std::string_view paymentAccounts = "payment-accounts";
inline constexpr std::string_view taxes = "taxes";
inline constexpr std::string_view units = "units";
inline constexpr std::string_view stockAll = "stock-all";
inline constexpr std::string_view product = "product";
inline constexpr std::string_view contactFull = "contact-full";
inline constexpr std::string_view contactFields = "contact-fields";
inline constexpr std::string_view contactTx = "contact-tx";
// Families whose reads change with every payment or sale.
inline constexpr std::string_view txPayment = "tx-payment";
inline constexpr std::string_view ageing = "ageing";
inline constexpr std::string_view sells = "sells";
inline constexpr std::string_view purchases = "purchases";
} // namespace name

namespace detail {
inline Json word(std::string_view w) { return Json(std::string(w)); }
} // namespace detail

// The users screen's list (also the expense form's "Para quién").
inline Json usersAll() { return Json::array({detail::word(name::usersAll)}); }
// One location's detail (payment methods, invoice settings).
inline Json location(std::int64_t locationId) { return Json::array({detail::word(name::location), locationId}); }
inline Json categories() { return Json::array({detail::word(name::categories)}); }
inline Json brands() { return Json::array({detail::word(name::brands)}); }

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

// Prefixes that invalidate a whole family.
// Every sale list, and every sale looked up by number (a payment changes their state).
inline Json sellsAll() { return Json::array({detail::word(name::sells)}); }
// The contact lists (`contacts` and the tab, `contacts` and "supplier" in the purchase form).
inline Json contactsAll() { return Json::array({detail::word(name::contacts)}); }
// The reads of one customer's account, `customer` and the contact id.
inline Json customerAll() { return Json::array({detail::word(name::customer)}); }

} // namespace tdx::keys
