#pragma once
// The four paged tables of "Ventas y compras": purchases and sales by article, payments made to
// suppliers and payments received from customers. One screen class serves the four; each report
// only names its read, its columns and its empty line (line_reports.cpp).
#include "components/reports/report_page.h"
#include "components/ui/record_table_model.h"
#include "lib/erp/line_reports.h"

#include <functional>
#include <vector>

namespace tdx {

struct AppContext;

class LineReport : public ReportPage {
    Q_OBJECT
public:
    struct Definition {
        QString objectName{};  // "ProductSellReport" …
        QString title{};
        QString scopeName{};
        QString emptyLabel{};
        ReportSource::Fetcher fetcher{};
        // Columns whose export number is a quantity (whole, or up to three decimals).
        std::vector<int> quantityColumns{};
    };

    // A report over rows of type Row: `columnsOf(report)` gives its columns (they may read the
    // report's money format).
    template <typename Row, typename ColumnsOf>
    static LineReport *create(AppContext &ctx, Definition definition, ColumnsOf columnsOf, QWidget *parent)
    {
        auto *report = new LineReport(ctx, std::move(definition), parent);
        auto *model = new RecordTableModel<Row>(columnsOf(*report), {}, report);
        report->m_fill = [model](const Json *data) {
            model->setRows(data ? pagedOf<Row>(*data).data : std::vector<Row>{});
        };
        report->install(model);
        return report;
    }

    DataTableModel *model() const { return m_model; }
    // The cell's text as the table shows it.
    QString cellText(int row, int column) const;
    QString moneyText(double value) const { return money(value); }

protected:
    void render(const Json *data, bool loading) override;
    std::vector<ReportSection> exportSections() const override;

private:
    LineReport(AppContext &ctx, Definition definition, QWidget *parent);
    void install(DataTableModel *model);

    Definition m_def;
    DataTableModel *m_model = nullptr;
    std::function<void(const Json *)> m_fill;
    std::optional<PageMeta> m_meta;
};

QWidget *makeProductPurchaseReport(AppContext &ctx, QWidget *parent);
QWidget *makeProductSellReport(AppContext &ctx, QWidget *parent);
QWidget *makePurchasePaymentReport(AppContext &ctx, QWidget *parent);
QWidget *makeSellPaymentReport(AppContext &ctx, QWidget *parent);

} // namespace tdx
