/*
 * Builds the product catalog screen and keeps its list in step with the branch catalog, the stock
 * report, the search, the pickers and the chosen branches. Changes to these end in refreshList,
 * which picks the page to show from the present state, filters the index and hands the model
 * positions plus stock totals. The totals in m_sum are kept between calls, so code that changes
 * the entries or the branch choice must reset them first. Opening a card hands its product to the
 * dialog, whose save signal starts a new catalog read.
 */
#include "components/ui/form_label.h"
#include "features/products/products_screen.h"

#include "components/records/transaction_list_panel.h"
#include "components/ui/button.h"
#include "components/ui/error_state.h"
#include "components/ui/filter_picker.h"
#include "components/ui/input.h"
#include "components/ui/photo_cache.h"
#include "core/app_context.h"
#include "features/products/product_card_delegate.h"
#include "features/products/product_dialog.h"
#include "features/products/product_list_model.h"
#include "features/products/product_reads.h"
#include "host/async.h"
#include "lib/erp/catalog.h"
#include "lib/pos/branch_catalog.h"
#include "lib/query_client.h"
#include "lib/query_keys.h"
#include "lib/session.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace tdx {

namespace {

// In milliseconds: 30 * 60 * 1000 = 1,800,000. Categories and brands use it as their stale time.
constexpr std::int64_t kThirtyMinutes = 30 * 60 * 1000;

// After a save: a refresh already going on may have read the list before the change, so a new
// one follows it rather than joining it.
QCoro::Task<> refreshAfterWrite(QPointer<BranchCatalog> catalog)
{
    // The catalog can be destroyed while this coroutine is suspended, so the QPointer is tested
    // again after the wait.
    if (catalog && catalog->refreshing()) co_await catalog->settled();
    if (catalog) co_await catalog->refresh();
}

QPushButton *toggleChip(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QStringLiteral("TabChip"));
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::TabFocus);
    b->setCheckable(true);
    return b;
}

} // namespace

