/*
 * Shows the users as a wrapping grid of cards with a search field, and opens an edit dialog for
 * the card chosen. The user list comes from a shared query: each change of it fills the model, and
 * refresh() then picks one of four stacked pages (loading, error, empty or list) from the query's
 * state and the filtered row count. Typing in the search field filters the model and runs the same
 * refresh(). The dialog gets the query client too, so a successful save marks the list as out of
 * date without this screen taking part.
 */
#include "features/users/users_screen.h"

#include "components/ui/card.h"
#include "components/ui/error_state.h"
#include "components/ui/input.h"
#include "components/ui/skeleton.h"
#include "core/app_context.h"
#include "features/users/user_card_delegate.h"
#include "features/users/user_edit_dialog.h"
#include "features/users/user_list_model.h"
#include "lib/erp/users.h"
#include "lib/query_client.h"
#include "lib/query_keys.h"

#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tdx {

namespace {

// Runs outside the screen: the cache owns the fetch, which may outlive it.
QCoro::Task<Json> fetchUsers(ErpClient *api)
{
    const std::vector<ErpUser> users = co_await getUsers(*api);
    co_return Json(users);
}

// Tolerates odd data: anything but an array gives no users, and array entries that are not objects
// are skipped.
std::vector<ErpUser> usersOf(const Json &data)
{
    std::vector<ErpUser> out;
    if (!data.is_array()) return out;
    for (const Json &row : data)
        if (row.is_object()) out.push_back(row.get<ErpUser>());
    return out;
}

QWidget *userPlaceholderCard(QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("Card"));
    card->setFixedHeight(UserCardDelegate::kCardHeight);
    // 260 pixels at the least, so three columns with two gaps of 12 need 804 and not the 924 that
    // full-width cards would.
    card->setMinimumWidth(UserCardDelegate::kCardWidth - 40);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    row->addWidget(new Skeleton(40, 40, card), 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout();
    lines->setSpacing(8);
    lines->addWidget(new Skeleton(140, 14, card));
    lines->addWidget(new Skeleton(90, 10, card));
    lines->addWidget(new Skeleton(170, 10, card));
    lines->addStretch();
    row->addLayout(lines, 1);
    return card;
}

} // namespace

