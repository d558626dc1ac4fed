#pragma once
// The back office's list of transactions (sales, purchases): one painted row per transaction
// with its title and subtitle on the left and, on the right, its chips, its total and "Pagar"
// when something is owed. Pressing the right-hand part asks to pay (or does nothing when paid);
// pressing elsewhere asks to open the transaction.
#include "components/ui/theme_colors.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <cstdint>
#include <optional>
#include <vector>

namespace tdx {

struct Chip {
    QString label;
    theme::Tone tone = theme::Tone::Muted;
    bool operator==(const Chip &) const = default;
};

struct TransactionRow {
    std::int64_t id = 0;
    QString title, subtitle;
    std::vector<Chip> chips;
    QString total;  // already formatted
    // Money going out (an expense) is drawn in the tone's colour; none: the usual text colour.
    std::optional<theme::Tone> totalTone;
    bool payable = false;
    bool operator==(const TransactionRow &) const = default;
};

class TransactionRowModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setRows(std::vector<TransactionRow> rows);
    const std::vector<TransactionRow> &rows() const { return m_rows; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    std::vector<TransactionRow> m_rows;
};

class TransactionRowDelegate : public QStyledItemDelegate {
public:
    static constexpr int kRowHeight = 64;
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Where the right-hand part (chips, total, "Pagar") begins in a row drawn in `rect`.
    static int actionsLeft(const TransactionRow &row, const QRect &rect, const QFont &font);
    // The "Pagar" button of a payable row.
    static QRect payRect(const QRect &rect, const QFont &font);
};

class TransactionList : public QListView {
    Q_OBJECT
public:
    explicit TransactionList(QWidget *parent = nullptr);
    void setRows(std::vector<TransactionRow> rows);
    const std::vector<TransactionRow> &rows() const { return m_model->rows(); }
    // The rectangle of the row and the point to press for each intent, for tests and keyboard use.
    QPoint openPoint(int row) const;
    QPoint payPoint(int row) const;

signals:
    void openRequested(int row);
    void payRequested(int row);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TransactionRowModel *m_model;
};

} // namespace tdx
