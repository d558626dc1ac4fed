#pragma once
// "Productos de tendencia": the 25 best sellers of the range, best first, each with a bar of its
// units against the first's.
#include "components/reports/report_page.h"
#include "components/ui/record_table_model.h"
#include "lib/erp/stock_reports.h"

namespace tdx {

struct AppContext;
class ShareBarDelegate;

// A best seller with its place in the list (from 1).
struct RankedProduct {
    int position = 0;
    TrendingProductRow row;
};

class TrendingReportScreen : public ReportPage {
    Q_OBJECT
public:
    explicit TrendingReportScreen(AppContext &ctx, QWidget *parent = nullptr);

    const RecordTableModel<RankedProduct> *model() const { return m_model; }
    ShareBarDelegate *barDelegate() const { return m_bars; }
    QString cellText(int row, int column) const;
    static constexpr int kUnitsColumn = 3;

protected:
    void render(const Json *data, bool loading) override;
    std::vector<ReportSection> exportSections() const override;

private:
    RecordTableModel<RankedProduct> *m_model;
    ShareBarDelegate *m_bars;
    double m_largest = 0;
};

QWidget *makeTrendingReport(AppContext &ctx, QWidget *parent);

} // namespace tdx
