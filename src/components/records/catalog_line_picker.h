#pragma once
// Choosing products for a document that is not a sale (a purchase, a stock move): a search box
// over a grid of the branch's products, and the chosen lines with − / + for the quantity, a unit
// cost and, when the document takes one, a line discount. One picker, two panels the owner lays
// out where it wants them (the grid on the left, the lines with the rest of the form).
//
// Pressing a tile adds the product's first variation, or one more of it when it is already a
// line; lines keep the order they were first added in. With fixed prices the cost is shown, not
// edited (stock moves use the catalogue's price).
#include "lib/pos/sale_catalog.h"

#include <QObject>

#include <memory>
#include <vector>

class QLabel;
class QListView;
class QVBoxLayout;

namespace tdx {

class Input;
class MoneyInput;

struct PickedLine {
    CatalogIndex::ProductPtr product;
    std::int64_t variationId = 0;
    double qty = 1;          // whole number ≥ 1
    double cost = 0;         // unit cost
    double discountPct = 0;  // 0–100
};

struct LinePickerOptions {
    QString searchPlaceholder;
    QString emptyLinesText;
    int gridLimit = 40;
    bool editableCost = true;
    // Lines start at the variation's purchase price (empty when the ERP gives none) rather than
    // at the sale price, which includes tax and the margin.
    bool purchaseCost = false;
    bool lineDiscount = true;
    QString currency = QStringLiteral("Q");
};

class CatalogLinePicker : public QObject {
    Q_OBJECT
public:
    CatalogLinePicker(LinePickerOptions options, QWidget *parent);

    // The products to choose from (a branch's whole catalogue); the lines stay.
    void setCatalog(std::shared_ptr<const CatalogIndex> catalog);
    QWidget *searchPanel() const { return m_searchPanel; }
    QWidget *linesPanel() const { return m_linesPanel; }
    Input *searchInput() const { return m_search; }
    QListView *grid() const { return m_grid; }

    // Positions in the catalogue of the tiles shown.
    const std::vector<int> &matches() const { return m_matches; }
    void addProduct(const CatalogIndex::ProductPtr &product);
    void addMatch(int tile);
    void setQty(std::size_t line, double qty);
    void setCost(std::size_t line, double cost);
    void setDiscount(std::size_t line, double pct);
    void removeLine(std::size_t line);
    void clearLines();
    const std::vector<PickedLine> &lines() const { return m_lines; }
    // Whether a cost field holds an ambiguous amount ("1,5"), shown with its reason.
    bool hasRefusedCost() const;

signals:
    void linesChanged();

private:
    void filter();
    void rebuildLines();
    void refreshNet(std::size_t line);

    LinePickerOptions m_options;
    std::shared_ptr<const CatalogIndex> m_catalog;
    std::vector<int> m_matches;
    std::vector<PickedLine> m_lines;
    QWidget *m_searchPanel;
    Input *m_search;
    QListView *m_grid;
    class TileModel *m_tiles;
    QWidget *m_linesPanel;
    QVBoxLayout *m_linesLayout;
    QLabel *m_empty;
    std::vector<QLabel *> m_nets;
    std::vector<QLabel *> m_qtys;
    std::vector<MoneyInput *> m_costs;  // null when the document has none
    std::vector<Input *> m_discounts;
};

} // namespace tdx
