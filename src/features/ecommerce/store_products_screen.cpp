/*
 * Lists the store's products page by page and lets the person edit, feature, publish, remove or
 * add them. Filter, search and paging each change one piece of the query state and call load,
 * which shows the busy state and starts fetch; its answer fills the model, and render brings the
 * widgets in line with the state. A serial number lets only the newest load take effect. The two
 * flags are flipped in the table first and sent afterwards, while a removal waits for the server
 * before the list is loaded again. Edits and additions happen in dialogs whose signals lead back
 * to load.
 */
#include "features/ecommerce/store_products_screen.h"

#include "components/ui/button.h"
#include "components/ui/data_table.h"
#include "components/ui/error_state.h"
#include "components/ui/icon.h"
#include "components/ui/input.h"
#include "components/ui/paginator.h"
#include "components/ui/photo_cache.h"
#include "components/ui/select.h"
#include "components/ui/theme_colors.h"
#include "core/app_context.h"
#include "host/async.h"
#include "features/ecommerce/add_store_products_dialog.h"
#include "features/ecommerce/store_cell_delegate.h"
#include "features/ecommerce/store_product_edit_dialog.h"
#include "lib/ecommerce/ecommerce_api.h"
#include "lib/money_format.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

namespace tdx {

using namespace ecommerce;

namespace {

// Leaves 8 px above and below the 40 px picture.
constexpr int kStoreRowHeight = 56;

// Joins only the parts that exist, so no stray separator appears: SKU "A-1" and category "Bebidas"
// without a price type label give "A-1 · Bebidas".
QString storeProductLine(const StoreProduct &p)
{
    QStringList parts;
    if (p.sku) parts << *p.sku;
    if (p.category) parts << *p.category;
    if (!p.price_type_label.isEmpty()) parts << p.price_type_label;
    return parts.join(QStringLiteral(" · "));
}

// Whole quantities are shown without decimals and others with two: 3.0 asks for none, 2.5 for two.
QString storeStockText(double stock) { return QStringLiteral("stock ") + decimalText(stock, stock == std::floor(stock) ? 0 : 2); }

} // namespace

StoreProductsScreen::StoreProductsScreen(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("StoreProductsScreen"));
    m_photos = new PhotoCache(ctx.http.get(), this);
    // Kept as a replaceable function, so removal can be confirmed without this message box. The
    // box blocks until it is answered, and anything but Yes counts as no.
    m_confirm = [this](const QString &question) {
        return QMessageBox::question(this, QStringLiteral("Quitar de la tienda"), question) == QMessageBox::Yes;
    };

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(32, 28, 32, 28);
    lay->setSpacing(12);

    auto *head = new QHBoxLayout();
    auto *text = new QVBoxLayout();
    text->setSpacing(4);
    auto *title = new QLabel(QStringLiteral("Productos"), this);
    title->setObjectName(QStringLiteral("Title"));
    m_counts = new QLabel(this);
    m_counts->setObjectName(QStringLiteral("Muted"));
    text->addWidget(title);
    text->addWidget(m_counts);
    head->addLayout(text, 1);
    m_add = new Button(QStringLiteral("Agregar productos"), Button::Variant::Primary);
    m_add->setIconName(QStringLiteral("add"));
    head->addWidget(m_add, 0, Qt::AlignVCenter);
    lay->addLayout(head);

    auto *filters = new QHBoxLayout();
    m_search = new Input(QStringLiteral("search"), QStringLiteral("Buscar producto o SKU…"), this);
    m_search->setAccessibleName(QStringLiteral("Buscar producto o SKU"));
    filters->addWidget(m_search, 1);
    m_filter = new Select(this);
    m_filter->setAccessibleName(QStringLiteral("Visibilidad"));
    m_filter->setOptions({{QStringLiteral("1"), QStringLiteral("Publicados")}, {QStringLiteral("0"), QStringLiteral("Ocultos")}},
                         QStringLiteral("Todos"));
    filters->addWidget(m_filter);
    lay->addLayout(filters);

    m_error = new ErrorState(this);
    // Retrying repeats the request with the same search, filter and page.
    m_error->setRetry([this] { load(); });
    m_error->setVisible(false);
    lay->addWidget(m_error);

