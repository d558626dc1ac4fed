#pragma once
// "Registro de actividades": who did what in the system during the period, across every branch.
#include "components/reports/report_page.h"
#include "components/ui/record_table_model.h"
#include "lib/erp/contact_reports.h"

namespace tdx {

struct AppContext;

class ActivityLogReport : public ReportPage {
    Q_OBJECT
public:
    explicit ActivityLogReport(AppContext &ctx, QWidget *parent = nullptr);

    RecordTableModel<ActivityRow> *model() const { return m_model; }

protected:
    void render(const Json *data, bool loading) override;
    std::vector<ReportSection> exportSections() const override;

private:
    RecordTableModel<ActivityRow> *m_model;
};

QWidget *makeActivityLogReport(AppContext &ctx, QWidget *parent);

} // namespace tdx
