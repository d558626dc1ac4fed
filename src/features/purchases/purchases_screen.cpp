/*
 * Keeps the list, the confirmation and the new purchase form in one stack, with two modals on top
 * for a purchase's detail and its payment. The list page is given m_purchases and a cached read,
 * and the row numbers it signals are used as positions in that same vector. Every change of page
 * goes through showPage, which also turns the list's reading on or off. A registered purchase
 * writes its total, resets the form and shows the confirmation, while a payment only invalidates
 * the cached purchases.
 */
#include "features/purchases/purchases_screen.h"

#include "components/page/page_layout.h"
#include "components/records/add_payment_modal.h"
#include "components/records/transaction_detail_modal.h"
#include "components/ui/button.h"
#include "components/ui/card.h"
#include "components/ui/icon.h"
#include "core/app_context.h"
#include "features/purchases/purchase_form.h"
#include "features/purchases/purchase_rows.h"
#include "lib/money_format.h"
#include "lib/query_client.h"
#include "lib/query_keys.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tdx {

namespace {

// Runs outside the screen: the cache owns the read, which may outlive it.
QCoro::Task<Json> fetchPurchases(ErpClient *api)
{
    PurchaseQuery query;
    // One request for up to 50 purchases is made; no further page is asked for here.
    query.per_page = 50;
    // The client is dereferenced while the coroutine runs, so it has to live as long as the read,
    // not just as long as the screen.
    const std::vector<Purchase> purchases = co_await listPurchases(*api, std::move(query));
    co_return Json(purchases);
}

} // namespace

PurchasesScreen::PurchasesScreen(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("PurchasesScreen"));
    m_pages = new QStackedWidget(this);
    screenColumn(this)->addWidget(m_pages);

    // Made before the list page because that page's constructor takes it.
    m_newPurchase = new Button(QStringLiteral("Nueva compra"), Button::Variant::Primary);
    m_newPurchase->setIconName(QStringLiteral("add"));
    m_listPage = new ListPage({QStringLiteral("Compras"), QStringLiteral("Ingresos de mercadería a tu inventario."),
                               QStringLiteral("Sin compras registradas.")},
                              kPlaceholderRows, m_newPurchase, m_pages);
    m_pages->addWidget(m_listPage);
    // Creates m_backToList and m_doneTotal as well as the page, so it has to run before the button
    // is connected below.
    m_donePage = buildDonePage();
    m_pages->addWidget(m_donePage);

    m_detail = new TransactionDetailModal(this, ctx);
    m_payment = new AddPaymentModal(this, ctx);

    // The currency symbol is looked up for each row as it is built, so no copy of it is kept in
    // the lambda.
    m_listPage->showRecords<Purchase>(m_purchases, [this](const Purchase &p) { return purchaseRow(p, m_ctx.business().currencySymbol()); });
    // Only the client pointer goes into the fetch. Capturing this would leave a dangling pointer
    // if the screen closed during a read.
    ErpClient *api = ctx.api.get();
    m_listPage->observe(*ctx.queryClient, keys::purchases(), [api] { return fetchPurchases(api); });

    connect(m_newPurchase, &QPushButton::clicked, this, [this] { showPage(Page::Form); });
    connect(m_backToList, &QPushButton::clicked, this, [this] { showPage(Page::List); });
    connect(m_listPage->list(), &TransactionList::openRequested, this, &PurchasesScreen::openPurchase);
    connect(m_listPage->list(), &TransactionList::payRequested, this, &PurchasesScreen::payPurchase);
    // The rows are not edited in place: invalidating the key marks the cached purchases as out of
    // date, so the new payment state comes from a fresh read.
    connect(m_payment, &AddPaymentModal::paid, this, [this] {
        m_payment->setOpen(false);
        m_ctx.queryClient->invalidate(keys::purchases());
    });
    showPage(Page::List);
}

