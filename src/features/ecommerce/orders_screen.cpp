#include "features/ecommerce/orders_screen.h"

#include "components/ui/data_table.h"
#include "components/ui/error_state.h"
#include "components/ui/input.h"
#include "components/ui/paginator.h"
#include "components/ui/select.h"
#include "core/app_context.h"
#include "host/async.h"
#include "features/ecommerce/order_detail_modal.h"
#include "features/ecommerce/store_cell_delegate.h"
#include "lib/ecommerce/ecommerce_api.h"
#include "lib/money_format.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace tdx {

using namespace ecommerce;

namespace {
constexpr int kOrdersPerPage = 25;
constexpr int kOrderRowHeight = 52;
} // namespace

OrdersScreen::OrdersScreen(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("OrdersScreen"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(32, 28, 32, 28);
    lay->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Pedidos"), this);
    title->setObjectName(QStringLiteral("Title"));
    lay->addWidget(title);

    auto *filters = new QHBoxLayout();
    m_search = new Input(QStringLiteral("search"), QStringLiteral("Buscar por cliente, correo, UUID…"), this);
    m_search->setAccessibleName(QStringLiteral("Buscar pedidos"));
    filters->addWidget(m_search, 1);
    m_status = new Select(this);
    m_status->setAccessibleName(QStringLiteral("Estado"));
    std::vector<SelectOption> options;
    for (const StatusStyle &s : orderStatuses()) options.push_back({QString::fromLatin1(s.key), QString::fromUtf8(s.label)});
    m_status->setOptions(options, QStringLiteral("Todos los estados"));
    filters->addWidget(m_status);
    lay->addLayout(filters);

    m_error = new ErrorState(this);
    m_error->setRetry([this] { load(); });
    m_error->setVisible(false);
    lay->addWidget(m_error);

    const QString symbol = ctx.business().currencySymbol();
    using Col = RecordColumn<Order>;
    m_model = new RecordTableModel<Order>(
        {
            Col{.key = QStringLiteral("customer"), .header = QStringLiteral("Cliente"),
                .text = [](const Order &o) { return customerOf(o); },
                .data = [](const Order &o, int role) -> QVariant {
                    if (role == storecell::SubRole) return shortUuid(o.uuid) + QStringLiteral(" · ") + shortCreatedAt(o.created_at);
                    return {};
                }},
            Col{.key = QStringLiteral("items_count"), .header = QStringLiteral("Art."), .hideBelow = HideBelow::Sm,
                .text = [](const Order &o) { return QString::number(o.items_count); }},
            Col{.key = QStringLiteral("payment"), .header = QStringLiteral("Pago"), .hideBelow = HideBelow::Lg,
                .text = [](const Order &o) { return o.payment_status_label; },
                .data = [](const Order &o, int role) -> QVariant {
                    if (role == storecell::ChipColourRole) return paymentStatusColour(o.payment_status);
                    return {};
                }},
            Col{.key = QStringLiteral("status"), .header = QStringLiteral("Estado"),
                .text = [](const Order &o) { return o.status_label; },
                .data = [](const Order &o, int role) -> QVariant {
                    if (role == storecell::ChipColourRole) return orderStatusColour(o.status);
                    return {};
                }},
            Col{.key = QStringLiteral("total"), .header = QStringLiteral("Total"), .align = ColumnAlign::Right,
                .text = [symbol](const Order &o) { return fmtMoney(o.total, symbol); },
                .data = [](const Order &o, int role) -> QVariant {
                    if (role == storecell::RightRole) return true;
                    if (role == storecell::SubRole && o.invoice_no) return QStringLiteral("Fac. ") + *o.invoice_no;
                    return {};
                }},
        },
        [](const Order &o) { return QVariant::fromValue(qint64(o.id)); }, this);
    m_table = new DataTable(this);
    // Before the model: the table keeps a numeric delegate it finds on a right-aligned column.
    for (int c = 0; c < m_model->columnTotal(); ++c)
        m_table->view()->setItemDelegateForColumn(c, new StoreCellDelegate(m_table->view()));
    m_table->setModel(m_model);
    m_table->setEmptyLabel(QStringLiteral("Sin pedidos que coincidan."));
    m_table->view()->verticalHeader()->setDefaultSectionSize(kOrderRowHeight);
    lay->addWidget(m_table, 1);

    m_paginator = new Paginator(this);
    lay->addWidget(m_paginator);

    m_detail = new OrderDetailModal(this, ctx);

    connect(m_search, &QLineEdit::returnPressed, this, &OrdersScreen::submitSearch);
    connect(m_status, &Select::valueChanged, this, [this](const QVariant &v) { setStatusFilter(v.toString()); });
    connect(m_paginator, &Paginator::pageRequested, this, &OrdersScreen::goToPage);
    connect(m_table, &DataTable::rowClicked, this, &OrdersScreen::openOrder);
    connect(m_table, &DataTable::rowActivated, this, &OrdersScreen::openOrder);
    connect(m_detail, &OrderDetailModal::orderChanged, this, &OrdersScreen::load);
    load();
}

void OrdersScreen::setStatusFilter(const QString &status)
{
    if (status == m_statusValue) return;
    m_statusValue = status;
    m_page = 1;
    load();
}

void OrdersScreen::submitSearch()
{
    m_searchValue = m_search->text().trimmed();
    m_page = 1;
    load();
}

void OrdersScreen::goToPage(qint64 page)
{
    if (page < 1 || page == m_page) return;
    m_page = page;
    load();
}

void OrdersScreen::openOrder(int row)
{
    if (row < 0 || row >= int(m_model->rows().size())) return;
    m_detail->openOrder(m_model->row(row).id);
}

void OrdersScreen::load()
{
    OrderQuery query;
    query.status = m_statusValue;
    query.search = m_searchValue;
    query.page = m_page;
    query.per_page = kOrdersPerPage;
    m_loading = true;
    render();
    spawn(fetch(QPointer(this), &m_ctx, ++m_serial, std::move(query)));
}

QCoro::Task<> OrdersScreen::fetch(QPointer<OrdersScreen> self, AppContext *ctx, int serial, OrderQuery query)
{
    EcommerceApi api(*ctx->api);
    std::optional<OrdersPage> page;
    std::exception_ptr error;
    try {
        page = co_await api.orders(std::move(query));
    } catch (...) {
        error = std::current_exception();
    }
    // Only the latest request lands: an older answer arriving late never replaces it.
    if (!self || self->m_serial != serial) co_return;
    self->m_loading = false;
    self->m_errorValue = error;
    if (page) {
        self->m_errorValue = nullptr;
        self->m_meta = page->meta;
        self->m_model->setRows(std::move(page->data));
    }
    self->render();
    emit self->loaded();
}

void OrdersScreen::render()
{
    const bool noRows = m_model->rows().empty();
    const bool showError = m_errorValue && noRows && !m_loading;
    m_error->setVisible(showError);
    if (showError) m_error->setError(m_errorValue);
    m_table->setVisible(!showError);
    m_table->setLoading(m_loading);
    if (m_meta) m_paginator->setMetaFrom(*m_meta);
    else m_paginator->setMeta(std::nullopt);
    m_paginator->setPage(m_page);
    m_paginator->setLoading(m_loading);
}

} // namespace tdx
