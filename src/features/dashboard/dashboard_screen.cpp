/*
 * Shows the business figures in a panel chosen by the session's permissions and filled from an
 * offline-capable query. A change of permissions runs followPermissions(), which rebuilds the
 * panel, then the query, then calls refresh(); a change in the query calls refresh() alone. The
 * load turns DashboardData into Json for the query, and refresh() turns it back and hands the
 * figures to the cards by their labels. The heading, error card and page layout last as long as
 * the screen, while the panel and the query are replaced, so pointers into them must be renewed on
 * each rebuild.
 */
#include "features/dashboard/dashboard_screen.h"

#include "components/charts/area_chart.h"
#include "components/ui/button.h"
#include "components/ui/icon.h"
#include "components/ui/skeleton.h"
#include "core/app_context.h"
#include "features/dashboard/dashboard_cards.h"
#include "lib/api.h"
#include "lib/error_text.h"
#include "lib/money_format.h"
#include "lib/offline_query.h"
#include "lib/session.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tdx {

// The notFound and server cases share one sentence, whose %1 and %2 are left here for the HTTP
// details.
QString dashboardErrorText(std::exception_ptr error)
{
    // The dashboard's own sentences: with nothing saved yet, "offline" also says why it is empty.
    const QString server = QStringLiteral("No se pudieron cargar los datos (HTTP %1: %2).");
    return errorText(error, {.offline = QStringLiteral("Sin conexión y aún no hay datos guardados para mostrar."),
                             .forbidden = QStringLiteral("Tu usuario no tiene permiso para ver estos datos."),
                             .notFound = server,
                             .server = server,
                             .unexpected = QStringLiteral("No se pudieron cargar los datos.")});
}

// Builds the lasting parts of the page and leaves the panel and query to followPermissions(),
// called once at the end because the session may already hold its permissions and signal no
// change.
DashboardScreen::DashboardScreen(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("DashboardScreen"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The shell's scroll area scrolls the screen: no second one here.
    auto *page = new QWidget(this);
    outer->addWidget(page);
    m_pageLayout = new QVBoxLayout(page);
    QVBoxLayout *lay = m_pageLayout;
    lay->setContentsMargins(24, 24, 24, 24);
    lay->setSpacing(16);

    // Heading: the greeting by the local clock, and the offline mark.
    auto *headRow = new QHBoxLayout();
    headRow->setSpacing(12);
    m_heading = new QLabel(dashboardGreeting(ctx.clock->now().time().hour(), displayName(ctx.session->user())), page);
    // Plain text, so that a user name containing markup characters is shown as written.
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setObjectName(QStringLiteral("Title"));
    m_offline = new QLabel(QStringLiteral("Sin conexión · datos guardados"), page);
    m_offline->setObjectName(QStringLiteral("Chip"));
    m_offline->setProperty("tone", QStringLiteral("warning"));
    m_offline->hide();
    headRow->addWidget(m_heading);
    headRow->addWidget(m_offline, 0, Qt::AlignVCenter);
    headRow->addStretch();
    lay->addLayout(headRow);
    m_lead = new QLabel(page);
    m_lead->setObjectName(QStringLiteral("Muted"));
    lay->addWidget(m_lead);

    // A failed load with nothing to show.
    m_errorCard = new QFrame(page);
    m_errorCard->setObjectName(QStringLiteral("Card"));
    auto *el = new QHBoxLayout(m_errorCard);
    el->setContentsMargins(18, 16, 18, 16);
    el->setSpacing(12);
    el->addWidget(new IconLabel(QStringLiteral("warning"), 22, m_errorCard), 0, Qt::AlignTop);
    m_errorText = new QLabel(m_errorCard);
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setWordWrap(true);
    el->addWidget(m_errorText, 1);
    m_retry = new Button(QStringLiteral("Reintentar"), Button::Variant::Outline, Button::Size::Sm, m_errorCard);
    el->addWidget(m_retry, 0, Qt::AlignVCenter);
    m_errorCard->hide();
    lay->addWidget(m_errorCard);
    // This stretch must stay the last item of the page: buildPanel() finds its place by inserting
    // just before it.
    lay->addStretch();
    // Reads m_query at the moment of the click, since buildQuery() replaces the object; a captured
    // pointer would go stale.
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_query) m_query->refetch();
    });

    // The permissions arrive in the background after sign-in, and may change later: the panel
    // follows them instead of keeping the one chosen when the screen opened.
    connect(ctx.session.get(), &Session::changed, this, &DashboardScreen::followPermissions);
    followPermissions();
}