// "Compra registrada" with the total and the way back to the list.
QWidget *PurchasesScreen::buildDonePage()
{
    auto *page = new QWidget(m_pages);
    auto *dl = new QVBoxLayout(page);
    dl->setContentsMargins(0, 40, 0, 0);
    auto *card = new Card(page);
    card->setFixedWidth(400);
    auto *inner = new QWidget(card);
    auto *il = new QVBoxLayout(inner);
    il->setContentsMargins(28, 28, 28, 28);
    il->setSpacing(10);
    auto *doneIcon = new IconLabel(QStringLiteral("check_circle"), 40, inner);
    doneIcon->setObjectName(QStringLiteral("DoneIcon"));
    doneIcon->setAlignment(Qt::AlignCenter);
    il->addWidget(doneIcon, 0, Qt::AlignHCenter);
    auto *doneTitle = new QLabel(QStringLiteral("Compra registrada"), inner);
    doneTitle->setObjectName(QStringLiteral("Title"));
    doneTitle->setAlignment(Qt::AlignCenter);
    // Has no text yet; the registered handler in showPage fills it before this page appears.
    m_doneTotal = new QLabel(inner);
    m_doneTotal->setObjectName(QStringLiteral("DetailStrong"));
    m_doneTotal->setAlignment(Qt::AlignCenter);
    m_backToList = new Button(QStringLiteral("Ver compras"), Button::Variant::Primary, Button::Size::Md, inner);
    il->addWidget(doneTitle);
    il->addWidget(m_doneTotal);
    il->addWidget(m_backToList, 0, Qt::AlignCenter);
    card->addPart(inner);
    dl->addWidget(card, 0, Qt::AlignHCenter);
    dl->addStretch();
    return page;
}

// Worked out from the stack's current widget, so there is no separate page variable to keep in
// step. Anything that is neither the confirmation nor the form counts as the list.
PurchasesScreen::Page PurchasesScreen::page() const
{
    if (m_pages->currentWidget() == m_donePage) return Page::Done;
    if (m_form && m_pages->currentWidget() == m_form) return Page::Form;
    return Page::List;
}

void PurchasesScreen::showPage(Page page)
{
    // The list is read only while it shows.
    m_listPage->setReading(page == Page::List);
    switch (page) {
    case Page::List: m_pages->setCurrentWidget(m_listPage); break;
    case Page::Done: m_pages->setCurrentWidget(m_donePage); break;
    case Page::Form:
        if (!m_form) {
            // Built on first use: it reads suppliers, taxes and the branch's catalogue.
            m_form = new NewPurchaseForm(m_ctx, m_pages);
            m_pages->addWidget(m_form);
            // Connected inside the first-use branch, so opening the form again adds no second
            // connection and one registration is handled once.
            connect(m_form, &NewPurchaseForm::back, this, [this] { showPage(Page::List); });
            connect(m_form, &NewPurchaseForm::registered, this, [this](double total) {
                m_doneTotal->setText(fmtMoney(total, m_ctx.business().currencySymbol()));
                // The same form object is used for the next purchase, so its entries are cleared
                // here. The total was received by value and is already in the label.
                m_form->reset();
                showPage(Page::Done);
            });
        }
        m_pages->setCurrentWidget(m_form);
        break;
    }
    // Runs after every switch, whichever page was chosen, once the reading state and the current
    // widget are both set.
    m_listPage->refresh();
}

void PurchasesScreen::openPurchase(int row)
{
    // The row comes from outside and the vector may have changed since it was drawn. With 3
    // purchases, rows 0 to 2 pass, while -1 and 3 are ignored.
    if (row < 0 || row >= int(m_purchases.size())) return;
    m_detail->openWith(purchaseDetail(m_purchases[std::size_t(row)], m_ctx.business().currencySymbol()));
}

void PurchasesScreen::payPurchase(int row)
{
    if (row < 0 || row >= int(m_purchases.size())) return;
    // The modal gets the purchase's id and not its row, since a row number stops being reliable
    // once the list is read again.
    m_payment->openFor(m_purchases[std::size_t(row)].id);
}

QWidget *makePurchasesScreen(AppContext &ctx, QWidget *parent) { return new PurchasesScreen(ctx, parent); }

} // namespace tdx
