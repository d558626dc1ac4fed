/*
 * Answers the view's questions about headers and cells from what a subclass supplies: column
 * descriptions and cell values. Requests outside the current rows or columns get an empty value
 * and never reach the subclass. Alignment comes from the column unless a cell brings its own.
 */
#include "components/ui/data_table_model.h"

namespace tdx {

// The limits are exclusive: an Sm column is hidden at 639 px and shown at 640.
bool columnHiddenAt(HideBelow rule, int windowWidth)
{
    switch (rule) {
    case HideBelow::Never: return false;
    case HideBelow::Sm: return windowWidth < 640;
    case HideBelow::Lg: return windowWidth < 1024;
    }
    return false;
}

QVariant DataTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnTotal()) return {};
    const DataColumn c = column(section);
    if (role == Qt::DisplayRole) return c.header;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (c.align == ColumnAlign::Right ? Qt::AlignRight : Qt::AlignLeft));
    return {};
}

QVariant DataTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnTotal()) return {};
    if (role == Qt::TextAlignmentRole) {
        // A cell may override its column's alignment; an invalid answer means it has no wish of
        // its own.
        const QVariant own = cellData(index.row(), index.column(), role);
        if (own.isValid()) return own;
        return QVariant::fromValue(Qt::AlignVCenter
                                   | (column(index.column()).align == ColumnAlign::Right ? Qt::AlignRight : Qt::AlignLeft));
    }
    return cellData(index.row(), index.column(), role);
}

// Scans from the top through data(), so the cost grows with the row count and the first of several
// equal keys wins. The key is read from column 0.
int DataTableModel::rowOfKey(const QVariant &key) const
{
    for (int r = 0; r < rowCount(); ++r)
        if (index(r, 0).data(KeyRole) == key) return r;
    return -1;
}

QString DataTableModel::jsonCellText(const Json &value)
{
    if (value.is_null()) return {};
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("Sí") : QStringLiteral("No");
    // Numbers, arrays and objects keep their JSON form, so 12.5 reads "12.5" with no local
    // formatting.
    return QString::fromStdString(value.dump());
}

} // namespace tdx