UsersScreen::UsersScreen(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("UsersScreen"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(32, 28, 32, 28);
    lay->setSpacing(6);

    auto *heading = new QLabel(QStringLiteral("Gestión de usuarios"), this);
    heading->setObjectName(QStringLiteral("Title"));
    auto *lead = new QLabel(QStringLiteral("El equipo con acceso a tu negocio."), this);
    lead->setObjectName(QStringLiteral("Muted"));
    lay->addWidget(heading);
    lay->addWidget(lead);
    lay->addSpacing(12);

    m_search = new Input(QStringLiteral("search"), QStringLiteral("Buscar por nombre, usuario o correo…"), this);
    m_search->setObjectName(QStringLiteral("UserSearch"));
    m_search->setClearButtonEnabled(true);
    m_search->setMaximumWidth(420);
    lay->addWidget(m_search);
    lay->addSpacing(10);

    m_pages = new QStackedWidget(this);
    lay->addWidget(m_pages, 1);

    m_loading = new QWidget(m_pages);
    auto *grid = new QGridLayout(m_loading);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    // Three to a row: the six cards fill rows 0 and 1, and card 4 lands in row 1, column 1.
    for (int i = 0; i < kPlaceholderCards; ++i) grid->addWidget(userPlaceholderCard(m_loading), i / 3, i % 3);
    // The empty third row takes the spare height and keeps the cards at the top.
    grid->setRowStretch(2, 1);
    m_pages->addWidget(m_loading);

    // m_query is assigned only further down in this constructor, hence the check.
    m_error = new ErrorState(nullptr, [this] {
        if (m_query) m_query->refetch();
    }, m_pages);
    // The wrapper lets the stretch below keep the error at the top. Adding m_error to its layout
    // makes errorPage the parent, which setState() relies on to find the page.
    auto *errorPage = new QWidget(m_pages);
    auto *errorLay = new QVBoxLayout(errorPage);
    errorLay->setContentsMargins(0, 0, 0, 0);
    errorLay->addWidget(m_error);
    errorLay->addStretch();
    m_pages->addWidget(errorPage);

    m_empty = new QWidget(m_pages);
    auto *emptyLay = new QVBoxLayout(m_empty);
    emptyLay->setContentsMargins(0, 0, 0, 0);
    auto *emptyCard = new Card(m_empty);
    auto *emptyText = new QLabel(QStringLiteral("Sin usuarios que coincidan."), emptyCard);
    emptyText->setObjectName(QStringLiteral("Muted"));
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setContentsMargins(16, 28, 16, 28);
    emptyCard->addPart(emptyText);
    emptyLay->addWidget(emptyCard);
    emptyLay->addStretch();
    m_pages->addWidget(m_empty);

    m_model = new UserListModel(this);
    m_list = new QListView(m_pages);
    m_list->setObjectName(QStringLiteral("UserList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new UserCardDelegate(m_list));
    m_list->setFlow(QListView::LeftToRight);
    m_list->setWrapping(true);
    m_list->setResizeMode(QListView::Adjust);
    // Lets the view measure one card and reuse the size, so the delegate must give every card the
    // same size.
    m_list->setUniformItemSizes(true);
    m_list->setSpacing(6);
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    m_pages->addWidget(m_list);

    // One user action can raise both clicked and activated, depending on the platform;
    // openEditor() ignores the second while the dialog is open.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { openEditor(index.row()); });
    connect(m_list, &QListView::activated, this, [this](const QModelIndex &index) { openEditor(index.row()); });
    // The filter comes first, because refresh() chooses between the list and the empty page by the
    // filtered row count.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model->setFilter(text);
        refresh();
    });

    QueryOptions options;
    options.retry = 0;
    // The fetch captures this pointer and not `this`, since it may still run after the screen is
    // gone.
    ErpClient *api = ctx.api.get();
    m_query = ctx.queryClient->observe(keys::usersAll(), [api] { return fetchUsers(api); }, this, options);
    connect(m_query, &QueryObserver::changed, this, [this] {
        if (m_query->hasData()) m_model->setUsers(usersOf(m_query->data()));
        refresh();
    });
    // The cache may already hold the users when the screen opens, and the signal connected just
    // above cannot have reported them.
    if (m_query->hasData()) m_model->setUsers(usersOf(m_query->data()));
    refresh();
}

void UsersScreen::refresh()
{
    // Errors are tested first, so a query in error shows the error page even if it still holds
    // older users. Data with no visible rows means the empty page, whether the business has no
    // users or the search matches none.
    if (m_query->isError()) {
        m_error->setError(m_query->error());
        setState(State::Error);
    } else if (m_query->hasData()) {
        setState(m_model->rowCount() == 0 ? State::Empty : State::List);
    } else {
        setState(State::Loading);
    }
}

void UsersScreen::setState(State state)
{
    m_state = state;
    switch (state) {
    case State::Loading: m_pages->setCurrentWidget(m_loading); break;
    // The stacked page is the wrapper around m_error, not m_error itself.
    case State::Error: m_pages->setCurrentWidget(m_error->parentWidget()); break;
    case State::Empty: m_pages->setCurrentWidget(m_empty); break;
    case State::List: m_pages->setCurrentWidget(m_list); break;
    }
}

void UsersScreen::openEditor(int row)
{
    // `row` counts in the filtered list as it is now, so it must be used before the filter or the
    // users change.
    if (row < 0 || row >= m_model->rowCount()) return;
    if (m_editor && m_editor->isOpen()) return;
    // One dialog exists per opening. The old, closed one is removed through the event loop, as it
    // may still be inside one of its own signal handlers; the QPointer clears itself if a dialog
    // is destroyed elsewhere.
    if (m_editor) m_editor->deleteLater();
    // The dialog takes its user by value, so a later model reset does not touch what it is
    // editing.
    m_editor = new UserEditDialog(this, m_ctx.api.get(), m_ctx.queryClient.get(), m_model->userAt(row));
    m_editor->setOpen(true);
}

QWidget *makeUsersScreen(AppContext &ctx, QWidget *parent) { return new UsersScreen(ctx, parent); }

} // namespace tdx