ProductsScreen::ProductsScreen(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("ProductsScreen"));
    // One cache serves both the card delegate and the dialog, so it has to exist before either is
    // built.
    m_photos = new PhotoCache(ctx.http.get(), this);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(32, 28, 32, 20);
    lay->setSpacing(14);

    m_newProduct = new Button(QStringLiteral("Nuevo producto"), Button::Variant::Primary);
    m_newProduct->setIconName(QStringLiteral("add"));
    lay->addWidget(screenHeading(QStringLiteral("Productos"), QStringLiteral("Catálogo e inventario actual."), m_newProduct, this));

    auto *tools = new QHBoxLayout();
    tools->setSpacing(10);
    m_search = new Input(QStringLiteral("search"), QStringLiteral("Buscar producto o SKU…"), this);
    m_search->setObjectName(QStringLiteral("ProductSearch"));
    m_search->setClearButtonEnabled(true);
    m_search->setMaximumWidth(420);
    m_categoryPicker = new FilterPicker(QStringLiteral("Categoría"), this);
    m_brandPicker = new FilterPicker(QStringLiteral("Marca"), this);
    for (FilterPicker *p : {m_categoryPicker, m_brandPicker}) {
        p->setFocusAfterClose(m_search);
        p->hide();  // shown once it has options
    }
    tools->addWidget(m_search, 1);
    tools->addWidget(m_categoryPicker);
    tools->addWidget(m_brandPicker);
    tools->addStretch();
    lay->addLayout(tools);

    // Branch toggles, only when the session has more than one branch.
    m_locationBar = new QWidget(this);
    auto *chips = new QHBoxLayout(m_locationBar);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(6);
    auto *chipsLabel = new QLabel(QStringLiteral("Sucursales:"), m_locationBar);
    chipsLabel->setObjectName(QStringLiteral("Muted"));
    chips->addWidget(chipsLabel);
    const QVector<AuthLocation> locations = ctx.business().locations();
    if (locations.size() > 1) {
        for (const AuthLocation &l : locations) {
            QPushButton *chip = toggleChip(l.name, m_locationBar);
            chip->setAccessibleName(QStringLiteral("Sucursal %1").arg(l.name));
            // The id is copied because the lambda outlives both the loop variable and the local
            // list of branches.
            const long long id = l.id;
            connect(chip, &QPushButton::clicked, this, [this, id] { toggleLocation(id); });
            chips->addWidget(chip);
            // Chips and ids are parallel lists: refreshChips pairs them by position, so they must
            // grow together.
            m_locationChips.push_back(chip);
            m_locationIds.push_back(id);
        }
        m_allLocations = toggleChip(QStringLiteral("Todas"), m_locationBar);
        // This chip is an action and holds no state of its own: a click empties the choice, and
        // refreshChips shows it only while some branch is chosen.
        m_allLocations->setCheckable(false);
        connect(m_allLocations, &QPushButton::clicked, this, &ProductsScreen::clearLocations);
        chips->addWidget(m_allLocations);
    }
    chips->addStretch();
    m_locationBar->setVisible(locations.size() > 1);
    lay->addWidget(m_locationBar);

    m_body = new QStackedWidget(this);
    m_model = new ProductListModel(this);
    m_list = new QListView(m_body);
    m_list->setObjectName(QStringLiteral("ProductCards"));
    // Cards flow left to right and wrap; every card has the same size, so the view lays out
    // tens of thousands of them without asking each one.
    m_list->setViewMode(QListView::ListMode);
    m_list->setFlow(QListView::LeftToRight);
    m_list->setWrapping(true);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMovement(QListView::Static);
    m_list->setUniformItemSizes(true);
    m_list->setGridSize(QSize(ProductCardDelegate::kCardWidth + ProductCardDelegate::kGap,
                              ProductCardDelegate::kCardHeight + ProductCardDelegate::kGap));
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ProductCardDelegate(m_photos, m_list));
    m_list->setAccessibleName(QStringLiteral("Productos"));
    m_body->addWidget(m_list);

    m_errorPage = new QWidget(m_body);
    auto *el = new QVBoxLayout(m_errorPage);
    el->setContentsMargins(0, 12, 0, 0);
    m_error = new ErrorState(m_errorPage);
    // Runs only on a retry, by which time the constructor has set the catalog and the stock
    // observer used here. The loading page goes up first; the signals of the new reads then let
    // refreshList decide what replaces it.
    m_error->setRetry([this] {
        setState(State::Loading);
        if (m_catalog) spawn(m_catalog->refresh());
        m_stock->refetch();
    });
    el->addWidget(m_error);
    el->addStretch();
    m_body->addWidget(m_errorPage);

    m_empty = new QLabel(QStringLiteral("Sin productos que coincidan."), m_body);
    m_empty->setObjectName(QStringLiteral("Muted"));
    m_empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_empty->setContentsMargins(0, 48, 0, 0);
    m_body->addWidget(m_empty);
    lay->addWidget(m_body, 1);

    m_dialog = new ProductDialog(this, ctx, m_photos);

    // The whole catalog, every branch: the counter's index, read page by page in the background.
    m_catalog = ctx.catalogs->of(kAllLocations, ctx.session->tenant());
    // These signals can share one slot because refreshList works everything out from the catalog's
    // present state and not from which signal came. Cards can therefore appear as soon as the
    // index holds something, before the whole read has settled.
    connect(m_catalog, &BranchCatalog::changed, this, &ProductsScreen::refreshList);
    connect(m_catalog, &BranchCatalog::settledChanged, this, &ProductsScreen::refreshList);
    connect(m_catalog, &BranchCatalog::progressChanged, this, &ProductsScreen::refreshList);

    // The fetchers capture the client and not the screen, since the cache may still be running
    // them after the screen is gone.
    ErpClient *api = ctx.api.get();
    QueryClient &qc = *ctx.queryClient;
    QueryOptions stock;
    // No automatic retries for the stock report: the cards are usable without it, and the retry
    // button of the error page fetches it again.
    stock.retry = 0;
    m_stock = qc.observe(keys::stockAll(), [api] { return fetchStockJson(api); }, this, stock);
    connect(m_stock, &QueryObserver::changed, this, &ProductsScreen::refreshStock);
    QueryOptions taxonomy;
    taxonomy.staleTimeMs = kThirtyMinutes;
    m_categories = qc.observe(keys::categories(), [api] { return fetchCategoriesJson(api); }, this, taxonomy);
    m_brands = qc.observe(keys::brands(), [api] { return fetchBrandsJson(api); }, this, taxonomy);
    connect(m_categories, &QueryObserver::changed, this, &ProductsScreen::refreshTaxonomy);
    connect(m_brands, &QueryObserver::changed, this, &ProductsScreen::refreshTaxonomy);

    connect(m_search, &QLineEdit::textChanged, this, &ProductsScreen::refreshList);
    connect(m_categoryPicker, &FilterPicker::selectionChanged, this, &ProductsScreen::refreshList);
    connect(m_brandPicker, &FilterPicker::selectionChanged, this, &ProductsScreen::refreshList);
    connect(m_newProduct, &QPushButton::clicked, m_dialog, &ProductDialog::openNew);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &i) { openProduct(i.row()); });
    connect(m_list, &QListView::activated, this, [this](const QModelIndex &i) { openProduct(i.row()); });
    // The delegate paints from the cache, so a photo that arrives later needs a repaint of the
    // viewport; qOverload<> picks the update() that takes no arguments.
    connect(m_photos, &PhotoCache::photoReady, m_list->viewport(), qOverload<>(&QWidget::update));
    connect(m_dialog, &ProductDialog::saved, this, [this] {
        // The stock report is invalidated by the dialog's write; the catalog is read again.
        spawn(refreshAfterWrite(m_catalog));
        m_search->setFocus();
    });

    // The observers may already hold cached data, for which no further change signal need come, so
    // the first fill is done by hand. refreshStock also runs refreshList, which gives the screen
    // its first state before the catalog is asked to freshen itself.
    refreshTaxonomy();
    refreshStock();
    m_catalog->ensureFresh();
    refreshChips();
}

