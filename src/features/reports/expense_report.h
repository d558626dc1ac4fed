#pragma once
// "Informe de gastos": what the business spent in the range, by category, with each category's
// share of the total.
#include "components/reports/report_page.h"
#include "components/ui/record_table_model.h"
#include "lib/erp/reports.h"

namespace tdx {

struct AppContext;
class DataTable;
class ReportKpi;

class ExpenseReportScreen : public ReportPage {
    Q_OBJECT
public:
    explicit ExpenseReportScreen(AppContext &ctx, QWidget *parent = nullptr);

    ReportKpi *totalKpi() const { return m_total; }
    ReportKpi *categoriesKpi() const { return m_categories; }
    DataTable *table() const { return m_table; }
    // The cell's text as the table shows it.
    QString cellText(int row, int column) const;

protected:
    void render(const Json *data, bool loading) override;
    std::vector<ReportSection> exportSections() const override;

private:
    ReportKpi *m_total;
    ReportKpi *m_categories;
    DataTable *m_table;
    RecordTableModel<ExpenseCategoryRow> *m_model;
    ExpenseReport m_figures;
};

QWidget *makeExpenseReport(AppContext &ctx, QWidget *parent);

} // namespace tdx
