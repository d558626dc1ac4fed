/*
 * Shows the income statement of a date range as four key figures, a bar chart and two lists, and
 * turns the same figures into export sections. The base page is given a fetcher, and render()
 * parses the JSON it receives into m_figures, the state that the chart, the lists and the export
 * draw on. Two free functions turn those figures into labelled lines, so screen and export take
 * labels, values and order from one place. The constructor has to build the widgets before
 * start(), because render() uses them unchecked.
 */
#include "features/reports/profit_loss_report.h"

#include "components/charts/bar_chart.h"
#include "components/reports/figure_list.h"
#include "components/reports/report_kpi.h"
#include "components/ui/skeleton.h"
#include "core/app_context.h"
#include "lib/money.h"
#include "lib/report_frame.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

namespace tdx {

namespace {

const QColor kSalesBar(0xf5, 0xb9, 0x42);
const QColor kCostBar(0x8a, 0x91, 0xa0);
const QColor kExpenseBar(0xf8, 0x71, 0x71);
const QColor kNetBar(0x34, 0xd3, 0x99);
const QColor kLossBar(0xf8, 0x71, 0x71);  // the net bar when it is a loss

} // namespace

// Builds five lines, or up to seven when the figures do not add up, so callers cannot rely on
// fixed indexes. Example: sales 1000, estimated cost 600 and gross profit 390 give 390 − (1000 −
// 600) = −10, so an adjustment line of −10 comes before the gross profit.
std::vector<ProfitLossLine> profitLossBreakdown(const ProfitLoss &f)
{
    const double cost = estimatedCostOfSales(f.total_sell, f.gross_profit);
    std::vector<ProfitLossLine> lines{{QStringLiteral("Ventas netas"), f.total_sell},
                                      {QStringLiteral("(−) Costo de ventas (est.)"), cost}};
    // Every line is shown as it enters the figure below it; where the ERP's own figure differs
    // from the lines above it, the difference is a line of its own instead of a sum that fails.
    if (const double rest = subMoney(f.gross_profit, subMoney(f.total_sell, cost)); std::abs(rest) >= 0.005)
        lines.push_back({QStringLiteral("(±) Ajuste del ERP"), rest});
    // The first flag marks a total: render() gives it the danger tone when it is negative, and the
    // export prints it in bold.
    lines.push_back({QStringLiteral("= Ganancia bruta"), f.gross_profit, true});
    lines.push_back({QStringLiteral("(−) Gastos"), f.total_expense});
    // The same test one step down: gross profit 390, expenses 150 and net profit 250 leave 250 −
    // 240 = 10, shown as its own line. A gap under half a cent is dropped, so floating-point noise
    // adds no line.
    if (const double rest = subMoney(f.net_profit, subMoney(f.gross_profit, f.total_expense)); std::abs(rest) >= 0.005)
        lines.push_back({QStringLiteral("(±) Otros ajustes del ERP"), rest});
    // The second flag is the highlight, which render() passes on to addLine(); no other line sets
    // it.
    lines.push_back({QStringLiteral("= Ganancia neta"), f.net_profit, true, true});
    return lines;
}

// Returns the same five lines in the same order whatever the figures are. The constructor adds the
// labels and render() fills the values by index, so a line added only under some condition would
// shift values onto the wrong labels.
std::vector<ProfitLossLine> profitLossReference(const ProfitLoss &f)
{
    return {{QStringLiteral("Descuentos en venta"), f.total_sell_discount},
            {QStringLiteral("Devoluciones de venta"), f.total_sell_return},
            {QStringLiteral("Compras"), f.total_purchase},
            {QStringLiteral("Inventario inicial"), f.opening_stock},
            {QStringLiteral("Inventario final"), f.closing_stock}};
}

// The fetcher keeps a bare pointer taken from ctx.api and does not own the object, which must
// therefore outlive the reads. Only the dates and the location of the query are passed on.
ProfitLossReport::ProfitLossReport(AppContext &ctx, QWidget *parent)
    : ReportPage(ctx,
                 {.title = QStringLiteral("Ganancias / pérdidas"),
                  .scopeName = QStringLiteral("pl"),
                  .fetcher = [api = ctx.api.get()](ReportQuery q) { return getProfitLoss(*api, q.start_date, q.end_date, q.location_id); },
                  .errors = Errors::AboveBody},
                 parent)
{
    setObjectName(QStringLiteral("ProfitLossReport"));
    // render() finds these figures again through kpi() by their exact text, so a label changed
    // here must be changed there too.
    m_kpis = addKpiRow({"Ventas netas", "Ganancia bruta", "Costo de ventas (est.)", "Ganancia neta"});

    auto *row = new QHBoxLayout();
    row->setSpacing(16);
    auto *chartCard = new QFrame(body());
    chartCard->setObjectName(QStringLiteral("Card"));
    auto *cl = new QVBoxLayout(chartCard);
    cl->setContentsMargins(18, 16, 18, 16);
    auto *chartTitle = new QLabel(QStringLiteral("Composición"), chartCard);
    chartTitle->setObjectName(QStringLiteral("CardTitle"));
    cl->addWidget(chartTitle);
    m_chart = new BarChart(chartCard);
    m_chart->setCurrencySymbol(ctx.business().currencySymbol());
    m_chart->setMinimumHeight(260);
    // Chart and placeholder share the card, and render() shows one or the other by the loading
    // flag.
    m_chartPlaceholder = new Skeleton(0, 260, chartCard);
    cl->addWidget(m_chart, 1);
    cl->addWidget(m_chartPlaceholder);
    row->addWidget(chartCard, 3);

    auto *lists = new QVBoxLayout();
    lists->setSpacing(16);
    m_breakdown = new FigureList(QStringLiteral("Desglose"), body());
    m_reference = new FigureList(QStringLiteral("Otras cifras del periodo (no se restan aparte)"), body());
    // Labels come from an empty ProfitLoss because they do not depend on the figures; the values
    // follow in render(). The breakdown gets no lines yet, since their number does depend on them.
    for (const ProfitLossLine &l : profitLossReference({})) m_reference->addLine(l.label);
    lists->addWidget(m_breakdown);
    lists->addWidget(m_reference);
    row->addLayout(lists, 2);
    bodyLayout()->addLayout(row);
    start();
}

// Returns the first figure with exactly this label, or null when none matches.
ReportKpi *ProfitLossReport::kpi(const QString &label) const
{
    for (ReportKpi *k : m_kpis)
        if (k->label() == label) return k;
    return nullptr;
}

QString ProfitLossReport::subtitleFor(const DateRange &range) const
{
    return QStringLiteral("Estado de resultados · ") + range.start + QStringLiteral(" → ") + range.end;
}

// exportSections() pairs each bar label with an unrounded figure by index, so the order here is
// binding. The net bar takes its colour from the unrounded figure: −0.4 rounds to zero but still
// gets the loss colour.
std::vector<ChartBar> ProfitLossReport::bars() const
{
    const ProfitLoss &f = m_figures;
    return {{QStringLiteral("Ventas"), std::round(f.total_sell), kSalesBar},
            {QStringLiteral("COGS"), std::round(estimatedCostOfSales(f.total_sell, f.gross_profit)), kCostBar},
            {QStringLiteral("Gastos"), std::round(f.total_expense), kExpenseBar},
            {QStringLiteral("Utilidad neta"), std::round(f.net_profit), f.net_profit < 0 ? kLossBar : kNetBar}};
}

void ProfitLossReport::render(const Json *data, bool loading)
{
    // Missing data resets the figures to an empty ProfitLoss, so those of an earlier read do not
    // linger. This has to come first, since bars() reads m_figures.
    m_figures = data ? data->get<ProfitLoss>() : ProfitLoss{};
    const ProfitLoss &f = m_figures;
    const double cost = estimatedCostOfSales(f.total_sell, f.gross_profit);
    using Tone = ReportKpi::Tone;
    kpi(QStringLiteral("Ventas netas"))->setValue(money(f.total_sell));
    kpi(QStringLiteral("Ganancia bruta"))->setValue(money(f.gross_profit), Tone::Accent);
    kpi(QStringLiteral("Costo de ventas (est.)"))->setValue(money(cost));
    kpi(QStringLiteral("Ganancia neta"))->setValue(money(f.net_profit), f.net_profit < 0 ? Tone::Danger : Tone::None);
    for (ReportKpi *k : m_kpis) k->setLoading(loading);

    m_chart->setVisible(!loading);
    m_chartPlaceholder->setVisible(loading);
    m_chart->setBars(bars());

    // Rebuilt on each call because the number of lines can change with the figures; addLine()
    // returns the index that setValue() needs.
    m_breakdown->clearLines();
    for (const ProfitLossLine &l : profitLossBreakdown(f)) {
        const int i = m_breakdown->addLine(l.label, l.total, l.highlight);
        m_breakdown->setValue(i, money(l.value), l.total && l.value < 0 ? Tone::Danger : Tone::None);
    }
    const std::vector<ProfitLossLine> reference = profitLossReference(f);
    for (int i = 0; i < int(reference.size()); ++i) m_reference->setValue(i, money(reference[std::size_t(i)].value));
    m_breakdown->setLoading(loading);
    m_reference->setLoading(loading);
}

std::vector<ReportSection> ProfitLossReport::exportSections() const
{
    // Makes a two-cell row: the label, then the amount both as a number and as formatted text.
    const auto line = [this](const QString &label, double value, bool bold = false) {
        std::vector<ReportCell> row{ReportCell::of(label), ReportCell::figure(value, money(value))};
        for (ReportCell &c : row) c.bold = bold;
        return row;
    };
    const std::vector<ReportColumn> columns{{QStringLiteral("Concepto")}, {QStringLiteral("Monto"), true}};
    ReportSection figures{QStringLiteral("Indicadores"), columns, {}, {}};
    const ProfitLoss &f = m_figures;
    figures.rows.push_back(line(QStringLiteral("Ventas netas"), f.total_sell));
    figures.rows.push_back(line(QStringLiteral("Ganancia bruta"), f.gross_profit));
    figures.rows.push_back(line(QStringLiteral("Costo de ventas (est.)"), estimatedCostOfSales(f.total_sell, f.gross_profit)));
    figures.rows.push_back(line(QStringLiteral("Ganancia neta"), f.net_profit));

    // The chart rounds its bars to whole quetzales; the file carries the exact figures behind them.
    ReportSection composition{QStringLiteral("Composición"), columns, {}, {}};
    const std::vector<ChartBar> shown = bars();
    // Same order as bars(), index for index. A bar added there needs its figure here, or the loop
    // below reads past the end of the array. Sales of 1234.56 are drawn as 1235 but exported as
    // 1234.56.
    const double exact[] = {f.total_sell, estimatedCostOfSales(f.total_sell, f.gross_profit), f.total_expense, f.net_profit};
    for (std::size_t i = 0; i < shown.size(); ++i) composition.rows.push_back(line(shown[i].label, exact[i]));

    ReportSection breakdown{QStringLiteral("Desglose"), columns, {}, {}};
    for (const ProfitLossLine &l : profitLossBreakdown(f)) breakdown.rows.push_back(line(l.label, l.value, l.total));
    // The title is read from the list widget, so screen and export share one heading.
    ReportSection reference{m_reference->title(), columns, {}, {}};
    for (const ProfitLossLine &l : profitLossReference(f)) reference.rows.push_back(line(l.label, l.value));
    return {figures, composition, breakdown, reference};
}

// The exported chart gets the rounded bars, unlike the composition section above.
std::optional<PdfChart> ProfitLossReport::exportChart() const { return PdfChart{QStringLiteral("Composición"), bars()}; }

QWidget *makeProfitLossReport(AppContext &ctx, QWidget *parent) { return new ProfitLossReport(ctx, parent); }

} // namespace tdx
