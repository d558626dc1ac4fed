/*
 * Draws transactions as cards in a list and turns clicks and keys into requests to open or pay
 * one. The model holds the rows, the delegate paints them straight from the model, and the view
 * decides what a click meant. Painting and hit testing share layoutActions and payRect, so the
 * clickable zones match what is drawn as long as both get the same cell and font.
 */
#include "components/records/transaction_list.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tdx {

namespace {

constexpr int kRowPad = 16;
constexpr int kRowGap = 12;
constexpr int kChipGap = 6;
constexpr int kStateChipHeight = 22;
constexpr int kPayHeight = 28;

QFont sized(const QFont &base, int px, QFont::Weight weight = QFont::Normal)
{
    // Sizes are in pixels, as are the row's fixed text offsets, so the text keeps fitting whatever
    // size the base font has.
    QFont f = base;
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

QFont titleFont(const QFont &base) { return sized(base, 14, QFont::DemiBold); }
QFont smallFont(const QFont &base) { return sized(base, 12); }
QFont chipFont(const QFont &base) { return sized(base, 12, QFont::Medium); }
QFont totalFont(const QFont &base) { return sized(base, 14, QFont::DemiBold); }
QFont payFont(const QFont &base) { return sized(base, 13, QFont::DemiBold); }

// The card is smaller than its cell, which leaves 6 pixels between neighbours: a 400 × 72 cell at
// 0,0 gives a 399 × 66 card at 0,3.
QRect cardOf(const QRect &cell) { return cell.adjusted(0, 3, -1, -3); }

// One text for both measuring and painting, so the button's width fits its label.
const QString &payText()
{
    static const QString text = QStringLiteral("Pagar");
    return text;
}

// The right-hand part laid out from the right edge: the pay button, the total, the chips.
struct Actions {
    QRect pay;
    QRect total;
    std::vector<QRect> chips;
    int left = 0;
};

// Each part takes its width and moves `right` leftwards for the next. With card.right() at 398, no
// button, a total 60 wide and one chip whose text is 40 wide: the total starts at 398 - 16 - 60 =
// 322, the chip is 56 wide and starts at 322 - 12 - 56 = 254, and `left` is 254.
Actions layoutActions(const TransactionRow &row, const QRect &cell, const QFont &font)
{
    const QRect card = cardOf(cell);
    Actions a;
    int right = card.right() - kRowPad;
    if (row.payable) {
        a.pay = TransactionRowDelegate::payRect(cell, font);
        right = a.pay.left() - kRowGap;
    }
    const int totalWidth = QFontMetrics(totalFont(font)).horizontalAdvance(row.total);
    a.total = QRect(right - totalWidth, card.top(), totalWidth, card.height());
    right = a.total.left() - kRowGap;
    const QFontMetrics cfm(chipFont(font));
    a.chips.resize(row.chips.size());
    // Placed from last to first so that they read in order, the last one next to the total. The
    // index is signed because an unsigned one would never fall below 0.
    for (int i = int(row.chips.size()) - 1; i >= 0; --i) {
        const int w = cfm.horizontalAdvance(row.chips[std::size_t(i)].label) + 16;
        a.chips[std::size_t(i)] = QRect(right - w, card.center().y() - kStateChipHeight / 2, w, kStateChipHeight);
        right -= w + kChipGap;
    }
    a.left = row.chips.empty() ? a.total.left() : a.chips.front().left();
    return a;
}

} // namespace

void TransactionRowModel::setRows(std::vector<TransactionRow> rows)
{
    // A reset makes views drop their indexes, so the current row is lost and Enter does nothing
    // until another row becomes current.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int TransactionRowModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TransactionRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size())) return {};
    const TransactionRow &r = m_rows[std::size_t(index.row())];
    // This text serves display and accessibility requests; the delegate does not use it, as it
    // reads the row itself.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return r.title + QStringLiteral(" · ") + r.subtitle;
    return {};
}

QRect TransactionRowDelegate::payRect(const QRect &rect, const QFont &font)
{
    const QRect card = cardOf(rect);
    // The label gets 14 pixels on each side: a text 36 wide makes a button 64 wide.
    const int w = QFontMetrics(payFont(font)).horizontalAdvance(payText()) + 28;
    return QRect(card.right() - kRowPad - w, card.center().y() - kPayHeight / 2, w, kPayHeight);
}

int TransactionRowDelegate::actionsLeft(const TransactionRow &row, const QRect &rect, const QFont &font)
{
    return layoutActions(row, rect, font).left;
}

void TransactionRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The cast ties the delegate to this model: behind a proxy model it yields null and nothing is
    // painted.
    const auto *model = qobject_cast<const TransactionRowModel *>(index.model());
    if (!model || index.row() >= int(model->rows().size())) return;
    const TransactionRow &row = model->rows()[std::size_t(index.row())];
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect card = cardOf(option.rect);
    const bool hover = option.state & QStyle::State_MouseOver;
    const bool focus = option.state & QStyle::State_HasFocus;
    QPainterPath frame;
    // Moved in by half a pixel so that the 1-pixel border falls on whole pixels and stays sharp
    // when antialiased.
    frame.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p->fillPath(frame, hover ? theme::kCardHover : theme::kCardBg);
    p->setPen(QPen(focus ? theme::kFocusBorder : theme::kBorder, 1));
    p->drawPath(frame);

