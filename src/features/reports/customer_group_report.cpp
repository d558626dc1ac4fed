/*
 * Shows the total sold to each customer group in a two-column table. The constructor sets up the
 * fetcher and columns and starts the page, render replaces the model's rows, and the export is
 * built from that same model.
 */
#include "features/reports/customer_group_report.h"

#include "core/app_context.h"

namespace tdx {

namespace {
const QString kNoGroupSales = QStringLiteral("Sin ventas por grupo en el periodo.");
} // namespace

CustomerGroupReport::CustomerGroupReport(AppContext &ctx, QWidget *parent)
    : ReportPage(ctx,
                 {.title = QStringLiteral("Informe de grupos de clientes"),
                  .scopeName = QStringLiteral("cust-group"),
                  .fetcher = [api = ctx.api.get()](ReportQuery q) { return getCustomerGroupReport(*api, std::move(q)); },
                  .errors = Errors::ReplaceBody},
                 parent)
{
    setObjectName(QStringLiteral("CustomerGroupReport"));
    using Row = CustomerGroupRow;
    std::vector<RecordColumn<Row>> columns;
    // Only a missing name becomes "Sin grupo"; a name that is present but blank is shown as it
    // came.
    columns.push_back({.key = QStringLiteral("name"),
                       .header = QStringLiteral("Grupo de clientes"),
                       .text = [](const Row &r) { return r.name ? *r.name : QStringLiteral("Sin grupo"); }});
    // The text is formatted money, while the export role gives the plain number, so a spreadsheet
    // can add it up.
    columns.push_back({.key = QStringLiteral("total_sell"),
                       .header = QStringLiteral("Venta total"),
                       .align = ColumnAlign::Right,
                       .text = [this](const Row &r) { return money(r.total_sell); },
                       .data = [](const Row &r, int role) { return role == kExportValueRole ? QVariant(r.total_sell) : QVariant(); }});
    m_model = new RecordTableModel<Row>(std::move(columns), {}, this);
    addTable(m_model, kNoGroupSales);
    // The model must be in place before this, as render writes to it unchecked.
    start();
}

void CustomerGroupReport::render(const Json *data, bool)
{
    // A null result clears the table and does not leave the previous period's rows.
    m_model->setRows(data ? readableRecordsOf<CustomerGroupRow>(*data) : std::vector<CustomerGroupRow>{});
}

std::vector<ReportSection> CustomerGroupReport::exportSections() const
{
    ReportSection table = sectionFromModel(*m_model, QStringLiteral("Ventas por grupo"));
    table.emptyText = kNoGroupSales;
    return {table};
}

QWidget *makeCustomerGroupReport(AppContext &ctx, QWidget *parent) { return new CustomerGroupReport(ctx, parent); }

} // namespace tdx
