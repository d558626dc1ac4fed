#include "features/ecommerce/order_detail_modal.h"

#include "components/ui/button.h"
#include "components/ui/error_state.h"
#include "components/ui/input.h"
#include "components/ui/select.h"
#include "components/ui/spinner.h"
#include "components/ui/status_chip.h"
#include "core/app_context.h"
#include "host/async.h"
#include "lib/ecommerce/ecommerce_api.h"
#include "lib/error_text.h"
#include "lib/money_format.h"

#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace tdx {

using namespace ecommerce;

namespace {

QLabel *orderPlainLabel(const QString &text, const char *name, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    if (name) l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
}

QString dashIfEmpty(const std::optional<QString> &v) { return v && !v->trimmed().isEmpty() ? *v : QStringLiteral("—"); }

// The statuses a person may ask for; the server decides whether the move is allowed.
const char *const kOfferedStatuses[] = {"processing", "shipped", "delivered", "cancelled", "refunded"};

} // namespace

OrderDetailModal::OrderDetailModal(QWidget *anchor, AppContext &ctx)
    : Modal(anchor, QStringLiteral("Pedido"), ModalSize::Lg), m_ctx(ctx)
{
    setObjectName(QStringLiteral("OrderDetailModal"));
    auto *close = new Button(QStringLiteral("Cerrar"), Button::Variant::Ghost);
    addFooterWidget(close);
    connect(close, &QPushButton::clicked, this, [this] { setOpen(false); });
    connect(this, &Modal::closeRequested, this, [this] { setOpen(false); });
}

void OrderDetailModal::openOrder(std::int64_t id)
{
    m_id = id;
    m_order.reset();
    m_message.clear();
    m_choice.clear();
    m_trackingText.clear();
    m_errorValue = nullptr;
    m_busy = false;
    m_loading = true;
    setTitle(QStringLiteral("Pedido"));
    render();
    setOpen(true);
    spawn(fetch(QPointer(this), &m_ctx, ++m_serial, id, false));
}

QCoro::Task<> OrderDetailModal::fetch(QPointer<OrderDetailModal> self, AppContext *ctx, int serial, std::int64_t id, bool quiet)
{
    EcommerceApi api(*ctx->api);
    std::optional<OrderDetail> order;
    std::exception_ptr error;
    try {
        order = co_await api.order(id);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || self->m_serial != serial) co_return;
    self->m_loading = false;
    if (order) {
        self->m_order = std::move(order);
        self->m_errorValue = nullptr;
        // The field holds the order's number, so a later status keeps it.
        self->m_trackingText = self->m_order->tracking_number.value_or(QString());
    } else if (!quiet || !self->m_order) {
        self->m_errorValue = error;
    }
    self->render();
    emit self->settled();
}

bool OrderDetailModal::convertOffered() const
{
    return m_order && !m_order->invoice_no && m_order->status == QLatin1String("paid");
}

void OrderDetailModal::convert()
{
    if (m_busy || !convertOffered()) return;
    m_busy = true;
    m_message.clear();
    if (m_messageLabel) m_messageLabel->setVisible(false);
    refreshActions();
    spawn(runConvert(QPointer(this), &m_ctx, m_id));
}

