/*
 * Provides one paged report page and four factories that configure it for product purchases,
 * product sales, purchase payments and sale payments. Each factory supplies a definition with
 * titles, fetcher and quantity columns, plus a function that builds the columns for its row type.
 * The page itself knows nothing of the row type: it works through the DataTableModel given to
 * install and the m_fill callback that render calls. render also keeps the paging details, which
 * exportSections uses to say which page is being exported.
 */
#include "features/reports/line_reports.h"

#include "components/ui/data_table.h"
#include "components/ui/theme_colors.h"
#include "core/app_context.h"
#include "lib/dates.h"
#include "lib/report_export.h"
#include "lib/report_frame.h"

#include <QColor>
#include <cmath>

namespace tdx {

// The order matters here. The base class is initialised before the members, so the title, scope
// name and fetcher are copied out of definition first and the rest is then moved into m_def.
// Moving any of them into the base would leave m_def without it.
LineReport::LineReport(AppContext &ctx, Definition definition, QWidget *parent)
    : ReportPage(ctx,
                 {.title = definition.title, .scopeName = definition.scopeName, .fetcher = definition.fetcher, .paged = true,
                  .errors = Errors::ReplaceBody},
                 parent),
      m_def(std::move(definition))
{
    // Reads m_def because definition has already been moved from by the time the body runs.
    setObjectName(m_def.objectName);
}

// Has to be called before cellText or exportSections, as both use m_model without a check. The
// model is stored and added to the page before start, so the page is complete when it begins.
void LineReport::install(DataTableModel *model)
{
    m_model = model;
    addTable(model, m_def.emptyLabel);
    start();
}

QString LineReport::cellText(int row, int column) const
{
    return m_model->data(m_model->index(row, column)).toString();
}

void LineReport::render(const Json *data, bool)
{
    // Cleared on every call, so a result without paging details cannot leave the previous page
    // numbers in the export title.
    m_meta.reset();
    // The details are taken only if the result is an object with an object under "meta". In any
    // other case m_meta stays empty and the export simply has no page title.
    if (data && data->is_object())
        if (const auto it = data->find("meta"); it != data->end() && it->is_object()) m_meta = it->get<PageMeta>();
    // Called with null data too, so whatever is stored in m_fill has to accept a null pointer.
    m_fill(data);
}

std::vector<ReportSection> LineReport::exportSections() const
{
    // Only the page on screen leaves: say which one it is when there are more.
    QString title;
    // Page 2 of 5 gives "Página 2 de 5". When there is a single page, or no paging details, the
    // title stays empty.
    if (m_meta && m_meta->last_page > 1)
        title = QStringLiteral("Página %1 de %2").arg(m_meta->current_page).arg(m_meta->last_page);
    ReportSection section = sectionFromModel(*m_model, title);
    section.emptyText = m_def.emptyLabel;
    // Each entry of quantityColumns is a column position counted from 0. The sign is tested before
    // the cast because a negative int would turn into a huge size_t. Positions beyond the row and
    // cells without a number are left as they are.
    for (auto &row : section.rows)
        for (int c : m_def.quantityColumns)
            if (c >= 0 && std::size_t(c) < row.size() && row[std::size_t(c)].number) {
                // A whole quantity gets 0 decimals and any other gets 3, decided cell by cell: 4.0
                // takes 0, while 2.5 takes 3. One column can therefore mix both.
                const double q = *row[std::size_t(c)].number;
                row[std::size_t(c)].decimals = q == std::floor(q) ? 0 : 3;
            }
    return {section};
}

namespace {

// Only a missing value becomes a dash; a text that is present but blank is returned unchanged.
QString orDash(const std::optional<QString> &text) { return text ? *text : QStringLiteral("—"); }

// The plain number a money or quantity column exports.
template <typename Row>
std::function<QVariant(const Row &, int)> exportValue(double Row::*member)
{
    // The member pointer is captured by value, so one template serves every money and quantity
    // column. Roles other than the export one get an invalid QVariant, leaving the display to the
    // column's text function.
    return [member](const Row &r, int role) { return role == kExportValueRole ? QVariant(r.*member) : QVariant(); };
}

// Turns a plain function that takes a client into the one-argument fetcher the page expects. The
// lambda holds the raw client pointer and not ctx, so the client must outlive the fetcher. The
// query is moved on, as it is not needed here again.
ReportSource::Fetcher fetcherOf(AppContext &ctx, QCoro::Task<Json> (*get)(ErpClient &, ReportQuery))
{
    return [api = ctx.api.get(), get](ReportQuery q) { return get(*api, std::move(q)); };
}

} // namespace

// quantityColumns holds 4 because purchase_qty is the fifth column below, after date, product,
// reference and supplier. A column inserted before it shifts that position, and the export would
// then apply the quantity decimals to the wrong cells.
QWidget *makeProductPurchaseReport(AppContext &ctx, QWidget *parent)
{
    using Row = ProductPurchaseRow;
    return LineReport::create<Row>(
        ctx,
        {.objectName = QStringLiteral("ProductPurchaseReport"),
         .title = QStringLiteral("Informe de compra del producto"),
         .scopeName = QStringLiteral("product-purchase"),
         .emptyLabel = QStringLiteral("Sin compras de productos en el periodo."),
         .fetcher = fetcherOf(ctx, &getProductPurchaseReport),
         .quantityColumns = {4}},
        [](const LineReport &report) {
            // The two money columns capture report by reference to format with its moneyText, so
            // the columns must not be used after the report is destroyed. The quantity text
            // includes the unit, while its export is the number alone.
            return std::vector<RecordColumn<Row>>{
                {.key = QStringLiteral("transaction_date"), .header = QStringLiteral("Fecha"), .hideBelow = HideBelow::Sm,
                 .text = [](const Row &r) { return fmtDate(r.transaction_date); }},
                {.key = QStringLiteral("product_name"), .header = QStringLiteral("Producto"),
                 .text = [](const Row &r) { return r.product_name; }},
                {.key = QStringLiteral("ref_no"), .header = QStringLiteral("Ref."), .hideBelow = HideBelow::Lg,
                 .text = [](const Row &r) { return orDash(r.ref_no); }},
                {.key = QStringLiteral("supplier"), .header = QStringLiteral("Proveedor"), .hideBelow = HideBelow::Lg,
                 .text = [](const Row &r) { return orDash(r.supplier); }},
                {.key = QStringLiteral("purchase_qty"), .header = QStringLiteral("Cantidad"), .align = ColumnAlign::Right,
                 .text = [](const Row &r) { return quantityText(r.purchase_qty, r.unit); },
                 .data = exportValue<Row>(&Row::purchase_qty)},
                {.key = QStringLiteral("unit_purchase_price"), .header = QStringLiteral("Precio unit."),
                 .align = ColumnAlign::Right, .hideBelow = HideBelow::Sm,
                 .text = [&report](const Row &r) { return report.moneyText(r.unit_purchase_price); },
                 .data = exportValue<Row>(&Row::unit_purchase_price)},
                {.key = QStringLiteral("subtotal"), .header = QStringLiteral("Subtotal"), .align = ColumnAlign::Right,
                 .text = [&report](const Row &r) { return report.moneyText(r.subtotal); },
                 .data = exportValue<Row>(&Row::subtotal)},
            };
        },
        parent);
}

// Mirrors the purchase version with the invoice and customer in place of the reference and
// supplier. sell_qty is therefore also at position 4, and the two must be kept in step in the same
// way.
QWidget *makeProductSellReport(AppContext &ctx, QWidget *parent)
{
    using Row = ProductSellRow;
    return LineReport::create<Row>(
        ctx,
        {.objectName = QStringLiteral("ProductSellReport"),
         .title = QStringLiteral("Informe de venta del producto"),
         .scopeName = QStringLiteral("product-sell"),
         .emptyLabel = QStringLiteral("Sin ventas de productos en el periodo."),
         .fetcher = fetcherOf(ctx, &getProductSellReport),
         .quantityColumns = {4}},
        [](const LineReport &report) {
            // The invoice and customer may be missing and then show a dash; the product name is
            // shown exactly as received.
            return std::vector<RecordColumn<Row>>{
                {.key = QStringLiteral("transaction_date"), .header = QStringLiteral("Fecha"), .hideBelow = HideBelow::Sm,
                 .text = [](const Row &r) { return fmtDate(r.transaction_date); }},
                {.key = QStringLiteral("product_name"), .header = QStringLiteral("Producto"),
                 .text = [](const Row &r) { return r.product_name; }},
                {.key = QStringLiteral("invoice_no"), .header = QStringLiteral("Factura"), .hideBelow = HideBelow::Lg,
                 .text = [](const Row &r) { return orDash(r.invoice_no); }},
                {.key = QStringLiteral("customer"), .header = QStringLiteral("Cliente"), .hideBelow = HideBelow::Lg,
                 .text = [](const Row &r) { return orDash(r.customer); }},
                {.key = QStringLiteral("sell_qty"), .header = QStringLiteral("Cantidad"), .align = ColumnAlign::Right,
                 .text = [](const Row &r) { return quantityText(r.sell_qty, r.unit); },
                 .data = exportValue<Row>(&Row::sell_qty)},
                {.key = QStringLiteral("unit_sale_price"), .header = QStringLiteral("Precio unit."),
                 .align = ColumnAlign::Right, .hideBelow = HideBelow::Sm,
                 .text = [&report](const Row &r) { return report.moneyText(r.unit_sale_price); },
                 .data = exportValue<Row>(&Row::unit_sale_price)},
                {.key = QStringLiteral("subtotal"), .header = QStringLiteral("Subtotal"), .align = ColumnAlign::Right,
                 .text = [&report](const Row &r) { return report.moneyText(r.subtotal); },
                 .data = exportValue<Row>(&Row::subtotal)},
            };
        },
        parent);
}

// Names no quantity columns, since its one numeric column is money.
QWidget *makePurchasePaymentReport(AppContext &ctx, QWidget *parent)
{
    using Row = PurchasePaymentRow;
    return LineReport::create<Row>(
        ctx,
        {.objectName = QStringLiteral("PurchasePaymentReport"),
         .title = QStringLiteral("Informe de pago de compra"),
         .scopeName = QStringLiteral("purchase-payment"),
         .emptyLabel = QStringLiteral("Sin pagos de compra en el periodo."),
         .fetcher = fetcherOf(ctx, &getPurchasePaymentReport)},
        [](const LineReport &report) {
            // The date is shown with its time, unlike the product reports, which show the date
            // alone. A payment without a method still goes through paymentMethodLabel, so that
            // function decides what the cell says.
            return std::vector<RecordColumn<Row>>{
                {.key = QStringLiteral("paid_on"), .header = QStringLiteral("Fecha"),
                 .text = [](const Row &r) { return fmtDateTime(r.paid_on); }},
                {.key = QStringLiteral("ref_no"), .header = QStringLiteral("Ref. compra"), .hideBelow = HideBelow::Lg,
                 .text = [](const Row &r) { return orDash(r.ref_no); }},
                {.key = QStringLiteral("supplier"), .header = QStringLiteral("Proveedor"),
                 .text = [](const Row &r) { return orDash(r.supplier); }},
                {.key = QStringLiteral("method"), .header = QStringLiteral("Método"), .hideBelow = HideBelow::Sm,
                 .text = [](const Row &r) { return paymentMethodLabel(r.method.value_or(QString())); }},
                {.key = QStringLiteral("amount"), .header = QStringLiteral("Monto"), .align = ColumnAlign::Right,
                 .text = [&report](const Row &r) { return report.moneyText(r.amount); },
                 .data = exportValue<Row>(&Row::amount)},
            };
        },
        parent);
}

// Differs from the purchase payments in that a row can be money returned to the customer. The
// amount column handles this in its text, its colour and its exported value, so a change to one
// should be checked against the other two.
QWidget *makeSellPaymentReport(AppContext &ctx, QWidget *parent)
{
    using Row = SellPaymentRow;
    return LineReport::create<Row>(
        ctx,
        {.objectName = QStringLiteral("SellPaymentReport"),
         .title = QStringLiteral("Informe de pago de ventas"),
         .scopeName = QStringLiteral("sell-payment"),
         .emptyLabel = QStringLiteral("Sin pagos de ventas en el periodo."),
         .fetcher = fetcherOf(ctx, &getSellPaymentReport)},
        [](const LineReport &report) {
            return std::vector<RecordColumn<Row>>{
                {.key = QStringLiteral("paid_on"), .header = QStringLiteral("Fecha"),
                 .text = [](const Row &r) { return fmtDateTime(r.paid_on); }},
                {.key = QStringLiteral("invoice_no"), .header = QStringLiteral("Factura"), .hideBelow = HideBelow::Lg,
                 .text = [](const Row &r) { return orDash(r.invoice_no); }},
                {.key = QStringLiteral("customer"), .header = QStringLiteral("Cliente"),
                 .text = [](const Row &r) { return orDash(r.customer); }},
                {.key = QStringLiteral("method"), .header = QStringLiteral("Método"), .hideBelow = HideBelow::Sm,
                 .text = [](const Row &r) { return paymentMethodLabel(r.method.value_or(QString())); }},
                {.key = QStringLiteral("amount"), .header = QStringLiteral("Monto"), .align = ColumnAlign::Right,
                 .text =
                     [&report](const Row &r) {
                         // The displayed amount keeps the sign it came with; a return is marked by
                         // the added word and not by a minus.
                         const QString amount = report.moneyText(r.amount);
                         return r.is_return == 1 ? amount + QStringLiteral(" (devuelto)") : amount;
                     },
                 .data =
                     [](const Row &r, int role) -> QVariant {
                         // Money handed back goes out of the till: in a spreadsheet it counts
                         // against the payments, so it leaves as a negative figure.
                         if (role == kExportValueRole) return r.is_return == 1 ? -r.amount : r.amount;
                         // A return of 50 is thus shown in the danger colour with "(devuelto)" and
                         // exported as -50, while an ordinary payment of 50 keeps the default
                         // colour and exports 50.
                         if (role == Qt::ForegroundRole && r.is_return == 1)
                             return theme::toneColors(theme::Tone::Danger).text;
                         // Any other role gets an invalid QVariant. The lambda states its return
                         // type because its branches give a number, a colour or nothing.
                         return {};
                     }},
            };
        },
        parent);
}

} // namespace tdx
