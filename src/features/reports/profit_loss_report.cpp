#include "features/reports/profit_loss_report.h"

#include "components/charts/bar_chart.h"
#include "components/reports/figure_list.h"
#include "components/reports/report_kpi.h"
#include "components/ui/skeleton.h"
#include "core/app_context.h"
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

const char *const kBreakdown[] = {"Ventas", "(−) Descuentos en venta", "(−) Devoluciones", "(−) Costo de ventas (est.)",
                                  "= Ganancia bruta", "(−) Compras", "(−) Gastos", "Inventario inicial",
                                  "Inventario final", "= Ganancia neta"};

} // namespace

ProfitLossReport::ProfitLossReport(AppContext &ctx, QWidget *parent)
    : ReportPage(ctx,
                 {.title = QStringLiteral("Ganancias / pérdidas"),
                  .scopeName = QStringLiteral("pl"),
                  .fetcher = [api = ctx.api.get()](ReportQuery q) { return getProfitLoss(*api, q.start_date, q.end_date, q.location_id); },
                  .errors = Errors::AboveBody},
                 parent)
{
    setObjectName(QStringLiteral("ProfitLossReport"));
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
    m_chartPlaceholder = new Skeleton(0, 260, chartCard);
    cl->addWidget(m_chart, 1);
    cl->addWidget(m_chartPlaceholder);
    row->addWidget(chartCard, 3);

    m_breakdown = new FigureList(QStringLiteral("Desglose"), body());
    for (const char *label : kBreakdown) {
        const QString text = QString::fromUtf8(label);
        const bool total = text.startsWith(QLatin1Char('='));
        m_breakdown->addLine(text, total, text == QLatin1String("= Ganancia neta"));
    }
    row->addWidget(m_breakdown, 2);
    bodyLayout()->addLayout(row);
    start();
}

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

std::vector<ChartBar> ProfitLossReport::bars() const
{
    const ProfitLoss &f = m_figures;
    return {{QStringLiteral("Ventas"), std::round(f.total_sell), kSalesBar},
            {QStringLiteral("COGS"), std::round(estimatedCostOfSales(f.total_sell, f.gross_profit)), kCostBar},
            {QStringLiteral("Gastos"), std::round(f.total_expense), kExpenseBar},
            {QStringLiteral("Utilidad neta"), std::round(f.net_profit), kNetBar}};
}

void ProfitLossReport::render(const Json *data, bool loading)
{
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

    const double values[] = {f.total_sell, f.total_sell_discount, f.total_sell_return, cost, f.gross_profit,
                             f.total_purchase, f.total_expense, f.opening_stock, f.closing_stock, f.net_profit};
    for (int i = 0; i < int(std::size(values)); ++i) m_breakdown->setValue(i, money(values[i]));
    m_breakdown->setLoading(loading);
}

std::vector<ReportSection> ProfitLossReport::exportSections() const
{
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

    ReportSection composition{QStringLiteral("Composición"), columns, {}, {}};
    for (const ChartBar &b : bars()) composition.rows.push_back(line(b.label, b.value));

    ReportSection breakdown{QStringLiteral("Desglose"), columns, {}, {}};
    const double cost = estimatedCostOfSales(f.total_sell, f.gross_profit);
    const double values[] = {f.total_sell, f.total_sell_discount, f.total_sell_return, cost, f.gross_profit,
                             f.total_purchase, f.total_expense, f.opening_stock, f.closing_stock, f.net_profit};
    for (int i = 0; i < int(std::size(values)); ++i) {
        const QString label = QString::fromUtf8(kBreakdown[i]);
        breakdown.rows.push_back(line(label, values[i], label.startsWith(QLatin1Char('='))));
    }
    return {figures, composition, breakdown};
}

std::optional<PdfChart> ProfitLossReport::exportChart() const { return PdfChart{QStringLiteral("Composición"), bars()}; }

QWidget *makeProfitLossReport(AppContext &ctx, QWidget *parent) { return new ProfitLossReport(ctx, parent); }

} // namespace tdx
