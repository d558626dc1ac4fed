/*
 * Lets the user compose one stock move, an adjustment or a transfer as fixed by the kind given at
 * construction, and sends it to the ERP. Choosing the origin branch loads that branch's catalogue
 * into the picker, and changes to the picked lines or the branches refresh the register button.
 * submit() freezes the current choices into m_adjustment or m_transfer through buildMove(), and
 * the mutation then reads that member, so the build has to come before the write. The form
 * announces a recorded move with registered() and leaves clearing itself to whoever listens.
 */
#include "components/ui/form_label.h"
#include "features/stock_moves/stock_move_form.h"

#include "components/page/catalog_form_frame.h"
#include "components/page/form_write.h"
#include "components/records/catalog_line_picker.h"
#include "components/ui/button.h"
#include "components/ui/input.h"
#include "components/ui/select.h"
#include "core/app_context.h"
#include "lib/dates.h"
#include "lib/error_text.h"
#include "lib/pos/branch_catalog.h"
#include "lib/query_client.h"
#include "lib/erp/stock_moves.h"
#include "lib/query_keys.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tdx {

namespace {

// The stored id, or null when the ERP recorded the move without naming it: the list is read
// again either way (the mutation invalidates it), so the new move shows there.
QCoro::Task<Json> registerAdjustment(ErpClient *api, NewStockAdjustment adjustment)
{
    // The move is a by-value parameter, so it lives in the coroutine's own frame and stays valid
    // across the suspension whatever happens to the form's member.
    const std::optional<std::int64_t> id = co_await createStockAdjustment(*api, std::move(adjustment));
    co_return id ? Json(*id) : Json(nullptr);
}

// Transfer counterpart of registerAdjustment(), with the same rule: a null result still means the
// call came back without an error.
QCoro::Task<Json> registerTransfer(ErpClient *api, NewStockTransfer transfer)
{
    const std::optional<std::int64_t> id = co_await createStockTransfer(*api, std::move(transfer));
    co_return id ? Json(*id) : Json(nullptr);
}

// Reads a branch id out of a select, folding each unusable case into 0: a null select, no value, a
// value that is not a number, and a number below 1. So 12 gives 12, while -3 or an empty value
// gives 0, and callers need just one test, id > 0.
std::int64_t idOf(const Select *select)
{
    if (!select) return 0;
    bool ok = false;
    const qlonglong id = select->value().toLongLong(&ok);
    return ok && id > 0 ? id : 0;
}

} // namespace

