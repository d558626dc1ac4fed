/*
 * Shows a paged table of cash registers for a date range and exports it as one section. The
 * constructor describes the columns, whose functions derive the text, the chip tone and the export
 * number from a row, and hands them to a table model. render() only swaps the model's rows, and
 * the export is built from that same model, so both follow one set of column definitions.
 */
#include "features/reports/register_report_screen.h"

#include "components/ui/data_table.h"
#include "core/app_context.h"
#include "features/reports/report_cell_delegates.h"
#include "lib/dates.h"

#include <QTableView>

namespace tdx {

namespace {

const QString kNoRegisters = QStringLiteral("Sin cajas registradoras en el periodo.");

// Text that is empty or only spaces becomes a dash; other text is returned untrimmed.
QString registerOrDash(const QString &text) { return text.trimmed().isEmpty() ? QStringLiteral("—") : text; }

} // namespace

RegisterReportScreen::RegisterReportScreen(AppContext &ctx, QWidget *parent)
    : ReportPage(ctx,
                 {.title = QStringLiteral("Registrar informe"),
                  .scopeName = QStringLiteral("register"),
                  .fetcher = [api = ctx.api.get()](ReportQuery q) { return getRegisterReport(*api, std::move(q)); },
                  .paged = true,
                  .showBranch = false},
                 parent)
{
    setObjectName(QStringLiteral("RegisterReportScreen"));
    using Row = RegisterRow;
    // The push order sets the column index, on which the chip delegate below depends.
    std::vector<RecordColumn<Row>> columns;
    columns.push_back({.key = QStringLiteral("user_name"),
                       .header = QStringLiteral("Usuario"),
                       .text = [](const Row &r) { return registerOrDash(r.user_name); }});
    // A row without a location yields an empty string and so ends up as a dash.
    columns.push_back({.key = QStringLiteral("location_name"),
                       .header = QStringLiteral("Ubicación"),
                       .hideBelow = HideBelow::Lg,
                       .text = [](const Row &r) { return registerOrDash(r.location_name.value_or(QString())); }});
    columns.push_back({.key = QStringLiteral("created_at"),
                       .header = QStringLiteral("Apertura"),
                       .hideBelow = HideBelow::Sm,
                       .text = [](const Row &r) { return fmtDateTime(r.created_at); }});
    columns.push_back({.key = QStringLiteral("status"),
                       .header = QStringLiteral("Estado"),
                       .text = [](const Row &r) { return registerIsClosed(r) ? QStringLiteral("Cerrada") : QStringLiteral("Abierta"); },
                       .data = [](const Row &r, int role) {
                           // The tone is handed out only under the chip role; for other roles an
                           // invalid QVariant says there is no value here.
                           if (role != kChipToneRole) return QVariant();
                           return QVariant(int(registerIsClosed(r) ? theme::Tone::Muted : theme::Tone::Success));
                       }});
    // The text is formatted money, while kExportValueRole carries the plain number. The text
    // function captures this for money(), so the model must not be used after the screen is gone.
    columns.push_back({.key = QStringLiteral("total_cash_payment"),
                       .header = QStringLiteral("Efectivo"),
                       .align = ColumnAlign::Right,
                       .hideBelow = HideBelow::Sm,
                       .text = [this](const Row &r) { return money(r.total_cash_payment); },
                       .data = [](const Row &r, int role) {
                           return role == kExportValueRole ? QVariant(r.total_cash_payment) : QVariant();
                       }});
    columns.push_back({.key = QStringLiteral("total"),
                       .header = QStringLiteral("Total"),
                       .align = ColumnAlign::Right,
                       .text = [this](const Row &r) { return money(r.total); },
                       .data = [](const Row &r, int role) { return role == kExportValueRole ? QVariant(r.total) : QVariant(); }});
    // The screen is the model's parent, so Qt deletes the model with it. The second argument gives
    // a row's id as a QVariant.
    m_model = new RecordTableModel<Row>(std::move(columns), [](const Row &r) { return QVariant::fromValue(r.id); }, this);
    DataTable *t = addTable(m_model, kNoRegisters);
    // Column 3 is the status, counting user 0, location 1 and opening 2. A column inserted before
    // it needs a new number here, or the chip delegate lands on the wrong column. A Qt view does
    // not take ownership of its delegate, so the view is passed as the parent.
    t->view()->setItemDelegateForColumn(3, new StatusChipDelegate(t->view()));
    start();
}

QString RegisterReportScreen::subtitleFor(const DateRange &range) const
{
    return QStringLiteral("Cajas registradoras · ") + range.start + QStringLiteral(" → ") + range.end;
}

// Null data empties the table. The loading flag is not used, hence the unnamed parameter.
void RegisterReportScreen::render(const Json *data, bool)
{
    m_model->setRows(data ? pagedOf<RegisterRow>(*data).data : std::vector<RegisterRow>{});
}

// Works from the rows the model holds at that moment, and reuses the table's empty message for an
// export without rows.
std::vector<ReportSection> RegisterReportScreen::exportSections() const
{
    ReportSection table = sectionFromModel(*m_model, QStringLiteral("Cajas registradoras"));
    table.emptyText = kNoRegisters;
    return {table};
}

QWidget *makeRegisterReport(AppContext &ctx, QWidget *parent) { return new RegisterReportScreen(ctx, parent); }

} // namespace tdx
