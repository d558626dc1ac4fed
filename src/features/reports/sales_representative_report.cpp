/*
 * Fetches the sales and expense totals for the page's current filters and shows them as four tiles
 * with a note below. ReportPage runs the fetcher and hands the result to render, which keeps the
 * totals in m_totals. The export reads that same copy, so it matches the tiles without another
 * request.
 */
#include "features/reports/sales_representative_report.h"

#include "components/reports/report_kpi.h"
#include "core/app_context.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tdx {

namespace {
// The position of each label matters: render fills the tiles by index and exportSections pairs the
// labels with its values by index. Reordering this list alone would put figures under the wrong
// labels.
const char *const kKpis[] = {"Venta neta (sin imp.)", "Venta bruta (sin imp.)", "Devoluciones", "Gastos"};
} // namespace

SalesRepresentativeReport::SalesRepresentativeReport(AppContext &ctx, QWidget *parent)
    : ReportPage(ctx,
                 {.title = QStringLiteral("Informe del agente comercial"),
                  .scopeName = QStringLiteral("sales-rep"),
                  .fetcher = [api = ctx.api.get()](ReportQuery q) { return getSalesRepresentativeReport(*api, std::move(q)); },
                  .errors = Errors::AboveBody},
                 parent)
{
    setObjectName(QStringLiteral("SalesRepresentativeReport"));
    m_kpis = addKpiRow({std::begin(kKpis), std::end(kKpis)});
    m_note = new QLabel(QStringLiteral("Totales de ventas y gastos del periodo y ubicación seleccionados. La comisión por "
                                       "agente llega en una próxima versión."),
                        body());
    m_note->setObjectName(QStringLiteral("Muted"));
    m_note->setWordWrap(true);
    bodyLayout()->addWidget(m_note);
    // Comes last because render indexes m_kpis from 0 to 3, so the tiles must exist before the
    // page starts working.
    start();
}

ReportKpi *SalesRepresentativeReport::kpi(const QString &label) const
{
    // The label must match exactly, accents and punctuation included; without a match the caller
    // gets null.
    for (ReportKpi *k : m_kpis)
        if (k->label() == label) return k;
    return nullptr;
}

QString SalesRepresentativeReport::subtitleFor(const DateRange &range) const
{
    return QStringLiteral("Totales del periodo · ") + range.start + QStringLiteral(" → ") + range.end;
}

void SalesRepresentativeReport::render(const Json *data, bool loading)
{
    // With no data the totals return to a default-constructed value, so figures from an earlier
    // result remain neither on the tiles nor in the export.
    m_totals = data ? data->get<SalesRepTotals>() : SalesRepTotals{};
    using Tone = ReportKpi::Tone;
    m_kpis[0]->setValue(money(m_totals.total_sell), Tone::Accent);
    m_kpis[1]->setValue(money(m_totals.total_sell_exc_tax));
    m_kpis[2]->setValue(money(m_totals.total_sell_return_exc_tax));
    m_kpis[3]->setValue(money(m_totals.total_expense), Tone::Danger);
    // The loading state is set separately from the values, so it reaches every tile whether or not
    // data arrived.
    for (ReportKpi *k : m_kpis) k->setLoading(loading);
}

std::vector<ReportSection> SalesRepresentativeReport::exportSections() const
{
    ReportSection figures{QStringLiteral("Totales del periodo"), {{QStringLiteral("Concepto")}, {QStringLiteral("Monto"), true}}, {}, {}};
    // Same order as kKpis; the loop below pairs the two by index, and its bound of 4 must follow
    // any change in their length.
    const double values[] = {m_totals.total_sell, m_totals.total_sell_exc_tax, m_totals.total_sell_return_exc_tax,
                             m_totals.total_expense};
    for (int i = 0; i < 4; ++i)
        figures.rows.push_back({ReportCell::of(QString::fromUtf8(kKpis[i])), ReportCell::figure(values[i], money(values[i]))});
    return {figures};
}

QWidget *makeSalesRepresentativeReport(AppContext &ctx, QWidget *parent) { return new SalesRepresentativeReport(ctx, parent); }

} // namespace tdx
