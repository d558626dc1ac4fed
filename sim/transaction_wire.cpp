/*
 * Converts between the JSON of requests and answers and the sim's own values. Reading is strict:
 * intOf builds on numberOf, and both give none for input they cannot take whole. Writing turns
 * amounts into text through money, while contactJson looks the contact up in the State and
 * assembles its display name.
 */
#include "sim/transaction_wire.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace tdx::sim {

std::optional<double> numberOf(const Json &j)
{
    if (j.is_number()) return j.get<double>();
    if (j.is_string()) {
        const auto &s = j.get_ref<const std::string &>();
        char *end = nullptr;
        const double v = std::strtod(s.c_str(), &end);
        // Text must be numeric to its last character: "12.5" reads as 12.5, "12x" and "" as none.
        if (!s.empty() && end == s.c_str() + s.size() && std::isfinite(v)) return v;
    }
    return std::nullopt;
}

std::optional<int> intOf(const Json &j)
{
    const auto n = numberOf(j);
    // The bound keeps the conversion inside a 32-bit int. "3.0" gives 3, 3.5 gives none.
    if (!n || *n != std::floor(*n) || std::abs(*n) > 2e9) return std::nullopt;
    return int(*n);
}

std::string money(double v)
{
    char buf[64];
    // Rounding first sends halves away from zero: 0.125 becomes 0.13, where "%.2f" alone would
    // print 0.12.
    std::snprintf(buf, sizeof buf, "%.2f", std::round(v * 100.0) / 100.0);
    return buf;
}

std::string nowText()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

Json paymentLineJson(const SimPayment &p)
{
    return {{"id", p.id},
            {"amount", money(p.amount)},
            {"method", p.method},
            {"paid_on", p.paidOn},
            {"account_id", p.accountId ? Json(*p.accountId) : Json(nullptr)},
            {"is_return", 0}};
}

Json contactJson(const State &state, int contactId)
{
    for (const auto &c : state.contacts)
        if (c.id == contactId) {
            Json out = {{"id", c.id}};
            std::string name;
            for (const char *part : {"prefix", "first_name", "middle_name", "last_name"}) {
                auto it = c.record.find(part);
                if (it == c.record.end() || !it->is_string() || it->get_ref<const std::string &>().empty()) continue;
                if (!name.empty()) name += ' ';
                name += it->get<std::string>();
            }
            // The business name stands in only when no personal name part had text.
            if (auto b = c.record.find("supplier_business_name"); name.empty() && b != c.record.end() && b->is_string())
                name = b->get<std::string>();
            out["name"] = name;
            // Keys absent from the record go out as null, so a found contact has all of them.
            for (const char *key : {"contact_id", "type", "tax_number", "mobile", "supplier_business_name"})
                out[key] = c.record.value(key, Json());
            return out;
        }
    return nullptr;
}

}  // namespace tdx::sim
