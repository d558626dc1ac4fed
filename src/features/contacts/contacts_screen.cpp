/*
 * Shows the business's customers or suppliers as a searchable grid of cards, and opens a contact's
 * account or the editor from it. One query observer serves both tabs: choosing a tab points it at
 * another key and fetcher, and its changes lead to refresh, which picks the loading, error, empty
 * or cards page. The search filters the records already read and starts no new read. The current
 * page of the stack is also where state() gets its answer, so no separate flag has to be kept in
 * step.
 */
#include "features/contacts/contacts_screen.h"

#include "components/records/contact_detail_modal.h"
#include "components/records/transaction_list_panel.h"
#include "components/ui/button.h"
#include "components/ui/error_state.h"
#include "components/ui/input.h"
#include "components/ui/skeleton.h"
#include "core/app_context.h"
#include "features/contacts/contact_card_delegate.h"
#include "features/contacts/contact_card_model.h"
#include "features/contacts/contact_form.h"
#include "lib/erp/commerce_records.h"
#include "lib/offline_db.h"
#include "lib/offline_query.h"
#include "lib/query_client.h"
#include "lib/query_keys.h"
#include "lib/session.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include "lib/offline_db.h"
#include "lib/offline_query.h"
#include "lib/session.h"

#include <QStyle>
#include <QVBoxLayout>

namespace tdx {

namespace {

// Runs in the cache, which may outlive the screen.
QCoro::Task<Json> fetchContacts(ErpClient *api, QString type)
{
    // `type` is taken by value so the coroutine holds its own copy while it waits; a reference
    // could dangle by the time the read resumes. `api` is a plain pointer and has to outlive the
    // read.
    const std::vector<Contact> contacts = co_await listContacts(*api, type, ContactsScreen::kPageSize);
    co_return Json(contacts);
}

// The tab's read, through its saved copy: offline, the last list read stays usable (a cashier
// still finds a customer to take a payment from).
QueryFetcher contactsFetcher(AppContext &ctx, const QString &type)
{
    // The fetcher captures copies and plain pointers, not the screen or `ctx`, because it can run
    // after the screen is gone. The tenant is read here, when the fetcher is built, so a later run
    // still uses the tenant of that moment.
    ErpClient *api = ctx.api.get();
    OfflineDb *db = ctx.offlineDb.get();
    const std::optional<QString> tenant = ctx.session->tenant();
    return [api, db, tenant, type] {
        // The type is part of the snapshot's name, "contacts-customer" or "contacts-supplier", so
        // one tab's saved list does not replace the other's.
        return readThroughSnapshot(db, QStringLiteral("contacts-") + type, tenant, [api, type] { return fetchContacts(api, type); });
    };
}

// `contacts` and the tab: the purchase form's suppliers share the supplier entry.
Json contactsKey(const QString &type)
{
    // Ending the key with the type gives each tab its own cache entry; without it, customers and
    // suppliers would share one.
    Json key = keys::contactsAll();
    key.push_back(type.toStdString());
    return key;
}

// Has the fixed height of a real card, so the rows keep their height when the contacts replace the
// placeholders.
QWidget *contactPlaceholderCard(QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("Card"));
    card->setFixedHeight(ContactCardDelegate::kCardHeight);
    auto *l = new QVBoxLayout(card);
    l->setContentsMargins(14, 14, 14, 14);
    l->setSpacing(10);
    l->addWidget(new Skeleton(160, 16, card));
    l->addWidget(new Skeleton(80, 12, card));
    l->addWidget(new Skeleton(120, 12, card));
    l->addStretch();
    return card;
}

// Pressing a card, or Enter on the current one, opens it.
class CardList : public QListView {
public:
    using QListView::QListView;
    // Plain callbacks take the place of signals, so the class needs no Q_OBJECT. Either may be
    // unset and is tested before it is called.
    std::function<void(int)> onOpen;
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The view deals with its new size first, so the callback measures after that.
        QListView::resizeEvent(event);
        if (onResize) onResize();
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Covers the main Return key and the keypad's Enter. With no current card the key goes on
        // to the view's own handling.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid() && onOpen) {
            onOpen(currentIndex().row());
            return;
        }
        QListView::keyPressEvent(event);
    }
};

} // namespace