// Builds the widgets of one kind: m_type exists just for adjustments, m_destination and m_same
// just for transfers, and the others stay null, so code shared by both kinds has to test them. The
// picker and the back button come first because buildCatalogForm() lays them out and returns the
// side column that the remaining fields go into.
StockMoveForm::StockMoveForm(AppContext &ctx, StockMoveKind kind, QWidget *parent) : QWidget(parent), m_ctx(ctx), m_kind(kind)
{
    const bool adjustment = kind == StockMoveKind::Adjustment;
    setObjectName(adjustment ? QStringLiteral("AdjustmentForm") : QStringLiteral("TransferForm"));
    m_back = new Button(QStringLiteral("Volver"), Button::Variant::Ghost, Button::Size::Sm, this);
    m_back->setIconName(QStringLiteral("arrow_back"));
    // Cost editing and line discounts are switched off: buildMove() copies each line's cost as it
    // stands and has no discount to pass on.
    m_picker = new CatalogLinePicker({.searchPlaceholder = QStringLiteral("Buscar producto…"),
                                      .emptyLinesText = QStringLiteral("Agrega productos."),
                                      .gridLimit = 30,
                                      .editableCost = false,
                                      .lineDiscount = false,
                                      .currency = ctx.business().currencySymbol()},
                                     this);
    const CatalogFormFrame frame = buildCatalogForm(this, m_back, adjustment ? QStringLiteral("Nuevo ajuste") : QStringLiteral("Nueva transferencia"),
                                                    m_picker, QStringLiteral("StockMoveSide"));
    QWidget *side = frame.side;
    QVBoxLayout *sl = frame.sideLayout;

    std::vector<SelectOption> branches;
    for (const AuthLocation &l : ctx.business().locations()) branches.push_back({QVariant::fromValue<qlonglong>(l.id), l.name});
    auto *head = new QGridLayout();
    head->setHorizontalSpacing(10);
    head->setVerticalSpacing(4);
    m_branch = new Select(side);
    m_branch->setObjectName(QStringLiteral("StockMoveBranch"));
    m_branch->setOptions(branches);  // the session's first location to start with
    head->addWidget(fieldLabel(adjustment ? QStringLiteral("Sucursal") : QStringLiteral("Origen"), side), 0, 0);
    head->addWidget(m_branch, 1, 0);
    if (adjustment) {
        m_type = new Select(side);
        m_type->setObjectName(QStringLiteral("AdjustmentType"));
        // The first string of each pair is what buildMove() sends as adjustment_type; the second
        // is display text. adjustmentTypeLabel() matches the same two values when the record is
        // listed.
        m_type->setOptions({{QStringLiteral("normal"), QStringLiteral("Normal")}, {QStringLiteral("abnormal"), QStringLiteral("Anormal")}});
        head->addWidget(fieldLabel(QStringLiteral("Tipo"), side), 0, 1);
        head->addWidget(m_type, 1, 1);
    } else {
        m_destination = new Select(side);
        m_destination->setObjectName(QStringLiteral("TransferDestination"));
        m_destination->setOptions(branches, QStringLiteral("Elige el destino"));
        // The second branch to start with; with a single one there is nowhere to send goods.
        if (branches.size() > 1) m_destination->setValue(branches[1].value);
        head->addWidget(fieldLabel(QStringLiteral("Destino"), side), 0, 1);
        head->addWidget(m_destination, 1, 1);
    }
    // One of m_type and m_destination is null here, hence the test. The size policy bases the
    // width hint on eight characters instead of the longest option, so a long branch name does not
    // widen the side column.
    for (Select *s : {m_branch, m_type, m_destination}) {
        if (!s) continue;
        s->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        s->setMinimumContentsLength(8);
    }
    head->setColumnStretch(0, 1);
    head->setColumnStretch(1, 1);
    sl->addLayout(head);
    if (!adjustment) {
        m_same = new QLabel(QStringLiteral("Origen y destino deben ser distintos."), side);
        m_same->setObjectName(QStringLiteral("ErrorText"));
        m_same->hide();
        sl->addWidget(m_same);
    }

    sl->addWidget(fieldLabel(QStringLiteral("Productos"), side));
    sl->addWidget(m_picker->linesPanel());
    m_error = new ErrorLine(side);
    sl->addSpacing(4);
    sl->addWidget(m_error);
    // Created without text: refreshButton() writes the label with its product count, first through
    // the followBranch() call that ends this constructor.
    m_register = new Button(QString(), Button::Variant::Primary, Button::Size::Lg, side);
    m_register->setObjectName(QStringLiteral("StockMoveRegister"));
    sl->addWidget(m_register);
    sl->addStretch();

    ErpClient *api = ctx.api.get();
    // The move is built by submit(); the write takes its own copy when it starts.
    m_mutation = new Mutation(
        [this, api](Json) {
            return m_kind == StockMoveKind::Adjustment ? registerAdjustment(api, m_adjustment) : registerTransfer(api, m_transfer);
        },
        this);
    // The key matches the one StockMovesScreen observes for this kind, which is how a new move
    // reaches its list.
    m_mutation->setInvalidates(ctx.queryClient.get(), {adjustment ? keys::stockAdjustments() : keys::stockTransfers()});
    connect(m_mutation, &Mutation::pendingChanged, m_register, &Button::setLoading);

    connect(m_back, &QPushButton::clicked, this, &StockMoveForm::back);
    connect(m_register, &QPushButton::clicked, this, &StockMoveForm::submit);
    connect(m_picker, &CatalogLinePicker::linesChanged, this, &StockMoveForm::refreshButton);
    connect(m_branch, &Select::valueChanged, this, &StockMoveForm::followBranch);
    // The destination has no say in the catalogue, so unlike a change of origin this leaves the
    // picker alone. It can still make the two branches equal or different, so the button and
    // warning are worked out again.
    if (m_destination) connect(m_destination, &Select::valueChanged, this, [this] {
        m_error->setError({});
        refreshButton();
    });
    // The options were set before the signals were connected, so the initial branch has to be
    // applied by hand. It comes last because it uses the picker, the error line and the register
    // button.
    followBranch();
}

std::int64_t StockMoveForm::originId() const { return idOf(m_branch); }

// In an adjustment m_destination is null, which idOf() turns into 0.
std::int64_t StockMoveForm::destinationId() const { return idOf(m_destination); }

// The origin must be a real id, so two unset selects (0 and 0) do not count as the same branch; 3
// and 3 do.
bool StockMoveForm::sameBranches() const
{
    return m_kind == StockMoveKind::Transfer && originId() > 0 && originId() == destinationId();
}

