/*
 * Declares a report page that fills one model in render and reads it again for the export.
 */
#pragma once
// "Informe de grupos de clientes": the period's sales by customer group.
#include "components/reports/report_page.h"
#include "components/ui/record_table_model.h"
#include "lib/erp/contact_reports.h"

namespace tdx {

struct AppContext;

class CustomerGroupReport : public ReportPage {
    Q_OBJECT
public:
    explicit CustomerGroupReport(AppContext &ctx, QWidget *parent = nullptr);

    RecordTableModel<CustomerGroupRow> *model() const { return m_model; }

protected:
    void render(const Json *data, bool loading) override;
    std::vector<ReportSection> exportSections() const override;

private:
    // Created in the constructor with the page as its Qt parent, so users of model() must not
    // delete it.
    RecordTableModel<CustomerGroupRow> *m_model;
};

QWidget *makeCustomerGroupReport(AppContext &ctx, QWidget *parent);

} // namespace tdx
