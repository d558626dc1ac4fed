/*
 * Runs one register's sale screen: it lays out the catalog and the ticket, then joins them to a
 * SaleTicket that holds the cart, the customer and the payment state. Cashier actions become
 * ticket calls started with spawn; the ticket answers with signals, and refreshTicket,
 * refreshFigures and showMessages repaint from its state. Catalog changes go through
 * onCatalogChanged, which stores the branch's current index, hands it to both product models and
 * filters again. Widgets must exist before the connections, and the connections before the first
 * reads, because handlers touch widgets directly. Most actions end by returning the keyboard to
 * the visible scan box.
 */
#include "features/pos/pos_sale.h"

#include "components/ui/button.h"
#include "components/ui/filter_picker.h"
#include "components/ui/icon.h"
#include "components/ui/input.h"
#include "components/ui/modal.h"
#include "components/ui/select.h"
#include "components/ui/spinner.h"
#include "core/app_context.h"
#include "features/pos/cart_line_delegate.h"
#include "features/pos/cart_model.h"
#include "features/pos/customer_bar.h"
#include "features/pos/customer_dialog.h"
#include "features/pos/held_sales_button.h"
#include "features/pos/close_register_modal.h"
#include "features/pos/payment_modal.h"
#include "components/ui/photo_cache.h"
#include "features/pos/product_grid_model.h"
#include "features/pos/product_row_delegate.h"
#include "features/pos/product_tile_delegate.h"
#include "host/async.h"
#include "host/printing/printer_bridge.h"
#include "lib/erp/catalog.h"
#include "lib/erp/users.h"
#include "lib/error_text.h"
#include "lib/money.h"
#include "lib/config.h"
#include "lib/money_format.h"
#include "lib/pos/branch_catalog.h"
#include "lib/pos/checkout.h"
#include "lib/pos/pos_keys.h"
#include "lib/pos/pos_store.h"
#include "lib/query_keys.h"
#include "lib/secure_store.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QRegularExpression>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace tdx {

namespace {

// In milliseconds, the unit staleTimeMs takes: 30 * 60 * 1000 = 1 800 000.
constexpr std::int64_t kThirtyMinutes = 30 * 60 * 1000;

// Sets the stale time and leaves the other query options at their defaults; onReservedKeyChanged
// adds its own gcTimeMs to the result.
QueryOptions readOptions(std::int64_t staleMs)
{
    QueryOptions o;
    o.staleTimeMs = staleMs;
    return o;
}

// Reads a query's answer as typed rows. A null observer, a read without data yet and an answer
// that is not an array all give an empty list, so the refresh methods can run before anything has
// arrived.
template <typename T>
std::vector<T> listOf(const QueryObserver *q)
{
    std::vector<T> out;
    if (!q || !q->hasData() || !q->data().is_array()) return out;
    for (const Json &row : q->data()) {
        // Each row is converted on its own: one that does not fit T is dropped and the rest of the
        // list is still offered.
        try {
            out.push_back(row.get<T>());
        } catch (const std::exception &) {
        }
    }
    return out;
}

// Icon button of the header, 36 by 36 with a 20 pixel icon. The object name set here is a default:
// buildHeader replaces it for the drawer and report buttons, after this returns.
QToolButton *headerButton(const QString &icon, const QString &tip, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("PosHeaderButton"));
    b->setIcon(materialIcon(icon, 20, QColor(0xe6, 0xe8, 0xee), QColor(0x4a, 0x52, 0x63)));
    b->setIconSize(QSize(20, 20));
    b->setToolTip(tip);
    b->setAccessibleName(tip);  // icon only: the name is not left to the tooltip
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(36, 36);
    return b;
}

// Buttons of the sale screen take the keyboard only by Tab: a click leaves it in the scan box, so
// the next scan is never typed into a button.
template <typename B>
B *clickOnly(B *button)
{
    // With TabFocus a mouse click does not move the keyboard focus, while Tab still reaches the
    // button. Returning the button lets callers chain, as in clickOnly(x)->hide().
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// Fetchers run outside the screen: they capture services and values only.
QueryFetcher jsonOf(std::function<QCoro::Task<Json>()> f) { return f; }

// 48000 → "48 000".
QString groupedCount(int n)
{
    QString digits = QString::number(n);
    // Works from the right, so an inserted space does not shift the positions still to be visited.
    // 1234567 has 7 digits: at 4 gives "1234 567", at 1 gives "1 234 567", then -2 ends the loop.
    // Three digits or fewer start at 0 or below and stay as they are.
    for (int at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(' '));
    return digits;
}

} // namespace

// The ticket is created in the initializer list because the body needs it at once: the cart model
// points into its cart and the header shows its register's location. m_catalog starts as an empty
// index, not a null pointer, since applyFilter dereferences it without a check.
PosSale::PosSale(AppContext &ctx, OpenRegister reg, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_ticket(new SaleTicket(ctx, std::move(reg), this)),
      m_tenant(ctx.session->tenant()), m_catalog(std::make_shared<const CatalogIndex>())
{
    setObjectName(QStringLiteral("PosSale"));
    m_photos = new PhotoCache(ctx.http.get(), this);
    m_gridModel = new ProductGridModel(this);
    m_dropdownModel = new ProductGridModel(this);
    // The model is given the address of the ticket's own cart, not a second list of lines. It has
    // to be told when the cart changes, which refreshTicket does with reload().
    m_cartModel = new CartModel(&m_ticket->cart(), this);
    m_cartModel->setCurrencySymbol(ctx.business().currencySymbol());
    // Comes before the connections and reads below: the catalog, query and ticket handlers write
    // to labels, lists and dialogs without checking that they exist.
    buildUi();

    // The branch's whole catalog: what is known now paints at once; the snapshot and the
    // server's pages merge in as they arrive, without touching the search, scroll or cart.
    m_branch = ctx.catalogs->of(locationId(), m_tenant);
    // Connected before ensureFresh is called, so a signal the catalog sends during that call is
    // not missed.
    connect(m_branch, &BranchCatalog::changed, this, &PosSale::onCatalogChanged);
    connect(m_branch, &BranchCatalog::progressChanged, this, &PosSale::refreshCatalogProgress);
    connect(m_branch, &BranchCatalog::settledChanged, this, &PosSale::onCatalogChanged);
    connect(m_branch, &BranchCatalog::saveProblemChanged, this, &PosSale::refreshCatalogNotice);
    auto *staleCheck = new QTimer(this);
    // Checks at least every five minutes, sooner when the catalog goes stale sooner. A stale limit
    // of 60 000 ms gives a tick a minute; one of an hour is capped to 300 000 ms. The cap also
    // keeps the value within an int.
    staleCheck->setInterval(int(std::min<std::int64_t>(kCatalogStaleMs, 5 * 60 * 1000)));
    connect(staleCheck, &QTimer::timeout, m_branch, &BranchCatalog::ensureFresh);
    staleCheck->start();
    m_branch->ensureFresh();
    refreshCatalogProgress();
    refreshCatalogNotice();
    // Starts the queries and applies what they already hold. The three calls after it paint the
    // first state by hand, because the signals report only later changes.
    observeReads();
    onCatalogChanged();
    refreshTicket();
    showMessages();
}

PosSale::~PosSale() = default;

// ---- layout ------------------------------------------------------------------------------

void PosSale::buildUi()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 12, 16, 12);
    root->setSpacing(10);
    root->addLayout(buildHeader());
    auto *body = new QHBoxLayout();
    body->setSpacing(14);
    body->addWidget(buildCatalogColumn(), 1);
    body->addWidget(buildTicketColumn(), 0);
    root->addLayout(body, 1);

    // The dialogs are made before connectTicket, which connects their signals to the ticket. They
    // are children of this screen and are reused for each sale, not built per opening.
    m_payment = new PaymentModal(this);
    m_closeModal = new CloseRegisterModal(this);
    m_reportModal = new RegisterReportModal(this);
    buildCancelConfirm();
    buildQuantityEditor();
    m_payment->setCurrencySymbol(m_ctx.business().currencySymbol());

    // Wiring comes last in the layout work: these methods use the pickers, lists, buttons and
    // dialogs created above.
    connectCatalog();
    connectTicket();
    installShortcuts();
    // Tab goes from the scan box straight to the ticket's lines (the hidden box is skipped).
    QWidget::setTabOrder(m_search, m_counterSearch);
    QWidget::setTabOrder(m_counterSearch, m_cartView);
}

