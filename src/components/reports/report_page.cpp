/*
 * Builds the common frame of a report screen and keeps it in step with the report's query. The
 * constructor creates the filter state and the widgets that share it, but no read. A subclass then
 * fills the body with addKpiRow() and addTable() and calls start(), which creates the source. From
 * then on each change of the source passes through refresh(), which derives the loading, failed or
 * has-data state, updates the frame from it and ends in the subclass's render(). The export bar
 * pulls in the other direction: it calls back into document(), which joins the filters' texts with
 * the subclass's exportSections().
 */
#include "components/ui/form_label.h"
#include "components/reports/report_page.h"

#include "components/reports/cache_badge.h"
#include "components/reports/report_export_bar.h"
#include "components/reports/report_filters.h"
#include "components/reports/report_header.h"
#include "components/reports/report_kpi.h"
#include "components/ui/data_table.h"
#include "components/ui/error_state.h"
#include "components/ui/paginator.h"
#include "lib/money_format.h"
#include "lib/services.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace tdx {

namespace {
} // namespace

ReportPage::ReportPage(Services &services, Options options, QWidget *parent)
    : QWidget(parent), m_services(services), m_options(std::move(options))
{
    setObjectName(QStringLiteral("ReportPage"));
    // The filter bar and, later, the source receive this same object, so a change made in the bar
    // reaches the read without the page passing it on.
    m_state = new ReportFiltersState(localDate(*services.clock), DEFAULT_PRESET, std::nullopt, this);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(32, 24, 32, 28);
    lay->setSpacing(16);
    m_header = new ReportHeader(m_options.title, {}, this);
    connect(m_header, &ReportHeader::backRequested, this, &ReportPage::backRequested);
    m_badge = new CacheBadge(this);
    m_filters = new ReportFilters(m_state, services.business().locations(), m_options.showBranch, m_options.ranged, this);
    // The bar gets callbacks instead of a ready document because exportSections() is pure virtual:
    // while this constructor runs there is no subclass implementation to call.
    m_export = new ReportExportBar(
        services.host.saveDialog.get(), [this] { return document(); }, [this] { return exportChart(); }, this);
    m_header->addControl(m_badge);
    m_header->addControl(m_filters);
    m_header->addControl(m_export);
    lay->addWidget(m_header);

    m_exportMessage = new QLabel(this);
    m_exportMessage->setWordWrap(true);
    m_exportMessage->hide();
    lay->addWidget(m_exportMessage);
    connect(m_export, &ReportExportBar::failed, this, [this](const QString &message) {
        // One label serves both outcomes, and its object name picks the style. Qt does not
        // re-evaluate a style sheet when the name changes, hence the repolish() after it.
        m_exportMessage->setObjectName(QStringLiteral("ErrorText"));
        m_exportMessage->setText(message);
        repolish(m_exportMessage);
        m_exportMessage->show();
    });
    connect(m_export, &ReportExportBar::exported, this, [this](const QString &path) {
        m_exportMessage->setObjectName(QStringLiteral("SuccessText"));
        m_exportMessage->setText(QStringLiteral("Archivo guardado: %1").arg(QFileInfo(path).fileName()));
        repolish(m_exportMessage);
        m_exportMessage->show();
    });

    // The card exists before start() has made the source, and a source may have no current query,
    // so both are checked when retry is pressed.
    m_error = new ErrorState(nullptr, [this] {
        if (m_source && m_source->result()) m_source->result()->refetch();
    }, this);
    m_error->hide();
    lay->addWidget(m_error);

    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(16);
    lay->addWidget(m_body);
    lay->addStretch(1);
}

// Belongs at the end of the subclass's constructor: refresh() calls render() straight away, which
// must find the table and cards already built. refresh() also uses m_source without a check, so
// nothing may call it earlier.
void ReportPage::start()
{
    m_source = new ReportSource(*m_services.queryClient, *m_services.offlineDb, *m_services.session, m_options.scopeName,
                                m_options.fetcher, m_state, {.paged = m_options.paged, .ranged = m_options.ranged}, this);
    connect(m_source, &ReportSource::changed, this, &ReportPage::refresh);
    refresh();
}

