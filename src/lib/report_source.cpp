/*
 * Keeps one offline query matched to a report's filters and page. A filter change or setPage()
 * leads to follow(), which derives the scope, replaces the query if the scope differs, and emits
 * changed(); the query's own changes are passed on through the same signal. `filters` must not be
 * null, as the constructor reads it at once.
 */
#include "lib/report_source.h"

namespace tdx {

ReportSource::ReportSource(QueryClient &client, OfflineDb &db, const Session &session, QString scopeName, Fetcher fetcher,
                           ReportFiltersState *filters, Shape shape, QObject *parent)
    : QObject(parent), m_client(client), m_db(db), m_session(session), m_scopeName(std::move(scopeName)),
      m_fetcher(std::move(fetcher)), m_filters(filters), m_shape(shape)
{
    m_lastRange = filters->range();
    m_lastLocation = filters->locationId();
    connect(filters, &ReportFiltersState::changed, this, [this] {
        // A new range or branch starts again at the first page.
        if (m_filters->range() != m_lastRange || m_filters->locationId() != m_lastLocation) m_page = 1;
        m_lastRange = m_filters->range();
        m_lastLocation = m_filters->locationId();
        follow();
    });
    follow();
}

void ReportSource::setPage(std::int64_t page)
{
    page = std::max<std::int64_t>(page, 1);
    if (!m_shape.paged || page == m_page) return;
    m_page = page;
    follow();
}

ReportQuery ReportSource::query() const
{
    return reportQueryOf(m_filters->range(), m_filters->locationId(), m_shape.paged ? std::optional(m_page) : std::nullopt);
}

QString ReportSource::scope() const
{
    const QString base = m_shape.ranged ? reportScope(m_scopeName, m_filters->range(), m_filters->locationId())
                                        : branchReportScope(m_scopeName, m_filters->locationId());
    return m_shape.paged ? base + QStringLiteral("-p") + QString::number(m_page) : base;
}

void ReportSource::follow()
{
    const QString next = scope();
    // The same scope means the same read, so the running query is kept; the first call has no
    // query and always goes on.
    if (m_query && next == m_scope) return;
    m_scope = next;
    // Deletion is deferred, so the old query may still emit for a while; the sender test below
    // ignores it.
    if (m_query) m_query->deleteLater();
    // The query is built before it is observed, so the fetcher sees the filters of this scope
    // even if they change while it runs.
    const ReportQuery q = query();
    Fetcher fetcher = m_fetcher;
    m_query = offlineQuery(m_client, m_db, m_session, m_scope, [fetcher, q] { return fetcher(q); }, this);
    connect(m_query, &OfflineQuery::changed, this, [this, sender = m_query.data()] {
        if (sender == m_query) emit changed();
    });
    emit changed();
}

} // namespace tdx
