#pragma once
// The counter's cached reads (the sale screen, its customer dialog and held sales).
#include "lib/query_keys.h"

#include <QString>
#include <cstdint>

namespace tdx::keys {

namespace name {
inline constexpr std::string_view users = "users";
inline constexpr std::string_view allowOverselling = "allow-overselling";
inline constexpr std::string_view priceGroups = "price-groups";
inline constexpr std::string_view cfDefault = "cf-default";
inline constexpr std::string_view terminals = "terminals";
inline constexpr std::string_view reservedStock = "reserved-stock";
inline constexpr std::string_view heldSales = "held-sales";
inline constexpr std::string_view customerSearch = "customer-search";
} // namespace name

// The sale screen's agents; a read of its own, apart from the users screen's list.
inline Json users() { return Json::array({detail::word(name::users)}); }
inline Json allowOverselling() { return Json::array({detail::word(name::allowOverselling)}); }
inline Json priceGroups() { return Json::array({detail::word(name::priceGroups)}); }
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
// Customers found by name in the customer dialog, and all of those searches.
inline Json customerSearch(const QString &text)
{
    return Json::array({detail::word(name::customerSearch), text.toStdString()});
}
inline Json customerSearchAll() { return Json::array({detail::word(name::customerSearch)}); }

} // namespace tdx::keys
