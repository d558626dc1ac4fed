/*
 * Compares the purchases and sales of a date range in four key figures and two cards, and exports
 * the same values as three sections. Labels live in constant arrays and card values in two helper
 * functions, and they are joined by index both on screen and in the export. render() parses the
 * JSON into m_figures, which exportSections() reads later. No sum or difference is worked out
 * here: the amounts are shown as they arrived.
 */
#include "features/reports/purchase_sell_report.h"

#include "components/reports/figure_list.h"
#include "components/reports/report_kpi.h"
#include "core/app_context.h"

#include <QGridLayout>
#include <QHBoxLayout>

namespace tdx {

namespace {

// Order matters: render() fills m_kpis by position and exportSections() pairs these labels with
// kpiValues, so position 2 has to stay the difference of totals and position 3 the difference of
// amounts due.
const char *const kPurchaseSellKpis[] = {"Compras", "Ventas", "Diferencia (venta − compra)", "Diferencia por cobrar/pagar"};
const char *const kPurchaseLines[] = {"Compra total (con imp.)", "Compra total (sin imp.)", "(−) Devolución de compra",
                                      "Gastos de envío", "Compra pendiente de pago"};
const char *const kSellLines[] = {"Venta total (con imp.)", "Venta total (sin imp.)", "(−) Devolución de venta",
                                  "Gastos de envío", "Venta pendiente de cobro"};

// Values in the order of kPurchaseLines, five for five. The export uses this vector's index to
// pick the label, so a value without a label would read past that array.
std::vector<double> purchaseValues(const PurchaseSell &f)
{
    return {f.purchase.total_purchase_inc_tax, f.purchase.total_purchase_exc_tax, f.total_purchase_return,
            f.purchase.total_shipping_charges, f.purchase.purchase_due};
}

// Counterpart for kSellLines, under the same index rule. Index 2 is the sales return, whose label
// has a (−) while the value keeps the sign it came with.
std::vector<double> sellValues(const PurchaseSell &f)
{
    return {f.sell.total_sell_inc_tax, f.sell.total_sell_exc_tax, f.total_sell_return, f.sell.total_shipping_charges,
            f.sell.invoice_due};
}

} // namespace

// The fetcher holds only a bare pointer from ctx.api, so that object has to outlive the reads. The
// cards get their labels here; render() later changes just values and loading state.
PurchaseSellReport::PurchaseSellReport(AppContext &ctx, QWidget *parent)
    : ReportPage(ctx,
                 {.title = QStringLiteral("Compra y venta"),
                  .scopeName = QStringLiteral("purchase-sell"),
                  .fetcher = [api = ctx.api.get()](ReportQuery q) { return getPurchaseSell(*api, q.start_date, q.end_date, q.location_id); },
                  .errors = Errors::AboveBody},
                 parent)
{
    setObjectName(QStringLiteral("PurchaseSellReport"));
    m_kpis = addKpiRow({std::begin(kPurchaseSellKpis), std::end(kPurchaseSellKpis)});

    auto *cards = new QHBoxLayout();
    cards->setSpacing(16);
    m_purchases = new FigureList(QStringLiteral("Compras"), body());
    // Index 0, the total with tax, is the only line flagged as a total; the export makes the same
    // line bold.
    for (int i = 0; i < int(std::size(kPurchaseLines)); ++i) m_purchases->addLine(QString::fromUtf8(kPurchaseLines[i]), i == 0);
    m_sales = new FigureList(QStringLiteral("Ventas"), body());
    for (int i = 0; i < int(std::size(kSellLines)); ++i) m_sales->addLine(QString::fromUtf8(kSellLines[i]), i == 0);
    cards->addWidget(m_purchases, 1);
    cards->addWidget(m_sales, 1);
    bodyLayout()->addLayout(cards);
    start();
}

// Gives the first figure whose label matches exactly, or null. render() goes by position instead.
ReportKpi *PurchaseSellReport::kpi(const QString &label) const
{
    for (ReportKpi *k : m_kpis)
        if (k->label() == label) return k;
    return nullptr;
}

void PurchaseSellReport::render(const Json *data, bool loading)
{
    // With no data the figures fall back to an empty PurchaseSell, which also replaces what the
    // export would read.
    m_figures = data ? data->get<PurchaseSell>() : PurchaseSell{};
    const PurchaseSell &f = m_figures;
    using Tone = ReportKpi::Tone;
    m_kpis[0]->setValue(money(f.purchase.total_purchase_inc_tax));
    m_kpis[1]->setValue(money(f.sell.total_sell_inc_tax), Tone::Accent);
    // Only this figure takes the danger tone when negative, for example at −200; the difference
    // due below is set without a tone whatever its sign.
    m_kpis[2]->setValue(money(f.difference.total), f.difference.total < 0 ? Tone::Danger : Tone::None);
    m_kpis[3]->setValue(money(f.difference.due));
    for (ReportKpi *k : m_kpis) k->setLoading(loading);
    const std::vector<double> purchases = purchaseValues(f), sales = sellValues(f);
    for (int i = 0; i < int(purchases.size()); ++i) m_purchases->setValue(i, money(purchases[std::size_t(i)]));
    for (int i = 0; i < int(sales.size()); ++i) m_sales->setValue(i, money(sales[std::size_t(i)]));
    m_purchases->setLoading(loading);
    m_sales->setLoading(loading);
}

std::vector<ReportSection> PurchaseSellReport::exportSections() const
{
    const std::vector<ReportColumn> columns{{QStringLiteral("Concepto")}, {QStringLiteral("Monto"), true}};
    const auto line = [this](const QString &label, double value, bool bold = false) {
        std::vector<ReportCell> row{ReportCell::of(label), ReportCell::figure(value, money(value))};
        for (ReportCell &c : row) c.bold = bold;
        return row;
    };
    const PurchaseSell &f = m_figures;
    ReportSection figures{QStringLiteral("Indicadores"), columns, {}, {}};
    const double kpiValues[] = {f.purchase.total_purchase_inc_tax, f.sell.total_sell_inc_tax, f.difference.total, f.difference.due};
    // The literal 4 is the length of both kPurchaseSellKpis and kpiValues and must change with
    // them.
    for (int i = 0; i < 4; ++i) figures.rows.push_back(line(QString::fromUtf8(kPurchaseSellKpis[i]), kpiValues[i]));
    ReportSection purchases{QStringLiteral("Compras"), columns, {}, {}};
    const std::vector<double> pv = purchaseValues(f);
    for (std::size_t i = 0; i < pv.size(); ++i) purchases.rows.push_back(line(QString::fromUtf8(kPurchaseLines[i]), pv[i], i == 0));
    ReportSection sales{QStringLiteral("Ventas"), columns, {}, {}};
    const std::vector<double> sv = sellValues(f);
    for (std::size_t i = 0; i < sv.size(); ++i) sales.rows.push_back(line(QString::fromUtf8(kSellLines[i]), sv[i], i == 0));
    return {figures, purchases, sales};
}

QWidget *makePurchaseSellReport(AppContext &ctx, QWidget *parent) { return new PurchaseSellReport(ctx, parent); }

} // namespace tdx
