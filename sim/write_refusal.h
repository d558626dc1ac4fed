// What the expense and stock-move routes share: the refusal the ERP answers with HTTP 200 and a
// list, the permission check, and the first page of a newest-first list.
#pragma once

#include "sim/router.h"
#include "sim/transaction_wire.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace tdx::sim {

// A refusal the client must read from a 2xx answer.
struct WriteRefusal {
    std::string message;
};

[[noreturn]] inline void refuseWrite(std::string message) { throw WriteRefusal{std::move(message)}; }

// [{"error": {"message": ...}}], as the ERP refuses a write it stores nothing of.
inline Json refusalAnswer(const WriteRefusal &r) { return Json::array({{{"error", {{"message", r.message}}}}}); }

inline void requirePermissionOf(const Call &call, const char *permission)
{
    const auto &perms = call.user().permissions;
    if (std::find(perms.begin(), perms.end(), permission) == perms.end()) throw HttpError(403, "Unauthorized action.");
}

inline std::string bodyText(const Json &in, const char *key)
{
    const Json v = in.value(key, Json());
    return v.is_string() ? v.get<std::string>() : std::string();
}

// One page of `rows` (already filtered), newest first by date then id; `per_page` defaults to
// 25, -1 is all. Answers {"data": [...], "meta": {...}}.
template <class Row, class ToJson>
Json newestFirstPage(const Call &call, std::vector<const Row *> rows, ToJson toJson)
{
    std::stable_sort(rows.begin(), rows.end(), [](const Row *a, const Row *b) {
        if (a->transactionDate != b->transactionDate) return a->transactionDate > b->transactionDate;
        return a->id > b->id;
    });
    int perPage = 25;
    if (auto n = call.query("per_page")) perPage = std::atoi(n->c_str());
    if (perPage == 0) perPage = 25;
    if (perPage < 0) perPage = std::max<int>(1, int(rows.size()));
    const int total = int(rows.size());
    const int page = std::max(1, std::atoi(call.query("page").value_or("1").c_str()));
    Json data = Json::array();
    for (long i = long(page - 1) * perPage; i < std::min<long>(total, long(page) * perPage); ++i)
        data.push_back(toJson(*rows[std::size_t(i)]));
    return {{"data", data},
            {"meta", {{"current_page", page}, {"last_page", std::max(1, (total + perPage - 1) / perPage)},
                      {"per_page", perPage}, {"total", total}}}};
}

}  // namespace tdx::sim
