#pragma once
// The read behind one report screen: its filter state, for a paged report the page it is on, and
// the offline query of the current scope. Whenever the range or the branch changes the page goes
// back to 1 and the query moves to the new scope; each scope (each page of each filter
// combination) is cached and kept offline on its own.
#include "lib/offline_query.h"
#include "lib/report_frame.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace tdx {

class OfflineDb;
class QueryClient;
class Session;

class ReportSource : public QObject {
    Q_OBJECT
public:
    // The report's read for a query; it runs outside the screen (the cache owns it), so it must
    // capture nothing that dies with the screen. Make it a plain lambda that calls a coroutine
    // function taking its arguments by value (a coroutine lambda's captures die with the lambda).
    using Fetcher = std::function<QCoro::Task<Json>(ReportQuery query)>;

    struct Shape {
        // Asks for `page` and keeps one scope per page.
        bool paged = false;
        // false: the report has no date range, only a branch; its scope leaves the range out.
        bool ranged = true;
    };

    // `scopeName`: the first part of the cache scope ("pl", "product-sell").
    ReportSource(QueryClient &client, OfflineDb &db, const Session &session, QString scopeName, Fetcher fetcher,
                 ReportFiltersState *filters, Shape shape, QObject *parent = nullptr);

    ReportFiltersState *filters() const { return m_filters; }
    bool paged() const { return m_shape.paged; }
    std::int64_t page() const { return m_page; }
    // Pages start at 1; a lower number is page 1.
    void setPage(std::int64_t page);
    // The query of the current filters (and page).
    ReportQuery query() const;
    QString scope() const;
    OfflineQuery *result() const { return m_query; }

signals:
    // The scope moved (new filters or page) or its read changed state.
    void changed();

private:
    void follow();

    QueryClient &m_client;
    OfflineDb &m_db;
    const Session &m_session;
    QString m_scopeName;
    Fetcher m_fetcher;
    ReportFiltersState *m_filters;
    Shape m_shape;
    std::int64_t m_page = 1;
    DateRange m_lastRange;
    std::optional<std::int64_t> m_lastLocation;
    QString m_scope;
    QPointer<OfflineQuery> m_query;
};

} // namespace tdx
