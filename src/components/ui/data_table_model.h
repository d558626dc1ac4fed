#pragma once
// The model side of DataTable: column descriptions and the roles the table reads.
#include "host/json.h"

#include <QAbstractTableModel>
#include <QString>

namespace tdx {

enum class ColumnAlign {
    Left,
    Right, // right-aligned, figures of equal width: amounts, quantities
};

// Columns that give way on narrow windows.
enum class HideBelow {
    Never,
    Sm, // hidden while the window is narrower than 640 px
    Lg, // hidden while the window is narrower than 1024 px
};

bool columnHiddenAt(HideBelow rule, int windowWidth);

struct DataColumn {
    QString key;
    QString header;
    ColumnAlign align = ColumnAlign::Left;
    HideBelow hideBelow = HideBelow::Never;
};

class DataTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The row's key (an id), for finding a row again after a reload.
    static constexpr int KeyRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    virtual int columnTotal() const = 0;
    virtual DataColumn column(int index) const = 0;

    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : columnTotal(); }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Row whose KeyRole equals `key`, or -1.
    int rowOfKey(const QVariant &key) const;

protected:
    virtual QVariant cellData(int row, int column, int role) const = 0;
    // Text of a JSON member as a cell shows it: text as is, numbers as written, null as nothing.
    static QString jsonCellText(const Json &value);
};

} // namespace tdx
