#pragma once
// "Informe del agente comercial": the sales and expense totals of the period and branch.
#include "components/reports/report_page.h"
#include "lib/erp/contact_reports.h"

class QLabel;

namespace tdx {

struct AppContext;
class ReportKpi;

class SalesRepresentativeReport : public ReportPage {
    Q_OBJECT
public:
    explicit SalesRepresentativeReport(AppContext &ctx, QWidget *parent = nullptr);

    ReportKpi *kpi(const QString &label) const;
    QLabel *note() const { return m_note; }

protected:
    void render(const Json *data, bool loading) override;
    QString subtitleFor(const DateRange &range) const override;
    std::vector<ReportSection> exportSections() const override;

private:
    QList<ReportKpi *> m_kpis;
    QLabel *m_note;
    SalesRepTotals m_totals;
};

QWidget *makeSalesRepresentativeReport(AppContext &ctx, QWidget *parent);

} // namespace tdx