ContactsScreen::ContactsScreen(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("ContactsScreen"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(32, 28, 32, 28);
    lay->setSpacing(12);
    m_new = new Button(QStringLiteral("Nuevo cliente"), Button::Variant::Primary);
    m_new->setObjectName(QStringLiteral("newContact"));
    m_new->setIconName(QStringLiteral("person_add"));
    lay->addWidget(screenHeading(QStringLiteral("Contactos"), QStringLiteral("Clientes y proveedores de tu negocio."), m_new, this));

    auto *bar = new QHBoxLayout();
    bar->setSpacing(6);
    m_customers = new QPushButton(QStringLiteral("Clientes"), this);
    m_suppliers = new QPushButton(QStringLiteral("Proveedores"), this);
    for (QPushButton *b : {m_customers, m_suppliers}) {
        b->setObjectName(QStringLiteral("TabChip"));
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::TabFocus);  // a click chooses; only the keyboard leaves a focus ring
        bar->addWidget(b);
    }
    bar->addSpacing(12);
    m_search = new Input(QStringLiteral("search"), QStringLiteral("Buscar por nombre, teléfono…"), this);
    m_search->setObjectName(QStringLiteral("contactSearch"));
    m_search->setClearButtonEnabled(true);
    m_search->setMaximumWidth(420);
    bar->addWidget(m_search, 1);
    bar->addStretch();
    lay->addLayout(bar);

    m_body = new QStackedWidget(this);
    m_loading = new QWidget(m_body);
    auto *grid = new QGridLayout(m_loading);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(ContactCardDelegate::kGap);
    // Three to a row: card 4 lands in row 1, column 1.
    for (int i = 0; i < kPlaceholderCards; ++i) grid->addWidget(contactPlaceholderCard(m_loading), i / 3, i % 3);
    grid->setRowStretch(2, 1);
    m_body->addWidget(m_loading);

    m_errorPage = new QWidget(m_body);
    auto *el = new QVBoxLayout(m_errorPage);
    el->setContentsMargins(0, 0, 0, 0);
    // The retry looks up m_list when pressed, which is why it can be set up before the observer
    // exists.
    m_error = new ErrorState(nullptr, [this] { m_list->refetch(); }, m_errorPage);
    el->addWidget(m_error);
    el->addStretch();
    m_body->addWidget(m_errorPage);

    m_empty = new QLabel(m_body);
    m_empty->setObjectName(QStringLiteral("Muted"));
    m_empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_empty->setContentsMargins(0, 32, 0, 0);
    m_body->addWidget(m_empty);

    auto *cards = new CardList(m_body);
    cards->onOpen = [this](int row) { openCard(row); };
    cards->onResize = [this] { fitCards(); };
    m_cards = cards;
    m_cards->setObjectName(QStringLiteral("contactCards"));
    m_model = new ContactCardModel(this);
    m_cards->setModel(m_model);
    m_delegate = new ContactCardDelegate(m_cards);
    m_cards->setItemDelegate(m_delegate);
    // Icon mode with wrapping lays the cards out as a grid. It would let them be dragged by
    // default, so movement is set to Static below.
    m_cards->setViewMode(QListView::IconMode);
    m_cards->setFlow(QListView::LeftToRight);
    m_cards->setWrapping(true);
    m_cards->setResizeMode(QListView::Adjust);
    m_cards->setMovement(QListView::Static);
    // Holds because the delegate gives all cards one size; the view may then measure one item
    // instead of each.
    m_cards->setUniformItemSizes(true);
    // Nothing is selected, but the view still keeps a current index, which is what Enter opens.
    m_cards->setSelectionMode(QAbstractItemView::NoSelection);
    m_cards->setFrameShape(QFrame::NoFrame);
    m_cards->setMouseTracking(true);
    m_cards->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_cards->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_cards->viewport()->setAutoFillBackground(false);
    m_cards->viewport()->setCursor(Qt::PointingHandCursor);
    m_cards->setAccessibleName(QStringLiteral("Contactos"));
    m_body->addWidget(m_cards);
    lay->addWidget(m_body, 1);

    m_account = new ContactDetailModal(this, ctx);
    m_editor = new ContactForm(this, ctx);

    QueryOptions options;
    options.retry = 0;
    const QString type = tabType();
    // The observer has to exist before setTab or refresh runs, since both use it without a check.
    m_list = ctx.queryClient->observe(contactsKey(type), contactsFetcher(ctx, type), this, options);
    connect(m_list, &QueryObserver::changed, this, &ContactsScreen::refresh);
    connect(m_search, &QLineEdit::textChanged, this, &ContactsScreen::refresh);
    connect(m_customers, &QPushButton::clicked, this, [this] { setTab(Tab::Customers); });
    connect(m_suppliers, &QPushButton::clicked, this, [this] { setTab(Tab::Suppliers); });
    connect(m_new, &QPushButton::clicked, this, &ContactsScreen::openNew);
    connect(m_cards, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid()) openCard(index.row());
    });
    // The account closes before the editor opens, so the two dialogs are not stacked.
    connect(m_account, &ContactDetailModal::editRequested, this, [this](const Contact &contact) {
        m_account->close();
        openEditor(contact);
    });
    // Comes last because it needs the chips, the button, the observer and the pages; it also makes
    // the first refresh.
    setTab(Tab::Customers);
}

QString ContactsScreen::tabType() const
{
    // This text goes into the query key, the snapshot name and the editor's starting type, so
    // changing it would also lose the lists cached and saved under the old one.
    return m_tab == Tab::Suppliers ? QStringLiteral("supplier") : QStringLiteral("customer");
}

