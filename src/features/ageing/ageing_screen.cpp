/*
 * Shows open balances by age for customers or suppliers, one tab at a time. Two query observers
 * hold the sales and the purchases as Json; setTab enables the one its tab needs, and refresh
 * turns that data into records, ageing items and finally an AgeingReport. The report feeds the
 * bucket cards, the total and the table, and a clicked row is looked up in it again to open the
 * contact's account. Both observers and setTab lead to refresh, which works out the whole view
 * from m_tab and the current observer.
 */
#include "features/ageing/ageing_screen.h"

#include "components/records/contact_detail_modal.h"
#include "components/ui/card.h"
#include "components/ui/data_table.h"
#include "components/ui/error_state.h"
#include "core/app_context.h"
#include "lib/dates.h"
#include "lib/erp/commerce_records.h"
#include "lib/money_format.h"
#include "lib/query_client.h"
#include "lib/query_keys.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace tdx {

namespace {

// Runs outside the screen: the cache owns the read, which may outlive it.
QCoro::Task<Json> fetchYearOfSales(ErpClient *api, const Clock *clock)
{
    // The date is read inside the task, so a later refetch moves the window along: the range runs
    // from 365 days back up to the clock's current day.
    const QDate today = localDate(*clock);
    SellQuery query;
    query.start_date = iso(addDays(today, -365));
    query.end_date = iso(today);
    query.per_page = 2000;
    const std::vector<Sell> sales = co_await listSells(*api, std::move(query));
    // The cache holds Json, so the typed records are converted here and read back by itemsOf in
    // refresh.
    Json out = Json::array();
    for (const Sell &sale : sales) out.push_back(Json(sale));
    co_return out;
}

QCoro::Task<Json> fetchAllPurchases(ErpClient *api)
{
    // Unlike the sales read, this one sets no date range.
    PurchaseQuery query;
    query.per_page = 2000;
    const std::vector<Purchase> purchases = co_await listPurchases(*api, std::move(query));
    co_return Json(purchases);
}

// T picks both the way the Json is read and the matching ageingItem, so it must fit the query the
// data came from: Sell for m_sells, Purchase for m_purchases.
template <class T>
std::vector<AgeingItem> itemsOf(const Json &data)
{
    std::vector<AgeingItem> out;
    for (const T &record : readableRecordsOf<T>(data)) out.push_back(ageingItem(record));
    return out;
}

// Indexed by bucket number, in the same order as the report's buckets, from youngest to oldest. If
// kAgeingBuckets grows, add texts to both arrays, since entries left out would be null pointers.
const char *const kBucketNames[kAgeingBuckets] = {"0–30 días", "31–60 días", "61–90 días", "90+ días"};
const char *const kBucketHeaders[kAgeingBuckets] = {"0–30", "31–60", "61–90", "90+"};

} // namespace

