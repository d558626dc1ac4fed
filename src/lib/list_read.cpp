/*
 * Maps a query's state to what a list page shows, and takes rows and paging figures from an
 * answer, leaving the rows empty when no list is found where expected.
 */
#include "lib/list_read.h"

namespace tdx {

ListReadState listReadState(const QueryObserver &read)
{
    if (read.hasData()) return ListReadState::Ready;
    return read.isError() ? ListReadState::Failed : ListReadState::Waiting;
}

QueryOptions listReadOptions()
{
    QueryOptions options;
    options.retry = 0;
    return options;
}

ListPageData listPageOf(const Json &data, bool paged)
{
    ListPageData out;
    if (!paged) {
        if (data.is_array()) out.rows = data;
        return out;
    }
    // Returns with meta unset, unlike an object that merely lacks its meta.
    if (!data.is_object()) return out;
    if (const auto it = data.find("data"); it != data.end() && it->is_array()) out.rows = *it;
    if (const auto it = data.find("meta"); it != data.end() && it->is_object()) {
        out.meta = it->get<PageMeta>();
    } else {
        PageMeta one;
        // Twelve rows give per_page 12 and total 12.
        one.per_page = one.total = std::int64_t(out.rows.size());
        out.meta = one;
    }
    return out;
}

} // namespace tdx
