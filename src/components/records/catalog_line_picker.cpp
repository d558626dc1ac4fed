/*
 * Keeps a list of picked products and draws it in two panels: a searchable grid of tiles and the
 * rows of chosen lines. A pressed tile goes from addMatch() to addProduct(), which raises the
 * quantity of a line with the same variation or appends a new one. m_lines holds the figures,
 * while the net, quantity, cost and discount vectors point at the widgets of each row by the same
 * index. Adding or removing a line therefore rebuilds all rows, whereas a change of figure updates
 * its row in place. Changes are announced through linesChanged.
 */
#include "components/records/catalog_line_picker.h"

#include "components/ui/input.h"
#include "components/ui/money_input.h"
#include "components/ui/theme_colors.h"
#include "lib/erp/catalog.h"
#include "lib/money.h"
#include "lib/money_format.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tdx {

// Rows of the grid as positions into a shared catalog. The products are not copied; holding the
// catalog here keeps them alive while the view draws them.
class TileModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // Catalog and positions change together inside one reset: old positions against a new catalog
    // would name other products or run past its end.
    void reset(std::shared_ptr<const CatalogIndex> catalog, std::vector<int> positions)
    {
        beginResetModel();
        m_catalog = std::move(catalog);
        m_positions = std::move(positions);
        endResetModel();
    }
    // A flat list: rows have no children, so a valid parent reports 0.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_positions.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const Product *p = product(index.row());
        if (!p) return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return p->name;
        if (role == Qt::UserRole) return p->sku.value_or(QString());
        return {};
    }
    // Returns null without a catalog or for a row out of range, which data() turns into an empty
    // value.
    const Product *product(int row) const
    {
        if (!m_catalog || row < 0 || row >= int(m_positions.size())) return nullptr;
        return &m_catalog->at(std::size_t(m_positions[std::size_t(row)]));
    }

private:
    std::shared_ptr<const CatalogIndex> m_catalog;
    std::vector<int> m_positions;
};

