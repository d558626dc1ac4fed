/*
 * Shows each contact's purchases, sales and balance, one page at a time. Cells answer by role:
 * display text for the table, plain numbers for the export, a colour for the balance and the bare
 * name for the first column's delegate. render swaps in the rows of the page just read, and
 * exportSections takes its table from the same model.
 */
#include "features/reports/customer_supplier_report.h"

#include "components/ui/data_table.h"
#include "components/ui/theme_colors.h"
#include "core/app_context.h"
#include "features/reports/report_cell_delegates.h"

#include <QTableView>

namespace tdx {

namespace {

const QString kNoContactMoves = QStringLiteral("Sin movimientos de contactos en el periodo.");

// The business name after the contact's, unless it only repeats it (a company filed under its
// own name).
std::optional<QString> businessSuffix(const CustomerSupplierRow &r)
{
    if (!r.supplier_business_name) return std::nullopt;
    // Both names are compared trimmed and without regard to case. "Norte " with business "NORTE"
    // gives no suffix, while "Norte" with "Norte SRL" gives "Norte SRL". A business name made only
    // of spaces counts as missing.
    const QString business = r.supplier_business_name->trimmed();
    if (business.isEmpty() || business.compare(r.name.trimmed(), Qt::CaseInsensitive) == 0) return std::nullopt;
    return business;
}

// Gives the plain number for the export role and an invalid QVariant for any other, which means
// the column has nothing special for that role.
QVariant figure(double value, int role) { return role == kExportValueRole ? QVariant(value) : QVariant(); }

} // namespace

CustomerSupplierReport::CustomerSupplierReport(AppContext &ctx, QWidget *parent)
    : ReportPage(ctx,
                 {.title = QStringLiteral("Informe de proveedor y cliente"),
                  .scopeName = QStringLiteral("cust-supplier"),
                  .fetcher = [api = ctx.api.get()](ReportQuery q) { return getCustomerSupplierReport(*api, std::move(q)); },
                  .paged = true},
                 parent)
{
    setObjectName(QStringLiteral("CustomerSupplierReport"));
    using Row = CustomerSupplierRow;
    std::vector<RecordColumn<Row>> columns;
    columns.push_back({.key = QStringLiteral("name"),
                       .header = QStringLiteral("Contacto"),
                       .text = [](const Row &r) {
                           const std::optional<QString> business = businessSuffix(r);
                           // The text starts with exactly the name that kLeadTextRole returns
                           // below. Both use r.name untrimmed, so the lead stays a true prefix;
                           // change one and the other has to follow.
                           return business ? r.name + QStringLiteral(", ") + *business : r.name;
                       },
                       .data = [](const Row &r, int role) { return role == kLeadTextRole ? QVariant(r.name) : QVariant(); }});
    columns.push_back({.key = QStringLiteral("total_purchase"),
                       .header = QStringLiteral("Compras"),
                       .align = ColumnAlign::Right,
                       .hideBelow = HideBelow::Sm,
                       .text = [this](const Row &r) { return money(r.total_purchase); },
                       .data = [](const Row &r, int role) { return figure(r.total_purchase, role); }});
    columns.push_back({.key = QStringLiteral("total_invoice"),
                       .header = QStringLiteral("Ventas"),
                       .align = ColumnAlign::Right,
                       .hideBelow = HideBelow::Sm,
                       .text = [this](const Row &r) { return money(r.total_invoice); },
                       .data = [](const Row &r, int role) { return figure(r.total_invoice, role); }});
    // The sign carries the meaning here: 150 is drawn in the warning colour and -150 in the
    // success colour. The number itself is displayed and exported with its sign.
    columns.push_back({.key = QStringLiteral("due"),
                       .header = QStringLiteral("Saldo (por cobrar)"),
                       .align = ColumnAlign::Right,
                       .text = [this](const Row &r) { return money(r.due); },
                       .data = [](const Row &r, int role) {
                           // Owed to the business in amber; what the business owes in green.
                           if (role == Qt::ForegroundRole && r.due > 0) return QVariant(theme::toneColors(theme::Tone::Warning).text);
                           // A balance of exactly 0 fails both tests and falls through to figure,
                           // which returns no colour, so the cell keeps the default one.
                           if (role == Qt::ForegroundRole && r.due < 0) return QVariant(theme::toneColors(theme::Tone::Success).text);
                           return figure(r.due, role);
                       }});
    // The contact's id identifies the row, so two contacts with the same name remain distinct.
    m_model = new RecordTableModel<Row>(std::move(columns), [](const Row &r) { return QVariant::fromValue(r.id); }, this);
    DataTable *t = addTable(m_model, kNoContactMoves);
    // Set by position, so the contact column has to stay first. Qt views do not take ownership of
    // delegates, which is why the view is also passed as the parent.
    t->view()->setItemDelegateForColumn(0, new MutedTailDelegate(t->view()));
    start();
}

void CustomerSupplierReport::render(const Json *data, bool)
{
    // Only the data list is taken out of the paged result. With no result the table is emptied.
    m_model->setRows(data ? pagedOf<CustomerSupplierRow>(*data).data : std::vector<CustomerSupplierRow>{});
}

std::vector<ReportSection> CustomerSupplierReport::exportSections() const
{
    // Built from the model, so the export holds the contacts of the loaded page only.
    ReportSection table = sectionFromModel(*m_model, QStringLiteral("Contactos"));
    table.emptyText = kNoContactMoves;
    return {table};
}

QWidget *makeCustomerSupplierReport(AppContext &ctx, QWidget *parent) { return new CustomerSupplierReport(ctx, parent); }

} // namespace tdx