void ContactsScreen::setTab(Tab tab)
{
    m_tab = tab;
    for (QPushButton *b : {m_customers, m_suppliers}) {
        // Compares two booleans: on the suppliers tab m_suppliers gives true == true and
        // m_customers false == true, while on the customers tab m_customers gives false == false,
        // so exactly one chip is chosen.
        b->setProperty("chosen", (b == m_suppliers) == (tab == Tab::Suppliers));
        // Style rules that depend on a property are not applied again when it changes; unpolishing
        // and polishing makes the chip take its new look.
        b->style()->unpolish(b);
        b->style()->polish(b);
    }
    m_new->setText(tab == Tab::Suppliers ? QStringLiteral("Nuevo proveedor") : QStringLiteral("Nuevo cliente"));
    const QString type = tabType();
    // The same observer is kept, so its connection to refresh survives the switch. The direct call
    // below redraws without relying on setQuery to announce a change.
    m_list->setQuery(contactsKey(type), contactsFetcher(m_ctx, type));
    refresh();
}

ContactsScreen::State ContactsScreen::state() const
{
    QWidget *shown = m_body->currentWidget();
    if (shown == m_errorPage) return State::Error;
    if (shown == m_empty) return State::Empty;
    if (shown == m_cards) return State::Cards;
    // Loading is the answer for whatever page is left after the other three.
    return State::Loading;
}

void ContactsScreen::refresh()
{
    // An error takes over the page only when there is nothing to show; if a later read fails, the
    // cards already read stay.
    if (m_list->isError() && !m_list->hasData()) {
        m_error->setError(m_list->error());
        m_body->setCurrentWidget(m_errorPage);
        return;
    }
    if (!m_list->hasData()) {
        // Emptying the model drops the previous tab's contacts, so openCard finds no row to open
        // while the new ones load.
        m_model->setContacts({});
        m_body->setCurrentWidget(m_loading);
        return;
    }
    std::vector<Contact> all = readableRecordsOf<Contact>(m_list->data());
    // The purchase form reads more suppliers under the same key; the search covers the page only.
    if (all.size() > std::size_t(kPageSize)) all.resize(std::size_t(kPageSize));
    // Each refresh filters afresh from the query's data, so clearing the search brings the whole
    // page back.
    m_model->setContacts(filterContacts(all, m_search->text()));
    // Covers both a tab without contacts and a search without matches; the text suits either.
    if (m_model->rowCount() == 0) {
        m_empty->setText(QStringLiteral("No hay ") +
                         (m_tab == Tab::Suppliers ? QStringLiteral("proveedores") : QStringLiteral("clientes")) +
                         QStringLiteral(" que coincidan."));
        m_body->setCurrentWidget(m_empty);
        return;
    }
    // The stack sizes its current page, so the cards are made current before they are measured.
    m_body->setCurrentWidget(m_cards);
    fitCards();
}

void ContactsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitCards();
}

// Sets the delegate's cell and the view's grid to the same size; changing one alone would make the
// painted cards and their slots disagree. Before the viewport has a width, the stack's width
// stands in for it.
void ContactsScreen::fitCards()
{
    // As many columns as fit at the narrowest card width, sharing the width between them.
    // The view lays its rows out leaving room for a vertical scroll bar, shown or not.
    const int viewport = m_cards->viewport()->width() > 0 ? m_cards->viewport()->width() : m_body->width();
    const int width = viewport - m_cards->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_cards) - 1;
    const int cell = ContactCardDelegate::kMinCardWidth + ContactCardDelegate::kGap;
    // With a cell of 300, for example, a width of 984 gives 3 columns of 328. A width under one
    // cell would give 0, and the minimum of 1 prevents a division by zero on the next line.
    const int columns = std::max(1, width / cell);
    const QSize size(std::max(cell, width / columns), ContactCardDelegate::kCardHeight + ContactCardDelegate::kGap);
    // Several paths lead here for one resize, so an unchanged size returns early. This also stops
    // the layout below from repeating itself if it causes another resize.
    if (size == m_cards->gridSize()) return;
    m_delegate->setCellSize(size);
    m_cards->setGridSize(size);
    m_cards->doItemsLayout();
}

void ContactsScreen::openCard(int row)
{
    // The row counts within the filtered list held by the model, not within the list as read, so
    // it is checked and looked up there.
    if (row < 0 || row >= m_model->rowCount()) return;
    m_account->openFor(m_model->contacts()[std::size_t(row)], m_tab == Tab::Suppliers, true);
}

void ContactsScreen::openNew() { m_editor->openNew(tabType()); }

// The tab's type goes along because contactForm falls back on it when the record has no type of
// its own.
void ContactsScreen::openEditor(const Contact &contact) { m_editor->openEdit(contact, tabType()); }

QWidget *makeContactsScreen(AppContext &ctx, QWidget *parent) { return new ContactsScreen(ctx, parent); }

} // namespace tdx
