#pragma once
// "Informe de ajuste de stock": what the stock adjustments of the range came to — in total, what
// was recovered, and the normal and abnormal ones.
#include "components/reports/report_page.h"
#include "lib/erp/stock_reports.h"

namespace tdx {

struct AppContext;
class ReportKpi;

class StockAdjustmentReportScreen : public ReportPage {
    Q_OBJECT
public:
    explicit StockAdjustmentReportScreen(AppContext &ctx, QWidget *parent = nullptr);

    ReportKpi *kpi(const QString &label) const;
    const StockAdjustmentTotals &figures() const { return m_figures; }

protected:
    void render(const Json *data, bool loading) override;
    std::vector<ReportSection> exportSections() const override;

private:
    QList<ReportKpi *> m_kpis;
    StockAdjustmentTotals m_figures;
};

QWidget *makeStockAdjustmentReport(AppContext &ctx, QWidget *parent);

} // namespace tdx