// The branch, the customer, held sales, the grid toggle and closing the register.
QLayout *PosSale::buildHeader()
{
    auto *header = new QHBoxLayout();
    header->setSpacing(10);
    auto *pin = new IconLabel(QStringLiteral("storefront"), 20, this);
    header->addWidget(pin);
    auto *location = new QLabel(m_ticket->openRegister().locationName, this);
    // The location's name is data. Without this QLabel would guess the format, and a name that
    // looks like markup would be rendered instead of shown as written.
    location->setTextFormat(Qt::PlainText);
    location->setObjectName(QStringLiteral("PosLocation"));
    header->addWidget(location);
    m_customerBar = new CustomerBar(m_ctx, this);
    header->addWidget(m_customerBar);
    m_heldChip = new QLabel(this);
    m_heldChip->setObjectName(QStringLiteral("Pill"));
    // Hidden until refreshTicket finds that the ticket carries the id of a held sale; its text is
    // set there too.
    m_heldChip->hide();
    header->addWidget(m_heldChip);
    header->addStretch(1);
    m_held = new HeldSalesButton(m_ctx, locationId(), this);
    header->addWidget(m_held);
    m_gridToggle = headerButton(QStringLiteral("grid_view"), QStringLiteral("Ocultar productos"), this);
    header->addWidget(m_gridToggle);
    m_drawerBtn = headerButton(QStringLiteral("point_of_sale"), QStringLiteral("Abrir cajón"), this);
    m_drawerBtn->setObjectName(QStringLiteral("PosDrawerButton"));
    m_drawerBtn->hide();  // until the device's setting has been read
    header->addWidget(m_drawerBtn);
    // The X report without starting a close: what the register holds so far, to look at or print.
    m_xReportBtn = headerButton(QStringLiteral("receipt_long"), QStringLiteral("Corte X (F6)"), this);
    m_xReportBtn->setObjectName(QStringLiteral("PosXReportButton"));
    // headerButton used the tooltip as the accessible name. This one replaces it, so that the
    // shortcut in "Corte X (F6)" is not part of the button's name.
    m_xReportBtn->setAccessibleName(QStringLiteral("Corte X"));
    header->addWidget(m_xReportBtn);
    m_closeBtn = headerButton(QStringLiteral("lock"), QStringLiteral("Cerrar caja"), this);
    header->addWidget(m_closeBtn);
    return header;
}

// The scan box, the filters and the product grid (with its loading and no-match pages).
QWidget *PosSale::buildCatalogColumn()
{
    // Everything on the catalog side hangs from this one widget, so setGridVisible can hide the
    // scan box, filters and grid together. The counter's own scan box is in the ticket column for
    // that reason.
    m_catalogColumn = new QWidget(this);
    auto *cat = new QVBoxLayout(m_catalogColumn);
    cat->setContentsMargins(0, 0, 0, 0);
    cat->setSpacing(8);
    m_search = new Input(QStringLiteral("qr_code_scanner"), QStringLiteral("Buscar producto o escanear código…"), m_catalogColumn);
    m_search->setObjectName(QStringLiteral("PosSearch"));
    m_search->setClearButtonEnabled(true);
    m_search->setToolTip(QStringLiteral("Buscar producto o escanear código (F2)"));
    m_search->setAccessibleName(QStringLiteral("Buscar producto o escanear código"));
    cat->addWidget(m_search);
    m_catalogProgress = new QLabel(m_catalogColumn);
    m_catalogProgress->setObjectName(QStringLiteral("Muted"));
    m_catalogProgress->hide();
    cat->addWidget(m_catalogProgress);
    m_catalogNotice = new QLabel(m_catalogColumn);
    m_catalogNotice->setObjectName(QStringLiteral("WarningText"));
    // The text comes from the catalog's saveProblem, so it is shown literally and not interpreted
    // as rich text.
    m_catalogNotice->setTextFormat(Qt::PlainText);
    m_catalogNotice->setWordWrap(true);
    m_catalogNotice->hide();
    cat->addWidget(m_catalogNotice);

    m_filterRow = new QWidget(m_catalogColumn);
    auto *filters = new QHBoxLayout(m_filterRow);
    filters->setContentsMargins(0, 0, 0, 0);
    filters->setSpacing(8);
    m_categoryPicker = new FilterPicker(QStringLiteral("Categoría"), m_filterRow);
    m_brandPicker = new FilterPicker(QStringLiteral("Marca"), m_filterRow);
    m_clearFilters = new Button(QStringLiteral("Limpiar"), Button::Variant::Ghost, Button::Size::Sm, m_filterRow);
    clickOnly(m_clearFilters)->hide();
    filters->addWidget(m_categoryPicker);
    filters->addWidget(m_brandPicker);
    filters->addWidget(m_clearFilters);
    filters->addStretch(1);
    // Stays hidden until refreshTaxonomy has at least one category or brand to offer.
    m_filterRow->hide();
    cat->addWidget(m_filterRow);

    // The order in which pages are added is their index: 0 loading, 1 the grid, 2 no matches.
    // refreshGridPage selects them by those numbers, so a page added in between must be matched
    // there.
    m_gridStack = new QStackedWidget(m_catalogColumn);
    auto *loading = new QWidget(m_gridStack);
    auto *ll = new QVBoxLayout(loading);
    ll->addStretch();
    ll->addWidget(new Spinner(28, loading), 0, Qt::AlignHCenter);
    auto *lt = new QLabel(QStringLiteral("Cargando catálogo de la sucursal…"), loading);
    lt->setObjectName(QStringLiteral("Muted"));
    ll->addWidget(lt, 0, Qt::AlignHCenter);
    ll->addStretch();
    m_gridStack->addWidget(loading);
    m_grid = new QListView(m_gridStack);
    m_grid->setObjectName(QStringLiteral("ProductGrid"));
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setMovement(QListView::Static);
    // Tells the view that the tiles share one size, so it need not measure each item. The grid
    // receives the filter's rows without a limit, which can be the whole branch catalog.
    m_grid->setUniformItemSizes(true);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setGridSize(QSize(ProductTileDelegate::kTileWidth + ProductTileDelegate::kGap,
                              ProductTileDelegate::kTileHeight + ProductTileDelegate::kGap));
    m_grid->setMouseTracking(true);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setFocusPolicy(Qt::NoFocus);  // the scan box keeps the keyboard
    m_grid->setModel(m_gridModel);
    m_grid->setItemDelegate(new ProductTileDelegate(m_photos, m_grid));
    m_gridStack->addWidget(m_grid);
    auto *noMatches = new QWidget(m_gridStack);
    auto *nl = new QVBoxLayout(noMatches);
    nl->addStretch();
    nl->addWidget(new IconLabel(QStringLiteral("search_off"), 36, noMatches), 0, Qt::AlignHCenter);
    m_noMatches = new QLabel(QStringLiteral("Sin productos que coincidan."), noMatches);
    m_noMatches->setObjectName(QStringLiteral("Muted"));
    nl->addWidget(m_noMatches, 0, Qt::AlignHCenter);
    nl->addStretch();
    m_gridStack->addWidget(noMatches);
    cat->addWidget(m_gridStack, 1);
    return m_catalogColumn;
}

// Price group and agent, the counter's scan box with its drop-down, the lines, the messages,
// the total and the actions.
QWidget *PosSale::buildTicketColumn()
{
    // Between 360 and 420 pixels wide while the products are shown. setGridVisible lifts the upper
    // bound when they are hidden, so that the ticket can fill the screen.
    m_ticketColumn = new QFrame(this);
    m_ticketColumn->setObjectName(QStringLiteral("Card"));
    m_ticketColumn->setMinimumWidth(360);
    m_ticketColumn->setMaximumWidth(420);
    auto *t = new QVBoxLayout(m_ticketColumn);
    t->setContentsMargins(14, 14, 14, 14);
    t->setSpacing(8);
    auto *selectors = new QHBoxLayout();
    m_priceGroupSelect = new Select(m_ticketColumn);
    // Both selectors start hidden; refreshPriceGroups and refreshAgents show them once their lists
    // have entries, so a business without price groups or users sees no empty box.
    m_priceGroupSelect->hide();
    m_agentSelect = new Select(m_ticketColumn);
    m_agentSelect->hide();
    selectors->addWidget(m_priceGroupSelect, 1);
    selectors->addWidget(m_agentSelect, 1);
    t->addLayout(selectors);

    m_counterSearch = new Input(QStringLiteral("qr_code_scanner"), QStringLiteral("Buscar producto o escanear código…"), m_ticketColumn);
    m_counterSearch->setObjectName(QStringLiteral("PosCounterSearch"));
    m_counterSearch->setClearButtonEnabled(true);
    m_counterSearch->setToolTip(QStringLiteral("Buscar producto o escanear código (F2)"));
    m_counterSearch->setAccessibleName(QStringLiteral("Buscar producto o escanear código"));
    // The second scan box, used while the products are hidden. It mirrors the text of m_search,
    // which is the one applyFilter reads.
    m_counterSearch->hide();
    t->addWidget(m_counterSearch);
    m_dropdown = new QListView(m_ticketColumn);
    m_dropdown->setObjectName(QStringLiteral("ProductDropdown"));
    m_dropdown->setModel(m_dropdownModel);
    m_dropdown->setItemDelegate(new ProductRowDelegate(m_dropdown));
    m_dropdown->setUniformItemSizes(true);
    m_dropdown->setFocusPolicy(Qt::NoFocus);  // the arrows move its highlight from the search box
    m_dropdown->setSelectionMode(QAbstractItemView::SingleSelection);
    // Room for six rows plus 4 pixels; further matches, up to kDropdownLimit, are reached by
    // scrolling. moveDropdownHighlight scrolls the highlighted row into view.
    m_dropdown->setMaximumHeight(6 * ProductRowDelegate::kRowHeight + 4);
    m_dropdown->hide();
    t->addWidget(m_dropdown);
    m_counterNoMatches = new QLabel(QStringLiteral("Sin productos que coincidan."), m_ticketColumn);
    m_counterNoMatches->setObjectName(QStringLiteral("Muted"));
    m_counterNoMatches->hide();
    t->addWidget(m_counterNoMatches);

    // The stretch of 1 gives spare height to the lines, which keeps the total and the actions at
    // the bottom of the column.
    t->addWidget(buildCartStack(), 1);
    addCheckoutRows(t);
    return m_ticketColumn;
}

