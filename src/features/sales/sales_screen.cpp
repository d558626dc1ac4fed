/*
 * Lists the last week's sales, filters them as the user types, and opens the detail or the payment
 * dialog for a row. Each answer to the list read goes into m_listed; followSearch() then starts,
 * redirects or drops the lookup of a single sale and refreshes the page. The page gets its rows
 * from rowsShown(), which also rebuilds m_shown in the same order. The row numbers the list sends
 * back are therefore indexes into m_shown.
 */
#include "features/sales/sales_screen.h"

#include "components/page/page_layout.h"
#include "components/records/add_payment_modal.h"
#include "components/records/transaction_detail_modal.h"
#include "components/ui/button.h"
#include "components/ui/input.h"
#include "core/app_context.h"
#include "features/sales/sales_list.h"
#include "lib/dates.h"
#include "lib/offline_db.h"
#include "lib/offline_query.h"
#include "lib/query_client.h"
#include "lib/erp/sales.h"
#include "lib/query_keys.h"
#include "lib/session.h"

#include <QVBoxLayout>

namespace tdx {

namespace {

// Runs outside the screen: the cache owns the read, which may outlive it.
QCoro::Task<Json> fetchRecentSales(ErpClient *api, const Clock *clock)
{
    // Worked out at each fetch, so a refetch after midnight moves the range. If today is the 15th,
    // it starts on the 8th.
    const QDate today = localDate(*clock);
    SellQuery query;
    query.start_date = iso(addDays(today, -7));
    query.end_date = iso(today);
    query.per_page = 50;
    // Newest first, so a page of 50 begins with the latest sales.
    query.order_by_date = QStringLiteral("desc");
    const std::vector<Sell> sales = co_await listSells(*api, std::move(query));
    Json out = Json::array();
    for (const Sell &sale : sales) out.push_back(Json(sale));
    co_return out;
}

QCoro::Task<Json> fetchSaleById(ErpClient *api, std::int64_t id)
{
    const Sell sale = co_await getSellById(*api, id);
    // Wrapped in a list of one, so rowsShown() can read it with readableRecordsOf(), as the week's
    // list is read.
    co_return Json::array({Json(sale)});
}

} // namespace

SalesScreen::SalesScreen(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("SalesScreen"));
    m_newSale = new Button(QStringLiteral("Nueva venta (POS)"), Button::Variant::Primary);
    m_newSale->setIconName(QStringLiteral("point_of_sale"));
    m_page = new ListPage({QStringLiteral("Ventas"), QStringLiteral("Órdenes de los últimos 7 días."), QStringLiteral("Sin ventas en el periodo.")},
                          kPlaceholderRows, m_newSale, this);
    m_search = new Input(QStringLiteral("search"), QStringLiteral("Buscar por ID, factura o cliente…"));
    m_search->setObjectName(QStringLiteral("SaleSearch"));
    m_search->setClearButtonEnabled(true);
    m_search->setMaximumWidth(420);
    m_page->addTool(m_search);
    screenColumn(this)->addWidget(m_page);

    m_detail = new TransactionDetailModal(this, ctx);
    m_payment = new AddPaymentModal(this, ctx);

    connect(m_newSale, &QPushButton::clicked, this, [this] { m_ctx.router->navigate(QStringLiteral("/pos")); });
    connect(m_search, &QLineEdit::textChanged, this, &SalesScreen::followSearch);
    connect(m_page->list(), &TransactionList::openRequested, this, &SalesScreen::openSale);
    connect(m_page->list(), &TransactionList::payRequested, this, &SalesScreen::paySale);
    // The paid sale may come from the week's list or from a lookup by number, so the cached reads
    // of both are invalidated.
    connect(m_payment, &AddPaymentModal::paid, this, [this] {
        m_payment->setOpen(false);
        m_ctx.queryClient->invalidate(keys::sellsAll());
        m_ctx.queryClient->invalidate(keys::sellByIdAll());
    });