    // Read once and copied into the price column's lambda, so prices keep the symbol the business
    // had when the screen was built.
    const QString symbol = ctx.business().currencySymbol();
    PhotoCache *photos = m_photos;
    using Col = RecordColumn<StoreProduct>;
    // The order of these columns has to match ImageColumn, NameColumn and the other column
    // constants, which pick the delegates here and the action in cellChosen.
    m_model = new RecordTableModel<StoreProduct>(
        {
            Col{.key = QStringLiteral("image"), .header = QString(),
                .text = [](const StoreProduct &) { return QString(); },
                .data = [photos](const StoreProduct &p, int role) -> QVariant {
                    // A picture that fails to load leaves the cell empty.
                    if (role != storecell::ThumbRole || !p.display_image) return {};
                    // A null pixmap means there is nothing to draw for now; photoReady makes the
                    // view ask again later.
                    const QPixmap pm = photos->photo(*p.display_image);
                    if (pm.isNull()) return {};
                    return pm;
                }},
            Col{.key = QStringLiteral("display_name"), .header = QStringLiteral("Producto"),
                .text = [](const StoreProduct &p) { return p.display_name; },
                .data = [](const StoreProduct &p, int role) -> QVariant {
                    if (role == storecell::SubRole) return storeProductLine(p);
                    if (role == Qt::ToolTipRole) return QStringLiteral("Editar");
                    return {};
                }},
            Col{.key = QStringLiteral("display_price"), .header = QStringLiteral("Precio"), .align = ColumnAlign::Right,
                .text = [symbol](const StoreProduct &p) { return fmtMoney(p.display_price, symbol); },
                .data = [](const StoreProduct &p, int role) -> QVariant {
                    if (role == storecell::SubRole) return storeStockText(p.stock);
                    // Tells StoreCellDelegate to align both lines to the right; the column's align
                    // setting alone does not reach its paint code.
                    if (role == storecell::RightRole) return true;
                    return {};
                }},
            Col{.key = QStringLiteral("featured"), .header = QString(),
                .text = [](const StoreProduct &) { return QString(); },
                .data = [](const StoreProduct &p, int role) -> QVariant {
                    // The last three columns are icons that act as buttons. Their text is empty,
                    // so the accessible text role gives them a name.
                    if (role == Qt::DecorationRole)
                        return materialIcon(p.featured ? QStringLiteral("star") : QStringLiteral("star_border"), 20,
                                            p.featured ? QColor(0xff, 0xd6, 0x66) : theme::kMuted);
                    if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole) return QStringLiteral("Destacar");
                    return {};
                }},
            Col{.key = QStringLiteral("published"), .header = QString(),
                .text = [](const StoreProduct &) { return QString(); },
                .data = [](const StoreProduct &p, int role) -> QVariant {
                    if (role == Qt::DecorationRole)
                        return materialIcon(p.published ? QStringLiteral("visibility") : QStringLiteral("visibility_off"), 20,
                                            p.published ? theme::kText : theme::kMuted);
                    if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
                        return p.published ? QStringLiteral("Publicado") : QStringLiteral("Oculto");
                    return {};
                }},
            Col{.key = QStringLiteral("remove"), .header = QString(),
                .text = [](const StoreProduct &) { return QString(); },
                .data = [](const StoreProduct &, int role) -> QVariant {
                    if (role == Qt::DecorationRole) return materialIcon(QStringLiteral("delete"), 20, QColor(0xff, 0x8a, 0x80));
                    if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole) return QStringLiteral("Quitar de la tienda");
                    return {};
                }},
        },
        [](const StoreProduct &p) { return QVariant::fromValue(qint64(p.id)); }, this);
    m_table = new DataTable(this);
    // Before the model: the table keeps a numeric delegate it finds on a right-aligned column.
    for (int c : {ImageColumn, NameColumn, PriceColumn})
        m_table->view()->setItemDelegateForColumn(c, new StoreCellDelegate(m_table->view()));
    m_table->setModel(m_model);
    m_table->setEmptyLabel(QStringLiteral("Sin productos en la tienda. Agrega el primero."));
    m_table->view()->verticalHeader()->setDefaultSectionSize(kStoreRowHeight);
    m_table->view()->setIconSize(QSize(22, 22));
    lay->addWidget(m_table, 1);

    m_paginator = new Paginator(this);
    lay->addWidget(m_paginator);

    m_editDialog = new StoreProductEditDialog(this, ctx);
    m_addDialog = new AddStoreProductsDialog(this, ctx);

    // The handler does not look at which picture arrived, so it refreshes the whole image column.
    // The empty check avoids building a range that ends at row -1.
    connect(m_photos, &PhotoCache::photoReady, this, [this] {
        if (!m_model->rows().empty())
            emit m_model->dataChanged(m_model->index(0, ImageColumn), m_model->index(m_model->rowCount() - 1, ImageColumn));
    });
    connect(m_search, &QLineEdit::returnPressed, this, &StoreProductsScreen::submitSearch);
    connect(m_filter, &Select::valueChanged, this, [this](const QVariant &v) { setPublishedFilter(v.toString()); });
    connect(m_paginator, &Paginator::pageRequested, this, &StoreProductsScreen::goToPage);
    connect(m_table->view(), &QAbstractItemView::clicked, this, &StoreProductsScreen::cellChosen);
    connect(m_table->view(), &QAbstractItemView::activated, this, &StoreProductsScreen::cellChosen);
    connect(m_add, &QPushButton::clicked, this, &StoreProductsScreen::openAdd);
    // Either dialog reloads the current page after a successful write, with search and filter
    // unchanged.
    connect(m_editDialog, &StoreProductEditDialog::saved, this, &StoreProductsScreen::load);
    connect(m_addDialog, &AddStoreProductsDialog::added, this, &StoreProductsScreen::load);
    // Comes last because load calls render at once, and render uses the error panel, table and
    // paginator created above.
    load();
}

