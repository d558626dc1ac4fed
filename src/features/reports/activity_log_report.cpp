/*
 * Shows activity records a page at a time in a table of date, user, action and subject. The
 * constructor describes the columns, gives the model to the base page and then starts it; results
 * arrive in render, which replaces the rows. Export reads the same model, so it carries the loaded
 * rows and not the whole period.
 */
#include "features/reports/activity_log_report.h"

#include "core/app_context.h"
#include "lib/dates.h"

namespace tdx {

namespace {

const QString kNoActivity = QStringLiteral("Sin actividad registrada en el periodo.");

// Trimming is only for the test: a text of spaces becomes a dash, but " admin " is returned with
// its spaces.
QString activityOrDash(const QString &text) { return text.trimmed().isEmpty() ? QStringLiteral("—") : text; }

} // namespace

ActivityLogReport::ActivityLogReport(AppContext &ctx, QWidget *parent)
    : ReportPage(ctx,
                 {.title = QStringLiteral("Registro de actividades"),
                  .scopeName = QStringLiteral("activity-log"),
                  .fetcher = [api = ctx.api.get()](ReportQuery q) { return getActivityLog(*api, std::move(q)); },
                  .paged = true,
                  .showBranch = false},
                 parent)
{
    setObjectName(QStringLiteral("ActivityLogReport"));
    using Row = ActivityRow;
    std::vector<RecordColumn<Row>> columns;
    columns.push_back({.key = QStringLiteral("created_at"),
                       .header = QStringLiteral("Fecha"),
                       .text = [](const Row &r) { return fmtDateTime(r.created_at); }});
    columns.push_back({.key = QStringLiteral("created_by"),
                       .header = QStringLiteral("Usuario"),
                       .text = [](const Row &r) { return activityOrDash(r.created_by); }});
    columns.push_back({.key = QStringLiteral("description"),
                       .header = QStringLiteral("Acción"),
                       .text = [](const Row &r) { return activityEventLabel(r.description); }});
    columns.push_back({.key = QStringLiteral("subject_type"),
                       .header = QStringLiteral("Sobre"),
                       .hideBelow = HideBelow::Sm,
                       .text = [](const Row &r) { return activitySubjectLabel(r.subject_type); }});
    // Each row is identified by its record's id. The page is the model's Qt parent and deletes it.
    m_model = new RecordTableModel<Row>(std::move(columns), [](const Row &r) { return QVariant::fromValue(r.id); }, this);
    addTable(m_model, kNoActivity);
    // Comes last because render uses m_model without checking it.
    start();
}

void ActivityLogReport::render(const Json *data, bool)
{
    // Without data the table is emptied, so rows from an earlier read do not stay on screen.
    m_model->setRows(data ? pagedOf<ActivityRow>(*data).data : std::vector<ActivityRow>{});
}

std::vector<ReportSection> ActivityLogReport::exportSections() const
{
    ReportSection table = sectionFromModel(*m_model, QStringLiteral("Actividad"));
    table.emptyText = kNoActivity;
    return {table};
}

QWidget *makeActivityLogReport(AppContext &ctx, QWidget *parent) { return new ActivityLogReport(ctx, parent); }

} // namespace tdx
