#pragma once
// The widget-free side of a list page: what a list's read shows (waiting, failed, rows), the
// cache options every list read uses, and the rows and paging figures of one page of an answer.
#include "host/json.h"
#include "lib/erp/reports.h"
#include "lib/query_client.h"

#include <optional>

namespace tdx {

enum class ListReadState { Waiting, Failed, Ready };

// Rows once there is data (also while a refetch runs or after it failed: the last good rows
// stay); the failure when a read failed with nothing to show; waiting otherwise.
ListReadState listReadState(const QueryObserver &read);

// A list read is not retried by the cache: the error panel offers the retry.
QueryOptions listReadOptions();

// One page of a list answer: its rows (a JSON list) and, for a paged answer, where it stands.
struct ListPageData {
    Json rows = Json::array();
    std::optional<PageMeta> meta;
};
// A plain answer is its own list; a paged one is the envelope {data, meta} (a missing meta reads
// as one page of what came). Anything else reads as no rows.
ListPageData listPageOf(const Json &data, bool paged);

} // namespace tdx