// The ticket's lines, or an empty ticket offering to reprint the last receipt.
QWidget *PosSale::buildCartStack()
{
    // Page 0 is the empty ticket and page 1 the lines; refreshTicket picks one by whether the cart
    // has lines.
    m_cartStack = new QStackedWidget(m_ticketColumn);
    auto *empty = new QWidget(m_cartStack);
    auto *el = new QVBoxLayout(empty);
    el->addStretch();
    auto *cartIcon = new IconLabel(QStringLiteral("shopping_cart"), 40, empty);
    el->addWidget(cartIcon, 0, Qt::AlignHCenter);
    auto *emptyText = new QLabel(QStringLiteral("Agrega productos para iniciar la venta."), empty);
    emptyText->setObjectName(QStringLiteral("Muted"));
    el->addWidget(emptyText, 0, Qt::AlignHCenter);
    m_reprintBtn = new Button(QStringLiteral("Reimprimir último ticket"), Button::Variant::Ghost, Button::Size::Sm, empty);
    m_reprintBtn->setIconName(QStringLiteral("print"));
    // Offered by refreshTicket when the cart is empty and the ticket still has a last receipt.
    clickOnly(m_reprintBtn)->hide();
    el->addWidget(m_reprintBtn, 0, Qt::AlignHCenter);
    el->addStretch();
    m_cartStack->addWidget(empty);
    m_cartView = new QListView(m_cartStack);
    m_cartView->setObjectName(QStringLiteral("CartList"));
    m_cartView->setModel(m_cartModel);
    m_cartDelegate = new CartLineDelegate(m_cartView);
    m_cartView->setItemDelegate(m_cartDelegate);
    // Tab reaches the lines; the arrows choose one, +/- and Delete change it (see eventFilter).
    m_cartView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_cartView->setFocusPolicy(Qt::TabFocus);
    m_cartView->setAccessibleName(QStringLiteral("Carrito"));
    // The keys for quantities and removal are taken in eventFilter before the list sees them;
    // without the filter the list would treat them as ordinary navigation or typing.
    m_cartView->installEventFilter(this);
    m_cartView->setFrameShape(QFrame::NoFrame);
    m_cartStack->addWidget(m_cartView);
    return m_cartStack;
}

// Under the lines: the success and error messages, the customer warning, the total, suspend and
// charge, and cancelling the sale.
void PosSale::addCheckoutRows(QVBoxLayout *t)
{
    // Success text, change and print button share this row. showMessages hides the row when there
    // is no success text, and the other two go with it.
    m_successRow = new QWidget(m_ticketColumn);
    auto *sr = new QHBoxLayout(m_successRow);
    sr->setContentsMargins(0, 0, 0, 0);
    m_successLabel = new QLabel(m_successRow);
    m_successLabel->setObjectName(QStringLiteral("SuccessText"));
    m_successLabel->setWordWrap(true);
    sr->addWidget(m_successLabel, 1);
    // The change stays in sight after the dialog closes, until the cashier has handed it over.
    m_changeLabel = new QLabel(m_successRow);
    m_changeLabel->setObjectName(QStringLiteral("ChangeText"));
    m_changeLabel->hide();
    sr->addWidget(m_changeLabel);
    m_printBtn = clickOnly(new Button(QStringLiteral("Imprimir"), Button::Variant::Ghost, Button::Size::Sm, m_successRow));
    m_printBtn->setObjectName(QStringLiteral("PrintReceipt"));
    m_printBtn->setIconName(QStringLiteral("print"));
    sr->addWidget(m_printBtn);
    m_successRow->hide();
    t->addWidget(m_successRow);
    m_errorLabel = new QLabel(m_ticketColumn);
    m_errorLabel->setObjectName(QStringLiteral("ErrorText"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->hide();
    t->addWidget(m_errorLabel);
    // Fixed text whose visibility refreshTicket controls: shown when there are lines but no
    // customer.
    m_needCustomer = new QLabel(QStringLiteral("Selecciona un cliente."), m_ticketColumn);
    m_needCustomer->setObjectName(QStringLiteral("WarningText"));
    m_needCustomer->hide();
    t->addWidget(m_needCustomer);

    auto *totalRow = new QHBoxLayout();
    auto *totalCaption = new QLabel(QStringLiteral("Total"), m_ticketColumn);
    totalCaption->setObjectName(QStringLiteral("PosTotalCaption"));
    m_totalLabel = new QLabel(m_ticketColumn);
    m_totalLabel->setObjectName(QStringLiteral("PosTotal"));
    totalRow->addWidget(totalCaption);
    totalRow->addStretch(1);
    totalRow->addWidget(m_totalLabel);
    t->addLayout(totalRow);
    auto *actions = new QHBoxLayout();
    m_suspendBtn = new Button(QStringLiteral("Suspender"), Button::Variant::Outline, Button::Size::Lg, m_ticketColumn);
    m_suspendBtn->setIconName(QStringLiteral("pause_circle"));
    m_suspendBtn->setToolTip(QStringLiteral("Suspender (F8)"));
    clickOnly(m_suspendBtn);
    m_chargeBtn = new Button(QStringLiteral("Cobrar"), Button::Variant::Primary, Button::Size::Lg, m_ticketColumn);
    m_chargeBtn->setIconName(QStringLiteral("payments"));
    m_chargeBtn->setToolTip(QStringLiteral("Cobrar (F12)"));
    clickOnly(m_chargeBtn);
    actions->addWidget(m_suspendBtn, 1);
    actions->addWidget(m_chargeBtn, 2);
    t->addLayout(actions);
    m_cancelBtn = new Button(QStringLiteral("Cancelar venta"), Button::Variant::Ghost, Button::Size::Sm, m_ticketColumn);
    clickOnly(m_cancelBtn)->hide();
    t->addWidget(m_cancelBtn, 0, Qt::AlignHCenter);
}

// Keeps the two scan boxes in step and turns typing, clicks, filters and scans into filtering or
// into products on the ticket. m_search is the source of the filter text, even while its column is
// hidden.
void PosSale::connectCatalog()
{
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The comparison stops the two boxes from answering each other for ever. Typing "le" in
        // the counter box sets m_search, whose handler finds the counter box equal, leaves it
        // alone and filters once.
        if (m_counterSearch->text() != text) m_counterSearch->setText(text);
        applyFilter();
    });
    // Does not filter by itself: setting m_search runs the handler above, which does. Calling
    // applyFilter here too would do the work twice for each key.
    connect(m_counterSearch, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_search->text() != text) m_search->setText(text);
    });
    m_counterSearch->installEventFilter(this);
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { spawn(submitSearch(m_search->text())); });
    connect(m_counterSearch, &QLineEdit::returnPressed, this, [this] { spawn(submitSearch(m_counterSearch->text())); });
    connect(m_grid, &QListView::clicked, this, [this](const QModelIndex &i) {
        // The product is looked up from the clicked row at this moment; a row with no product adds
        // nothing, but the keyboard still returns to the scan box.
        if (const Product *p = m_gridModel->productAt(i.row())) spawn(m_ticket->addProduct(*p));
        focusSearch();
    });
    connect(m_dropdown, &QListView::clicked, this, [this](const QModelIndex &i) {
        if (const Product *p = m_dropdownModel->productAt(i.row())) {
            // Copied before the search is cleared. Clearing runs applyFilter, which empties the
            // drop-down model that the pointer came from.
            const Product product = *p;
            m_search->clear();
            spawn(m_ticket->addProduct(product));
        }
        focusSearch();
    });
    // A filter that closes hands the keyboard back to the scan box.
    m_categoryPicker->setFocusAfterClose(m_search);
    m_brandPicker->setFocusAfterClose(m_search);
    connect(m_categoryPicker, &FilterPicker::selectionChanged, this, [this](const QVariant &id) {
        // An invalid QVariant is the picker's way of saying that nothing is selected, and becomes
        // "no filter"; a valid one is the category's id.
        setCategoryFilter(id.isValid() ? std::optional<long long>(id.toLongLong()) : std::nullopt);
        focusSearch();
    });
    connect(m_brandPicker, &FilterPicker::selectionChanged, this, [this](const QVariant &id) {
        setBrandFilter(id.isValid() ? std::optional<long long>(id.toLongLong()) : std::nullopt);
        focusSearch();
    });
    // The sale screen's filters never create brands or categories. A code scanned while one is
    // open is a scan: it leaves the filter and reaches the scan box.
    for (FilterPicker *picker : {m_categoryPicker, m_brandPicker})
        connect(picker, &FilterPicker::searchSubmitted, this, [this, picker](const QString &text) {
            // Closed first, so that the panel is gone when submitSearch moves the keyboard to the
            // scan box.
            picker->closePanel();
            m_search->setText(text);  // as if it had been scanned into the scan box
            // Setting the text filters but does not emit returnPressed, so the search has to be
            // submitted explicitly.
            spawn(submitSearch(text));
        });
    connect(m_clearFilters, &QPushButton::clicked, this, [this] {
        m_categoryPicker->setSelected({});
        m_brandPicker->setSelected({});
        // The filter members are reset here directly, so the outcome does not depend on the
        // pickers announcing their cleared selection, and one applyFilter covers both.
        m_category.reset();
        m_brand.reset();
        applyFilter();
        focusSearch();
    });
    connect(m_gridToggle, &QToolButton::clicked, this, [this] { setGridVisible(!m_gridVisible); });
}

