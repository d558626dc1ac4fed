#pragma once
// "Informe fiscal": the taxes charged on sales, paid on purchases and on expenses, and what is
// left to pay, with the taxes of each side one per line.
#include "components/reports/report_page.h"
#include "lib/erp/reports.h"

namespace tdx {

struct AppContext;
class FigureList;
class ReportKpi;

class TaxReportScreen : public ReportPage {
    Q_OBJECT
public:
    explicit TaxReportScreen(AppContext &ctx, QWidget *parent = nullptr);

    ReportKpi *kpi(const QString &label) const;
    FigureList *outputCard() const { return m_output; }
    FigureList *inputCard() const { return m_input; }

protected:
    void render(const Json *data, bool loading) override;
    std::vector<ReportSection> exportSections() const override;

private:
    QList<ReportKpi *> m_kpis;
    FigureList *m_output;
    FigureList *m_input;
    TaxReport m_figures;
};

QWidget *makeTaxReport(AppContext &ctx, QWidget *parent);

} // namespace tdx