namespace {

constexpr QSize kPickerTile(168, 64);

// Paints a tile as a rounded card with the name above and the SKU below. Hover and keyboard focus
// are drawn by hand, since the base class's painting is not called.
class TileDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // A 168 by 64 tile leaves a 162 by 58 card, so neighbouring cards stand 6 pixels apart.
        // The text area inside it is 142 by 42.
        const QRect card = option.rect.adjusted(3, 3, -3, -3);
        QPainterPath frame;
        // Half a pixel inwards puts the 1-pixel outline on pixel centres, where smoothing does not
        // blur its straight edges over two pixels.
        frame.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p->fillPath(frame, option.state & QStyle::State_MouseOver ? theme::kCardHover : theme::kCardBg);
        p->setPen(QPen(option.state & QStyle::State_HasFocus ? theme::kFocusBorder : theme::kBorder, 1));
        p->drawPath(frame);
        const QRect text = card.adjusted(10, 8, -10, -8);
        QFont name = option.font;
        name.setPixelSize(13);
        name.setWeight(QFont::DemiBold);
        p->setFont(name);
        p->setPen(theme::kText);
        const QFontMetrics fm(name);
        p->drawText(QRect(text.left(), text.top(), text.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(index.data().toString(), Qt::ElideRight, text.width()));
        QFont small = option.font;
        small.setPixelSize(11);
        p->setFont(small);
        p->setPen(theme::kMuted);
        const QString sku = index.data(Qt::UserRole).toString();
        if (!sku.isEmpty())
            p->drawText(QRect(text.left(), text.bottom() - 16, text.width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(small).elidedText(sku, Qt::ElideRight, text.width()));
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return kPickerTile; }
};

// A cost or a percentage as the field shows it: the decimals typed (up to four), no trailing zeros.
QString trimmedDecimalText(double value)
{
    // At four decimals 12.5 is first "12.5000" and ends as "12.5"; 10 is "10.0000" and ends as
    // "10". The match must reach the end of the text and takes the point with it, so the zero in
    // "10" stays.
    return QString::number(value, 'f', kTypedAmountDecimals).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

// A line discount in percent; a comma counts as the decimal point here (it is no amount).
double readDecimal(const QString &text)
{
    // "12,5" gives 12.5. Text with both marks, such as "1,250.5", turns into "1.250.5", which is
    // no number and gives 0, as do empty text and infinity.
    bool ok = false;
    const double v = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

QToolButton *smallButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(28, 28);
    return b;
}

} // namespace

// The picker is no widget itself: it makes two panels as children of `parent` and leaves their
// placing to the owner. The options are fixed from here on, and rebuildLines() reads them for each
// row it makes.
CatalogLinePicker::CatalogLinePicker(LinePickerOptions options, QWidget *parent) : QObject(parent), m_options(std::move(options))
{
    m_searchPanel = new QWidget(parent);
    auto *sl = new QVBoxLayout(m_searchPanel);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(10);
    m_search = new Input(QStringLiteral("search"), m_options.searchPlaceholder, m_searchPanel);
    m_search->setObjectName(QStringLiteral("PickerSearch"));
    m_search->setClearButtonEnabled(true);
    sl->addWidget(m_search);
    m_tiles = new TileModel(this);
    m_grid = new QListView(m_searchPanel);
    m_grid->setObjectName(QStringLiteral("PickerGrid"));
    m_grid->setModel(m_tiles);
    m_grid->setItemDelegate(new TileDelegate(m_grid));
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setFlow(QListView::LeftToRight);
    m_grid->setWrapping(true);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setMovement(QListView::Static);
    // Tiles share one fixed size, so the view need not measure each row of a long catalog.
    m_grid->setUniformItemSizes(true);
    m_grid->setGridSize(kPickerTile);
    m_grid->setMouseTracking(true);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->viewport()->setAutoFillBackground(false);
    m_grid->viewport()->setCursor(Qt::PointingHandCursor);
    sl->addWidget(m_grid, 1);
    connect(m_grid, &QListView::clicked, this, [this](const QModelIndex &index) { addMatch(index.row()); });
    connect(m_grid, &QListView::activated, this, [this](const QModelIndex &index) { addMatch(index.row()); });
    connect(m_search, &QLineEdit::textChanged, this, &CatalogLinePicker::filter);

    m_linesPanel = new QWidget(parent);
    auto *ll = new QVBoxLayout(m_linesPanel);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(6);
    m_empty = new QLabel(m_options.emptyLinesText, m_linesPanel);
    m_empty->setObjectName(QStringLiteral("Muted"));
    ll->addWidget(m_empty);
    m_linesLayout = new QVBoxLayout();
    m_linesLayout->setSpacing(6);
    ll->addLayout(m_linesLayout);
    rebuildLines();
}

// Replaces the products on offer and applies the present search to them. Lines already picked stay
// as they are, with the product and cost they were added with.
void CatalogLinePicker::setCatalog(std::shared_ptr<const CatalogIndex> catalog)
{
    m_catalog = std::move(catalog);
    filter();
}

// m_matches and the model are refreshed together, because addMatch() looks up the pressed row in
// m_matches. Without a catalog both end up empty.
void CatalogLinePicker::filter()
{
    m_matches.clear();
    if (m_catalog) {
        CatalogIndex::Filter f;
        f.search = m_search->text();
        f.limit = m_options.gridLimit;
        m_matches = m_catalog->filter(f);
    }
    m_tiles->reset(m_catalog, m_matches);
}

// `tile` is a row of the grid, not a catalog position: row 2 with matches {4, 9, 15} adds the
// product at position 15.
void CatalogLinePicker::addMatch(int tile)
{
    if (!m_catalog || tile < 0 || tile >= int(m_matches.size())) return;
    addProduct(m_catalog->shared()[std::size_t(m_matches[std::size_t(tile)])]);
}

// A variation has at most one line here, so picking a product twice gives quantity 2 and not a
// second row. The match is on the first variation's id, not on the product pointer, so it still
// holds after the catalog is replaced.
void CatalogLinePicker::addProduct(const CatalogIndex::ProductPtr &product)
{
    if (!product) return;
    const std::optional<ProductVariationRow> variation = firstVariation(*product);
    if (!variation) return;  // nothing to stock
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].variationId == variation->id) {
            // setQty() already emits linesChanged, so this path returns without emitting it again.
            setQty(i, m_lines[i].qty + 1);
            return;
        }
    }
    // The starting cost is the variation's default purchase price, or 0 when it has none, if
    // purchase costs are asked for; otherwise it is the product's price.
    const double cost = m_options.purchaseCost ? variation->default_purchase_price.value_or(0) : productPrice(*product);
    m_lines.push_back({product, variation->id, 1, cost, 0});
    rebuildLines();
    emit linesChanged();
}

