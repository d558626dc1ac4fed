#pragma once
// A list screen's page: the heading with its action, optional tools under it (a search field)
// and the list body — placeholder rows while the first read runs, the error panel with its retry
// when the read failed with nothing to show, the empty line, or the rows. The read goes through
// the query cache and is observed only while the page reads (a screen showing a form instead
// stops it); a paged read shows the pager under the list.
//
// Rows come from the read's list through one reader that leaves out the records it cannot read
// (showRecords), or from the screen's own function (setRows) when it filters them.
#include "components/records/transaction_list_panel.h"
#include "lib/erp/commerce_records.h"
#include "lib/list_read.h"
#include "lib/query_client.h"

#include <QCoroTask>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QVBoxLayout;

namespace tdx {

class Paginator;

class ListPage : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString title, lead, empty;
    };
    // `action` (a button, or null) sits at the heading's right.
    ListPage(const Texts &texts, int placeholderRows, QWidget *action, QWidget *parent = nullptr);

    // A widget between the heading and the list, in the order added.
    void addTool(QWidget *tool);

    // Reads `key` through the cache.
    void observe(QueryClient &queries, Json key, QueryFetcher fetcher, QueryOptions options = listReadOptions());
    // Reads page by page: the key of a page is `key` followed by the page number, and the answer
    // is a paged envelope {data, meta}. Starts on page 1.
    using PageFetcher = std::function<QCoro::Task<Json>(std::int64_t page)>;
    void observePaged(QueryClient &queries, Json key, PageFetcher fetchPage, QueryOptions options = listReadOptions());

    using RowsOf = std::function<std::vector<TransactionRow>(const Json &list)>;
    // How the rows are made from the read's list; called whenever there is data to show.
    void setRows(RowsOf rowsOf);
    // The readable records of the list, kept in `records` (which outlives the page), shown one
    // row each.
    template <typename T>
    void showRecords(std::vector<T> &records, std::function<TransactionRow(const T &)> rowOf)
    {
        setRows([&records, rowOf = std::move(rowOf)](const Json &list) {
            records = readableRecordsOf<T>(list);
            std::vector<TransactionRow> rows;
            rows.reserve(records.size());
            for (const T &record : records) rows.push_back(rowOf(record));
            return rows;
        });
    }

    // Observes the read only while true (it fetches again if stale when turned back on).
    void setReading(bool reading);
    // Shows the read as it stands again (a search changed what is shown).
    void refresh();
    // Fetches the current page again.
    void reload();
    // The page shown, from 1; moves to another page of a paged read.
    std::int64_t page() const { return m_page; }
    void goToPage(std::int64_t page);

    QueryObserver *query() const { return m_query; }
    TransactionListPanel *panel() const { return m_panel; }
    TransactionList *list() const { return m_panel->list(); }
    // Null unless the read is paged.
    Paginator *paginator() const { return m_pager; }

signals:
    // The read changed (data, failure, fetching); emitted before the rows are made again.
    void readChanged();

private:
    void follow(QueryClient &queries, Json key, QueryFetcher fetcher, QueryOptions options);
    void readChangedNow();
    Json pageKey(std::int64_t page) const;

    QVBoxLayout *m_layout;
    int m_toolsAt;
    TransactionListPanel *m_panel;
    Paginator *m_pager = nullptr;
    QueryObserver *m_query = nullptr;
    RowsOf m_rowsOf;
    Json m_baseKey;
    PageFetcher m_fetchPage;
    std::int64_t m_page = 1;
};

} // namespace tdx