AgeingScreen::AgeingScreen(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("AgeingScreen"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(32, 28, 32, 28);
    lay->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Saldo de antigüedad"), this);
    title->setObjectName(QStringLiteral("Title"));
    m_lead = new QLabel(this);
    m_lead->setObjectName(QStringLiteral("Muted"));
    lay->addWidget(title);
    lay->addWidget(m_lead);

    auto *tabs = new QHBoxLayout();
    tabs->setSpacing(6);
    m_receivable = new QPushButton(QStringLiteral("Por cobrar"), this);
    m_payable = new QPushButton(QStringLiteral("Por pagar"), this);
    for (QPushButton *b : {m_receivable, m_payable}) {
        b->setObjectName(QStringLiteral("TabChip"));
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::TabFocus);  // a click chooses; only the keyboard leaves a focus ring
        tabs->addWidget(b);
    }
    tabs->addStretch();
    lay->addLayout(tabs);

    auto *cards = new QHBoxLayout();
    cards->setSpacing(12);
    for (int b = 0; b < kAgeingBuckets; ++b) {
        auto *card = new Card(this);
        auto *inner = new QWidget(card);
        auto *il = new QVBoxLayout(inner);
        il->setContentsMargins(16, 12, 16, 12);
        auto *name = new QLabel(QString::fromUtf8(kBucketNames[b]), inner);
        name->setObjectName(QStringLiteral("Muted"));
        m_bucketLabels[std::size_t(b)] = new QLabel(inner);
        m_bucketLabels[std::size_t(b)]->setObjectName(QStringLiteral("AgeingAmount"));
        // The tone follows the bucket's index: 61–90 days is a warning, 90+ is a danger and the
        // two younger ones stay plain.
        m_bucketLabels[std::size_t(b)]->setProperty("tone", b == 2 ? "warning" : b == 3 ? "danger" : "plain");
        il->addWidget(name);
        il->addWidget(m_bucketLabels[std::size_t(b)]);
        card->addPart(inner);
        cards->addWidget(card, 1);
    }
    lay->addLayout(cards);

    auto *head = new QHBoxLayout();
    m_tableTitle = new QLabel(this);
    m_tableTitle->setObjectName(QStringLiteral("SectionTitle"));
    m_grandTotal = new QLabel(this);
    m_grandTotal->setObjectName(QStringLiteral("DetailStrong"));
    head->addWidget(m_tableTitle);
    head->addStretch();
    head->addWidget(m_grandTotal);
    lay->addLayout(head);

    m_body = new QStackedWidget(this);
    m_table = new DataTable(m_body);
    m_customers = makeModel(QStringLiteral("Cliente"));
    m_suppliers = makeModel(QStringLiteral("Proveedor"));
    m_body->addWidget(m_table);
    // The retry asks current() when it is pressed, so it refetches the query of the tab then
    // showing. The observers are created further down, which is fine because nothing calls this
    // before then.
    m_error = new ErrorState(nullptr, [this] {
        if (QueryObserver *q = current()) q->refetch();
    }, m_body);
    // The wrapper's stretch keeps the error at the top instead of letting it fill the whole page.
    m_errorPage = new QWidget(m_body);
    auto *el = new QVBoxLayout(m_errorPage);
    el->setContentsMargins(0, 0, 0, 0);
    el->addWidget(m_error);
    el->addStretch();
    m_body->addWidget(m_errorPage);
    lay->addWidget(m_body, 1);

    QueryOptions options;
    options.retry = 0;
    // Both queries start disabled, and setTab switches on the one that is needed.
    options.enabled = false;
    // The fetch functions capture these raw pointers and not the screen, so client and clock must
    // outlive any read still running.
    ErpClient *api = ctx.api.get();
    const Clock *clock = ctx.clock.get();
    m_sells = ctx.queryClient->observe(keys::ageingSells(), [api, clock] { return fetchYearOfSales(api, clock); }, this, options);
    m_purchases = ctx.queryClient->observe(keys::ageingPurchases(), [api] { return fetchAllPurchases(api); }, this, options);
    connect(m_sells, &QueryObserver::changed, this, &AgeingScreen::refresh);
    connect(m_purchases, &QueryObserver::changed, this, &AgeingScreen::refresh);
    connect(m_receivable, &QPushButton::clicked, this, [this] { setTab(Tab::Receivable); });
    connect(m_payable, &QPushButton::clicked, this, [this] { setTab(Tab::Payable); });
    connect(m_table, &DataTable::rowClicked, this, [this](int row) {
        // Row numbers index m_report.rows, the list last handed to the model. While loading that
        // list is empty, so a click then does nothing.
        if (row < 0 || row >= int(m_report.rows.size())) return;
        const CustomerAgeing &r = m_report.rows[std::size_t(row)];
        emit contactChosen(r.contactId, r.name, m_tab == Tab::Payable);
    });
    m_account = new ContactDetailModal(this, ctx);
    connect(this, &AgeingScreen::contactChosen, this, [this](std::int64_t id, const QString &name, bool supplier) {
        if (id <= 0) return;  // debts that name no contact have no account to open
        Contact contact;
        contact.id = id;
        contact.name = name;
        m_account->openFor(std::move(contact), supplier, false);
    });
    // Must stay behind the creation of widgets, models and observers: it uses them all through
    // refresh, and it starts the first read.
    setTab(Tab::Receivable);
}