QCoro::Task<> OrderDetailModal::runConvert(QPointer<OrderDetailModal> self, AppContext *ctx, std::int64_t id)
{
    EcommerceApi api(*ctx->api);
    std::optional<TransactionResult> result;
    std::exception_ptr error;
    try {
        result = co_await api.createTransaction(id);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    self->m_busy = false;
    if (error) {
        self->m_message = writeFailureText(error, errorText(error));
    } else if (!result->success) {
        self->m_message = result->msg.value_or(QStringLiteral("No se pudo crear la venta."));
    } else {
        self->m_message = QStringLiteral("Venta creada: ") + result->invoice_no.value_or(QString());
        emit self->orderChanged();
        if (!self) co_return;
        self->render();
        // Read again: the badge "Factura …" replaces the button.
        spawn(self->fetch(self, ctx, ++self->m_serial, id, true));
        co_return;
    }
    self->render();
    emit self->settled();
}

void OrderDetailModal::applyStatus()
{
    if (m_busy || !m_order || m_choice.isEmpty()) return;
    m_busy = true;
    m_message.clear();
    if (m_messageLabel) m_messageLabel->setVisible(false);
    refreshActions();
    spawn(runStatus(QPointer(this), &m_ctx, m_id, m_choice, m_trackingText));
}

QCoro::Task<> OrderDetailModal::runStatus(QPointer<OrderDetailModal> self, AppContext *ctx, std::int64_t id, QString status,
                                          QString tracking)
{
    EcommerceApi api(*ctx->api);
    std::exception_ptr error;
    try {
        co_await api.setOrderStatus(id, status, tracking);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    self->m_busy = false;
    if (error) {
        self->m_message = writeFailureText(error, errorText(error));
        self->render();
        emit self->settled();
        co_return;
    }
    self->m_choice.clear();
    emit self->orderChanged();
    if (!self) co_return;
    self->render();
    spawn(self->fetch(self, ctx, ++self->m_serial, id, true));
}

void OrderDetailModal::refreshActions()
{
    if (m_convert) m_convert->setLoading(m_busy);
    if (m_apply) {
        m_apply->setEnabled(!m_choice.isEmpty() && !m_busy);
        m_apply->setLoading(m_busy);
    }
    if (m_convert && !m_busy) m_convert->setEnabled(true);
    if (m_trackingRow) m_trackingRow->setVisible(m_choice == QLatin1String("shipped"));
}

QStringList OrderDetailModal::shownTexts() const
{
    QStringList out;
    if (!content()) return out;
    for (QLabel *l : content()->findChildren<QLabel *>())
        if (!l->text().isEmpty() && !l->isHidden()) out << l->text();
    for (StatusChip *c : content()->findChildren<StatusChip *>()) out << c->text();
    for (QPushButton *b : content()->findChildren<QPushButton *>())
        if (!b->isHidden()) out << b->text();
    return out;
}

void OrderDetailModal::render()
{
    auto *root = new QWidget();
    auto *lay = new QVBoxLayout(root);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(12);
    m_convert = nullptr;
    m_apply = nullptr;
    m_statusSelect = nullptr;
    m_tracking = nullptr;
    m_trackingRow = nullptr;
    m_messageLabel = nullptr;

    if (m_loading && !m_order) {
        lay->addWidget(new Spinner(28, root), 0, Qt::AlignCenter);
        setContent(root);
        return;
    }
    if (m_errorValue && !m_order) {
        const std::int64_t id = m_id;
        lay->addWidget(new ErrorState(m_errorValue, [this, id] { openOrder(id); }, root));
        setContent(root);
        return;
    }
    if (!m_order) {
        setContent(root);
        return;
    }
    const OrderDetail &o = *m_order;
    const QString symbol = m_ctx.business().currencySymbol();
    setTitle(QStringLiteral("Pedido ") + shortUuid(o.uuid));

    m_messageLabel = orderPlainLabel(m_message, "OrderMessage", root);
    m_messageLabel->setVisible(!m_message.isEmpty());
    lay->addWidget(m_messageLabel);

    auto *badges = new QHBoxLayout();
    badges->setSpacing(8);
    badges->addWidget(new StatusChip(o.status_label, orderStatusColour(o.status), root));
    badges->addWidget(new StatusChip(QStringLiteral("Pago: ") + o.payment_status_label, paymentStatusColour(o.payment_status), root));
    if (o.invoice_no) badges->addWidget(new StatusChip(QStringLiteral("Factura ") + *o.invoice_no, QString(), root));
    badges->addStretch();
    lay->addLayout(badges);

    auto *fields = new QFormLayout();
    fields->setHorizontalSpacing(16);
    const std::pair<const char *, QString> rows[] = {
        {"Cliente", customerOf(o)},
        {"Correo", dashIfEmpty(o.customer_email)},
        {"Teléfono", dashIfEmpty(o.customer_phone)},
        {"Pasarela", dashIfEmpty(o.payment_gateway)},
        {"Envío", dashIfEmpty(o.shipping_method)},
        {"Rastreo", dashIfEmpty(o.tracking_number)},
        {"Dir. envío", dashIfEmpty(addressText(o.shipping_address))},
    };
    for (const auto &[label, value] : rows)
        fields->addRow(orderPlainLabel(QString::fromUtf8(label), "Muted", root), orderPlainLabel(value, "OrderField", root));
    lay->addLayout(fields);

    lay->addWidget(orderPlainLabel(QStringLiteral("Artículos"), "SectionTitle", root));
    auto *items = new QGridLayout();
    items->setHorizontalSpacing(12);
    int r = 0;
    for (const OrderItem &item : o.items) {
        items->addWidget(orderPlainLabel(item.name, nullptr, root), r, 0);
        items->addWidget(orderPlainLabel(decimalText(item.quantity, item.quantity == std::floor(item.quantity) ? 0 : 2) +
                                             QStringLiteral(" × ") + fmtMoney(item.unit_price, symbol),
                                         "Muted", root),
                         r, 1);
        auto *total = orderPlainLabel(fmtMoney(item.total, symbol), nullptr, root);
        total->setAlignment(Qt::AlignRight);
        items->addWidget(total, r, 2);
        ++r;
    }
    items->setColumnStretch(0, 1);
    lay->addLayout(items);

    auto *sums = new QFormLayout();
    auto sumRow = [&](const QString &label, const QString &value, const char *name) {
        auto *v = orderPlainLabel(value, name, root);
        v->setAlignment(Qt::AlignRight);
        sums->addRow(orderPlainLabel(label, "Muted", root), v);
    };
    sumRow(QStringLiteral("Subtotal"), fmtMoney(o.subtotal, symbol), nullptr);
    if (o.discount_amount > 0) sumRow(QStringLiteral("Descuento"), QStringLiteral("-") + fmtMoney(o.discount_amount, symbol), nullptr);
    if (o.tax_amount > 0) sumRow(QStringLiteral("Impuesto"), fmtMoney(o.tax_amount, symbol), nullptr);
    if (o.shipping_amount > 0) sumRow(QStringLiteral("Envío"), fmtMoney(o.shipping_amount, symbol), nullptr);
    sumRow(QStringLiteral("Total"), fmtMoney(o.total, symbol), "DetailStrong");
    lay->addLayout(sums);

    if (convertOffered()) {
        m_convert = new Button(QStringLiteral("Convertir en venta del ERP"), Button::Variant::Primary, Button::Size::Md, root);
        m_convert->setIconName(QStringLiteral("receipt_long"));
        connect(m_convert, &QPushButton::clicked, this, &OrderDetailModal::convert);
        lay->addWidget(m_convert, 0, Qt::AlignLeft);
    }

    auto *box = new QFrame(root);
    box->setObjectName(QStringLiteral("OrderStatusBox"));
    auto *bl = new QVBoxLayout(box);
    bl->setContentsMargins(12, 12, 12, 12);
    bl->addWidget(orderPlainLabel(QStringLiteral("Actualizar estado"), "SectionTitle", box));
    auto *line = new QHBoxLayout();
    m_statusSelect = new Select(box);
    m_statusSelect->setAccessibleName(QStringLiteral("Nuevo estado"));
    std::vector<SelectOption> options;
    for (const char *key : kOfferedStatuses) options.push_back({QString::fromLatin1(key), orderStatusLabel(QString::fromLatin1(key))});
    m_statusSelect->setOptions(options, QStringLiteral("Elige nuevo estado…"));
    m_statusSelect->setValue(m_choice);
    line->addWidget(m_statusSelect, 1);
    m_apply = new Button(QStringLiteral("Aplicar"), Button::Variant::Primary, Button::Size::Md, box);
    line->addWidget(m_apply);
    bl->addLayout(line);
    m_trackingRow = new QWidget(box);
    auto *tl = new QVBoxLayout(m_trackingRow);
    tl->setContentsMargins(0, 0, 0, 0);
    m_tracking = new Input(QString(), QStringLiteral("No. de rastreo (opcional)"), m_trackingRow);
    m_tracking->setAccessibleName(QStringLiteral("No. de rastreo (opcional)"));
    m_tracking->setText(m_trackingText);
    tl->addWidget(m_tracking);
    bl->addWidget(m_trackingRow);
    lay->addWidget(box);

    connect(m_statusSelect, &Select::valueChanged, this, [this](const QVariant &v) {
        m_choice = v.toString();
        refreshActions();
    });
    connect(m_tracking, &QLineEdit::textChanged, this, [this](const QString &t) { m_trackingText = t; });
    connect(m_apply, &QPushButton::clicked, this, &OrderDetailModal::applyStatus);

    setContent(root);
    refreshActions();
    refit();
}

} // namespace tdx
