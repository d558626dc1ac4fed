#pragma once
// A DataTable model over a list of typed records, one row per record.
//
//   RecordTableModel<Sell> model({
//       {.key = "invoice_no", .header = "Factura", .text = [](const Sell &s) { return s.invoice_no; }},
//       {.key = "final_total", .header = "Total", .align = ColumnAlign::Right,
//        .text = [](const Sell &s) { return fmtMoney(s.final_total); }},
//   }, [](const Sell &s) { return QVariant::fromValue(s.id); });
#include "components/ui/data_table_model.h"

#include <functional>
#include <type_traits>
#include <vector>

namespace tdx {

template <typename Row>
struct RecordColumn {
    QString key{};
    QString header{};
    ColumnAlign align = ColumnAlign::Left;
    HideBelow hideBelow = HideBelow::Never;
    // The cell's text. For JSON rows it defaults to the member named `key`.
    std::function<QString(const Row &)> text{};
    // Any other role (colour, tooltip, icon); an invalid value leaves the default.
    std::function<QVariant(const Row &, int role)> data{};
};

template <typename Row>
class RecordTableModel : public DataTableModel {
public:
    using Column = RecordColumn<Row>;

    explicit RecordTableModel(std::vector<Column> columns, std::function<QVariant(const Row &)> rowKey = {},
                              QObject *parent = nullptr)
        : DataTableModel(parent), m_columns(std::move(columns)), m_rowKey(std::move(rowKey))
    {
    }

    void setRows(std::vector<Row> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    const std::vector<Row> &rows() const { return m_rows; }
    const Row &row(int index) const { return m_rows.at(std::size_t(index)); }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnTotal() const override { return int(m_columns.size()); }
    DataColumn column(int index) const override
    {
        const Column &c = m_columns.at(std::size_t(index));
        return {c.key, c.header, c.align, c.hideBelow};
    }

protected:
    QVariant cellData(int r, int c, int role) const override
    {
        const Row &record = m_rows.at(std::size_t(r));
        const Column &col = m_columns.at(std::size_t(c));
        if (role == KeyRole) return m_rowKey ? m_rowKey(record) : QVariant(r);
        if (col.data) {
            QVariant v = col.data(record, role);
            if (v.isValid()) return v;
        }
        if (role != Qt::DisplayRole) return {};
        if (col.text) return col.text(record);
        if constexpr (std::is_same_v<Row, Json>) {
            if (record.is_object()) {
                const auto it = record.find(col.key.toStdString());
                return it == record.end() ? QString() : jsonCellText(*it);
            }
        }
        return {};
    }

private:
    std::vector<Column> m_columns;
    std::function<QVariant(const Row &)> m_rowKey;
    std::vector<Row> m_rows;
};

using JsonTableModel = RecordTableModel<Json>;

} // namespace tdx
