#pragma once
// "Productos": the whole catalog as cards with their stock over the chosen branches, a search,
// category and brand filters, branch chips, and the dialog that creates or edits a product.
//
// The catalog is the counter's index read for every branch at once (all its pages, parsed off
// the interface thread and kept in a snapshot), so a keystroke filters 50 000 products in place.
#include "lib/pos/branch_catalog.h"
#include "lib/product_stock.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

namespace tdx {

struct AppContext;
class BranchCatalog;
class Button;
class ErrorState;
class FilterPicker;
class Input;
class PhotoCache;
class ProductDialog;
class ProductListModel;
class QueryObserver;

class ProductsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPlaceholderCards = 9;
    explicit ProductsScreen(AppContext &ctx, QWidget *parent = nullptr);

    enum class State { Loading, Error, Empty, List };
    State state() const { return m_state; }

    Button *newProductButton() const { return m_newProduct; }
    Input *searchInput() const { return m_search; }
    FilterPicker *categoryPicker() const { return m_categoryPicker; }
    FilterPicker *brandPicker() const { return m_brandPicker; }
    QWidget *locationBar() const { return m_locationBar; }
    // One toggle per branch of the session, in its order; none with a single branch.
    const std::vector<QPushButton *> &locationChips() const { return m_locationChips; }
    QPushButton *allLocationsChip() const { return m_allLocations; }
    QListView *list() const { return m_list; }
    ProductListModel *model() const { return m_model; }
    ErrorState *errorState() const { return m_error; }
    QLabel *emptyLabel() const { return m_empty; }
    ProductDialog *dialog() const { return m_dialog; }
    QueryObserver *stockQuery() const { return m_stock; }
    BranchCatalog *catalog() const { return m_catalog; }

    // The chosen branches (empty: all).
    const std::vector<long long> &chosenLocations() const { return m_chosen; }
    void toggleLocation(long long locationId);
    void clearLocations();
    // Opens the dialog on a card's product.
    void openProduct(int row);

private:
    void refreshTaxonomy();
    void refreshStock();
    void refreshList();
    void refreshChips();
    void setState(State state);

    AppContext &m_ctx;
    QPointer<BranchCatalog> m_catalog;
    PhotoCache *m_photos;
    Button *m_newProduct;
    Input *m_search;
    FilterPicker *m_categoryPicker, *m_brandPicker;
    QWidget *m_locationBar;
    std::vector<QPushButton *> m_locationChips;
    std::vector<long long> m_locationIds;
    QPushButton *m_allLocations = nullptr;
    QStackedWidget *m_body;
    QListView *m_list;
    ProductListModel *m_model;
    QWidget *m_errorPage;
    ErrorState *m_error;
    QLabel *m_empty;
    ProductDialog *m_dialog;
    QueryObserver *m_stock, *m_categories, *m_brands;
    State m_state = State::Loading;

    std::vector<long long> m_chosen;
    // The stock report read once per answer; the sum redone when the branches change.
    std::vector<StockEntry> m_entries;
    std::optional<std::int64_t> m_entriesAt;
    std::shared_ptr<const StockByProduct> m_sum;
};

QWidget *makeProductsScreen(AppContext &ctx, QWidget *parent);

} // namespace tdx