// Connects both directions. Widgets and dialogs call the ticket, and the ticket's signals bring
// the repainting, printing, drawer and dialog closing. The screen keeps no sale state of its own
// here, so an action that fails in the ticket leaves nothing to undo in the widgets.
void PosSale::connectTicket()
{
    connect(m_cartDelegate, &CartLineDelegate::partClicked, this, [this](long long variation, CartLineDelegate::Part part) {
        const double qty = m_ticket->cart().qtyOf(variation);
        // Turns a line's button into the target quantity, since changeQty takes the new quantity
        // and not a difference. From 2.5, plus asks for 3.5, minus for 1.5 and remove for 0. From
        // 1, minus also asks for 0.
        const double next = part == CartLineDelegate::Part::Plus ? qty + 1 : part == CartLineDelegate::Part::Minus ? qty - 1 : 0;
        spawn(m_ticket->changeQty(variation, next));
        focusSearch();
    });
    connect(m_priceGroupSelect, &Select::valueChanged, this, [this](const QVariant &v) {
        // The placeholder entry carries an empty string as its value, as refreshPriceGroups sets
        // it. It must be told apart before the conversion, because toLongLong would turn it into
        // the id 0.
        m_ticket->setPriceGroup(v.toString().isEmpty() ? std::nullopt : std::optional<long long>(v.toLongLong()));
    });
    connect(m_agentSelect, &Select::valueChanged, this, [this](const QVariant &v) {
        m_ticket->setCommissionAgent(v.toString().isEmpty() ? std::nullopt : std::optional<long long>(v.toLongLong()));
    });
    connect(m_closeBtn, &QToolButton::clicked, this, &PosSale::openClose);
    connect(m_closeModal, &CloseRegisterModal::confirmed, this, [this](std::int64_t counted, const QString &reason) {
        // Set before the close is started, so the dialog already shows it as running while the
        // task works.
        m_closeModal->setClosing(true);
        spawn(m_ticket->closeRegister(counted, reason));
    });
    connect(m_closeModal, &CloseRegisterModal::xReportRequested, this, &PosSale::openXReport);
    connect(m_xReportBtn, &QToolButton::clicked, this, &PosSale::openXReport);
    connect(m_reportModal, &RegisterReportModal::printRequested, this,
            [this](const RegisterReport &report) { spawn(printRegisterReport(m_ctx, report)); });
    // The Z report prints as the register closes; the printing outlives this screen.
    connect(m_ticket, &SaleTicket::closing, this, [this](const RegisterReport &report) {
        // Closing the dialog comes with the ticket's closing signal and not with the cashier's
        // confirmation, so the count stays on screen until the ticket has accepted it.
        m_closeModal->setOpen(false);  // the count is in the book: nothing to change any more
        spawn(printRegisterReport(m_ctx, report));
    });
    connect(m_customerBar, &CustomerBar::customerPicked, this, [this](const Contact &c) {
        m_ticket->chooseCustomer(c);
        focusSearch();
    });
    connect(m_cancelBtn, &QPushButton::clicked, this, &PosSale::askToCancel);
    connect(m_suspendBtn, &QPushButton::clicked, this, [this] { spawn(m_ticket->suspend()); });
    connect(m_chargeBtn, &QPushButton::clicked, this, &PosSale::openPayment);
    // Every button of the success line and of the header gives the keyboard back to the scan box,
    // so a scan right after printing adds its product.
    connect(m_printBtn, &QPushButton::clicked, this, [this] {
        spawn(printLastReceipt());
        focusSearch();
    });
    connect(m_reprintBtn, &QPushButton::clicked, this, [this] {
        spawn(printLastReceipt());
        focusSearch();
    });
    // This dialog and the next belong to other widgets, which know nothing of the scan box; their
    // closing is caught here to give the keyboard back.
    connect(m_customerBar->dialog(), &Modal::closeRequested, this, [this] { focusSearch(); });
    connect(m_held->dialog(), &Modal::closeRequested, this, [this] { focusSearch(); });
    connect(m_payment, &PaymentModal::confirmed, this, [this](std::vector<SellPaymentLine> lines, double change) {
        // The dialog is not closed here. It stays open until the ticket emits charged, so a charge
        // that fails leaves the cashier where they were.
        spawn(m_ticket->charge(std::move(lines), change));
    });
    connect(m_payment, &PaymentModal::terminalChargeRequested, this, [this](Terminal terminal, double amount) {
        spawn(m_ticket->chargeWithTerminal(std::move(terminal), amount));
    });
    connect(m_payment, &PaymentModal::cancelled, this, [this] { focusSearch(); });
    connect(m_held, &HeldSalesButton::retrieveRequested, this, [this](const Sell &sale) { spawn(retrieveHeldSale(sale)); });
    // The number of unsent operations is part of the reserved stock's query key, so a change in it
    // means another read.
    connect(m_ctx.sync.get(), &SyncEngine::pendingChanged, this, [this] { onReservedKeyChanged(); });
    connect(m_ticket, &SaleTicket::changed, this, &PosSale::refreshTicket);
    connect(m_ticket, &SaleTicket::messageChanged, this, &PosSale::showMessages);
    connect(m_ticket, &SaleTicket::figuresChanged, this, &PosSale::refreshFigures);
    connect(m_ticket, &SaleTicket::suspended, this, [this] {
        // A sale just suspended belongs in the held list, so the list is refreshed at once.
        m_held->refresh();
        focusSearch();
    });
    // Signals a finished charge: this closes the payment dialog. The optional id is set when the
    // sale came from a held one, and the held button is told which one was charged.
    connect(m_ticket, &SaleTicket::charged, this, [this](std::optional<std::int64_t> held) {
        m_payment->setOpen(false);
        if (held) m_held->saleCharged(*held);
        focusSearch();
    });
    connect(m_ticket, &SaleTicket::printRequested, this, [this](const ReceiptData &receipt) { spawn(printReceipt(receipt)); });
    // Cash taken by a sale passes false and the cashier's own button passes true; the two causes
    // of opening the drawer are kept apart by this argument.
    connect(m_ticket, &SaleTicket::cashTaken, this, [this] { spawn(openDrawer(false)); });
    connect(m_drawerBtn, &QToolButton::clicked, this, [this] {
        spawn(openDrawer(true));
        focusSearch();
    });
    // The store reports the key that changed, so settings edited while a sale is open take effect
    // without reopening the screen. The other keys are ignored.
    connect(m_ctx.secureStore.get(), &SecureStore::changed, this, [this](const QString &key) {
        if (key == STORE_KEYS.cashDrawer) readDrawerSetting();
        if (key == STORE_KEYS.customerDisplay || key == STORE_KEYS.customerDisplayScreen)
            readDisplaySetting();
    });
    // The signal above covers later edits; these two calls read the settings as they are now.
    readDrawerSetting();
    readDisplaySetting();
}