// The header text is fixed when a model is built, hence one model per tab. The cell functions
// capture the screen, which is also the model's parent, and ask for the currency symbol at each
// call.
RecordTableModel<CustomerAgeing> *AgeingScreen::makeModel(const QString &nameHeader)
{
    std::vector<RecordColumn<CustomerAgeing>> columns;
    columns.push_back({.key = QStringLiteral("name"), .header = nameHeader, .text = [](const CustomerAgeing &r) { return r.name; }});
    for (int b = 0; b < kAgeingBuckets; ++b)
        columns.push_back({.key = QString::fromLatin1(kBucketHeaders[b]),
                           .header = QString::fromUtf8(kBucketHeaders[b]),
                           .align = ColumnAlign::Right,
                           .text = [this, b](const CustomerAgeing &r) {
                               const double v = r.buckets[std::size_t(b)];
                               // An exact 0 becomes a dash to keep empty buckets quiet; the total
                               // column prints its amount in every case.
                               return v == 0 ? QStringLiteral("—") : fmtMoney(v, m_ctx.business().currencySymbol());
                           }});
    columns.push_back({.key = QStringLiteral("total"), .header = QStringLiteral("Total"), .align = ColumnAlign::Right,
                       .text = [this](const CustomerAgeing &r) { return fmtMoney(r.total, m_ctx.business().currencySymbol()); }});
    return new RecordTableModel<CustomerAgeing>(std::move(columns),
                                                [](const CustomerAgeing &r) { return QVariant::fromValue<qlonglong>(r.contactId); }, this);
}

QueryObserver *AgeingScreen::current() const { return m_tab == Tab::Receivable ? m_sells : m_purchases; }

void AgeingScreen::setTab(Tab tab)
{
    // Set first, because current() and any refresh set off by the calls below read it.
    m_tab = tab;
    const bool receivable = tab == Tab::Receivable;
    for (QPushButton *b : {m_receivable, m_payable}) {
        // True for the button of the chosen tab. On Payable, receivable is false: the first button
        // gives true == false, so not chosen, and the second false == false, so chosen.
        b->setProperty("chosen", (b == m_receivable) == receivable);
        // Qt does not re-evaluate style sheet rules when a dynamic property changes; polishing
        // again applies them.
        b->style()->unpolish(b);
        b->style()->polish(b);
    }
    m_lead->setText(receivable ? QStringLiteral("Lo que te deben tus clientes.") : QStringLiteral("Lo que debes a tus proveedores."));
    // Each read only while its tab shows.
    m_sells->setEnabled(receivable);
    m_purchases->setEnabled(!receivable);
    // Redraws for the new tab even if switching the queries signals no change.
    refresh();
}

bool AgeingScreen::showsError() const { return m_body->currentWidget() == m_errorPage; }

// The index is not checked: bucket must lie between 0 and kAgeingBuckets - 1.
QString AgeingScreen::bucketText(int bucket) const { return m_bucketLabels[std::size_t(bucket)]->text(); }

QString AgeingScreen::tableTitle() const { return m_tableTitle->text(); }

void AgeingScreen::refresh()
{
    const bool receivable = m_tab == Tab::Receivable;
    QueryObserver *q = current();
    const QString currency = m_ctx.business().currencySymbol();
    m_tableTitle->setText(receivable ? QStringLiteral("Por cliente") : QStringLiteral("Por proveedor"));
    RecordTableModel<CustomerAgeing> *model = receivable ? m_customers : m_suppliers;
    // Swapped when the tab's model is not the one in place, not on every change of data.
    if (m_table->model() != model) m_table->setModel(model);
    m_table->setEmptyLabel(receivable ? QStringLiteral("Sin saldos por cobrar. ¡Todo cobrado!") : QStringLiteral("Sin saldos por pagar."));
    // The error page is for a read that never gave data; when a refetch fails after a good read,
    // the earlier rows stay on show.
    if (q->isError() && !q->hasData()) {
        m_error->setError(q->error());
        m_body->setCurrentWidget(m_errorPage);
        return;
    }
    m_body->setCurrentWidget(m_table);
    const bool loading = !q->hasData();
    m_table->setLoading(loading);
    // An empty report while loading clears the other tab's rows. Otherwise ages are worked out
    // afresh against the clock at each refresh, not stored with the data.
    m_report = loading ? AgeingReport{}
                       : computeAgeing(receivable ? itemsOf<Sell>(q->data()) : itemsOf<Purchase>(q->data()), m_ctx.clock->now());
    model->setRows(m_report.rows);
    for (int b = 0; b < kAgeingBuckets; ++b)
        m_bucketLabels[std::size_t(b)]->setText(loading ? QStringLiteral("…") : fmtMoney(m_report.buckets[std::size_t(b)], currency));
    m_grandTotal->setText(loading ? QString() : QStringLiteral("Total: ") + fmtMoney(m_report.total, currency));
}

QWidget *makeAgeingScreen(AppContext &ctx, QWidget *parent) { return new AgeingScreen(ctx, parent); }

} // namespace tdx
