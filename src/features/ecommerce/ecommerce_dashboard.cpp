#include "features/ecommerce/ecommerce_dashboard.h"

#include "components/reports/report_kpi.h"
#include "components/ui/button.h"
#include "components/ui/card.h"
#include "components/ui/error_state.h"
#include "components/ui/skeleton.h"
#include "components/ui/status_chip.h"
#include "core/app_context.h"
#include "host/async.h"
#include "lib/ecommerce/ecommerce_api.h"
#include "lib/ecommerce/store_origin.h"
#include "lib/money_format.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace tdx {

using namespace ecommerce;

namespace {

QLabel *dashboardPlainLabel(const QString &text, const char *name, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

EcommerceDashboard::EcommerceDashboard(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("EcommerceDashboard"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(32, 28, 32, 28);
    lay->setSpacing(16);

    auto *head = new QHBoxLayout();
    auto *title = new QLabel(QStringLiteral("Panel de Ecommerce"), this);
    title->setObjectName(QStringLiteral("Title"));
    head->addWidget(title, 1);
    m_viewStore = new Button(QStringLiteral("Ver tienda"), Button::Variant::Outline);
    m_viewStore->setIconName(QStringLiteral("open_in_new"));
    m_viewStore->setVisible(false);
    head->addWidget(m_viewStore);
    lay->addLayout(head);

    m_error = new ErrorState(this);
    m_error->setRetry([this] { load(); });
    m_error->setVisible(false);
    lay->addWidget(m_error);

    m_body = new QWidget(this);
    auto *bl = new QVBoxLayout(m_body);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(16);

    m_banner = new QFrame(m_body);
    m_banner->setObjectName(QStringLiteral("StoreBanner"));
    auto *bnl = new QVBoxLayout(m_banner);
    bnl->setContentsMargins(20, 16, 20, 16);
    m_bannerName = dashboardPlainLabel(QString(), "StoreBannerName", m_banner);
    m_bannerLine = dashboardPlainLabel(QString(), "StoreBannerLine", m_banner);
    bnl->addWidget(m_bannerName);
    bnl->addWidget(m_bannerLine);
    m_banner->setVisible(false);
    bl->addWidget(m_banner);

    // Four figures, then three cards, each row in equal widths.
    const char *labels[] = {"Pedidos totales", "Pendientes", "Por despachar", "Productos publicados",
                            "Ingresos (pagados)", "Pagados", "Productos en tienda"};
    auto *figures = new QHBoxLayout();
    auto *cards = new QHBoxLayout();
    figures->setSpacing(12);
    cards->setSpacing(12);
    for (int i = 0; i < 7; ++i) {
        auto *kpi = new ReportKpi(QString::fromUtf8(labels[i]), m_body);
        m_figures << kpi;
        (i < 4 ? figures : cards)->addWidget(kpi, 1);
    }
    bl->addLayout(figures);
    bl->addLayout(cards);

    auto *card = new Card(m_body);
    card->addHeader(QStringLiteral("Pedidos recientes"));
    m_recent = new QWidget(card);
    m_recentLayout = new QVBoxLayout(m_recent);
    m_recentLayout->setContentsMargins(16, 8, 16, 12);
    m_recentLayout->setSpacing(6);
    card->addPart(m_recent);
    bl->addWidget(card);
    bl->addStretch();
    lay->addWidget(m_body, 1);

    connect(m_viewStore, &QPushButton::clicked, this, &EcommerceDashboard::openStore);
    load();
}

ReportKpi *EcommerceDashboard::figure(const QString &label) const
{
    for (ReportKpi *k : m_figures)
        if (k->label() == label) return k;
    return nullptr;
}

QStringList EcommerceDashboard::recentLines() const
{
    QStringList out;
    for (QLabel *l : m_recent->findChildren<QLabel *>(QStringLiteral("RecentOrderLine")))
        if (l->parentWidget() && !l->parentWidget()->property("gone").toBool()) out << l->text();
    return out;
}

void EcommerceDashboard::load()
{
    m_loading = true;
    m_errorValue = nullptr;
    render();
    spawn(fetch(QPointer(this), &m_ctx, ++m_serial));
}

QCoro::Task<> EcommerceDashboard::fetch(QPointer<EcommerceDashboard> self, AppContext *ctx, int serial)
{
    EcommerceApi api(*ctx->api);
    // Both reads run together; the page is loaded when both have answered.
    QCoro::Task<Dashboard> dashboardRead = api.dashboard();
    QCoro::Task<EcommerceStatus> statusRead = api.status();
    std::optional<Dashboard> dashboard;
    std::optional<EcommerceStatus> status;
    std::exception_ptr error;
    try {
        dashboard = co_await std::move(dashboardRead);
    } catch (...) {
        error = std::current_exception();
    }
    try {
        status = co_await std::move(statusRead);
    } catch (...) {
        if (!error) error = std::current_exception();
    }
    QString origin;
    try {
        origin = co_await readStoreOrigin(*ctx->secureStore);
    } catch (...) {
        // Unreadable settings: stores without a domain of their own get no link.
    }
    if (!self || self->m_serial != serial) co_return;
    self->m_loading = false;
    self->m_errorValue = error;
    if (dashboard) self->m_dashboard = std::move(dashboard);
    if (status) self->m_status = std::move(status);
    self->m_address = self->m_status ? publicStoreAddress(*self->m_status, origin) : std::nullopt;
    self->render();
    emit self->loaded();
}

void EcommerceDashboard::render()
{
    // A failed read shows the error panel: a page whose figures could not all be read never
    // passes for a live store with zero orders.
    const bool failed = m_errorValue && !m_loading;
    m_error->setVisible(failed);
    if (failed) m_error->setError(m_errorValue);
    m_body->setVisible(!failed);
    m_viewStore->setVisible(!failed && m_address.has_value());

    const bool have = m_dashboard && m_status && !m_loading;
    m_banner->setVisible(have);
    if (have) {
        m_bannerName->setText(m_status->store_name.value_or(QStringLiteral("Tu tienda")));
        QString line = m_status->is_active ? QStringLiteral("Tienda publicada y activa")
                                           : QStringLiteral("Tienda inactiva — actívala desde el panel web");
        if (m_status->store_slug) line += QStringLiteral(" · /") + *m_status->store_slug;
        m_bannerLine->setText(line);
        const QString tone = m_status->is_active ? QStringLiteral("success") : QStringLiteral("warning");
        for (QWidget *w : {static_cast<QWidget *>(m_banner), static_cast<QWidget *>(m_bannerLine)}) {
            w->setProperty("tone", tone);
            w->style()->unpolish(w);
            w->style()->polish(w);
        }
    }

    const QString symbol = m_ctx.business().currencySymbol();
    const Dashboard d = m_dashboard.value_or(Dashboard{});
    using T = ReportKpi::Tone;
    const std::pair<QString, T> values[] = {
        {QString::number(d.order_count), T::None},       {QString::number(d.pending_orders), T::Warning},
        {QString::number(d.need_fulfillment), T::Accent}, {QString::number(d.published_count), T::None},
        {fmtMoney(d.total_revenue, symbol), T::Success},  {QString::number(d.paid_orders), T::None},
        {QString::number(d.product_count), T::None},
    };
    for (int i = 0; i < m_figures.size(); ++i) {
        m_figures[i]->setLoading(m_loading);
        m_figures[i]->setValue(values[i].first, values[i].second);
    }

    while (QLayoutItem *item = m_recentLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->setProperty("gone", true);  // until it is deleted
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (m_loading || !m_dashboard) {
        for (int i = 0; i < 3; ++i) m_recentLayout->addWidget(new Skeleton(0, 18, m_recent));
        return;
    }
    if (d.recent_orders.empty()) {
        m_recentLayout->addWidget(dashboardPlainLabel(QStringLiteral("Sin pedidos todavía."), "Muted", m_recent));
        return;
    }
    for (const Order &o : d.recent_orders) {
        auto *row = new QWidget(m_recent);
        auto *rl = new QHBoxLayout(row);
        rl->setContentsMargins(0, 4, 0, 4);
        auto *text = new QVBoxLayout();
        text->setSpacing(2);
        auto *name = dashboardPlainLabel(customerOf(o), "RecentOrderLine", row);
        auto *sub = dashboardPlainLabel(shortUuid(o.uuid) + QStringLiteral(" · ") + QString::number(o.items_count) +
                                            QStringLiteral(" art. · ") + shortCreatedAt(o.created_at),
                                        "Muted", row);
        auto *nameRow = new QHBoxLayout();
        nameRow->setSpacing(8);
        nameRow->addWidget(name);
        nameRow->addWidget(new StatusChip(o.status_label, orderStatusColour(o.status), row));
        nameRow->addStretch();
        text->addLayout(nameRow);
        text->addWidget(sub);
        rl->addLayout(text, 1);
        auto *total = dashboardPlainLabel(fmtMoney(o.total, symbol), "DetailStrong", row);
        rl->addWidget(total);
        m_recentLayout->addWidget(row);
    }
}

void EcommerceDashboard::openStore()
{
    // The opener refuses anything but https; the address is https by construction.
    if (!m_address || !m_address->startsWith(QLatin1String("https://"))) return;
    try {
        m_ctx.host.opener->openUrl(*m_address);
    } catch (const std::exception &e) {
        m_ctx.logger->warn(QStringLiteral("ecommerce"), QStringLiteral("No se pudo abrir la tienda: %1").arg(QString::fromUtf8(e.what())),
                           Json{{"url", m_address->toStdString()}});
    }
}

} // namespace tdx
