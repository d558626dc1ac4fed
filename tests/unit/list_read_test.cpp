// The widget-free side of a list page: which state a read shows and what one page of an answer holds.
#include "lib/list_read.h"

#include <gtest/gtest.h>

using namespace tdx;

// The paged flag, not the shape of the answer, decides where rows are looked for: in the answer
// itself, or under "data".
TEST(ListPageOf, RowsAndPagingFiguresOfPlainAndPagedAnswers)
{
    const Json rows = Json::array({{{"id", 1}}, {{"id", 2}}});
    struct Case {
        const char *label;
        Json data;
        bool paged;
        Json rows;
        std::optional<PageMeta> meta;
    };
    // When an envelope lacks usable meta, the figures come from the rows: two rows give page 1 of
    // 1, two per page, two in total. An envelope without a row list still gets figures with zeros,
    // while a bare list read as paged gets no meta at all.
    const Case cases[] = {
        {"a plain list is its own rows", rows, false, rows, std::nullopt},
        {"a plain answer that is no list has none", Json{{"data", rows}}, false, Json::array(), std::nullopt},
        {"a paged envelope", Json{{"data", rows}, {"meta", {{"current_page", "2"}, {"last_page", 3}, {"per_page", 2}, {"total", 6}}}},
         true, rows, PageMeta{2, 3, 2, 6}},
        {"a page without meta is one page of what came", Json{{"data", rows}}, true, rows, PageMeta{1, 1, 2, 2}},
        {"a paged answer whose data is no list", Json{{"data", {{"id", 1}}}, {"meta", nullptr}}, true, Json::array(), PageMeta{1, 1, 0, 0}},
        {"a paged answer that is a bare list", rows, true, Json::array(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const ListPageData page = listPageOf(c.data, c.paged);
        EXPECT_EQ(page.rows, c.rows);
        EXPECT_EQ(page.meta, c.meta);
    }
}
