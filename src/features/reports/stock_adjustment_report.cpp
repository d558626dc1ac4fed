/*
 * Shows four totals of the stock adjustments as tiles and exports the same four. ReportPage calls
 * the fetcher with the current query and passes the answer to render, which stores it in m_figures
 * for both the tiles and exportSections. The page's subtitle is left to the base class.
 */
#include "features/reports/stock_adjustment_report.h"

#include "components/reports/report_kpi.h"
#include "core/app_context.h"

namespace tdx {

namespace {
// Index n here is the label of m_kpis[n] in render and of values[n] in exportSections, so all
// three must change together.
const char *const kAdjustmentKpis[] = {"Ajuste total", "Total recuperado", "Ajuste normal", "Ajuste anormal"};
} // namespace

StockAdjustmentReportScreen::StockAdjustmentReportScreen(AppContext &ctx, QWidget *parent)
    : ReportPage(ctx,
                 {.title = QStringLiteral("Informe de ajuste de stock"),
                  .scopeName = QStringLiteral("stock-adj"),
                  .fetcher = [api = ctx.api.get()](ReportQuery q) { return getStockAdjustmentReport(*api, std::move(q)); },
                  .errors = Errors::AboveBody},
                 parent)
{
    setObjectName(QStringLiteral("StockAdjustmentReport"));
    m_kpis = addKpiRow({std::begin(kAdjustmentKpis), std::end(kAdjustmentKpis)});
    // Starts the page only once the four tiles exist, since render reaches into m_kpis without
    // checking its size.
    start();
}

ReportKpi *StockAdjustmentReportScreen::kpi(const QString &label) const
{
    // Compares the whole label text and stops at the first match; an unknown label gives null.
    for (ReportKpi *k : m_kpis)
        if (k->label() == label) return k;
    return nullptr;
}

void StockAdjustmentReportScreen::render(const Json *data, bool loading)
{
    // Missing data replaces the stored figures with default ones, so figures() and the export do
    // not keep the previous result.
    m_figures = data ? data->get<StockAdjustmentTotals>() : StockAdjustmentTotals{};
    using Tone = ReportKpi::Tone;
    m_kpis[0]->setValue(money(m_figures.total_amount));
    m_kpis[1]->setValue(money(m_figures.total_recovered), Tone::Success);
    m_kpis[2]->setValue(money(m_figures.total_normal));
    m_kpis[3]->setValue(money(m_figures.total_abnormal), Tone::Danger);
    for (ReportKpi *k : m_kpis) k->setLoading(loading);
}

std::vector<ReportSection> StockAdjustmentReportScreen::exportSections() const
{
    ReportSection figures{QStringLiteral("Indicadores"), {{QStringLiteral("Concepto")}, {QStringLiteral("Monto"), true}}, {}, {}};
    // Listed in the order of the labels. The loop below gives each cell both the raw number and
    // its money text.
    const double values[] = {m_figures.total_amount, m_figures.total_recovered, m_figures.total_normal, m_figures.total_abnormal};
    for (int i = 0; i < 4; ++i)
        figures.rows.push_back({ReportCell::of(QString::fromUtf8(kAdjustmentKpis[i])), ReportCell::figure(values[i], money(values[i]))});
    return {figures};
}

QWidget *makeStockAdjustmentReport(AppContext &ctx, QWidget *parent) { return new StockAdjustmentReportScreen(ctx, parent); }

} // namespace tdx
