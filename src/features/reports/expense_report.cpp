/*
 * Shows total spending, the number of categories and a table with each category's share. m_figures
 * is the state shared by all of them: render replaces it, then updates the two KPI cards and the
 * table from it. The share column and the export also read its total later on, so the figures and
 * the model's rows must come from the same result.
 */
#include "features/reports/expense_report.h"

#include "components/reports/report_kpi.h"
#include "components/ui/data_table.h"
#include "core/app_context.h"
#include "lib/report_export.h"
#include "lib/report_frame.h"

#include <QGridLayout>

namespace tdx {

ExpenseReportScreen::ExpenseReportScreen(AppContext &ctx, QWidget *parent)
    : ReportPage(ctx,
                 {.title = QStringLiteral("Informe de gastos"),
                  .scopeName = QStringLiteral("expense"),
                  .fetcher = [api = ctx.api.get()](ReportQuery q) { return getExpenseReport(*api, std::move(q)); },
                  .errors = Errors::ReplaceBody},
                 parent)
{
    setObjectName(QStringLiteral("ExpenseReport"));
    auto *kpis = new QGridLayout();
    kpis->setSpacing(12);
    m_total = new ReportKpi(QStringLiteral("Gasto total"), body());
    m_categories = new ReportKpi(QStringLiteral("Categorías"), body());
    kpis->addWidget(m_total, 0, 0);
    kpis->addWidget(m_categories, 0, 1);
    kpis->setColumnStretch(0, 1);
    kpis->setColumnStretch(1, 1);
    // Column 2 is empty and only takes space. With stretches of 1, 1 and 2, each card gets about a
    // quarter of the width.
    kpis->setColumnStretch(2, 2);
    bodyLayout()->addLayout(kpis);

    using Row = ExpenseCategoryRow;
    std::vector<RecordColumn<Row>> columns;
    columns.push_back({.key = QStringLiteral("category"),
                       .header = QStringLiteral("Categoría"),
                       .text = [](const Row &r) { return expenseCategoryName(r.category); }});
    columns.push_back({.key = QStringLiteral("total_expense"),
                       .header = QStringLiteral("Total"),
                       .align = ColumnAlign::Right,
                       .text = [this](const Row &r) { return money(r.total_expense); },
                       .data = [](const Row &r, int role) { return role == kExportValueRole ? QVariant(r.total_expense) : QVariant(); }});
    // A share depends on the whole report and not just its row, so these lambdas capture this and
    // read m_figures.total at the time the cell is asked for.
    columns.push_back({.key = QStringLiteral("share"),
                       .header = QStringLiteral("% del total"),
                       .align = ColumnAlign::Right,
                       .hideBelow = HideBelow::Sm,
                       .text = [this](const Row &r) { return expenseShareText(r.total_expense, m_figures.total); },
                       .data = [this](const Row &r, int role) {
                           // Written as a negated test so that a NaN total is refused along with
                           // zero and negative ones. No number is exported then, and the division
                           // below is never reached.
                           if (role != kExportValueRole || !(m_figures.total > 0)) return QVariant();
                           // Exported as a percentage and not a fraction: 25 out of 200 gives
                           // 12.5.
                           return QVariant(r.total_expense / m_figures.total * 100.0);
                       }});
    m_model = new RecordTableModel<Row>(std::move(columns), {}, this);
    // Kept in a member because render has to pass it the loading state.
    m_table = new DataTable(body());
    m_table->setModel(m_model);
    m_table->setEmptyLabel(QStringLiteral("Sin gastos en el periodo."));
    m_table->setMinimumHeight(260);
    bodyLayout()->addWidget(m_table);
    start();
}

QString ExpenseReportScreen::cellText(int row, int column) const
{
    return m_model->data(m_model->index(row, column)).toString();
}

void ExpenseReportScreen::render(const Json *data, bool loading)
{
    // Assigned before anything else is updated, because the cards and the share column take their
    // values from it. With no data, a default report replaces the old figures.
    m_figures = data ? data->get<ExpenseReport>() : ExpenseReport{};
    m_total->setValue(money(m_figures.total), ReportKpi::Tone::Danger);
    m_categories->setValue(QString::number(m_figures.data.size()));
    m_total->setLoading(loading);
    m_categories->setLoading(loading);
    // Must come after m_figures is replaced; otherwise the new rows would be shown as shares of
    // the old total.
    m_model->setRows(m_figures.data);
    m_table->setLoading(loading);
}

std::vector<ReportSection> ExpenseReportScreen::exportSections() const
{
    ReportSection table = sectionFromModel(*m_model, QStringLiteral("Gastos por categoría"));
    table.emptyText = QStringLiteral("Sin gastos en el periodo.");
    // Index 2 is the share column, given one decimal. The size test leaves alone a row that does
    // not have all three cells.
    for (auto &row : table.rows)
        if (row.size() == 3) row[2].decimals = 1;
    ReportSection total{QString(), {{QStringLiteral("Concepto")}, {QStringLiteral("Monto"), true}}, {}, {}};
    total.rows.push_back({ReportCell::of(QStringLiteral("Gasto total")), ReportCell::figure(m_figures.total, money(m_figures.total))});
    // A count of categories is a whole number, hence 0 decimals.
    total.rows.push_back({ReportCell::of(QStringLiteral("Categorías")),
                          ReportCell::figure(double(m_figures.data.size()), QString::number(m_figures.data.size()), 0)});
    // The summary goes before the table, the same order as on screen.
    return {total, table};
}

QWidget *makeExpenseReport(AppContext &ctx, QWidget *parent) { return new ExpenseReportScreen(ctx, parent); }

} // namespace tdx
