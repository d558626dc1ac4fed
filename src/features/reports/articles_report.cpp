/*
 * Shows products with price and stock, and filters them on the client as the user types. render
 * keeps the full result in m_all and applySearch builds the model's rows from it, so a search
 * needs no new request. The subtitle and the export both read the model, so they cover only the
 * rows that match the search.
 */
#include "features/reports/articles_report.h"

#include "components/reports/report_filters.h"
#include "components/reports/report_header.h"
#include "components/ui/input.h"
#include "core/app_context.h"
#include "features/reports/stock_report_cells.h"
#include "lib/erp/stock_reports.h"
#include "lib/stock_report_figures.h"

namespace tdx {

namespace {
const QString kNoArticles = QStringLiteral("Sin artículos para mostrar.");
} // namespace

ArticlesReportScreen::ArticlesReportScreen(AppContext &ctx, QWidget *parent)
    : ReportPage(ctx,
                 {.title = QStringLiteral("Informe de artículos"),
                  .scopeName = QStringLiteral("articles"),
                  .fetcher = [api = ctx.api.get()](ReportQuery q) { return getBranchStockRows(*api, std::move(q)); },
                  .ranged = false,
                  .errors = Errors::ReplaceBody},
                 parent)
{
    setObjectName(QStringLiteral("ArticlesReport"));
    m_search = new Input(QStringLiteral("search"), QStringLiteral("Buscar producto o SKU…"));
    m_search->setObjectName(QStringLiteral("ArticleSearch"));
    m_search->setAccessibleName(QStringLiteral("Buscar producto o SKU"));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumWidth(240);
    // Between the "En caché" pill and the branch choice.
    header()->insertControl(m_search, filterBar());
    // Connected before m_model exists, and applySearch uses the model directly. The field's text
    // must therefore not be set from code until the model has been created.
    connect(m_search, &QLineEdit::textChanged, this, &ArticlesReportScreen::applySearch);

    using Row = ProductStockRow;
    std::vector<RecordColumn<Row>> columns;
    columns.push_back({.key = QStringLiteral("product"), .header = QStringLiteral("Producto"), .text = [](const Row &r) { return textOrDash(r.product); }});
    columns.push_back({.key = QStringLiteral("sku"), .header = QStringLiteral("SKU"), .text = [](const Row &r) { return textOrDash(r.sku); }});
    columns.push_back({.key = QStringLiteral("category_name"),
                       .header = QStringLiteral("Categoría"),
                       .hideBelow = HideBelow::Lg,
                       .text = [](const Row &r) { return textOrDash(r.category_name); }});
    columns.push_back({.key = QStringLiteral("unit"),
                       .header = QStringLiteral("Unidad"),
                       .hideBelow = HideBelow::Lg,
                       .text = [](const Row &r) { return textOrDash(r.unit); }});
    // A product without a price shows a dash and exports no number, which keeps it apart from a
    // price of zero. Both lambdas test the value before dereferencing it.
    columns.push_back({.key = QStringLiteral("unit_price"),
                       .header = QStringLiteral("Precio"),
                       .align = ColumnAlign::Right,
                       .text = [this](const Row &r) { return r.unit_price ? money(*r.unit_price) : QStringLiteral("—"); },
                       .data = [](const Row &r, int role) {
                           return role == kExportValueRole && r.unit_price ? QVariant(*r.unit_price) : QVariant();
                       }});
    // Sits at index 5, counting from 0, and exportSections refers to it by that number. Adding or
    // moving a column before it means changing the number there too.
    columns.push_back({.key = QStringLiteral("stock"),
                       .header = QStringLiteral("Existencia"),
                       .align = ColumnAlign::Right,
                       .text = [](const Row &r) { return fmtQuantity(r.stock); },
                       .data = [](const Row &r, int role) { return role == kExportValueRole ? QVariant(r.stock) : QVariant(); }});
    m_model = new RecordTableModel<Row>(std::move(columns), {}, this);
    addTable(m_model, kNoArticles);
    start();
}

// data() is called with its default display role, so this gives the formatted text and not the
// plain number meant for export.
QString ArticlesReportScreen::cellText(int row, int column) const
{
    return m_model->data(m_model->index(row, column)).toString();
}

// The range is ignored because the page is created with ranged = false. The count is of rows in
// the model: if 1200 were read and 3 match the search, it reports 3.
QString ArticlesReportScreen::subtitleFor(const DateRange &) const
{
    return fmtQuantity(double(m_model->rowCount())) + QStringLiteral(" artículos");
}

void ArticlesReportScreen::render(const Json *data, bool)
{
    // The full set is stored first and then filtered with whatever the field holds, so a search in
    // progress still applies after a new read.
    m_all = stockRowsOf(data);
    applySearch();
}

void ArticlesReportScreen::applySearch()
{
    // Filters m_all and not the rows already in the model. After typing "ab" and deleting the "b",
    // rows that match only "a" have to come back.
    m_model->setRows(searchArticles(m_all, m_search->text()));
    // Has to follow setRows, since the subtitle is made from the model's row count.
    header()->setSubtitle(subtitleFor(filters()->range()));
}

std::vector<ReportSection> ArticlesReportScreen::exportSections() const
{
    ReportSection table = sectionFromModel(*m_model, QStringLiteral("Artículos"));
    table.emptyText = kNoArticles;
    exportAsQuantities(table, 5);
    return {table};
}

QWidget *makeArticlesReport(AppContext &ctx, QWidget *parent) { return new ArticlesReportScreen(ctx, parent); }

} // namespace tdx
