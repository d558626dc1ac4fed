#pragma once
// "Ganancias / pérdidas": the income statement of the range — key figures, the "Composición"
// chart and the "Desglose" lines, all the ERP's figures except the estimated cost of sales. The
// breakdown lists only what enters the net profit, signed as it enters; the period's other
// figures stand apart, unsigned.
#include "components/reports/report_page.h"
#include "lib/erp/reports.h"

namespace tdx {

struct AppContext;
class BarChart;
class FigureList;
class ReportKpi;
class Skeleton;

// One line of the breakdown as shown: a "(−)" line is subtracted, a "(±)" line added with its sign.
struct ProfitLossLine {
    QString label;
    double value = 0;
    bool total = false;
    bool highlight = false;
};

// Sales, costs and expenses down to the net profit: the lines add up to each "=" line.
std::vector<ProfitLossLine> profitLossBreakdown(const ProfitLoss &f);
// Figures of the period that are not subtracted on their own (discounts, purchases, stock).
std::vector<ProfitLossLine> profitLossReference(const ProfitLoss &f);

class ProfitLossReport : public ReportPage {
    Q_OBJECT
public:
    explicit ProfitLossReport(AppContext &ctx, QWidget *parent = nullptr);

    ReportKpi *kpi(const QString &label) const;
    BarChart *chart() const { return m_chart; }
    FigureList *breakdown() const { return m_breakdown; }
    FigureList *reference() const { return m_reference; }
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
    FigureList *m_reference;
    ProfitLoss m_figures;
};

QWidget *makeProfitLossReport(AppContext &ctx, QWidget *parent);

} // namespace tdx