// Maps the column to its action; picture, name and price all fall to the default and open the
// editor.
void StoreProductsScreen::cellChosen(const QModelIndex &index)
{
    if (!index.isValid()) return;
    switch (index.column()) {
    case FeaturedColumn: toggleFeatured(index.row()); break;
    case PublishedColumn: togglePublished(index.row()); break;
    case RemoveColumn: remove(index.row()); break;
    default: edit(index.row()); break;
    }
}

void StoreProductsScreen::setPublishedFilter(const QString &filter)
{
    // Choosing the same value again starts no request.
    if (filter == m_filterValue) return;
    m_filterValue = filter;
    // Back to the first page, since the page number belonged to the old result: page 4 of all
    // products may not exist among the hidden ones.
    m_page = 1;
    load();
}

void StoreProductsScreen::submitSearch()
{
    // Typed text takes effect only here. Until Enter is pressed, paging and reloading go on using
    // the last submitted search. There is no check for an unchanged text, so Enter also serves as
    // a refresh.
    m_searchValue = m_search->text().trimmed();
    m_page = 1;
    load();
}

void StoreProductsScreen::goToPage(qint64 page)
{
    // Ignores the page already selected, so such a request does not load it twice.
    if (page < 1 || page == m_page) return;
    m_page = page;
    load();
}

void StoreProductsScreen::load()
{
    StoreProductQuery query;
    query.search = m_searchValue;
    query.published = m_filterValue;
    query.page = m_page;
    // Set before render, so the table and paginator show the busy state while the old rows are
    // still in the model.
    m_loading = true;
    render();
    // The raised serial makes any answer still on its way stale.
    spawn(fetch(QPointer(this), &m_ctx, ++m_serial, std::move(query)));
}

QCoro::Task<> StoreProductsScreen::fetch(QPointer<StoreProductsScreen> self, AppContext *ctx, int serial, StoreProductQuery query)
{
    EcommerceApi api(*ctx->api);
    std::optional<StoreProductsPage> page;
    std::exception_ptr error;
    try {
        page = co_await api.products(std::move(query));
    } catch (...) {
        error = std::current_exception();
    }
    // Answers can arrive out of order. If load 6 starts while load 5 is waiting, the answer to 5
    // finds serial 6 and stops, leaving the loading flag to the newer one.
    if (!self || self->m_serial != serial) co_return;
    self->m_loading = false;
    // A success stores a null pointer here, which clears the error of an earlier attempt.
    self->m_errorValue = error;
    // After a failure the old rows, counts and page metadata stay as they were.
    if (page) {
        self->m_meta = page->meta;
        self->m_counts->setText(QStringLiteral("%1 publicados de %2 en la tienda").arg(page->published_count).arg(page->total_count));
        self->m_model->setRows(std::move(page->data));
    }
    self->render();
    emit self->loaded();
}

