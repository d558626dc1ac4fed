#pragma once
// Paints a contact's card: the title, the code under it, then the mobile and the e-mail.
#include <QStyledItemDelegate>

namespace tdx {

class ContactCardDelegate : public QStyledItemDelegate {
public:
    static constexpr int kCardHeight = 108;
    static constexpr int kMinCardWidth = 240;
    static constexpr int kGap = 12;
    using QStyledItemDelegate::QStyledItemDelegate;
    // Each card's cell, its gap included: the list shares its width between the columns.
    void setCellSize(QSize size) { m_cell = size; }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QSize m_cell{kMinCardWidth + kGap, kCardHeight + kGap};
};

} // namespace tdx
