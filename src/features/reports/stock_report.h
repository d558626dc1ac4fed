#pragma once
// "Informe de stock": the stock of every branch or of one — what it is worth, how many units,
// which items run low against their own alert level and which are sold out, row by row in the
// ERP's order. No date range: it is a picture of now.
#include "components/reports/report_page.h"
#include "components/ui/record_table_model.h"
#include "lib/stock_report_figures.h"

#include <QIcon>

namespace tdx {

struct AppContext;
class ReportKpi;

class StockReportScreen : public ReportPage {
    Q_OBJECT
public:
    // The row's StockMark (as an int), under the product column.
    static constexpr int StockMarkRole = Qt::UserRole + 62;

    explicit StockReportScreen(AppContext &ctx, QWidget *parent = nullptr);

    ReportKpi *kpi(const QString &label) const;
    const RecordTableModel<ProductStockRow> *model() const { return m_model; }
    // The cell's text as the table shows it.
    QString cellText(int row, int column) const;
    const StockSummary &summary() const { return m_summary; }

protected:
    void render(const Json *data, bool loading) override;
    QString subtitleFor(const DateRange &range) const override;
    std::vector<ReportSection> exportSections() const override;

private:
    QVariant markData(const ProductStockRow &row, int role) const;

    QList<ReportKpi *> m_kpis;
    RecordTableModel<ProductStockRow> *m_model;
    std::vector<ProductStockRow> m_rows;
    StockSummary m_summary;
    QIcon m_lowIcon, m_soldOutIcon, m_noIcon;
};

QWidget *makeStockReport(AppContext &ctx, QWidget *parent);

} // namespace tdx
