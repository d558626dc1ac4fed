#pragma once
// A table of records with its loading and empty states.
//
// Loading shows eight placeholder bars; no rows shows an empty box and the empty label; otherwise
// a header and one row per record, scrolling sideways when wider than the space. Columns marked
// hideBelow give way while the window is narrower than their breakpoint; right-aligned columns
// draw figures of equal width.
#include "components/ui/data_table_model.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QTableView;

namespace tdx {

class DataTable : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Empty, Rows };
    static constexpr int kPlaceholderBars = 8;

    explicit DataTable(QWidget *parent = nullptr);

    // The model is not owned.
    void setModel(DataTableModel *model);
    DataTableModel *model() const { return m_model; }

    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    void setEmptyLabel(const QString &text);
    QString emptyLabel() const;

    State state() const;
    QTableView *view() const { return m_view; }
    QWidget *placeholder() const { return m_placeholder; }
    QWidget *emptyPane() const { return m_empty; }

    QSize sizeHint() const override;

signals:
    void rowClicked(int row);
    // Enter on a row, or the platform's activation click (usually a double click).
    void rowActivated(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void refreshState();
    void applyColumnRules();
    void fitColumns();
    void watchWindow();

    QPointer<DataTableModel> m_model;
    QPointer<QWidget> m_window;
    bool m_loading = false;
    bool m_fitPending = false;
    QWidget *m_placeholder;
    QWidget *m_empty;
    QLabel *m_emptyLabel;
    QTableView *m_view;
    QList<QMetaObject::Connection> m_modelConnections;
};

} // namespace tdx
