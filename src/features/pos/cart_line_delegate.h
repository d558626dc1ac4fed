#pragma once
// Paints a ticket line (name, "{price} c/u", minus, quantity, plus, trash, line total) and turns
// clicks on its buttons into quantity changes. The name wraps to two lines and is cut in the
// middle beyond that, so "… 2 L" and "… 3 L" stay apart; the keyboard's line and button are
// ringed.
#include <QStyledItemDelegate>

class QFontMetrics;

namespace tdx {

class CartLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 68;
    enum class Part { Minus, Plus, Trash };

    using QStyledItemDelegate::QStyledItemDelegate;

    // Where a button of the row sits; tests click there.
    static QRect partRect(const QRect &row, Part part);
    // Where the name is written in a row.
    static QRect nameRect(const QRect &row, int lineHeight);
    // The name as painted in `width`: one line, or two with the second cut in the middle when
    // even two are too short.
    static QStringList nameLines(const QString &name, const QFontMetrics &metrics, int width);
    // The name's font.
    static QFont nameFont(const QFont &base);

    // The button of the keyboard's line that Space or Enter presses.
    void setKeyboardPart(Part part) { m_keyboardPart = part; }
    Part keyboardPart() const { return m_keyboardPart; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void partClicked(long long variationId, tdx::CartLineDelegate::Part part);

private:
    Part m_keyboardPart = Part::Plus;
};

} // namespace tdx
