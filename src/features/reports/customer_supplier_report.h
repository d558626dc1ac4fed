#pragma once
// "Informe de proveedor y cliente": each contact's purchases, sales and balance in the period,
// a page at a time.
#include "components/reports/report_page.h"
#include "components/ui/record_table_model.h"
#include "lib/erp/contact_reports.h"

namespace tdx {

struct AppContext;

class CustomerSupplierReport : public ReportPage {
    Q_OBJECT
public:
    explicit CustomerSupplierReport(AppContext &ctx, QWidget *parent = nullptr);

    RecordTableModel<CustomerSupplierRow> *model() const { return m_model; }

protected:
    void render(const Json *data, bool loading) override;
    std::vector<ReportSection> exportSections() const override;

private:
    RecordTableModel<CustomerSupplierRow> *m_model;
};

QWidget *makeCustomerSupplierReport(AppContext &ctx, QWidget *parent);

} // namespace tdx