// Takes the figures from the ticket when it is called, so each opening shows the register as it
// stands then. The header button, F6 and the close dialog share it, and it starts no close.
void PosSale::openXReport()
{
    m_reportModal->openFor(m_ticket->report(), m_ctx.business().businessName(), m_ctx.business().currencySymbol());
}

// Builds the confirmation once; askToCancel fills in the text and opens it. Closing the dialog by
// any of its routes leads back to the scan box, and only the danger button voids the ticket.
void PosSale::buildCancelConfirm()
{
    m_cancelConfirm = new Modal(this, QStringLiteral("¿Cancelar la venta?"));
    m_cancelText = new QLabel;
    m_cancelText->setWordWrap(true);
    m_cancelConfirm->setContent(m_cancelText);
    auto *keep = new Button(QStringLiteral("Volver a la venta"), Button::Variant::Outline);
    // askToCancel finds the button by this name to focus it, and uses the result without a null
    // check. Rename both together.
    keep->setObjectName(QStringLiteral("keepSale"));
    auto *drop = new Button(QStringLiteral("Cancelar venta"), Button::Variant::Danger);
    drop->setObjectName(QStringLiteral("confirmCancelSale"));
    m_cancelConfirm->addFooterWidget(keep);
    m_cancelConfirm->addFooterWidget(drop);
    const auto close = [this] {
        m_cancelConfirm->setOpen(false);
        focusSearch();
    };
    connect(m_cancelConfirm, &Modal::closeRequested, this, close);
    connect(keep, &QPushButton::clicked, this, close);
    connect(drop, &QPushButton::clicked, this, [this, close] {
        // The ticket is emptied first and the dialog closed after, so the keyboard reaches the
        // scan box with the sale already gone.
        m_ticket->voidTicket();
        close();
    });
}

// Builds the dialog for typing a line's quantity. Unlike the other dialogs it gives the keyboard
// back to the cart list, because it is opened from a line and the cashier may go on to the next
// one.
void PosSale::buildQuantityEditor()
{
    m_qtyModal = new Modal(this, QStringLiteral("Cantidad"));
    auto *content = new QWidget;
    auto *lay = new QVBoxLayout(content);
    lay->setContentsMargins(0, 0, 0, 0);
    m_qtyInput = new Input(content);
    m_qtyInput->setObjectName(QStringLiteral("quantityInput"));
    m_qtyInput->setAccessibleName(QStringLiteral("Cantidad"));
    lay->addWidget(m_qtyInput);
    m_qtyError = new QLabel(content);
    m_qtyError->setObjectName(QStringLiteral("ErrorText"));
    m_qtyError->setWordWrap(true);
    m_qtyError->hide();
    lay->addWidget(m_qtyError);
    m_qtyModal->setContent(content);
    auto *cancel = new Button(QStringLiteral("Cancelar"), Button::Variant::Outline);
    auto *apply = new Button(QStringLiteral("Aplicar"), Button::Variant::Primary);
    apply->setObjectName(QStringLiteral("applyQuantity"));
    m_qtyModal->addFooterWidget(cancel);
    m_qtyModal->addFooterWidget(apply);
    const auto close = [this] {
        m_qtyModal->setOpen(false);
        m_cartView->setFocus(Qt::OtherFocusReason);
    };
    connect(m_qtyModal, &Modal::closeRequested, this, close);
    connect(cancel, &QPushButton::clicked, this, close);
    connect(apply, &QPushButton::clicked, this, &PosSale::applyTypedQuantity);
    // Enter in the box and the button run the same slot, so both pass the same check.
    connect(m_qtyInput, &QLineEdit::returnPressed, this, &PosSale::applyTypedQuantity);
}

// Opens the quantity dialog for one line, starting with the digit already typed on it. Does
// nothing when the variation is not in the cart or while a payment is running.
void PosSale::editQuantity(long long variationId, const QString &typed)
{
    // Points into the cart's own lines, so it is used only within this call. What outlives the
    // call is the variation's id in m_qtyVariation, which applyTypedQuantity uses.
    const CartLine *line = nullptr;
    for (const CartLine &l : m_ticket->cart().lines())
        if (l.variationId == variationId) line = &l;
    if (!line || m_ticket->isPaying()) return;
    m_qtyVariation = variationId;
    m_qtyModal->setTitle(QStringLiteral("Cantidad de %1").arg(line->product.name));
    m_qtyError->hide();
    m_qtyModal->setOpen(true);
    m_qtyInput->setText(typed);
    m_qtyInput->setFocus(Qt::OtherFocusReason);
    // The first digit must be kept: with the text selected, the next key would replace it.
    // Unselected and with the cursor at the end, "2" from the list followed by "4" makes "24".
    m_qtyInput->deselect();
    m_qtyInput->setCursorPosition(int(typed.size()));
}

void PosSale::applyTypedQuantity()
{
    // Whole units or a fraction (kilos), with a point or a comma; a line is removed with its
    // trash button, not with a zero.
    QString text = m_qtyInput->text().trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    // One to six digits, then optionally a point and one to three decimals. "1,5" has become "1.5"
    // and passes; ".5", "1.2345", "-2" and "1234567" do not.
    static const QRegularExpression shape(QStringLiteral("^\\d{1,6}(\\.\\d{1,3})?$"));
    // Text of the wrong shape becomes 0 and so takes the same path as a typed zero: the message
    // below, with the dialog left open.
    const double qty = shape.match(text).hasMatch() ? text.toDouble() : 0;
    if (qty <= 0) {
        m_qtyError->setText(QStringLiteral("Escribe una cantidad mayor que cero, por ejemplo 24 o 1.5."));
        m_qtyError->show();
        // Selects the rejected text, so the next key replaces it.
        m_qtyInput->selectAll();
        return;
    }
    m_qtyModal->setOpen(false);
    m_cartView->setFocus(Qt::OtherFocusReason);
    // The line is named by the id stored when the dialog opened, not by the list's current row,
    // which may have moved since.
    spawn(m_ticket->changeQty(m_qtyVariation, qty));
}

void PosSale::askToCancel()
{
    // Nothing to cancel in an empty cart, and a sale being paid must not lose its lines midway.
    if (m_ticket->cart().empty() || m_ticket->isPaying()) return;
    // Counts lines, not units: three units of one product still give the singular sentence.
    const int lines = int(m_ticket->cart().lines().size());
    m_cancelText->setText(lines == 1 ? QStringLiteral("Se quitará el producto del ticket.")
                                     : QStringLiteral("Se quitarán los %1 productos del ticket.").arg(lines));
    m_cancelConfirm->setOpen(true);
    // "Volver" holds the keyboard: an Enter meant for the scan box never empties the cart.
    m_cancelConfirm->findChild<QPushButton *>(QStringLiteral("keepSale"))->setFocus(Qt::OtherFocusReason);
}

// The two scan boxes take turns: m_search is visible with the products, m_counterSearch without
// them. Focusing the other one would send the next scan to a hidden widget.
void PosSale::focusSearch()
{
    Input *box = m_gridVisible ? m_search : m_counterSearch;
    box->setFocus(Qt::OtherFocusReason);
}

void PosSale::readyForNextScan()
{
    // What was not taken stays in sight, selected: the next scan replaces it instead of being
    // appended to it.
    focusSearch();
    (m_gridVisible ? m_search : m_counterSearch)->selectAll();
}

// Registers the function keys. Where a key repeats a button that can be disabled, its action
// checks the button's state itself, since a shortcut does not pass through the button.
void PosSale::installShortcuts()
{
    // Shown in the tooltips. Active while the keyboard is on this screen: an open dialog holds it.
    auto key = [this](Qt::Key k, std::function<void()> action) {
        auto *shortcut = new QShortcut(QKeySequence(k), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, std::move(action));
    };
    key(Qt::Key_F2, [this] { readyForNextScan(); });
    key(Qt::Key_F4, [this] { m_customerBar->dialog()->open(); });
    key(Qt::Key_F8, [this] {
        // F8 reaches the ticket directly, so the button's enabled state, which refreshTicket takes
        // from canSuspend, is checked here.
        if (m_suspendBtn->isEnabled()) spawn(m_ticket->suspend());
    });
    key(Qt::Key_F9, [this] { m_held->openDialog(); });
    key(Qt::Key_F6, [this] {
        // Without this check, F6 pressed again would reload the report that is already open.
        if (!m_reportModal->isOpen()) openXReport();
    });
    key(Qt::Key_F12, [this] {
        // Charging needs an enabled button and a closed dialog; opening it again would start the
        // payment rows afresh and lose what was typed.
        if (m_chargeBtn->isEnabled() && !m_payment->isOpen()) openPayment();
    });
}