    // The week's sales are read once; the search filters them here, and a sale number not among
    // them is looked up on its own.
    m_page->setRows([this](const Json &) { return rowsShown(); });
    // Connected before observe() starts the read, so the first answer finds the handler in place.
    // The search is followed again because a new list may now hold the number being looked up,
    // which ends the lookup.
    connect(m_page, &ListPage::readChanged, this, [this] {
        if (m_page->query()->hasData()) m_listed = readableRecordsOf<Sell>(m_page->query()->data());
        followSearch();
    });
    ErpClient *api = ctx.api.get();
    const Clock *clock = ctx.clock.get();
    // Through the saved copy, as the counter reads: offline the week's last list read stays, and a
    // cashier can still reach a sale to take a payment.
    OfflineDb *db = ctx.offlineDb.get();
    // Copied now, so that the fetcher needs neither the context nor the screen when it runs later.
    const std::optional<QString> tenant = ctx.session->tenant();
    m_page->observe(*ctx.queryClient, keys::sellsRecent(), [api, clock, db, tenant] {
        return readThroughSnapshot(db, QStringLiteral("sales-recent"), tenant, [api, clock] { return fetchRecentSales(api, clock); });
    });
}

void SalesScreen::followSearch()
{
    const QString text = m_search->text().trimmed();
    // Waits for the week's list: checked against an empty m_listed, a sale that is about to arrive
    // with it would be looked up for nothing.
    const bool byNumber = m_page->query() && m_page->query()->hasData() && wantsSaleById(m_listed, text);
    if (byNumber) {
        // Needs no check of its own, since wantsSaleById() has just accepted this text as a
        // positive number in range.
        const std::int64_t id = text.toLongLong();
        ErpClient *api = m_ctx.api.get();
        auto fetcher = [api, id] { return fetchSaleById(api, id); };
        // One observer serves the whole search. Typing on from "12" to "123" gives it a new key
        // and fetcher; with an unchanged key, as after a list refetch, the query is left as it is.
        if (!m_byId) {
            m_byId = m_ctx.queryClient->observe(keys::sellById(text), fetcher, this, listReadOptions());
            // The lookup's answer changes neither the text nor m_listed, so new rows are enough
            // and followSearch() need not run.
            connect(m_byId, &QueryObserver::changed, m_page, &ListPage::refresh);
        } else if (m_byId->key() != keys::sellById(text)) {
            m_byId->setQuery(keys::sellById(text), fetcher);
        }
        m_byId->setEnabled(true);
    } else if (m_byId) {
        // Dropped before the refresh below, because rowsShown() would still offer the old sale
        // while m_byId is set.
        delete m_byId;
        m_byId = nullptr;
    }
    m_page->refresh();
}

std::vector<TransactionRow> SalesScreen::rowsShown()
{
    std::optional<Sell> byId;
    // A failed lookup counts as nothing found, even if the observer still holds data.
    if (m_byId && m_byId->hasData() && !m_byId->isError()) {
        const std::vector<Sell> found = readableRecordsOf<Sell>(m_byId->data());
        if (!found.empty()) byId = found.front();
    }
    // Replaced together with the rows built from it; openSale() and paySale() depend on both
    // having the same order.
    m_shown = searchSales(m_listed, m_search->text(), byId);
    const QString currency = m_ctx.business().currencySymbol();
    std::vector<TransactionRow> rows;
    rows.reserve(m_shown.size());
    for (const Sell &sale : m_shown) rows.push_back(saleRow(sale, currency));
    return rows;
}

void SalesScreen::openSale(int row)
{
    // Ignores a row that m_shown does not have: the method is public, and a refresh may have
    // shortened the list.
    if (row < 0 || row >= int(m_shown.size())) return;
    m_detail->openWith(saleDetail(m_shown[std::size_t(row)], m_ctx.business().currencySymbol(), m_ctx.business().businessName()));
}

void SalesScreen::paySale(int row)
{
    if (row < 0 || row >= int(m_shown.size())) return;
    const Sell &sale = m_shown[std::size_t(row)];
    m_payment->openFor(sale.id, savedPaymentInfo(sale));
}

QWidget *makeSalesScreen(AppContext &ctx, QWidget *parent) { return new SalesScreen(ctx, parent); }

} // namespace tdx
