/*
 * Switches one stacked layout between a spinner, the register gate and the sale screen as the
 * shared register state changes. The constructor builds the first two pages, and refresh() alone
 * picks the page and creates or drops the sale screen.
 */
#include "features/pos/pos_screen.h"

#include "components/ui/spinner.h"
#include "core/app_context.h"
#include "features/pos/cash_register_gate.h"
#include "features/pos/pos_sale.h"
#include "host/async.h"
#include "lib/pos/pos_store.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace tdx {

PosScreen::PosScreen(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("PosScreen"));
    m_stack = new QStackedLayout(this);

    m_spinner = new QWidget(this);
    auto *sl = new QVBoxLayout(m_spinner);
    sl->addStretch();
    sl->addWidget(new Spinner(32, m_spinner), 0, Qt::AlignCenter);
    sl->addStretch();
    m_stack->addWidget(m_spinner);

    m_gate = new CashRegisterGate(ctx, this);
    m_stack->addWidget(m_gate);

    connect(ctx.pos.get(), &PosState::changed, this, &PosScreen::refresh);
    // Started after the connection above, so a change signalled during hydration reaches
    // refresh().
    if (!ctx.pos->hydrated()) spawn(ctx.pos->hydrate());
    refresh();
}

PosSale *PosScreen::sale() const { return m_sale.data(); }

void PosScreen::refresh()
{
    const PosState &pos = *m_ctx.pos;
    if (!pos.hydrated()) {
        m_stack->setCurrentWidget(m_spinner);
        return;
    }
    const auto &reg = pos.openRegister();
    if (!reg) {
        // Deleted later because the change may come from the sale screen's own ticket closing the
        // register. The pointer is cleared by hand, since until then it would still look alive.
        if (m_sale) m_sale->deleteLater();
        m_sale = nullptr;
        m_saleOpenedAt = -1;
        m_stack->setCurrentWidget(m_gate);
        return;
    }
    // A new register (another opening) gets a fresh sale screen.
    if (!m_sale || m_saleOpenedAt != reg->openedAt) {
        if (m_sale) m_sale->deleteLater();
        m_sale = new PosSale(m_ctx, *reg, this);
        // Changes with the same openedAt keep this screen, and with it the ticket in progress.
        m_saleOpenedAt = reg->openedAt;
        m_stack->addWidget(m_sale);
    }
    m_stack->setCurrentWidget(m_sale);
    m_sale->focusSearch();
}

QWidget *makePosScreen(AppContext &ctx, QWidget *parent)
{
    return new PosScreen(ctx, parent);
}

} // namespace tdx
