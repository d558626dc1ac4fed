/*
 * Shows one cached read as a list. Both observe calls end in follow(), which creates the observer;
 * its changes go through readChangedNow() to refresh(), which picks loading, error or rows from
 * the observer's state. A paged read also keeps a base key and a fetcher, from which goToPage()
 * points the same observer at another page.
 */
#include "components/page/list_page.h"

#include "components/ui/paginator.h"

#include <QVBoxLayout>

namespace tdx {

ListPage::ListPage(const Texts &texts, int placeholderRows, QWidget *action, QWidget *parent) : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);
    m_layout->addWidget(screenHeading(texts.title, texts.lead, action, this));
    // The heading is at 0, so the first tool goes in at 1 and the next at 2, each pushing the
    // panel down.
    m_toolsAt = m_layout->count();
    m_panel = new TransactionListPanel(texts.empty, placeholderRows, [this] { reload(); }, this);
    m_layout->addWidget(m_panel, 1);
}

void ListPage::addTool(QWidget *tool)
{
    tool->setParent(this);
    m_layout->insertWidget(m_toolsAt++, tool);
}

void ListPage::setRows(RowsOf rowsOf) { m_rowsOf = std::move(rowsOf); }

void ListPage::observe(QueryClient &queries, Json key, QueryFetcher fetcher, QueryOptions options)
{
    follow(queries, std::move(key), std::move(fetcher), options);
}

void ListPage::observePaged(QueryClient &queries, Json key, PageFetcher fetchPage, QueryOptions options)
{
    m_baseKey = std::move(key);
    m_fetchPage = std::move(fetchPage);
    m_page = 1;
    m_pager = new Paginator(this);
    m_layout->addWidget(m_pager);
    connect(m_pager, &Paginator::pageRequested, this, &ListPage::goToPage);
    PageFetcher fetch = m_fetchPage;
    follow(queries, pageKey(1), [fetch] { return fetch(1); }, options);
}

void ListPage::follow(QueryClient &queries, Json key, QueryFetcher fetcher, QueryOptions options)
{
    // One observer feeds the page; deleting the old one also drops its connection.
    delete m_query;
    m_query = queries.observe(std::move(key), std::move(fetcher), this, options);
    connect(m_query, &QueryObserver::changed, this, &ListPage::readChangedNow);
    // A state reached before the connection sends no signal here, so it is shown directly.
    readChangedNow();
}

Json ListPage::pageKey(std::int64_t page) const
{
    // A plain key is wrapped first: "x" becomes ["x", 2] for page 2, while ["a", "b"] becomes
    // ["a", "b", 2].
    Json key = m_baseKey.is_array() ? m_baseKey : Json::array({m_baseKey});
    key.push_back(page);
    return key;
}

void ListPage::goToPage(std::int64_t page)
{
    if (!m_fetchPage || !m_query || page < 1 || page == m_page) return;
    m_page = page;
    PageFetcher fetch = m_fetchPage;
    m_query->setQuery(pageKey(page), [fetch, page] { return fetch(page); });
    // Shows the new page's state at once, without waiting for a change signal.
    refresh();
}

void ListPage::setReading(bool reading)
{
    if (m_query) m_query->setEnabled(reading);
}

void ListPage::reload()
{
    if (m_query) m_query->refetch();
}

void ListPage::readChangedNow()
{
    emit readChanged();
    refresh();
}

void ListPage::refresh()
{
    if (!m_query) return;
    if (m_pager) {
        m_pager->setPage(m_page);
        m_pager->setLoading(m_query->isFetching());
    }
    // Waiting and Failed return early, so the pager keeps the meta of the last page shown.
    switch (listReadState(*m_query)) {
    case ListReadState::Waiting: m_panel->showLoading(); return;
    case ListReadState::Failed: m_panel->showError(m_query->error()); return;
    case ListReadState::Ready: break;
    }
    const ListPageData page = listPageOf(m_query->data(), m_pager != nullptr);
    if (m_pager) {
        if (page.meta) m_pager->setMetaFrom(*page.meta);
        else m_pager->setMeta(std::nullopt);
    }
    // Without a row function the list is shown as empty.
    m_panel->showRows(m_rowsOf ? m_rowsOf(page.rows) : std::vector<TransactionRow>{});
}

} // namespace tdx
