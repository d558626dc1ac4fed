#pragma once
// "Compra y venta": purchases against sales of the range, with what is still to be paid and
// collected.
#include "components/reports/report_page.h"
#include "lib/erp/reports.h"

namespace tdx {

struct AppContext;
class FigureList;
class ReportKpi;

class PurchaseSellReport : public ReportPage {
    Q_OBJECT
public:
    explicit PurchaseSellReport(AppContext &ctx, QWidget *parent = nullptr);

    ReportKpi *kpi(const QString &label) const;
    FigureList *purchasesCard() const { return m_purchases; }
    FigureList *salesCard() const { return m_sales; }

protected:
    void render(const Json *data, bool loading) override;
    std::vector<ReportSection> exportSections() const override;

private:
    QList<ReportKpi *> m_kpis;
    FigureList *m_purchases;
    FigureList *m_sales;
    PurchaseSell m_figures;
};

QWidget *makePurchaseSellReport(AppContext &ctx, QWidget *parent);

} // namespace tdx
