#pragma once
// "Informe de artículos": the catalogue of one branch or of all, with prices and stock, searched
// by name or SKU as the user types (on the rows already read; the search asks nothing of the
// server).
#include "components/reports/report_page.h"
#include "components/ui/record_table_model.h"
#include "lib/erp/commerce_records.h"

namespace tdx {

struct AppContext;
class Input;

class ArticlesReportScreen : public ReportPage {
    Q_OBJECT
public:
    explicit ArticlesReportScreen(AppContext &ctx, QWidget *parent = nullptr);

    Input *searchField() const { return m_search; }
    const RecordTableModel<ProductStockRow> *model() const { return m_model; }
    QString cellText(int row, int column) const;

protected:
    void render(const Json *data, bool loading) override;
    QString subtitleFor(const DateRange &range) const override;
    std::vector<ReportSection> exportSections() const override;

private:
    void applySearch();

    Input *m_search;
    RecordTableModel<ProductStockRow> *m_model;
    std::vector<ProductStockRow> m_all;
};

QWidget *makeArticlesReport(AppContext &ctx, QWidget *parent);

} // namespace tdx
