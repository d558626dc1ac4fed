#pragma once
// "Ganancias / pérdidas": the income statement of the range — key figures, the "Composición"
// chart and the "Desglose" lines, all the ERP's figures except the estimated cost of sales.
#include "components/reports/report_page.h"
#include "lib/erp/reports.h"

namespace tdx {

struct AppContext;
class BarChart;
class FigureList;
class ReportKpi;
class Skeleton;

class ProfitLossReport : public ReportPage {
    Q_OBJECT
public:
    explicit ProfitLossReport(AppContext &ctx, QWidget *parent = nullptr);

    ReportKpi *kpi(const QString &label) const;
    BarChart *chart() const { return m_chart; }
    FigureList *breakdown() const { return m_breakdown; }
    const ProfitLoss &figures() const { return m_figures; }

protected:
    void render(const Json *data, bool loading) override;
    QString subtitleFor(const DateRange &range) const override;
    std::vector<ReportSection> exportSections() const override;
    std::optional<PdfChart> exportChart() const override;

private:
    std::vector<ChartBar> bars() const;

    QList<ReportKpi *> m_kpis;
    BarChart *m_chart;
    Skeleton *m_chartPlaceholder;
    FigureList *m_breakdown;
    ProfitLoss m_figures;
};

QWidget *makeProfitLossReport(AppContext &ctx, QWidget *parent);

} // namespace tdx