// Whole units, at least one: 2.9 becomes 2, and the minus button on a quantity of 1 leaves 1. A
// line therefore goes away through removeLine() or clearLines(), not by counting down.
void CatalogLinePicker::setQty(std::size_t line, double qty)
{
    if (line >= m_lines.size()) return;
    m_lines[line].qty = std::max(1.0, std::floor(qty));
    m_qtys[line]->setText(QString::number(m_lines[line].qty, 'f', 0));
    refreshNet(line);
    emit linesChanged();
}

// Negative, infinite and NaN costs become 0. The null test is needed because a row with a fixed
// cost has no input and stores null in m_costs.
void CatalogLinePicker::setCost(std::size_t line, double cost)
{
    if (line >= m_lines.size()) return;
    m_lines[line].cost = std::isfinite(cost) && cost > 0 ? cost : 0;
    // A figure set from outside shows in the field; one being typed is left as typed.
    if (line < m_costs.size() && m_costs[line] && !m_costs[line]->hasFocus()) m_costs[line]->setText(trimmedDecimalText(m_lines[line].cost));
    refreshNet(line);
    emit linesChanged();
}

// Limits the figure to 0 to 100, so 120 becomes 100 and NaN becomes 0. While the field has focus
// its text is left alone, or typing "12." would lose the point at once; the field catches up when
// editing finishes.
void CatalogLinePicker::setDiscount(std::size_t line, double pct)
{
    if (line >= m_lines.size()) return;
    m_lines[line].discountPct = std::clamp(std::isfinite(pct) ? pct : 0.0, 0.0, 100.0);
    if (line < m_discounts.size() && m_discounts[line] && !m_discounts[line]->hasFocus())
        m_discounts[line]->setText(m_lines[line].discountPct > 0 ? trimmedDecimalText(m_lines[line].discountPct) : QString());
    refreshNet(line);
    emit linesChanged();
}

// Callers need this because a refused text leaves no trace in the line, whose cost may simply read
// 0. Null entries, from rows with a fixed cost, are passed over.
bool CatalogLinePicker::hasRefusedCost() const
{
    return std::any_of(m_costs.begin(), m_costs.end(), [](const MoneyInput *c) { return c && c->refused(); });
}

// Lines after the removed one move down an index, and the rebuild gives their buttons the new one.
void CatalogLinePicker::removeLine(std::size_t line)
{
    if (line >= m_lines.size()) return;
    m_lines.erase(m_lines.begin() + std::ptrdiff_t(line));
    rebuildLines();
    emit linesChanged();
}

void CatalogLinePicker::clearLines()
{
    m_lines.clear();
    rebuildLines();
    emit linesChanged();
}

// The third factor is the percentage still to pay: a discount of 15 passes 85. Without a discount
// the label is filled but hidden, as the net would only repeat cost times quantity.
void CatalogLinePicker::refreshNet(std::size_t line)
{
    if (line >= m_nets.size()) return;
    const PickedLine &l = m_lines[line];
    const double net = mulCost(l.cost, l.qty, 100 - l.discountPct);
    m_nets[line]->setText(QStringLiteral("Neto: ") + fmtMoney(net, m_options.currency));
    m_nets[line]->setVisible(l.discountPct > 0);
}

