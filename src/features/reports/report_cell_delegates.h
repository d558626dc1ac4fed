#pragma once
// Cells of the contact and register reports that plain text cannot show: a name followed by a
// greyed detail, and a status chip. Both keep the cell's text in Qt::DisplayRole (what the export
// and the column width read) and take their extra parts from the roles below.
#include "components/ui/theme_colors.h"

#include <QStyledItemDelegate>

namespace tdx {

// The leading part of the cell's text drawn in the ordinary colour; the rest of the text (after
// it) in grey. Without this role the whole text is ordinary.
inline constexpr int kLeadTextRole = Qt::UserRole + 60;
// The chip's tone (int of theme::Tone) for StatusChipDelegate.
inline constexpr int kChipToneRole = Qt::UserRole + 61;

class MutedTailDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class StatusChipDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace tdx
