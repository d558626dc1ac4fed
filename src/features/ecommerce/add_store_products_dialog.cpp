/*
 * Loads pages of available products, keeps the ticked ids and sends them in one bulk request.
 * Typing, paging and opening all lead to load(), which shows placeholders and starts fetch(); its
 * answer fills m_products and render() rebuilds the list from it. Ticks go through setTicked()
 * into m_selection, which is separate from the shown page, and submit() passes a copy to runAdd().
 * Both coroutines hold the dialog through a QPointer and check it after their wait.
 */
#include "features/ecommerce/add_store_products_dialog.h"

#include "components/page/error_line.h"
#include "components/ui/button.h"
#include "components/ui/input.h"
#include "components/ui/paginator.h"
#include "components/ui/select.h"
#include "components/ui/skeleton.h"
#include "core/app_context.h"
#include "host/async.h"
#include "lib/ecommerce/ecommerce_api.h"
#include "lib/error_text.h"
#include "lib/money_format.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStringList>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace tdx {

using namespace ecommerce;

namespace {

// Sets both the number of placeholder bars and the minimum height of the list area: 6 rows of 48
// pixels are 288, so the dialog does not shrink when a short or empty page arrives.
constexpr int kAvailablePlaceholderRows = 6;

// Absent parts leave no stray separator: SKU "A1" without a category and type "simple" give "A1 ·
// simple". With nothing to show the result is empty, and render() then leaves out the second line.
QString availableLine(const AvailableProduct &p)
{
    QStringList parts;
    if (p.sku) parts << *p.sku;
    if (p.category) parts << *p.category;
    if (!p.type.isEmpty()) parts << p.type;
    return parts.join(QStringLiteral(" · "));
}

} // namespace