    const Actions a = layoutActions(row, option.rect, option.font);
    const int textLeft = card.left() + kRowPad;
    // The text gets what the actions leave: with a.left at 254 and textLeft at 16 that is 226
    // pixels. On a narrow list the difference can turn negative, hence the floor of 0.
    const int textWidth = std::max(0, a.left - kRowGap - textLeft);
    const QFont tf = titleFont(option.font);
    p->setFont(tf);
    p->setPen(theme::kText);
    p->drawText(QRect(textLeft, card.top() + 11, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(tf).elidedText(row.title, Qt::ElideRight, textWidth));
    const QFont sf = smallFont(option.font);
    p->setFont(sf);
    p->setPen(theme::kMuted);
    p->drawText(QRect(textLeft, card.top() + 32, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(sf).elidedText(row.subtitle, Qt::ElideRight, textWidth));

    p->setFont(chipFont(option.font));
    for (std::size_t i = 0; i < row.chips.size(); ++i) {
        const theme::ToneColors c = theme::toneColors(row.chips[i].tone);
        const QRectF chip = QRectF(a.chips[i]).adjusted(0.5, 0.5, -0.5, -0.5);
        p->setPen(QPen(c.border, 1));
        p->setBrush(c.background);
        p->drawRoundedRect(chip, kStateChipHeight / 2.0, kStateChipHeight / 2.0);
        p->setPen(c.text);
        p->drawText(a.chips[i], Qt::AlignCenter, row.chips[i].label);
    }
    p->setFont(totalFont(option.font));
    // A tone given for the total replaces only its text colour.
    p->setPen(row.totalTone ? theme::toneColors(*row.totalTone).text : theme::kText);
    p->drawText(a.total, Qt::AlignRight | Qt::AlignVCenter, row.total);
    if (row.payable) {
        p->setPen(Qt::NoPen);
        p->setBrush(theme::kAccent);
        p->drawRoundedRect(QRectF(a.pay), 8, 8);
        p->setFont(payFont(option.font));
        p->setPen(Qt::white);
        p->drawText(a.pay, Qt::AlignCenter, payText());
    }
    // Undoes the fonts, pens and brushes set above, since the view uses the same painter for the
    // next row.
    p->restore();
}

QSize TransactionRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The height must cover the fixed text offsets used in paint: 3 + 32 + 18 + 3 = 56 pixels at
    // least.
    return {320, kRowHeight};
}

TransactionList::TransactionList(QWidget *parent) : QListView(parent), m_model(new TransactionRowModel(this))
{
    setModel(m_model);
    setItemDelegate(new TransactionRowDelegate(this));
    // The view may take one row's size for all, which holds because sizeHint ignores the index.
    setUniformItemSizes(true);
    setMouseTracking(true);
    // Nothing gets selected, but the current index still moves, and keyPressEvent works from that.
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::PointingHandCursor);
}

void TransactionList::setRows(std::vector<TransactionRow> rows) { m_model->setRows(std::move(rows)); }

// A point in viewport coordinates, just inside the card's left padding, where a click opens the
// detail.
QPoint TransactionList::openPoint(int row) const
{
    const QRect r = visualRect(m_model->index(row));
    return {r.left() + kRowPad + 4, r.center().y()};
}

// `row` must exist, as it indexes the rows directly. For a row that cannot be paid the point lies
// 2 pixels inside the actions zone, where a click does nothing.
QPoint TransactionList::payPoint(int row) const
{
    const QRect r = visualRect(m_model->index(row));
    const TransactionRow &tx = m_model->rows()[std::size_t(row)];
    if (tx.payable) return TransactionRowDelegate::payRect(r, font()).center();
    return {TransactionRowDelegate::actionsLeft(tx, r, font()) + 2, r.center().y()};
}

// The x position splits the row in two: with the actions starting at 254, a release at 253 opens
// the detail, while one at 254 asks to pay, or does nothing if the row is not payable.
void TransactionList::mouseReleaseEvent(QMouseEvent *event)
{
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) return;
    const TransactionRow &tx = m_model->rows()[std::size_t(index.row())];
    const QRect r = visualRect(index);
    // The chips, the total and the button belong to paying: pressing them never opens the detail.
    if (event->position().x() >= TransactionRowDelegate::actionsLeft(tx, r, font())) {
        if (tx.payable) emit payRequested(index.row());
        return;
    }
    emit openRequested(index.row());
}

void TransactionList::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex index = currentIndex();
    // Enter is used up here when a row is current. Other keys, such as the arrows that move the
    // current row, go on to the base class.
    if (index.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        emit openRequested(index.row());
        return;
    }
    QListView::keyPressEvent(event);
}

} // namespace tdx