// Takes keys from the two scan boxes and the cart list before they do. Returning true swallows the
// key; the rest goes on to the widget. The order matters little, as each branch tests which widget
// is watched.
bool PosSale::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // While the drop-down is open, the arrows move its highlight and the keyboard stays in the
    // box, so typing can go on.
    if (watched == m_counterSearch && m_dropdown->isVisible() &&
        (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
        moveDropdownHighlight(key->key() == Qt::Key_Down ? 1 : -1);
        return true;
    }
    // Escape empties a box that has text. In an empty one it is not taken and keeps its ordinary
    // meaning.
    if ((watched == m_search || watched == m_counterSearch) && key->key() == Qt::Key_Escape &&
        !static_cast<QLineEdit *>(watched)->text().isEmpty()) {
        static_cast<QLineEdit *>(watched)->clear();
        return true;
    }
    if (watched == m_cartView && handleCartKey(key)) return true;
    return QWidget::eventFilter(watched, event);
}

// Handles a key pressed on the cart list and says whether it was used. Quantity keys are used up
// even with no current line, when press does nothing. Up and Down are not handled, so the list
// moves its own highlight.
bool PosSale::handleCartKey(QKeyEvent *event)
{
    const QModelIndex current = m_cartView->currentIndex();
    // The 0 stands in when no line is current; press and the digit case check current first, so it
    // is not sent to the ticket.
    const long long variation = current.isValid() ? current.data(CartModel::VariationRole).toLongLong() : 0;
    using Part = CartLineDelegate::Part;
    auto press = [&](Part part) {
        if (!current.isValid()) return;
        // The quantity is read from the cart at each press, not from what the row displays, so
        // repeated keys build on the last value the cart holds.
        const double qty = m_ticket->cart().qtyOf(variation);
        spawn(m_ticket->changeQty(variation, part == Part::Plus ? qty + 1 : part == Part::Minus ? qty - 1 : 0));
    };
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:  // the + of a keyboard without a number pad, unshifted
        press(Part::Plus);
        return true;
    case Qt::Key_Minus:
        press(Part::Minus);
        return true;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        press(Part::Trash);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // Moves among the line's buttons: minus, plus, remove.
        const int step = event->key() == Qt::Key_Right ? 1 : -1;
        // Relies on the enum's order, Minus, Plus, Trash, with consecutive values. Right from Plus
        // gives Trash; Right again stays there, since the ends do not wrap.
        const int part = std::clamp(int(m_cartDelegate->keyboardPart()) + step, int(Part::Minus), int(Part::Trash));
        m_cartDelegate->setKeyboardPart(Part(part));
        // The chosen button lives in the delegate, not in the model, so the view gets no change
        // signal and has to be told to repaint.
        m_cartView->viewport()->update();
        return true;
    }
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        press(m_cartDelegate->keyboardPart());
        return true;
    case Qt::Key_Escape:
        focusSearch();
        return true;
    default:
        // A digit begins a typed quantity: 2 on a line opens the dialog with "2" in it. Keys that
        // give no text, or no digit, fall through to the list.
        if (current.isValid() && event->text().size() == 1 && event->text().at(0).isDigit()) {
            editQuantity(variation, event->text());
            return true;
        }
        return false;
    }
}

void PosSale::resetDropdownHighlight()
{
    // The first row that is not out of stock: Enter never adds an "Agotado" product unless the
    // cashier moved the highlight onto it.
    m_dropdownPicked = false;
    // Stops at the first row in stock. When there is none, row stays -1 and no line is
    // highlighted, and submitSearch then reports the shortage of the first match instead of adding
    // it.
    int row = -1;
    for (int r = 0; r < m_dropdownModel->rowCount() && row < 0; ++r)
        if (!m_dropdownModel->index(r).data(ProductGridModel::OutOfStockRole).toBool()) row = r;
    if (row >= 0) m_dropdown->setCurrentIndex(m_dropdownModel->index(row));
    else m_dropdown->setCurrentIndex({});
    // Qt keeps the current index and the selection apart. Setting both keeps the painted row the
    // same as the one Enter takes; with no current row this clears the selection.
    m_dropdown->selectionModel()->select(m_dropdown->currentIndex(), QItemSelectionModel::ClearAndSelect);
}

// Moves the highlight by one row and stops at the ends. With six rows, Down on row 5 stays on 5.
// When no row is highlighted, because all are out of stock, Down starts at the first and Up at the
// last.
void PosSale::moveDropdownHighlight(int step)
{
    const int rows = m_dropdownModel->rowCount();
    if (rows == 0) return;
    const QModelIndex current = m_dropdown->currentIndex();
    const int row = current.isValid() ? std::clamp(current.row() + step, 0, rows - 1) : (step > 0 ? 0 : rows - 1);
    const QModelIndex next = m_dropdownModel->index(row);
    m_dropdown->setCurrentIndex(next);
    m_dropdown->selectionModel()->select(next, QItemSelectionModel::ClearAndSelect);
    m_dropdown->scrollTo(next);
    // Marks the row as the cashier's own choice, which lets submitSearch add it even when it is
    // out of stock. resetDropdownHighlight withdraws it when the rows change.
    m_dropdownPicked = true;
}

// ---- reads -------------------------------------------------------------------------------

void PosSale::observeReads()
{
    // Every query here follows one pattern: observe, connect its change, then apply the present
    // state once, since a cached answer may be there already and would send no signal. The
    // fetchers copy the service pointer they need and do not capture this screen.
    AppContext &ctx = m_ctx;
    ErpClient *api = ctx.api.get();
    QueryClient &qc = *ctx.queryClient;

    onReservedKeyChanged();

    m_policyQuery = qc.observe(keys::allowOverselling(),
                               jsonOf([api]() -> QCoro::Task<Json> { co_return Json(co_await getAllowOverselling(*api)); }),
                               this, readOptions(kThirtyMinutes));
    connect(m_policyQuery, &QueryObserver::changed, this, [this] { m_ticket->setStrictMode(strictMode()); });
    // Applied at once as well: with no answer yet strictMode is false, and a cached policy counts
    // from the first scan.
    m_ticket->setStrictMode(strictMode());
    m_groupsQuery = qc.observe(keys::priceGroups(),
                               jsonOf([api]() -> QCoro::Task<Json> { co_return Json(co_await getSellingPriceGroups(*api)); }),
                               this, readOptions(kThirtyMinutes));
    connect(m_groupsQuery, &QueryObserver::changed, this, &PosSale::refreshPriceGroups);
    m_usersQuery = qc.observe(keys::users(),
                              jsonOf([api]() -> QCoro::Task<Json> { co_return Json(co_await getUsers(*api)); }), this,
                              readOptions(kThirtyMinutes));
    connect(m_usersQuery, &QueryObserver::changed, this, &PosSale::refreshAgents);
    m_categoriesQuery = qc.observe(keys::categories(),
                                   jsonOf([api]() -> QCoro::Task<Json> { co_return Json(co_await getCategories(*api)); }),
                                   this, readOptions(kThirtyMinutes));
    connect(m_categoriesQuery, &QueryObserver::changed, this, &PosSale::refreshTaxonomy);
    m_brandsQuery = qc.observe(keys::brands(),
                               jsonOf([api]() -> QCoro::Task<Json> { co_return Json(co_await getBrands(*api)); }), this,
                               readOptions(kThirtyMinutes));
    connect(m_brandsQuery, &QueryObserver::changed, this, &PosSale::refreshTaxonomy);
    m_cfQuery = qc.observe(keys::cfDefault(), jsonOf([api]() -> QCoro::Task<Json> {
                               // Kept as named locals in the coroutine, so the strings live for as
                               // long as the search is awaited.
                               const QString type = QStringLiteral("customer");
                               const QString name = QStringLiteral("Consumidor Final");
                               co_return Json(co_await searchContacts(*api, type, name));
                           }),
                           this, readOptions(kThirtyMinutes));
    connect(m_cfQuery, &QueryObserver::changed, this, &PosSale::applyDefaultCustomer);
    // A copy of the id for the fetcher, which may run without the screen and so cannot ask it.
    const long long loc = locationId();
    m_locationQuery = qc.observe(keys::location(loc),
                                 jsonOf([api, loc]() -> QCoro::Task<Json> { co_return Json(co_await getLocation(*api, loc)); }),
                                 this, readOptions(kThirtyMinutes));
    connect(m_locationQuery, &QueryObserver::changed, this, [this] { m_ticket->setMethodOptions(methodOptions()); });
    m_ticket->setMethodOptions(methodOptions());
    // Goes stale after 300 000 ms, a sixth of the other lists' limit. No change handler is
    // connected, so a new answer does not repaint anything by itself.
    m_terminalsQuery = qc.observe(keys::terminals(),
                                  jsonOf([api]() -> QCoro::Task<Json> { co_return Json(co_await getTerminals(*api)); }), this,
                                  readOptions(5 * 60 * 1000));
    // Run after all the observers exist, because refreshTaxonomy reads two of them. Lists not yet
    // loaded give empty selectors, which stay hidden.
    refreshPriceGroups();
    refreshAgents();
    refreshTaxonomy();
    applyDefaultCustomer();
}