AddStoreProductsDialog::AddStoreProductsDialog(QWidget *anchor, AppContext &ctx)
    : Modal(anchor, QStringLiteral("Agregar productos a la tienda"), ModalSize::X2l), m_ctx(ctx)
{
    setObjectName(QStringLiteral("AddStoreProductsDialog"));
    auto *body = new QWidget();
    auto *lay = new QVBoxLayout(body);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(10);

    m_search = new Input(QStringLiteral("search"), QStringLiteral("Buscar en el catálogo…"), body);
    m_search->setAccessibleName(QStringLiteral("Buscar en el catálogo"));
    lay->addWidget(m_search);

    auto *options = new QHBoxLayout();
    auto *typeLabel = new QLabel(QStringLiteral("Tipo de precio"), body);
    typeLabel->setObjectName(QStringLiteral("FieldLabel"));
    options->addWidget(typeLabel);
    m_priceType = new Select(body);
    m_priceType->setAccessibleName(QStringLiteral("Tipo de precio"));
    m_priceType->setOptions({{QStringLiteral("default"), QStringLiteral("Precio de venta")},
                             {QStringLiteral("group"), QStringLiteral("Grupo de precios")},
                             {QStringLiteral("custom"), QStringLiteral("Precio personalizado")}});
    options->addWidget(m_priceType);
    options->addSpacing(16);
    m_publish = new QCheckBox(QStringLiteral("Publicar de una vez"), body);
    m_publish->setChecked(true);
    options->addWidget(m_publish);
    options->addStretch();
    lay->addLayout(options);

    m_states = new QStackedWidget(body);
    m_placeholder = new QWidget(m_states);
    auto *pl = new QVBoxLayout(m_placeholder);
    pl->setContentsMargins(0, 4, 0, 4);
    for (int i = 0; i < kAvailablePlaceholderRows; ++i) pl->addWidget(new Skeleton(0, 28, m_placeholder));
    m_states->addWidget(m_placeholder);
    m_empty = new QLabel(QStringLiteral("Sin productos disponibles para agregar."), m_states);
    m_empty->setObjectName(QStringLiteral("Muted"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_states->addWidget(m_empty);
    m_model = new QStandardItemModel(this);
    m_list = new QTableView(m_states);
    m_list->setObjectName(QStringLiteral("AvailableProducts"));
    m_list->setModel(m_model);
    m_list->horizontalHeader()->setVisible(false);
    m_list->verticalHeader()->setVisible(false);
    // Tall enough for the two lines render() puts in a cell, the name and the details below it.
    m_list->verticalHeader()->setDefaultSectionSize(48);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setShowGrid(false);
    m_list->setWordWrap(false);
    m_states->addWidget(m_list);
    m_states->setMinimumHeight(kAvailablePlaceholderRows * 48);
    lay->addWidget(m_states, 1);

    m_paginator = new Paginator(body);
    lay->addWidget(m_paginator);

    m_errorLabel = new ErrorLine(body);
    lay->addWidget(m_errorLabel);
    setContent(body);

    auto *cancel = new Button(QStringLiteral("Cancelar"), Button::Variant::Ghost);
    m_add = new Button(QStringLiteral("Agregar"), Button::Variant::Primary);
    addFooterWidget(cancel);
    addFooterWidget(m_add);

    m_searchPause.setSingleShot(true);
    m_searchPause.setInterval(kSearchPauseMs);
    // Runs once typing has rested for the whole interval, as each change restarts the timer. The
    // page goes back to 1 because the old page number may not exist in the new result.
    connect(&m_searchPause, &QTimer::timeout, this, [this] {
        m_page = 1;
        load();
    });
    connect(m_search, &QLineEdit::textChanged, this, [this] { m_searchPause.start(); });
    connect(m_paginator, &Paginator::pageRequested, this, &AddStoreProductsDialog::goToPage);
    // The model emits this for changes made by code as well as by the user, which is why m_filling
    // exists.
    connect(m_model, &QStandardItemModel::itemChanged, this, &AddStoreProductsDialog::itemChanged);
    connect(cancel, &QPushButton::clicked, this, [this] { setOpen(false); });
    connect(this, &Modal::closeRequested, this, [this] { setOpen(false); });
    connect(m_add, &QPushButton::clicked, this, &AddStoreProductsDialog::submit);
}

void AddStoreProductsDialog::openDialog()
{
    m_selection.clear();
    m_saving = false;
    m_page = 1;
    m_errorLabel->setError({});
    m_priceType->setValue(QStringLiteral("default"));
    m_publish->setChecked(true);
    {
        // Clearing the text must not start the search pause, as load() below already reads the
        // empty field.
        const QSignalBlocker quiet(m_search);
        m_search->clear();
    }
    // Drops a pause left from earlier typing, which would otherwise trigger a second load.
    m_searchPause.stop();
    m_add->setLoading(false);
    refreshAddButton();
    setOpen(true);
    load();
}

void AddStoreProductsDialog::goToPage(qint64 page)
{
    if (page < 1 || page == m_page) return;
    m_page = page;
    load();
}

void AddStoreProductsDialog::load()
{
    AvailableQuery query;
    query.search = m_search->text().trimmed();
    query.page = m_page;
    m_loading = true;
    render();
    // Each load takes a new serial, which makes the answers to all earlier ones stale.
    spawn(fetch(QPointer(this), &m_ctx, ++m_serial, std::move(query)));
}

QCoro::Task<> AddStoreProductsDialog::fetch(QPointer<AddStoreProductsDialog> self, AppContext *ctx, int serial, AvailableQuery query)
{
    EcommerceApi api(*ctx->api);
    std::optional<AvailableProductsPage> page;
    try {
        page = co_await api.availableProducts(std::move(query));
    } catch (...) {
        // A failed read shows an empty list.
    }
    // The dialog may be gone, or a newer load may have started, during the wait. If request 4
    // answers after request 5 was sent, m_serial is 5 and the answer is dropped; m_loading stays
    // set for request 5.
    if (!self || self->m_serial != serial) co_return;
    self->m_loading = false;
    if (page) {
        self->m_products = std::move(page->data);
        self->m_meta = page->meta;
    } else {
        self->m_products.clear();
        self->m_meta.reset();
    }
    self->render();
    emit self->loaded();
}

bool AddStoreProductsDialog::isSelected(std::int64_t id) const
{
    return std::find(m_selection.begin(), m_selection.end(), id) != m_selection.end();
}

void AddStoreProductsDialog::render()
{
    if (m_loading) {
        m_states->setCurrentWidget(m_placeholder);
    } else if (m_products.empty()) {
        m_states->setCurrentWidget(m_empty);
    } else {
        m_states->setCurrentWidget(m_list);
    }
    // Keeps the rebuild from being taken for ticks by the user. The check marks come from
    // m_selection, so products ticked on another page or search show up ticked again.
    m_filling = true;
    m_model->clear();
    m_model->setColumnCount(2);
    for (const AvailableProduct &p : m_products) {
        const QString line = availableLine(p);
        auto *name = new QStandardItem(line.isEmpty() ? p.name : p.name + QLatin1Char('\n') + line);
        name->setCheckable(true);
        name->setEditable(false);
        name->setCheckState(isSelected(p.id) ? Qt::Checked : Qt::Unchecked);
        name->setData(QVariant::fromValue(qint64(p.id)), Qt::UserRole);
        name->setData(p.name, Qt::AccessibleTextRole);
        auto *price = new QStandardItem(decimalText(p.price, 2));
        price->setEditable(false);
        price->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_model->appendRow({name, price});
    }
    // clear() removed the columns along with their resize modes, so both are set again once the
    // columns exist.
    m_list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_filling = false;
    if (m_meta) m_paginator->setMetaFrom(*m_meta);
    else m_paginator->setMeta(std::nullopt);
    m_paginator->setPage(m_page);
    m_paginator->setLoading(m_loading);
    refit();
}

void AddStoreProductsDialog::itemChanged(QStandardItem *item)
{
    // The price cells are not checkable, so a change to one never counts as a tick.
    if (m_filling || !item || !item->isCheckable()) return;
    setTicked(item->row(), item->checkState() == Qt::Checked);
}

void AddStoreProductsDialog::setTicked(int row, bool ticked)
{
    if (row < 0 || row >= int(m_products.size())) return;
    const std::int64_t id = m_products[std::size_t(row)].id;
    const bool was = isSelected(id);
    // An id is added only if it is not there yet, so the request holds no duplicates and the count
    // on the button is right.
    if (ticked && !was) m_selection.push_back(id);
    if (!ticked && was) std::erase(m_selection, id);
    // After a click the box already matches and this is skipped. When code calls setTicked() the
    // box is brought into line, with m_filling set so that itemChanged() does not call back in
    // here.
    if (QStandardItem *item = m_model->item(row, 0); item && (item->checkState() == Qt::Checked) != ticked) {
        m_filling = true;
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        m_filling = false;
    }
    refreshAddButton();
}

void AddStoreProductsDialog::refreshAddButton()
{
    const int n = int(m_selection.size());
    m_add->setText(n > 0 ? QStringLiteral("Agregar (%1)").arg(n) : QStringLiteral("Agregar"));
    m_add->setEnabled(n > 0 && !m_saving);
}

void AddStoreProductsDialog::submit()
{
    if (m_saving || m_selection.empty()) return;
    BulkStoreInput input;
    // Copied, not moved: if the request fails the ticks are still there for another try.
    input.product_ids = m_selection;
    input.price_type = m_priceType->value().toString();
    input.published = m_publish->isChecked();
    m_saving = true;
    m_errorLabel->setError({});
    refreshAddButton();
    m_add->setLoading(true);
    spawn(runAdd(QPointer(this), &m_ctx, std::move(input)));
}

QCoro::Task<> AddStoreProductsDialog::runAdd(QPointer<AddStoreProductsDialog> self, AppContext *ctx, BulkStoreInput input)
{
    EcommerceApi api(*ctx->api);
    std::optional<std::int64_t> count;
    std::exception_ptr error;
    try {
        count = co_await api.addProducts(std::move(input));
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    // Must be reset before refreshAddButton(), which keeps the button disabled while m_saving is
    // set.
    self->m_saving = false;
    self->m_add->setLoading(false);
    self->refreshAddButton();
    if (error) {
        self->m_errorLabel->setError(writeFailureText(error, errorText(error)));
        co_return;
    }
    self->setOpen(false);
    // count is filled whenever no exception was caught, and the error case has already returned,
    // so the dereference is valid here.
    emit self->added(*count);
}

} // namespace tdx
