/*
 * Numbers the best sellers in the order the answer lists them and draws each one's units as a bar
 * against the largest figure. render() sets the positions and finds that figure, m_largest, which
 * the units column reads when a cell asks for its bar fraction. The export is built from the
 * table's own model, so it holds the same rows.
 */
#include "features/reports/trending_report.h"

#include "components/reports/share_bar_delegate.h"
#include "components/ui/data_table.h"
#include "core/app_context.h"
#include "features/reports/stock_report_cells.h"
#include "lib/stock_report_figures.h"

#include <QTableView>
#include <algorithm>

namespace tdx {

namespace {
const QString kNoTrendingSales = QStringLiteral("Sin ventas en el periodo.");
} // namespace

TrendingReportScreen::TrendingReportScreen(AppContext &ctx, QWidget *parent)
    : ReportPage(ctx,
                 {.title = QStringLiteral("Productos de tendencia"),
                  .scopeName = QStringLiteral("trending"),
                  .fetcher = [api = ctx.api.get()](ReportQuery q) { return getTrendingProductsReport(*api, std::move(q)); },
                  .errors = Errors::ReplaceBody},
                 parent)
{
    setObjectName(QStringLiteral("TrendingReport"));
    using Row = RankedProduct;
    std::vector<RecordColumn<Row>> columns;
    columns.push_back({.key = QStringLiteral("position"),
                       .header = QStringLiteral("#"),
                       .text = [](const Row &r) { return QString::number(r.position); }});
    columns.push_back({.key = QStringLiteral("product"),
                       .header = QStringLiteral("Producto"),
                       .text = [](const Row &r) { return textOrDash(r.row.product); }});
    columns.push_back({.key = QStringLiteral("sku"),
                       .header = QStringLiteral("SKU"),
                       .hideBelow = HideBelow::Lg,
                       .text = [](const Row &r) { return textOrDash(r.row.sku); }});
    // Pushed fourth, so its index is 3. It has to match kUnitsColumn, by which the bar delegate
    // and the export's decimals find this column.
    columns.push_back({.key = QStringLiteral("total_unit_sold"),
                       .header = QStringLiteral("Unidades vendidas"),
                       .align = ColumnAlign::Right,
                       .text = [](const Row &r) { return fmtQuantity(r.row.total_unit_sold, r.row.unit); },
                       .data = [this](const Row &r, int role) {
                           // The export takes the plain number instead of the formatted text, so
                           // that exportAsQuantities() can choose its decimals.
                           if (role == kExportValueRole) return QVariant(r.row.total_unit_sold);
                           // m_largest is read through `this` at each request, so a column built
                           // once still follows the latest render.
                           if (role == ShareBarDelegate::FractionRole)
                               return QVariant(barFraction(r.row.total_unit_sold, m_largest));
                           return QVariant();
                       }});
    m_model = new RecordTableModel<Row>(std::move(columns), {}, this);
    DataTable *t = addTable(m_model, kNoTrendingSales);
    // A view does not own its delegate; making the view the parent gets the delegate deleted with
    // it.
    m_bars = new ShareBarDelegate(t->view());
    t->view()->setItemDelegateForColumn(kUnitsColumn, m_bars);
    start();
}

QString TrendingReportScreen::cellText(int row, int column) const
{
    return m_model->data(m_model->index(row, column)).toString();
}

void TrendingReportScreen::render(const Json *data, bool)
{
    std::vector<RankedProduct> rows;
    // Starts again from 0, or a larger figure from an earlier range would shorten the new bars.
    m_largest = 0;
    if (data) {
        int position = 0;
        // Positions count readable rows only, so they have no gaps: if the second of three rows
        // cannot be read, the others get 1 and 2. The units are compared before the row is moved
        // away.
        for (TrendingProductRow &r : readableRecordsOf<TrendingProductRow>(*data)) {
            m_largest = std::max(m_largest, r.total_unit_sold);
            rows.push_back({++position, std::move(r)});
        }
    }
    // Comes after the loop, when m_largest is final, so bars drawn for the new rows use the right
    // scale.
    m_model->setRows(std::move(rows));
}

std::vector<ReportSection> TrendingReportScreen::exportSections() const
{
    ReportSection table = sectionFromModel(*m_model, QStringLiteral("Más vendidos"));
    table.emptyText = kNoTrendingSales;
    exportAsQuantities(table, kUnitsColumn);
    return {table};
}

QWidget *makeTrendingReport(AppContext &ctx, QWidget *parent) { return new TrendingReportScreen(ctx, parent); }

} // namespace tdx