void StoreProductsScreen::render()
{
    const bool noRows = m_model->rows().empty();
    // The error panel replaces the table only when there is nothing else to show: the last load
    // failed, no rows are held and no request is running. With rows from an earlier load the table
    // stays visible.
    const bool showError = m_errorValue && noRows && !m_loading;
    m_error->setVisible(showError);
    if (showError) m_error->setError(m_errorValue);
    m_table->setVisible(!showError);
    m_table->setLoading(m_loading);
    // Before the first successful load there is no metadata, and the paginator is told so
    // explicitly.
    if (m_meta) m_paginator->setMetaFrom(*m_meta);
    else m_paginator->setMeta(std::nullopt);
    m_paginator->setPage(m_page);
    m_paginator->setLoading(m_loading);
}

void StoreProductsScreen::toggleFeatured(int row)
{
    if (row < 0 || row >= int(m_model->rows().size())) return;
    // rows() is read-only, so the change is made on a copy that is handed back through setRows,
    // which is how the view learns of it.
    std::vector<StoreProduct> rows = m_model->rows();
    StoreProduct &p = rows[std::size_t(row)];
    // Shown at once; a refusal loads the page again, which shows the server's flag.
    p.featured = !p.featured;
    // Read before the move below, after which p no longer refers to a row of this vector.
    const std::int64_t id = p.id;
    m_model->setRows(std::move(rows));
    spawn(runToggle(QPointer(this), &m_ctx, id, true));
}

void StoreProductsScreen::togglePublished(int row)
{
    if (row < 0 || row >= int(m_model->rows().size())) return;
    std::vector<StoreProduct> rows = m_model->rows();
    StoreProduct &p = rows[std::size_t(row)];
    // Same course as toggleFeatured: flip on screen, then tell the server.
    p.published = !p.published;
    const std::int64_t id = p.id;
    m_model->setRows(std::move(rows));
    spawn(runToggle(QPointer(this), &m_ctx, id, false));
}

// Sends only the product's id and not the wanted value, so the server flips its own flag. The
// featured argument picks which of the two flags is meant.
QCoro::Task<> StoreProductsScreen::runToggle(QPointer<StoreProductsScreen> self, AppContext *ctx, std::int64_t id, bool featured)
{
    EcommerceApi api(*ctx->api);
    bool failed = false;
    try {
        if (featured) co_await api.toggleFeatured(id);
        else co_await api.togglePublished(id);
    } catch (...) {
        failed = true;
    }
    if (!self) co_return;
    // Loading again undoes the flip made on screen. After a success nothing is reloaded, as the
    // row already shows the new state.
    if (failed) self->load();
    emit self->writeSettled();
}

void StoreProductsScreen::remove(int row)
{
    if (row < 0 || row >= int(m_model->rows().size())) return;
    const StoreProduct &p = m_model->row(row);
    const QString question = QStringLiteral("¿Quitar \"") + p.display_name + QStringLiteral("\" de la tienda?");
    // Without a confirm function, or when the answer is no, nothing is sent.
    if (!m_confirm || !m_confirm(question)) return;
    spawn(runRemove(QPointer(this), &m_ctx, p.id));
}

QCoro::Task<> StoreProductsScreen::runRemove(QPointer<StoreProductsScreen> self, AppContext *ctx, std::int64_t id)
{
    EcommerceApi api(*ctx->api);
    bool failed = false;
    try {
        // The call takes a list of ids, so a single product goes as a list of one.
        std::vector<std::int64_t> ids{id};
        co_await api.bulkDestroy(std::move(ids));
    } catch (...) {
        // A failed removal leaves the list as it was.
        failed = true;
    }
    if (!self) co_return;
    // The row disappears only through this reload, once the server has accepted the removal;
    // unlike the toggles, nothing changes on screen beforehand.
    if (!failed) self->load();
    // Emitted for both outcomes, after the reload has been started.
    emit self->writeSettled();
}

void StoreProductsScreen::edit(int row)
{
    if (row < 0 || row >= int(m_model->rows().size())) return;
    // openFor copies the product, so the dialog keeps its data even if a load replaces the rows
    // while it is open.
    m_editDialog->openFor(m_model->row(row));
}

void StoreProductsScreen::openAdd() { m_addDialog->openDialog(); }

} // namespace tdx