// The profit permission alone makes a manager, and "dashboard.data" makes one without the profit
// card. Both flags are stored before the rebuild because buildPanel() and buildQuery() read them,
// and refresh() comes last because it needs the new panel and the new query.
void DashboardScreen::followPermissions()
{
    const bool withProfit = m_ctx.session->hasPermission(QStringLiteral("profit_loss_report.view"));
    const bool manager = withProfit || m_ctx.session->hasPermission(QStringLiteral("dashboard.data"));
    // A session change that leaves both flags as they were keeps the present panel and query. The
    // first call gets past this because m_panel is still null.
    if (m_panel && manager == m_manager && withProfit == m_withProfit) return;
    m_manager = manager;
    m_withProfit = withProfit;
    m_heading->setText(dashboardGreeting(m_ctx.clock->now().time().hour(), displayName(m_ctx.session->user())));
    m_lead->setText(m_manager ? QStringLiteral("El pulso de tu negocio hoy.") : QStringLiteral("Listo para vender."));
    buildPanel();
    buildQuery();
    refresh();
}

void DashboardScreen::buildPanel()
{
    AppContext &ctx = m_ctx;
    QWidget *page = m_pageLayout->parentWidget();
    if (m_panel) {
        m_pageLayout->removeWidget(m_panel);
        // Hidden at once because deleteLater() waits for the event loop, and the old panel would
        // otherwise show beside the new one until then.
        m_panel->hide();
        m_panel->deleteLater();
    }
    // These point into the panel being deleted. The chart pointers stay null on the cashier's
    // panel, which is how refresh() knows that there is no chart to fill.
    m_kpis.clear();
    m_chart = nullptr;
    m_chartPlaceholder = nullptr;
    m_panel = new QWidget(page);
    auto *grid = new QGridLayout(m_panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(16);
    m_lowStock = new LowStockCard(m_panel);
    // The cards are kept in m_kpis so that kpi() can find them by label; the panel owns them.
    const auto addKpi = [this, grid](const QString &label, int row, int col, bool inverted = false) {
        auto *card = new KpiCard(label, inverted, m_panel);
        grid->addWidget(card, row, col);
        m_kpis << card;
    };
    if (m_manager) {
        addKpi(QStringLiteral("Ventas de hoy"), 0, 0);
        addKpi(QStringLiteral("Últimos 7 días"), 0, 1);
        addKpi(QStringLiteral("Ticket promedio (hoy)"), 0, 2);
        // Without the profit permission the fourth column of this row stays empty, and the equal
        // column stretches below keep the other cards at a quarter of the width.
        if (m_withProfit) addKpi(QStringLiteral("Ganancia neta (mes)"), 0, 3);
        addKpi(QStringLiteral("Cobros hoy y mañana"), 1, 0);
        addKpi(QStringLiteral("Pagos hoy y mañana"), 1, 1, true);
        auto *trend = new QFrame(m_panel);
        trend->setObjectName(QStringLiteral("Card"));
        auto *tl = new QVBoxLayout(trend);
        tl->setContentsMargins(18, 16, 18, 16);
        auto *title = new QLabel(QStringLiteral("Ventas · últimos 7 días"), trend);
        title->setObjectName(QStringLiteral("CardTitle"));
        tl->addWidget(title);
        m_chart = new AreaChart(trend);
        m_chart->setValuePrefix(ctx.business().currencySymbol());
        m_chart->setMinimumHeight(220);
        // Takes turns with the chart: refresh() shows one or the other according to whether there
        // is data.
        m_chartPlaceholder = new Skeleton(0, 220, trend);
        tl->addWidget(m_chart);
        tl->addWidget(m_chartPlaceholder);
        // The trend spans the first three columns and the low-stock card takes the fourth.
        grid->addWidget(trend, 2, 0, 1, 3);
        grid->addWidget(m_lowStock, 2, 3, 1, 1);
        for (int c = 0; c < 4; ++c) grid->setColumnStretch(c, 1);
    } else {
        // The ERP's sale list is the shop's, not the user's: the figures say so.
        addKpi(QStringLiteral("Ventas de la tienda hoy"), 0, 0);
        addKpi(QStringLiteral("Ventas de la tienda (7 días)"), 0, 1);
        grid->addWidget(m_lowStock, 1, 0, 1, 2);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
    }
    // Under the error card, above the closing stretch.
    m_pageLayout->insertWidget(m_pageLayout->count() - 1, m_panel);
}

void DashboardScreen::buildQuery()
{
    if (m_query) {
        // The old query lives until the event loop deletes it, so its signals are cut now; a late
        // one would run refresh() against the new panel for no reason.
        disconnect(m_query, nullptr, this, nullptr);
        m_query->deleteLater();
    }
    AppContext *c = &m_ctx;
    // Copied so that the load keeps the choice it was built with, whatever m_withProfit becomes
    // later.
    const bool withProfit = m_withProfit;
    m_query = offlineQuery(*m_ctx.queryClient, *m_ctx.offlineDb, *m_ctx.session,
                           m_manager ? QStringLiteral("dashboard-mgr") : QStringLiteral("dashboard-op"),
                           [c, withProfit]() -> QCoro::Task<Json> {
                               const DashboardData d = co_await loadDashboard(*c->api, withProfit, c->clock->now());
                               co_return Json(d);
                           },
                           this);
    connect(m_query, &OfflineQuery::changed, this, &DashboardScreen::refresh);
    // The saved figures show at once while the read is out: without a connection it takes the
    // read's retries to find out.
    m_query->showSnapshotWhileLoading();
}

// The label is the card's key, so a label changed in buildPanel() must be changed in refresh()
// too, or the card is no longer found and never gets its value.
KpiCard *DashboardScreen::kpi(const QString &label) const
{
    for (KpiCard *k : m_kpis)
        if (k->label() == label) return k;
    return nullptr;
}

// Chooses between three views: the error card in place of the panel, the panel with placeholders,
// or the panel with figures. Figures win over an error, so a failed reload does not blank what is
// already shown.
void DashboardScreen::refresh()
{
    const bool hasData = m_query->hasData();
    const bool loading = !hasData && (m_query->isLoading() || m_query->isFetching());
    // A refusal is shown as what it is, even over a snapshot: the snapshot only stands in for a
    // missing connection.
    const bool failed = m_query->isError() && !hasData;
    m_errorCard->setVisible(failed);
    m_panel->setVisible(!failed);
    // The mark shows only for data that came from the saved copy, and its wording tells a read
    // still under way from a missing connection.
    m_offline->setVisible(hasData && m_query->fromCache());
    m_offline->setText(m_query->showsStandIn() ? QStringLiteral("Actualizando · datos guardados")
                                               : QStringLiteral("Sin conexión · datos guardados"));
    if (failed) {
        m_errorText->setText(dashboardErrorText(m_query->error()));
        return;
    }
    for (KpiCard *k : m_kpis) k->setLoading(loading || !hasData);
    if (m_chart) {
        m_chart->setVisible(hasData);
        m_chartPlaceholder->setVisible(!hasData);
    }
    // Stops before decoding, since there is nothing to read the figures from; the low-stock card
    // gets fresh placeholder bars.
    if (!hasData) {
        m_lowStock->setLoading(true);
        return;
    }
    DashboardData d;
    from_json(m_query->data(), d);
    const QString symbol = m_ctx.business().currencySymbol();
    const auto money = [&symbol](double v) { return fmtMoney(v, symbol); };
    const auto set = [this](const QString &label, const QString &value, std::optional<double> change = std::nullopt,
                            const QString &caption = {}) {
        // A label without a card on this panel is skipped, so the net profit can be set below
        // without asking whether its card was built.
        if (KpiCard *k = kpi(label)) k->setValue(value, change, caption);
    };
    // A figure whose own read failed is no figure: a dash, never a zero that reads as "nothing".
    const auto figure = [&d, &money](DashboardRead read, double value) {
        return d.readFailed(read) ? QStringLiteral("—") : money(value);
    };
    // If the prior week could not be read, the change is left out, which hides the badge instead
    // of comparing with a missing figure. A net profit that is absent shows a dash.
    if (m_manager) {
        set(QStringLiteral("Ventas de hoy"), money(d.salesToday), pctDelta(d.salesToday, d.salesYesterday), QStringLiteral("vs. ayer"));
        set(QStringLiteral("Últimos 7 días"), money(d.salesWeek),
            d.readFailed(DashboardRead::PriorWeek) ? std::nullopt : pctDelta(d.salesWeek, d.salesPriorWeek),
            QStringLiteral("vs. semana previa"));
        set(QStringLiteral("Ticket promedio (hoy)"), money(d.ticketAvgToday));
        set(QStringLiteral("Ganancia neta (mes)"), d.netProfitMTD ? money(*d.netProfitMTD) : QStringLiteral("—"));
        set(QStringLiteral("Cobros hoy y mañana"), figure(DashboardRead::DueSales, d.collectSoon));
        set(QStringLiteral("Pagos hoy y mañana"), figure(DashboardRead::Purchases, d.paySoon));
        std::vector<ChartPoint> points;
        for (const TrendPoint &p : d.trend) points.push_back({p.label, p.value});
        m_chart->setPoints(std::move(points));
    } else {
        set(QStringLiteral("Ventas de la tienda hoy"), money(d.salesToday));
        set(QStringLiteral("Ventas de la tienda (7 días)"), money(d.salesWeek));
    }
    // A failed stock read arrives inside otherwise good data, so it is told apart here; an empty
    // list would wrongly announce that nothing is running out.
    if (d.readFailed(DashboardRead::Stock)) m_lowStock->setFailed();
    else m_lowStock->setRows(d.lowStock);
}

QWidget *makeDashboardScreen(AppContext &ctx, QWidget *parent) { return new DashboardScreen(ctx, parent); }

} // namespace tdx