// Keeps the stock reserved by unsent sales up to date. The pending count is part of the key, so
// going from 2 pending to 3 asks for new figures, while a signal with the same count changes
// nothing. The first call creates the observer and later ones move it to the new key.
void PosSale::onReservedKeyChanged()
{
    Outbox *outbox = m_ctx.outbox.get();
    SecureStore *store = m_ctx.secureStore.get();
    const long long loc = locationId();
    const Json key = keys::reservedStock(loc, m_ctx.sync->pending());
    QueryFetcher fetcher = [outbox, store, loc]() -> QCoro::Task<Json> {
        co_return co_await reservedOfflineStock(*outbox, *store, loc);
    };
    if (!m_reservedQuery) {
        // A new key per outbox count: entries for counts gone by are of no use, drop them at once.
        QueryOptions options = readOptions(0);
        options.gcTimeMs = 0;
        m_reservedQuery = m_ctx.queryClient->observe(key, fetcher, this, options);
        connect(m_reservedQuery, &QueryObserver::changed, this, [this] {
            // Passed on when there is an object to pass. While a new key is loading, or if its
            // read fails, the ticket keeps the reservations it had rather than dropping to none.
            if (m_reservedQuery->hasData() && m_reservedQuery->data().is_object()) m_ticket->setReserved(m_reservedQuery->data());
            refreshFigures();
        });
    } else if (m_reservedQuery->key() != key) {
        m_reservedQuery->setQuery(key, fetcher);
    }
    // Covers an answer already present for this key, when no change would be announced.
    if (m_reservedQuery->hasData() && m_reservedQuery->data().is_object()) m_ticket->setReserved(m_reservedQuery->data());
}

// Takes over the branch's latest index and redraws what depends on it. It also runs when the
// catalog settles without new data, because that alone decides between the spinner and the grid.
void PosSale::onCatalogChanged()
{
    if (m_branch && m_branch->index() != m_catalog) m_catalog = m_branch->index();
    // Loading means that there is nothing to show and more may come. A catalog that has settled
    // empty shows the empty grid, and one with some pages shows those while the rest arrive.
    m_catalogLoading = m_catalog->empty() && m_branch && !m_branch->settledNow();
    // Gives the models the new index first. The rows that applyFilter sets next are positions in
    // that index and would name other products in the old one.
    refreshFigures();
    applyFilter();
}

void PosSale::refreshCatalogProgress()
{
    // "Cargando catálogo… 12 000 de 48 000" while the pages of a large catalog arrive.
    const bool show = m_branch && m_branch->refreshing() && m_branch->received() > 0 && m_branch->total() &&
                      *m_branch->total() > BranchCatalog::kPageSize;
    // The text is built only when show holds, because that is what guarantees that total() has a
    // value to dereference.
    if (show)
        m_catalogProgress->setText(QStringLiteral("Cargando catálogo… %1 de %2")
                                       .arg(groupedCount(m_branch->received()), groupedCount(*m_branch->total())));
    m_catalogProgress->setVisible(show);
}

void PosSale::refreshCatalogNotice()
{
    // One line that stays while the problem lasts: said once, not at every retry.
    const std::optional<QString> problem = m_branch ? m_branch->saveProblem() : std::optional<QString>();
    if (problem) m_catalogNotice->setText(*problem);
    m_catalogNotice->setVisible(problem.has_value());
}

// True only when the server has answered that overselling is not allowed, that is, with the
// boolean false. The result is the opposite of the policy's value.
bool PosSale::strictMode() const
{
    // Unknown, loading or failed: counter mode, never block a scan.
    return m_policyQuery && m_policyQuery->hasData() && m_policyQuery->data().is_boolean() &&
           !m_policyQuery->data().get<bool>();
}

// Recomputes both product lists from the search text and the two filters, then what is visible. It
// runs on each key, filter change, layout switch and catalog change, so it has to leave the
// cashier's place alone when the result is the same.
void PosSale::applyFilter()
{
    CatalogIndex::Filter f;
    f.search = m_search->text();
    f.categoryId = m_category;
    f.brandId = m_brand;
    m_gridModel->setRows(m_catalog->filter(f));
    // Set after the grid's rows were computed: the grid shows all matches and the drop-down the
    // first kDropdownLimit.
    f.limit = kDropdownLimit;
    // Needs real text: spaces alone would otherwise open the list with the catalog's first
    // products.
    const bool showDropdown = !m_gridVisible && !m_search->text().trimmed().isEmpty();
    const std::vector<int> dropdownRows = showDropdown ? m_catalog->filter(f) : std::vector<int>{};
    // With the same rows the model is not reset, so a highlight the cashier moved survives while
    // further catalog pages arrive.
    if (dropdownRows != m_dropdownModel->rows()) {
        m_dropdownModel->setRows(dropdownRows);
        resetDropdownHighlight();
    }
    m_dropdown->setVisible(showDropdown && m_dropdownModel->rowCount() > 0);
    // Not said while the catalog is still loading, when a missing product may be on its way.
    m_counterNoMatches->setVisible(showDropdown && m_dropdownModel->rowCount() == 0 && !m_catalogLoading);
    m_clearFilters->setVisible(m_category.has_value() || m_brand.has_value());
    refreshGridPage();
}

void PosSale::refreshGridPage()
{
    // Loading, the tiles, or a search or filter that matches nothing.
    const bool filtering = !m_search->text().isEmpty() || m_category || m_brand;
    // Numbers follow the order of pages in buildCatalogColumn. An empty result counts as "no
    // matches" only when something is being searched or filtered; otherwise the plain grid is
    // shown.
    const int page = m_catalogLoading ? 0 : (filtering && m_gridModel->rowCount() == 0) ? 2 : 1;
    m_gridStack->setCurrentIndex(page);
}

// Hands both models what they need to show prices and stock: the index, live and reserved stock,
// location, price group and currency. They get one complete context, so the two lists cannot
// disagree.
void PosSale::refreshFigures()
{
    ProductGridModel::Context c;
    c.catalog = m_catalog;
    c.live = m_ticket->liveStock();
    c.reserved = m_ticket->reserved();
    c.locationId = locationId();
    c.priceGroupId = m_ticket->priceGroupId();
    c.currencySymbol = m_ctx.business().currencySymbol();
    m_gridModel->setContext(c);
    m_dropdownModel->setContext(c);
}

// Rebuilds the selector from the groups read and selects the ticket's own group again. With no
// groups it is hidden, and the ticket is told that none are offered.
void PosSale::refreshPriceGroups()
{
    const auto groups = listOf<PriceGroup>(m_groupsQuery);
    std::vector<SelectOption> options;
    for (const PriceGroup &g : groups) options.push_back({QVariant(g.id), g.name});
    // The values set below come from the ticket. Unblocked, valueChanged would carry them back to
    // setPriceGroup as if the cashier had chosen them.
    const QSignalBlocker block(m_priceGroupSelect);
    m_priceGroupSelect->setOptions(options, QStringLiteral("Precio predeterminado"));
    const auto group = m_ticket->priceGroupId();
    // An empty string selects the placeholder, which the handler in connectTicket reads as no
    // price group.
    m_priceGroupSelect->setValue(group ? QVariant(*group) : QVariant(QString()));
    m_priceGroupSelect->setVisible(!groups.empty());
    m_ticket->setPriceGroupsOffered(!groups.empty());
}

void PosSale::refreshAgents()
{
    const auto users = listOf<ErpUser>(m_usersQuery);
    std::vector<SelectOption> options;
    for (const ErpUser &u : users) options.push_back({QVariant(qlonglong(u.id)), userName(u)});
    // Blocked for the same reason as the price group: filling the list is not a choice of agent.
    const QSignalBlocker block(m_agentSelect);
    m_agentSelect->setOptions(options, QStringLiteral("Comisionista"));
    const auto agent = m_ticket->commissionAgent();
    m_agentSelect->setValue(agent ? QVariant(*agent) : QVariant(QString()));
    m_agentSelect->setVisible(!users.empty());
}

// Serves both the categories and the brands query, whichever changes, since the row is shown when
// either has entries. Categories are flattened with their level, so a list can still show the
// tree; brands have the level 0.
void PosSale::refreshTaxonomy()
{
    const auto categories = flattenCategories(listOf<Category>(m_categoriesQuery));
    const auto brands = listOf<Brand>(m_brandsQuery);
    std::vector<FilterOption> catOptions, brandOptions;
    for (const CategoryOption &c : categories) catOptions.push_back({QVariant(c.id), c.name, c.level});
    for (const Brand &b : brands) brandOptions.push_back({QVariant(b.id), b.name, 0});
    m_categoryPicker->setOptions(catOptions);
    m_brandPicker->setOptions(brandOptions);
    m_filterRow->setVisible(!categories.empty() || !brands.empty());
}

