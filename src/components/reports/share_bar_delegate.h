#pragma once
// Paints a figure with a bar in front of it whose length is the row's share of the longest
// (the best sellers' units sold): a muted track of fixed width and, over it, the share in the
// accent colour, then the figure right-aligned as NumericDelegate draws it. The share comes from
// the model under FractionRole (0..1; 0 or none draws the empty track).
#include "components/ui/numeric_delegate.h"

#include <QRect>

namespace tdx {

class ShareBarDelegate : public NumericDelegate {
    Q_OBJECT
public:
    static constexpr int FractionRole = Qt::UserRole + 61;
    static constexpr int kTrackWidth = 140;
    static constexpr int kBarHeight = 8;
    static constexpr int kGap = 12;         // between the track and the figure
    static constexpr int kPadding = 12;     // inside the cell, both sides
    static constexpr int kTextReserve = 96; // room kept for the figure, so tracks line up

    using NumericDelegate::NumericDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The track inside `cell` beside a figure `textWidth` wide: up to kTrackWidth, shorter when
    // the cell is narrow, empty when there is no room.
    static QRect trackRect(const QRect &cell, int textWidth);
    // The filled part: the track's left part, `fraction` (clamped to 0..1) of its width.
    static QRect barRect(const QRect &cell, int textWidth, double fraction);

    // The same for a cell of the view, as paint() draws it.
    QRect trackRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    QRect barRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;

private:
    int textWidth(const QStyleOptionViewItem &option, const QModelIndex &index) const;
};

} // namespace tdx