void ProductsScreen::refreshTaxonomy()
{
    // Either query's signal rebuilds both lists. A list still without data stays empty and keeps
    // its picker hidden. Categories carry their depth from flattenCategories, while brands are
    // flat and use level 0.
    std::vector<FilterOption> categories, brands;
    if (m_categories->hasData())
        for (const CategoryOption &c : flattenCategories(readableRecordsOf<Category>(m_categories->data())))
            categories.push_back({QVariant::fromValue<qlonglong>(c.id), c.name, c.level});
    if (m_brands->hasData())
        for (const Brand &b : readableRecordsOf<Brand>(m_brands->data()))
            brands.push_back({QVariant::fromValue<qlonglong>(b.id), b.name, 0});
    m_categoryPicker->setVisible(!categories.empty());
    m_brandPicker->setVisible(!brands.empty());
    m_categoryPicker->setOptions(std::move(categories));
    m_brandPicker->setOptions(std::move(brands));
}

void ProductsScreen::refreshStock()
{
    const std::optional<std::int64_t> at = m_stock->hasData() ? m_stock->updatedAt() : std::nullopt;
    // Observers also signal when the data itself has not moved. The entries are parsed again only
    // if the report's time differs from the last one, or if there is a report but no sum. With no
    // report before or now, both times are empty and only the list is refreshed.
    if (at == m_entriesAt && (m_sum || !at)) {
        refreshList();
        return;
    }
    m_entriesAt = at;
    m_entries = at ? stockEntriesOf(m_stock->data()) : std::vector<StockEntry>{};
    // Dropping the sum makes refreshList add up the new entries, as it builds totals only when
    // there are none.
    m_sum.reset();
    refreshList();
}

void ProductsScreen::toggleLocation(long long locationId)
{
    // Adds the branch if absent, removes it if present. From {3}, toggling 5 gives {3, 5}, then
    // toggling 3 gives {5}, and toggling 5 again gives an empty choice, the same state that
    // clearLocations sets.
    const auto it = std::find(m_chosen.begin(), m_chosen.end(), locationId);
    if (it == m_chosen.end()) m_chosen.push_back(locationId);
    else m_chosen.erase(it);
    // The totals were summed over the previous choice, so they must go before refreshList runs or
    // the cards would keep the old figures.
    m_sum.reset();
    refreshChips();
    refreshList();
}