void PosSale::applyDefaultCustomer()
{
    const auto found = pickDefaultCustomer(listOf<Contact>(m_cfQuery));
    // Set only when one was found, so a failed or empty read does not take away a default the
    // ticket already has.
    if (found) m_ticket->setDefaultCustomer(found);
}

// ---- cart --------------------------------------------------------------------------------

QCoro::Task<> PosSale::submitSearch(const QString &raw)
{
    // Copied before the first co_await: raw refers to the caller's string, which may be gone when
    // the coroutine resumes.
    const QString text = raw.trimmed();
    if (text.isEmpty()) co_return;
    // Holds a copy of the product and not a pointer, because the catalog can be replaced while
    // this waits, and clearing the box changes the lists.
    std::optional<Product> target;
    if (auto bySku = m_catalog->findBySku(text)) {
        target = m_catalog->at(std::size_t(*bySku));  // a scanned code: the physical product wins
    } else {
        // Typed text: the highlighted drop-down row (counter mode) or the first tile. An
        // out-of-stock one is never taken silently; the cashier taps it or moves onto it instead.
        const ProductGridModel *list = m_gridVisible ? m_gridModel : m_dropdownModel;
        // With the grid hidden this is the highlighted row, or -1 when none is, which leads to the
        // shortage message below if there are matches at all.
        const int row = m_gridVisible ? 0 : m_dropdown->currentIndex().row();
        const bool chosen = !m_gridVisible && m_dropdownPicked;
        if (const Product *p = list->productAt(row)) {
            const QModelIndex i = list->index(row);
            // Out of stock stops the typed search unless the cashier moved the highlight there. An
            // exact code, found above, does not pass through this check.
            if (i.data(ProductGridModel::OutOfStockRole).toBool() && !chosen) {
                m_ticket->setError(stockShortageText(p->name, i.data(ProductGridModel::AvailableRole).toDouble()));
                readyForNextScan();
                co_return;
            }
            target = *p;
        } else if (const Product *first = list->productAt(0)) {
            // Every row is out of stock: say so for the first instead of adding it.
            m_ticket->setError(stockShortageText(first->name, list->index(0).data(ProductGridModel::AvailableRole).toDouble()));
            readyForNextScan();
            co_return;
        }
    }
    if (!target && m_branch && !m_branch->settledNow()) {
        // The catalog is still arriving: a scanned code on a later page is found once it has
        // (the scanner waits a moment rather than saying "not found" for a product that exists).
        QPointer<PosSale> self(this);
        QPointer<BranchCatalog> branch = m_branch;
        co_await branch->settled();
        // The screen can be closed while the catalog is awaited; after that no member may be
        // touched.
        if (!self) co_return;
        // Looks in m_catalog again, which may have been replaced during the wait. Only the exact
        // code is tried, so typed text does not add a product that the cashier has not seen.
        if (auto late = m_catalog->findBySku(text)) target = m_catalog->at(std::size_t(*late));
    }
    if (!target) {
        m_ticket->setError(QStringLiteral("No se encontró \"%1\".").arg(text));
        readyForNextScan();
        co_return;
    }
    // Cleared and focused before the product is added, so that the next scan can start in an empty
    // box while addProduct is still running.
    m_search->clear();
    focusSearch();
    co_await m_ticket->addProduct(*target);
}

void PosSale::setCategoryFilter(std::optional<long long> id)
{
    // The member is what applyFilter reads, so it is set first; an empty optional shows all
    // categories.
    m_category = id;
    applyFilter();
}

void PosSale::setBrandFilter(std::optional<long long> id)
{
    m_brand = id;
    applyFilter();
}

// Switches between products with ticket and ticket alone. The search text carries over, since both
// boxes hold the same text.
void PosSale::setGridVisible(bool visible)
{
    // Set first: applyFilter and focusSearch below read it to decide on the drop-down and on which
    // box gets the keyboard.
    m_gridVisible = visible;
    m_catalogColumn->setVisible(visible);
    m_counterSearch->setVisible(!visible);
    // QWIDGETSIZE_MAX is Qt's value for no limit, so without the grid the column takes the full
    // width.
    m_ticketColumn->setMaximumWidth(visible ? 420 : QWIDGETSIZE_MAX);
    m_gridToggle->setToolTip(visible ? QStringLiteral("Ocultar productos") : QStringLiteral("Ver productos"));
    m_gridToggle->setIcon(materialIcon(visible ? QStringLiteral("grid_view") : QStringLiteral("view_list"), 20,
                                       QColor(0xe6, 0xe8, 0xee)));
    applyFilter();
    focusSearch();
}

// Shows the ticket's messages as they are now. Empty texts hide their labels, so clearing a
// message in the ticket is enough to remove it from the screen.
void PosSale::showMessages()
{
    const SaleTicket &t = *m_ticket;
    m_errorLabel->setText(t.errorText());
    m_errorLabel->setVisible(!t.errorText().isEmpty());
    m_successLabel->setText(t.successText());
    // Amounts are doubles, so a remainder below half a cent counts as no change: 0.001 shows
    // nothing, 0.01 shows the label.
    const bool change = t.successChange() > 0.004;
    m_changeLabel->setText(change ? QStringLiteral("Cambio ") + fmtMoney(t.successChange(), m_ctx.business().currencySymbol())
                                  : QString());
    m_changeLabel->setVisible(change);
    m_printBtn->setVisible(t.successPrintable());
    m_successRow->setVisible(!t.successText().isEmpty());
}

// Repaints all that follows from the ticket's state, on each of its changed signals and once at
// the start. It only reads the ticket, with the selectors' signals blocked, so it does not set off
// another change.
void PosSale::refreshTicket()
{
    // The keyboard's line stays where it was (the next one when it was removed).
    const int currentLine = m_cartView->currentIndex().row();
    const SaleTicket &t = *m_ticket;
    // The current row is read above, before this, because reloading the model can lose the list's
    // current index.
    m_cartModel->reload();
    const bool hasLines = !t.cart().empty();
    // With three lines and the last one current, removing it leaves two: min(2, 1) picks row 1.
    // Removing the middle one keeps row 1, now the line that followed it.
    if (hasLines && currentLine >= 0)
        m_cartView->setCurrentIndex(m_cartModel->index(std::min(currentLine, m_cartModel->rowCount() - 1)));
    if (!hasLines && m_cartView->hasFocus()) focusSearch();  // the last line went: back to scanning
    // Comes after the focus check: changing the page hides the list, and a hidden widget no longer
    // has the focus to be asked about.
    m_cartStack->setCurrentIndex(hasLines ? 1 : 0);
    m_reprintBtn->setVisible(!hasLines && t.lastReceipt().has_value());
    m_totalLabel->setText(fmtMoney(t.total(), m_ctx.business().currencySymbol()));
    m_customerBar->setCustomer(t.customer());
    {
        const QSignalBlocker block(m_priceGroupSelect);
        // Follows the ticket, whose group can change without this selector, and is blocked so that
        // it is not reported back as a choice.
        m_priceGroupSelect->setValue(t.priceGroupId() ? QVariant(*t.priceGroupId()) : QVariant(QString()));
    }
    {
        // A resumed sale brings its commission agent.
        const QSignalBlocker block(m_agentSelect);
        m_agentSelect->setValue(t.commissionAgent() ? QVariant(qlonglong(*t.commissionAgent())) : QVariant(QString()));
    }
    const bool customer = t.customer().has_value();
    // Warns only once there is something to sell; an empty ticket without a customer is no problem
    // yet.
    m_needCustomer->setVisible(hasLines && !customer);
    m_cancelBtn->setVisible(hasLines);
    // A loading button keeps its own enabled state until loading ends.
    m_suspendBtn->setLoading(t.isSuspending());
    m_suspendBtn->setEnabled(t.canSuspend());
    m_chargeBtn->setEnabled(t.canCharge());
    // Called only when the state differs, since changed also arrives for edits that have nothing
    // to do with paying.
    if (m_payment->isSubmitting() != t.isPaying()) m_payment->setSubmitting(t.isPaying());
    // The register closes only with an empty cart and no close under way; the tooltip tells the
    // cashier to empty it first.
    m_closeBtn->setEnabled(!hasLines && !t.isClosing());
    m_closeBtn->setToolTip(hasLines ? QStringLiteral("Vacía el carrito para cerrar caja") : QStringLiteral("Cerrar caja"));
    m_heldChip->setVisible(t.heldSaleId().has_value());
    if (t.heldSaleId()) m_heldChip->setText(QStringLiteral("Cobrando suspendida #%1").arg(*t.heldSaleId()));
}

} // namespace tdx
