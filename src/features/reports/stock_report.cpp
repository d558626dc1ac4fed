/*
 * Lists stock rows with a low or sold-out mark and sums them up in four tiles. The server call
 * returns only rows: render derives the summary from them, then fills the tiles, the table model
 * and the subtitle from that one set. The export uses the stored summary and the model, so it
 * follows the last render. The report has no date range; the branch filter still applies.
 */
#include "features/reports/stock_report.h"

#include "components/reports/report_header.h"
#include "components/reports/report_kpi.h"
#include "components/ui/data_table.h"
#include "components/ui/icon.h"
#include "components/ui/theme_colors.h"
#include "core/app_context.h"
#include "features/reports/stock_report_cells.h"
#include "lib/erp/stock_reports.h"

#include <QPixmap>
#include <cmath>

namespace tdx {

namespace {

// Tiles and export lines refer to these labels by index, so their order is fixed by render and
// exportSections.
const char *const kStockKpis[] = {"Valor de inventario", "Unidades en stock", "Stock bajo", "Agotados"};
const QString kNoStockRows = QStringLiteral("Sin artículos para mostrar.");

// Any mark other than SoldOut gets the warning colour, None included, so callers must rule out
// None first, as markData does.
QColor markColour(StockMark mark)
{
    return theme::toneColors(mark == StockMark::SoldOut ? theme::Tone::Danger : theme::Tone::Warning).text;
}

} // namespace

StockReportScreen::StockReportScreen(AppContext &ctx, QWidget *parent)
    : ReportPage(ctx,
                 {.title = QStringLiteral("Informe de stock"),
                  .scopeName = QStringLiteral("stock-report"),
                  .fetcher = [api = ctx.api.get()](ReportQuery q) { return getBranchStockRows(*api, std::move(q)); },
                  .ranged = false,
                  .errors = Errors::AboveBody},
                 parent),
      m_lowIcon(materialIcon(QStringLiteral("warning"), 16, markColour(StockMark::Low))),
      m_soldOutIcon(materialIcon(QStringLiteral("warning"), 16, markColour(StockMark::SoldOut)))
{
    setObjectName(QStringLiteral("StockReport"));
    // A transparent 16 by 16 pixmap, the same size as the two warning icons, so a row without a
    // mark indents its name by the same amount.
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    m_noIcon = QIcon(blank);
    m_kpis = addKpiRow({std::begin(kStockKpis), std::end(kStockKpis)});

    using Row = ProductStockRow;
    const auto exportNumber = [](double v) { return QVariant(v); };
    std::vector<RecordColumn<Row>> columns;
    // The name column offers the mark in two forms: as an int under StockMarkRole, and as an icon.
    // It answers no colour role, so the name keeps its ordinary colour and only the Stock figure
    // is tinted.
    columns.push_back({.key = QStringLiteral("product"),
                       .header = QStringLiteral("Producto"),
                       .text = [](const Row &r) { return textOrDash(r.product); },
                       .data = [this](const Row &r, int role) {
                           if (role == StockMarkRole) return QVariant(int(stockMark(r.stock, r.alert_quantity)));
                           return role == Qt::DecorationRole ? markData(r, role) : QVariant();
                       }});
    columns.push_back({.key = QStringLiteral("sku"), .header = QStringLiteral("SKU"), .text = [](const Row &r) { return textOrDash(r.sku); }});
    columns.push_back({.key = QStringLiteral("location_name"),
                       .header = QStringLiteral("Ubicación"),
                       .hideBelow = HideBelow::Lg,
                       .text = [](const Row &r) { return textOrDash(r.location_name); }});
    columns.push_back({.key = QStringLiteral("stock"),
                       .header = QStringLiteral("Stock"),
                       .align = ColumnAlign::Right,
                       .text = [](const Row &r) { return fmtQuantity(r.stock, r.unit); },
                       .data = [this, exportNumber](const Row &r, int role) {
                           // The cell's text includes the unit, so the plain number is offered
                           // under its own role for export.
                           if (role == kExportValueRole) return exportNumber(r.stock);
                           return role == Qt::ForegroundRole ? markData(r, role) : QVariant();
                       }});
    // The price is optional. A row without one shows a dash and offers no export number, which
    // keeps an unknown price distinct from a price of zero.
    columns.push_back({.key = QStringLiteral("unit_price"),
                       .header = QStringLiteral("Precio"),
                       .align = ColumnAlign::Right,
                       .hideBelow = HideBelow::Sm,
                       .text = [this](const Row &r) { return r.unit_price ? money(*r.unit_price) : QStringLiteral("—"); },
                       .data = [](const Row &r, int role) {
                           // The presence test comes before the dereference; reading an empty
                           // optional would be undefined behaviour.
                           return role == kExportValueRole && r.unit_price ? QVariant(*r.unit_price) : QVariant();
                       }});
    // The value is computed from the row by stockValue each time. Text and export number both call
    // it, so they cannot drift apart.
    columns.push_back({.key = QStringLiteral("value"),
                       .header = QStringLiteral("Valor"),
                       .align = ColumnAlign::Right,
                       .text = [this](const Row &r) { return money(stockValue(r)); },
                       .data = [exportNumber](const Row &r, int role) {
                           return role == kExportValueRole ? exportNumber(stockValue(r)) : QVariant();
                       }});
    // The column list is moved into the model and is empty from here on. The model must exist
    // before start, because render calls setRows on it.
    m_model = new RecordTableModel<Row>(std::move(columns), {}, this);
    addTable(m_model, kNoStockRows);
    start();
}

QVariant StockReportScreen::markData(const ProductStockRow &row, int role) const
{
    // The mark is worked out from the row on each request and not stored, so it follows new rows
    // without any refresh. The icon role is answered before the None check below because unmarked
    // rows also need an icon, the blank one.
    const StockMark mark = stockMark(row.stock, row.alert_quantity);
    // Unmarked names keep the mark's room, so every name starts at the same place.
    if (role == Qt::DecorationRole)
        return mark == StockMark::SoldOut ? m_soldOutIcon : mark == StockMark::Low ? m_lowIcon : m_noIcon;
    // An invalid variant leaves the view's normal text colour in place.
    if (mark == StockMark::None) return {};
    if (role == Qt::ForegroundRole) return markColour(mark);
    return {};
}

ReportKpi *StockReportScreen::kpi(const QString &label) const
{
    // Returns the first tile with exactly this label, or null when there is none.
    for (ReportKpi *k : m_kpis)
        if (k->label() == label) return k;
    return nullptr;
}

QString StockReportScreen::cellText(int row, int column) const
{
    return m_model->data(m_model->index(row, column)).toString();
}

QString StockReportScreen::subtitleFor(const DateRange &) const
{
    // Counts table rows, not units: 12 rows holding 300 pieces still give a count of 12. The
    // branch name is added only when a branch is chosen, and the range argument is ignored because
    // this report has none.
    QString text = fmtQuantity(double(m_rows.size())) + QStringLiteral(" artículos");
    if (filters()->locationId()) text += QStringLiteral(" · ") + branchText();
    return text;
}

void StockReportScreen::render(const Json *data, bool loading)
{
    // Null data is not checked here; the pointer goes to stockRowsOf as it is. The result replaces
    // m_rows before anything else, since the summary, the table and the subtitle's count all
    // depend on it.
    m_rows = stockRowsOf(data);
    m_summary = summarizeStock(m_rows);
    using Tone = ReportKpi::Tone;
    m_kpis[0]->setValue(money(m_summary.value));
    m_kpis[1]->setValue(fmtQuantity(m_summary.units));
    // The warning tone appears only from 1 upwards, so a count of zero stays neutral; the sold-out
    // tile does the same with the danger tone.
    m_kpis[2]->setValue(QString::number(m_summary.low), m_summary.low > 0 ? Tone::Warning : Tone::None);
    m_kpis[3]->setValue(QString::number(m_summary.soldOut), m_summary.soldOut > 0 ? Tone::Danger : Tone::None);
    for (ReportKpi *k : m_kpis) k->setLoading(loading);
    m_model->setRows(m_rows);
    // The page set the subtitle before these rows were read.
    header()->setSubtitle(subtitleFor(filters()->range()));
}

std::vector<ReportSection> StockReportScreen::exportSections() const
{
    ReportSection figures{QStringLiteral("Indicadores"), {{QStringLiteral("Concepto")}, {QStringLiteral("Valor"), true}}, {}, {}};
    // Appends to figures by reference, so every call must come before figures is copied into the
    // returned list.
    const auto line = [&figures](const char *label, double value, const QString &shown, int decimals) {
        figures.rows.push_back({ReportCell::of(QString::fromUtf8(label)), ReportCell::figure(value, shown, decimals)});
    };
    line(kStockKpis[0], m_summary.value, money(m_summary.value), 2);
    // Whole units are exported without decimals and fractional ones with three: 12 equals its
    // floor and gives 0, while 12.5 has floor 12 and gives 3.
    line(kStockKpis[1], m_summary.units, fmtQuantity(m_summary.units), std::floor(m_summary.units) == m_summary.units ? 0 : 3);
    line(kStockKpis[2], m_summary.low, QString::number(m_summary.low), 0);
    line(kStockKpis[3], m_summary.soldOut, QString::number(m_summary.soldOut), 0);
    ReportSection table = sectionFromModel(*m_model, QStringLiteral("Existencias"));
    // An export without rows carries the same sentence as the empty table on screen.
    table.emptyText = kNoStockRows;
    exportAsQuantities(table, 3);
    return {figures, table};
}

QWidget *makeStockReport(AppContext &ctx, QWidget *parent) { return new StockReportScreen(ctx, parent); }

} // namespace tdx