void ProductsScreen::clearLocations()
{
    m_chosen.clear();
    m_sum.reset();
    refreshChips();
    refreshList();
}

void ProductsScreen::refreshChips()
{
    for (std::size_t i = 0; i < m_locationChips.size(); ++i) {
        const bool on = std::find(m_chosen.begin(), m_chosen.end(), m_locationIds[i]) != m_chosen.end();
        // A click has already flipped the checkable button by itself; setting it from m_chosen
        // keeps that list the one source of truth.
        m_locationChips[i]->setChecked(on);
        setChosen(m_locationChips[i], on);
    }
    if (m_allLocations) m_allLocations->setVisible(!m_chosen.empty());
}

void ProductsScreen::refreshList()
{
    if (!m_catalog) return;
    // Holding the shared pointer keeps this index alive for the whole call, and the model receives
    // the same one that its positions were computed from.
    const std::shared_ptr<const CatalogIndex> index = m_catalog->index();
    if (index->empty()) {
        // With nothing in the index there are three outcomes: settled with a failure shows the
        // error, settled after a refresh shows the empty page, and anything else counts as
        // loading. A failure while products are already held does not reach this branch, so the
        // list stays up.
        if (m_catalog->settledNow() && m_catalog->lastFailure()) {
            m_error->setError(m_catalog->lastFailure());
            setState(State::Error);
        } else if (m_catalog->settledNow() && m_catalog->refreshedAt()) {
            m_model->setProducts(index, {}, m_sum, m_ctx.business().currencySymbol());
            setState(State::Empty);
        } else {
            // Progress signals can come many times during a load; the test avoids resetting the
            // model on each of them.
            if (!m_model->placeholders()) m_model->showPlaceholders(kPlaceholderCards);
            setState(State::Loading);
        }
        return;
    }
    // The stock chips wait for the report; the cards do not.
    if (!m_sum && m_stock->hasData()) m_sum = std::make_shared<const StockByProduct>(stockByProduct(m_entries, m_chosen));
    ProductListFilter filter;
    filter.search = m_search->text();  // as typed, spaces included
    if (const QVariant c = m_categoryPicker->selected(); c.isValid()) filter.categoryId = c.toLongLong();
    if (const QVariant b = m_brandPicker->selected(); b.isValid()) filter.brandId = b.toLongLong();
    // An empty choice leaves this off, so products without stock entries are not held back by it.
    filter.onlyPresent = !m_chosen.empty();
    // The filter needs a map to refer to even before the report arrives. The model still gets the
    // null m_sum, so its stock roles stay invalid and do not read as zero.
    static const StockByProduct kNone;
    std::vector<int> rows = filterProducts(*index, filter, m_sum ? *m_sum : kNone);
    // Taken now because the next statement moves rows away.
    const bool empty = rows.empty();
    m_model->setProducts(index, std::move(rows), m_sum, m_ctx.business().currencySymbol());
    setState(empty ? State::Empty : State::List);
}

void ProductsScreen::setState(State state)
{
    m_state = state;
    switch (state) {
    // Loading and List share a page, since the placeholders are rows of the same model and view.
    case State::Loading:
    case State::List: m_body->setCurrentWidget(m_list); break;
    case State::Error: m_body->setCurrentWidget(m_errorPage); break;
    case State::Empty: m_body->setCurrentWidget(m_empty); break;
    }
}

void ProductsScreen::openProduct(int row)
{
    // Null for a placeholder card, so a click during loading opens nothing. Otherwise the pointer
    // leads into the index the model holds, and is used only for this call.
    const Product *p = m_model->productAt(row);
    if (!p) return;
    m_dialog->openEdit(*p);
}

QWidget *makeProductsScreen(AppContext &ctx, QWidget *parent) { return new ProductsScreen(ctx, parent); }

} // namespace tdx