void ReportPage::refresh()
{
    OfflineQuery *q = m_source->result();
    m_header->setSubtitle(subtitleFor(m_state->range()));
    const bool hasData = q && q->hasData();
    // An error counts as a failure only when there is nothing to show. If a refetch fails while
    // older data is held, the figures stay and the error card remains hidden.
    const bool failed = q && q->isError() && !hasData;
    // A missing query also lands here, so the page shows as loading until there is one.
    const bool loading = !hasData && !failed;
    m_badge->setShown(hasData && q->fromCache());
    m_error->setVisible(failed);
    if (failed) m_error->setError(q->error());
    m_body->setVisible(!failed || m_options.errors == Errors::AboveBody);
    m_export->setReady(hasData || failed);
    const Json data = hasData ? q->data() : Json();
    if (m_table) m_table->setLoading(loading);
    if (m_paginator) {
        // While another page loads the pager keeps the last answer's figures.
        if (hasData && data.is_object() && data.contains("meta") && data["meta"].is_object())
            m_paginator->setMetaFrom(data["meta"].get<PageMeta>());
        else if (hasData)
            m_paginator->setMeta(std::nullopt);
        m_paginator->setPage(m_source->page());
        m_paginator->setLoading(loading);
    }
    // The pointer refers to a local copy that dies when refresh() returns, so render() must take
    // what it needs and not keep the pointer.
    render(hasData ? &data : nullptr, loading);
}

// isHidden() reports the page's own choice, while isVisible() would also be false whenever the
// page or its window is not on screen.
bool ReportPage::showsError() const { return !m_error->isHidden(); }
bool ReportPage::showsBody() const { return !m_body->isHidden(); }

QString ReportPage::subtitleFor(const DateRange &range) const
{
    return m_options.ranged ? range.start + QStringLiteral(" → ") + range.end : QString();
}

QString ReportPage::money(double value) const { return fmtMoney(value, m_services.business().currencySymbol()); }

QString ReportPage::rangeText() const
{
    return m_options.ranged ? m_state->range().start + QStringLiteral(" → ") + m_state->range().end : QString();
}

QString ReportPage::branchText() const { return m_filters->branchText(); }

ReportDocument ReportPage::document() const
{
    ReportDocument d;
    d.title = m_options.title;
    d.rangeText = rangeText();
    d.branchText = branchText();
    // A report with no range is a picture of today.
    d.fileStem = fileSlug(m_options.title) + QLatin1Char('-') +
                 (m_options.ranged ? m_state->range().start + QLatin1Char('-') + m_state->range().end
                                   : iso(localDate(*m_services.clock)));
    d.sections = exportSections();
    return d;
}

DataTable *ReportPage::addTable(DataTableModel *model, const QString &emptyLabel)
{
    m_table = new DataTable(m_body);
    m_table->setModel(model);
    m_table->setEmptyLabel(emptyLabel);
    m_table->setMinimumHeight(260);
    m_bodyLayout->addWidget(m_table);
    if (m_options.paged) {
        m_paginator = new Paginator(m_body);
        m_bodyLayout->addWidget(m_paginator);
        // The subclass calls addTable() before start(), so m_source is still null here. The
        // handler therefore reads the member when a page is requested.
        connect(m_paginator, &Paginator::pageRequested, this, [this](qint64 page) {
            if (m_source) m_source->setPage(page);
        });
    }
    return m_table;
}

QList<ReportKpi *> ReportPage::addKpiRow(const std::vector<const char *> &labels)
{
    auto *row = new QGridLayout();
    row->setSpacing(12);
    QList<ReportKpi *> cards;
    for (const char *label : labels) {
        auto *k = new ReportKpi(QString::fromUtf8(label), body());
        // cards.size() is read before the card is appended, so it doubles as the column index: 0
        // for the first card, 1 for the second.
        row->addWidget(k, 0, int(cards.size()));
        row->setColumnStretch(int(cards.size()), 1);
        cards << k;
    }
    m_bodyLayout->addLayout(row);
    return cards;
}

} // namespace tdx
