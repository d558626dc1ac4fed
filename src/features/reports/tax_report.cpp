/*
 * Shows four tax totals and two cards with the taxes on sales and on purchases, one per line, and
 * exports the same figures. The constructor builds the widgets and then starts loading. render()
 * decodes the answer into m_figures and paints it; exportSections() reads m_figures again, so the
 * export matches what was last rendered.
 */
#include "features/reports/tax_report.h"

#include "components/reports/figure_list.h"
#include "components/reports/report_kpi.h"
#include "core/app_context.h"

#include <QGridLayout>
#include <QHBoxLayout>

namespace tdx {

namespace {

// The order matters: render() fills the KPIs by index, and exportSections() pairs each label here
// with the value at the same index.
const char *const kTaxKpis[] = {"Impuesto de salida (ventas)", "Impuesto de entrada (compras)", "Impuesto de gastos",
                             "Impuesto a pagar"};
const QString kNoTaxes = QStringLiteral("Sin impuestos en el periodo.");

QString taxName(const TaxDetailRow &row)
{
    return row.tax_name && !row.tax_name->isEmpty() ? *row.tax_name : QStringLiteral("—");
}

} // namespace

TaxReportScreen::TaxReportScreen(AppContext &ctx, QWidget *parent)
    : ReportPage(ctx,
                 {.title = QStringLiteral("Informe fiscal"),
                  .scopeName = QStringLiteral("tax"),
                  .fetcher = [api = ctx.api.get()](ReportQuery q) { return getTaxReport(*api, std::move(q)); },
                  .errors = Errors::AboveBody},
                 parent)
{
    setObjectName(QStringLiteral("TaxReport"));
    m_kpis = addKpiRow({std::begin(kTaxKpis), std::end(kTaxKpis)});
    auto *cards = new QHBoxLayout();
    cards->setSpacing(16);
    m_output = new FigureList(QStringLiteral("Impuesto de salida"), body());
    m_input = new FigureList(QStringLiteral("Impuesto de entrada"), body());
    cards->addWidget(m_output, 1);
    cards->addWidget(m_input, 1);
    bodyLayout()->addLayout(cards);
    // Comes last because render() uses the KPIs and both cards without checking that they exist.
    start();
}

ReportKpi *TaxReportScreen::kpi(const QString &label) const
{
    // Compares the whole label, case included; a label that no KPI has gives nullptr.
    for (ReportKpi *k : m_kpis)
        if (k->label() == label) return k;
    return nullptr;
}

void TaxReportScreen::render(const Json *data, bool loading)
{
    // Without data the figures fall back to a default TaxReport, so those of an earlier range
    // neither stay on screen nor reach the export.
    m_figures = data ? data->get<TaxReport>() : TaxReport{};
    const TaxReport &f = m_figures;
    using Tone = ReportKpi::Tone;
    m_kpis[0]->setValue(money(f.output_tax));
    m_kpis[1]->setValue(money(f.input_tax));
    m_kpis[2]->setValue(money(f.expense_tax));
    // Below 0 the period leaves a tax credit: good news, in green.
    m_kpis[3]->setValue(money(f.tax_diff), f.tax_diff < 0 ? Tone::Success : Tone::Accent);
    for (ReportKpi *k : m_kpis) k->setLoading(loading);
    // The card is emptied first, since render() runs again for later answers and would otherwise
    // add their taxes below the old ones. The "no taxes" text is held back while loading, when it
    // is not yet known to be true.
    const auto fill = [this, loading](FigureList *card, const std::vector<TaxDetailRow> &rows) {
        card->clearLines();
        for (const TaxDetailRow &row : rows) card->setValue(card->addLine(taxName(row)), money(row.tax_amount.value_or(0)));
        card->setLoading(loading);
        card->setEmptyText(loading ? QString() : kNoTaxes);
    };
    fill(m_output, f.output_tax_details);
    fill(m_input, f.input_tax_details);
}

std::vector<ReportSection> TaxReportScreen::exportSections() const
{
    const std::vector<ReportColumn> columns{{QStringLiteral("Concepto")}, {QStringLiteral("Monto"), true}};
    const auto line = [this](const QString &label, double value) {
        return std::vector<ReportCell>{ReportCell::of(label), ReportCell::figure(value, money(value))};
    };
    const TaxReport &f = m_figures;
    // Needs no text for an empty table, because the loop below puts in four rows whatever the
    // figures are.
    ReportSection figures{QStringLiteral("Indicadores"), columns, {}, {}};
    // Same order as kTaxKpis: tax_diff is last, as "Impuesto a pagar" is.
    const double values[] = {f.output_tax, f.input_tax, f.expense_tax, f.tax_diff};
    for (int i = 0; i < 4; ++i) figures.rows.push_back(line(QString::fromUtf8(kTaxKpis[i]), values[i]));
    const std::vector<ReportColumn> taxColumns{{QStringLiteral("Impuesto")}, {QStringLiteral("Monto"), true}};
    ReportSection output{QStringLiteral("Impuesto de salida"), taxColumns, {}, kNoTaxes};
    for (const TaxDetailRow &r : f.output_tax_details) output.rows.push_back(line(taxName(r), r.tax_amount.value_or(0)));
    ReportSection input{QStringLiteral("Impuesto de entrada"), taxColumns, {}, kNoTaxes};
    for (const TaxDetailRow &r : f.input_tax_details) input.rows.push_back(line(taxName(r), r.tax_amount.value_or(0)));
    return {figures, output, input};
}

QWidget *makeTaxReport(AppContext &ctx, QWidget *parent) { return new TaxReportScreen(ctx, parent); }

} // namespace tdx
