/*
 * Shows the recent stock moves of one kind and swaps the list for a form when a new one is wanted.
 * The query client reads the records under a key for the kind, the list page turns them into rows,
 * and a clicked row number indexes the same vector to fill the detail dialog. showPage() is the
 * single switch between the two pages, and it also turns the list's reading on and off. The form
 * reports back through signals, and a registered move returns the user to the list.
 */
#include "features/stock_moves/stock_moves_screen.h"

#include "components/page/page_layout.h"
#include "components/records/transaction_detail_modal.h"
#include "components/ui/button.h"
#include "core/app_context.h"
#include "lib/auth_records.h"
#include "features/stock_moves/stock_move_form.h"
#include "lib/erp/commerce_records.h"
#include "lib/query_client.h"
#include "lib/erp/stock_moves.h"
#include "lib/query_keys.h"

#include <QVBoxLayout>

namespace tdx {

namespace {

// Run outside the screen: the cache owns the read, which may outlive it.
QCoro::Task<Json> fetchAdjustments(ErpClient *api)
{
    StockMoveQuery query;
    // Asks for 50 records and makes no request for a further page, so the list shows recent moves
    // and not the full history.
    query.per_page = 50;
    const std::vector<StockAdjustment> rows = co_await listStockAdjustments(*api, std::move(query));
    co_return Json(rows);
}

// Takes the client and nothing of the screen, for the same reason as fetchAdjustments().
QCoro::Task<Json> fetchTransfers(ErpClient *api)
{
    StockMoveQuery query;
    query.per_page = 50;
    const std::vector<StockTransfer> rows = co_await listStockTransfers(*api, std::move(query));
    co_return Json(rows);
}

// textsOf() fills these by position, so the order title, lead, button, empty must hold in both
// places; all four are strings and a swap would still compile.
struct Texts {
    QString title, lead, button, empty;
};

Texts textsOf(StockMoveKind kind)
{
    if (kind == StockMoveKind::Adjustment)
        return {QStringLiteral("Ajuste de stock"), QStringLiteral("Corrige el inventario por mermas, daños o conteo."),
                QStringLiteral("Nuevo ajuste"), QStringLiteral("Sin ajustes registrados.")};
    return {QStringLiteral("Transferencias de stock"), QStringLiteral("Mueve inventario entre tus sucursales."),
            QStringLiteral("Nueva transferencia"), QStringLiteral("Sin transferencias registradas.")};
}

} // namespace

// Sets up the list page and the detail dialog but not the form, which showPage() creates when it
// is first needed. The kind decides which vector, row builder and query key are used, and the
// other vector stays empty.
StockMovesScreen::StockMovesScreen(AppContext &ctx, StockMoveKind kind, QWidget *parent) : QWidget(parent), m_ctx(ctx), m_kind(kind)
{
    const bool adjustment = kind == StockMoveKind::Adjustment;
    setObjectName(adjustment ? QStringLiteral("StockAdjustmentScreen") : QStringLiteral("StockTransferScreen"));
    const Texts texts = textsOf(kind);
    m_pages = new QStackedWidget(this);
    screenColumn(this)->addWidget(m_pages);

    m_new = new Button(texts.button, Button::Variant::Primary);
    m_new->setIconName(QStringLiteral("add"));
    m_listPage = new ListPage({texts.title, texts.lead, texts.empty}, kPlaceholderRows, m_new, m_pages);
    m_pages->addWidget(m_listPage);

    m_detail = new TransactionDetailModal(this, ctx);

    ErpClient *api = ctx.api.get();
    if (adjustment) {
        // openRecord() later reads this same vector by row number, so rows and records must keep
        // the same order.
        m_listPage->showRecords<StockAdjustment>(m_adjustments, [this](const StockAdjustment &a) {
            return adjustmentRow(a, m_ctx.business().currencySymbol());
        });
        m_listPage->observe(*ctx.queryClient, keys::stockAdjustments(), [api] { return fetchAdjustments(api); });
    } else {
        m_listPage->showRecords<StockTransfer>(m_transfers, [this](const StockTransfer &t) {
            // Looks the branch up in the business's current locations each time a row is built. An
            // unknown id gives an empty name, which transferRow() replaces with "Sucursal #" and
            // the id.
            return transferRow(t, m_ctx.business().currencySymbol(), [this](std::int64_t id) {
                for (const AuthLocation &l : m_ctx.business().locations())
                    if (l.id == id) return l.name;
                return QString();
            });
        });
        m_listPage->observe(*ctx.queryClient, keys::stockTransfers(), [api] { return fetchTransfers(api); });
    }
    connect(m_new, &QPushButton::clicked, this, [this] { showPage(Page::Form); });
    connect(m_listPage->list(), &TransactionList::openRequested, this, &StockMovesScreen::openRecord);
    // Comes last because it needs the list page in place; it also starts the reading.
    showPage(Page::List);
}

// Until the form is built m_form is null and the answer is List.
StockMovesScreen::Page StockMovesScreen::page() const
{
    return m_form && m_pages->currentWidget() == m_form ? Page::Form : Page::List;
}

void StockMovesScreen::showPage(Page page)
{
    // The list is read only while it shows.
    m_listPage->setReading(page == Page::List);
    if (page == Page::Form) {
        // The form is built once and kept. Going back just hides it, so lines already picked are
        // still there on the next visit; a registered move is what empties it.
        if (!m_form) {
            // Built on first use: it reads the branch's catalogue.
            m_form = new StockMoveForm(m_ctx, m_kind, m_pages);
            m_pages->addWidget(m_form);
            connect(m_form, &StockMoveForm::back, this, [this] { showPage(Page::List); });
            // Cleared before the list returns, so the next "new" starts without the lines just
            // sent.
            connect(m_form, &StockMoveForm::registered, this, [this] {
                m_form->reset();
                showPage(Page::List);
            });
        }
        m_pages->setCurrentWidget(m_form);
    } else {
        m_pages->setCurrentWidget(m_listPage);
    }
    m_listPage->refresh();
}

// The range test has to come before the casts below: a negative row turned into std::size_t would
// become a huge index. recordCount() measures the vector of this screen's kind, the same one
// indexed here.
void StockMovesScreen::openRecord(int row)
{
    if (row < 0 || row >= recordCount()) return;
    const QString currency = m_ctx.business().currencySymbol();
    m_detail->openWith(m_kind == StockMoveKind::Adjustment ? adjustmentDetail(m_adjustments[std::size_t(row)], currency)
                                                           : transferDetail(m_transfers[std::size_t(row)], currency));
}

// The two factories differ just in the kind they pass, and the modules register them as their
// components. The parent owns the new screen; with a null parent the caller does.
QWidget *makeStockAdjustmentScreen(AppContext &ctx, QWidget *parent) { return new StockMovesScreen(ctx, StockMoveKind::Adjustment, parent); }

QWidget *makeStockTransferScreen(AppContext &ctx, QWidget *parent) { return new StockMovesScreen(ctx, StockMoveKind::Transfer, parent); }

} // namespace tdx
