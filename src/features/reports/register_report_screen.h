#pragma once
// "Registrar informe": the cash-register sessions opened in the period, who opened them, whether
// they are closed and what they took in. Registers of every branch: there is no branch choice.
#include "components/reports/report_page.h"
#include "components/ui/record_table_model.h"
#include "lib/erp/contact_reports.h"

namespace tdx {

struct AppContext;

class RegisterReportScreen : public ReportPage {
    Q_OBJECT
public:
    explicit RegisterReportScreen(AppContext &ctx, QWidget *parent = nullptr);

    RecordTableModel<RegisterRow> *model() const { return m_model; }

protected:
    void render(const Json *data, bool loading) override;
    QString subtitleFor(const DateRange &range) const override;
    std::vector<ReportSection> exportSections() const override;

private:
    RecordTableModel<RegisterRow> *m_model;
};

QWidget *makeRegisterReport(AppContext &ctx, QWidget *parent);

} // namespace tdx