// The one rule for a sendable move, used both to enable the button and to guard submit(). An
// adjustment needs a branch and at least one line; a transfer also needs a destination other than
// its origin.
bool StockMoveForm::canRegister() const
{
    if (originId() <= 0 || m_picker->lines().empty()) return false;
    if (m_kind == StockMoveKind::Adjustment) return true;
    return destinationId() > 0 && !sameBranches();
}

void StockMoveForm::followBranch()
{
    // The goods leave this branch, so its catalogue is the one to choose from. A refusal was
    // about the branches chosen before: it goes with them.
    m_error->setError({});
    // The handler below reads m_catalog when it runs, not the catalogue it was connected to. A
    // link left from an earlier branch could therefore fire while m_catalog is null. On the first
    // call the link is empty and this does nothing.
    disconnect(m_catalogLink);
    const std::int64_t location = originId();
    m_catalog = location > 0 ? m_ctx.catalogs->of(location, m_ctx.session->tenant()) : nullptr;
    if (m_catalog) {
        // Connected before ensureFresh(), so a change raised by that call is not missed. Until
        // then the picker works with the index the catalogue already holds.
        m_catalogLink = connect(m_catalog, &BranchCatalog::changed, this, [this] { m_picker->setCatalog(m_catalog->index()); });
        m_picker->setCatalog(m_catalog->index());
        m_catalog->ensureFresh();
    } else {
        m_picker->setCatalog(nullptr);
    }
    refreshButton();
}

// Brings the label, the same-branch warning and the enabled state in line with the current
// choices. The count is of lines, not units: one product with quantity 5 reads "1 producto", and
// an empty form reads "0 productos".
void StockMoveForm::refreshButton()
{
    const std::size_t n = m_picker->lines().size();
    const QString count = n == 1 ? QStringLiteral("1 producto") : QStringLiteral("%1 productos").arg(n);
    m_register->setText(m_kind == StockMoveKind::Adjustment ? QStringLiteral("Registrar ajuste (%1)").arg(count)
                                                            : QStringLiteral("Transferir (%1)").arg(count));
    if (m_same) m_same->setVisible(sameBranches());
    m_register->setEnabled(canRegister());
}

// Copies the form into the member for its kind and leaves the other untouched. Each picked line
// must have a product, since its pointer is followed without a test.
void StockMoveForm::buildMove()
{
    std::vector<StockMoveLine> lines;
    for (const PickedLine &l : m_picker->lines())
        lines.push_back({.product_id = l.product->id, .variation_id = l.variationId, .quantity = l.qty, .unit_price = l.cost});
    // Stamped when the move is submitted, not when the form was opened, and taken from the
    // context's clock.
    const QString date = stockMoveDate(localDate(*m_ctx.clock), m_ctx.clock->now().time());
    if (m_kind == StockMoveKind::Adjustment) {
        m_adjustment = NewStockAdjustment{.location_id = originId(),
                                          .adjustment_type = m_type->value().toString(),
                                          .transaction_date = date,
                                          .products = std::move(lines)};
    } else {
        m_transfer = NewStockTransfer{.location_id = originId(),
                                      .transfer_location_id = destinationId(),
                                      .transaction_date = date,
                                      .status = QStringLiteral("completed"),
                                      .products = std::move(lines)};
    }
}

// isVisible() is also false while a parent is hidden, so this returns an empty text when the form
// is not the page on screen.
QString StockMoveForm::errorText() const { return m_error->isVisible() ? m_error->text() : QString(); }

// Checks the rules and the pending state itself, because it is public and can be called without
// the button. A second call during a write returns before buildMove() and sends nothing.
void StockMoveForm::submit()
{
    if (!canRegister() || m_mutation->isPending()) return;
    m_error->setError({});
    buildMove();
    const QString fallback = m_kind == StockMoveKind::Adjustment ? QStringLiteral("No se pudo registrar el ajuste.")
                                                                 : QStringLiteral("No se pudo registrar la transferencia.");
    // The result is ignored because it may be null even for a recorded move.
    runFormWrite(*m_mutation, *m_error, fallback, [this](const Json &) { emit registered(); });
}

// Keeps the chosen branch, destination and adjustment type, so the next move starts from the same
// places; the lines, the search text and the error go.
void StockMoveForm::reset()
{
    m_picker->clearLines();
    m_picker->searchInput()->clear();
    m_error->setError({});
    refreshButton();
}

} // namespace tdx