// Recreates the rows from m_lines. The handlers below capture the line's index by value, so this
// must follow every insertion or removal; otherwise a button would act on a neighbouring line.
void CatalogLinePicker::rebuildLines()
{
    while (QLayoutItem *item = m_linesLayout->takeAt(0)) {
        // Later: the button pressed to get here may be one of these.
        if (QWidget *w = item->widget()) {
            // Hidden at once because the deletion waits for the event loop, and the old rows would
            // otherwise show beside the new ones until then.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // These point into the rows just discarded, so they are emptied before anything can reach a
    // widget about to be deleted.
    m_nets.clear();
    m_qtys.clear();
    m_costs.clear();
    m_discounts.clear();
    m_empty->setVisible(m_lines.empty());
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const PickedLine &l = m_lines[i];
        auto *row = new QFrame(m_linesPanel);
        row->setObjectName(QStringLiteral("DetailLine"));
        auto *rl = new QVBoxLayout(row);
        rl->setContentsMargins(10, 6, 6, 6);
        rl->setSpacing(4);
        auto *top = new QHBoxLayout();
        auto *name = new QLabel(l.product->name, row);
        name->setObjectName(QStringLiteral("DetailName"));
        name->setMinimumWidth(80);
        top->addWidget(name, 1);
        auto *minus = smallButton(QStringLiteral("−"), QStringLiteral("LineMinus"), row);
        // Symbols only: assistive technology reads these names instead.
        minus->setAccessibleName(QStringLiteral("Una unidad menos de ") + l.product->name);
        auto *qty = new QLabel(QString::number(l.qty, 'f', 0), row);
        qty->setObjectName(QStringLiteral("LineQty"));
        qty->setMinimumWidth(28);
        qty->setAlignment(Qt::AlignCenter);
        auto *plus = smallButton(QStringLiteral("+"), QStringLiteral("LinePlus"), row);
        plus->setAccessibleName(QStringLiteral("Una unidad más de ") + l.product->name);
        top->addWidget(minus);
        top->addWidget(qty);
        top->addWidget(plus);
        QWidget *costField = nullptr;
        MoneyInput *costInput = nullptr;
        Input *discountInput = nullptr;
        if (m_options.editableCost) {
            auto *cost = new MoneyInput(row);
            cost->setObjectName(QStringLiteral("LineCost"));
            cost->setPlaceholderText(QStringLiteral("Costo"));
            cost->setToolTip(QStringLiteral("Costo"));
            // No cost known yet: the field stays empty for the person to type, never a made-up 0.
            cost->setText(l.cost > 0 ? trimmedDecimalText(l.cost) : QString());
            cost->setFixedWidth(90);
            // Commas group thousands ("1,250.5"); an ambiguous text is refused under the line and
            // keeps the document from being sent.
            connect(cost, &QLineEdit::textEdited, this, [this, i](const QString &text) {
                if (i >= m_lines.size()) return;
                const double typed = readTypedAmount(text).value.value_or(0);
                m_lines[i].cost = typed > 0 ? typed : 0;  // the field keeps the text as typed
                refreshNet(i);
                emit linesChanged();
            });
            costField = cost;
            costInput = cost;
        } else {
            auto *cost = new QLabel(fmtMoney(l.cost, m_options.currency), row);
            cost->setObjectName(QStringLiteral("Muted"));
            costField = cost;
        }
        top->addWidget(costField);
        if (m_options.lineDiscount) {
            auto *discount = new Input(row);
            discount->setObjectName(QStringLiteral("LineDiscount"));
            discount->setPlaceholderText(QStringLiteral("0"));
            discount->setToolTip(QStringLiteral("Descuento por línea (%)"));
            discount->setText(l.discountPct > 0 ? trimmedDecimalText(l.discountPct) : QString());
            discount->setFixedWidth(56);
            connect(discount, &QLineEdit::textEdited, this, [this, i](const QString &text) { setDiscount(i, readDecimal(text)); });
            // Hiding a row takes the focus from its field and can finish the editing after the
            // line has gone from m_lines, hence the bound test.
            connect(discount, &QLineEdit::editingFinished, discount, [this, i, discount] {
                // Show the clamped figure once the field is left.
                if (i < m_lines.size()) discount->setText(m_lines[i].discountPct > 0 ? trimmedDecimalText(m_lines[i].discountPct) : QString());
            });
            top->addWidget(discount);
            discountInput = discount;
        }
        auto *remove = smallButton(QStringLiteral("✕"), QStringLiteral("LineRemove"), row);
        remove->setAccessibleName(QStringLiteral("Quitar ") + l.product->name);
        remove->setToolTip(QStringLiteral("Quitar"));
        top->addWidget(remove);
        rl->addLayout(top);
        // The reason for a refused cost gets its own place below the row, so showing it does not
        // squeeze the name and the buttons.
        if (costInput) rl->addWidget(costInput->reasonLabel());
        auto *net = new QLabel(row);
        net->setObjectName(QStringLiteral("Muted"));
        net->setAlignment(Qt::AlignRight);
        rl->addWidget(net);
        m_linesLayout->addWidget(row);
        // All four vectors grow once per row, with null where a row has no such input, so index i
        // means the same line in each of them.
        m_nets.push_back(net);
        m_qtys.push_back(qty);
        m_costs.push_back(costInput);
        m_discounts.push_back(discountInput);
        connect(minus, &QToolButton::clicked, this, [this, i] { setQty(i, m_lines[i].qty - 1); });
        connect(plus, &QToolButton::clicked, this, [this, i] { setQty(i, m_lines[i].qty + 1); });
        connect(remove, &QToolButton::clicked, this, [this, i] { removeLine(i); });
        // Called after the push, since refreshNet() ignores an index that m_nets does not hold
        // yet.
        refreshNet(i);
    }
}

} // namespace tdx
