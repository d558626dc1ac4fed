/*
 * Shows the form that opens a cash register and carries the request through to the local records.
 * The button and Enter both lead to openRegister(), which checks the form, sets m_running and
 * awaits openRegisterAt(); that helper calls the ERP, starts the catalogue loading and hands the
 * new register to the POS store. Only a failure text comes back, and it goes to the error line.
 * The branch list follows the session's changed signal, and the report of the last closed register
 * is rebuilt from the ledger on request.
 */
#include "features/pos/cash_register_gate.h"

#include "components/ui/button.h"
#include "components/ui/card.h"
#include "components/ui/card_body.h"
#include "components/ui/input.h"
#include "components/ui/money_input.h"
#include "components/ui/select.h"
#include "core/app_context.h"
#include "features/pos/close_register_modal.h"
#include "features/pos/sale_ticket.h"
#include "host/async.h"
#include "lib/erp/sales.h"
#include "lib/error_text.h"
#include "lib/money.h"
#include "lib/pos/branch_catalog.h"
#include "lib/pos/pos_store.h"
#include "lib/pos/register_ledger.h"
#include "lib/pos/sale_catalog.h"
#include "lib/query_keys.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

namespace tdx {

CashRegisterGate::CashRegisterGate(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("CashRegisterGate"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    // The stretches of 1 above and 2 below split the spare height, so 300 spare pixels put 100
    // above the card and 200 under it.
    outer->addStretch(1);

    auto *card = new Card(this);
    card->setMaximumWidth(440);
    card->setMinimumWidth(380);
    card->addHeader(QStringLiteral("Abrir caja"), QStringLiteral("Selecciona tu sucursal para empezar."));
    CardBody *body = card->addBody();
    auto *lay = new QVBoxLayout();
    lay->setSpacing(8);

    m_location = new Select(this);
    m_location->setAccessibleName(QStringLiteral("Sucursal"));
    lay->addWidget(m_location);
    lay->addSpacing(6);

    auto *label = new QLabel(QStringLiteral("Fondo inicial en caja"), this);
    label->setObjectName(QStringLiteral("FieldLabel"));
    lay->addWidget(label);
    m_amount = new MoneyInput(this);
    m_amount->setLeadingIcon(QStringLiteral("payments"));
    m_amount->setPlaceholderText(QStringLiteral("0.00"));
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    lay->addWidget(m_amount);
    lay->addWidget(m_amount->reasonLabel());

    m_error = new ErrorLine(this);
    lay->addWidget(m_error);
    lay->addSpacing(6);

    m_open = new Button(QStringLiteral("Abrir caja y vender"), Button::Variant::Primary, Button::Size::Lg, this);
    m_open->setIconName(QStringLiteral("point_of_sale"));
    lay->addWidget(m_open);
    m_lastReport = new Button(QStringLiteral("Ver último corte Z"), Button::Variant::Ghost, Button::Size::Sm, this);
    m_lastReport->setObjectName(QStringLiteral("lastZReport"));
    m_lastReport->setIconName(QStringLiteral("receipt_long"));
    m_lastReport->hide();
    lay->addWidget(m_lastReport, 0, Qt::AlignHCenter);
    body->body()->addLayout(lay);
    m_reportModal = new RegisterReportModal(this);
    connect(m_lastReport, &QPushButton::clicked, this, &CashRegisterGate::openLastReport);
    connect(m_reportModal, &RegisterReportModal::printRequested, this,
            [this](const RegisterReport &report) { spawn(printRegisterReport(m_ctx, report)); });

    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(2);

    connect(m_open, &QPushButton::clicked, this, [this] { openRegister(); });
    connect(m_amount, &QLineEdit::returnPressed, this, [this] {
        // Enter in the field bypasses the button, so its enabled state is tested here to give both
        // routes the same condition.
        if (m_open->isEnabled()) openRegister();
    });
    connect(m_location, &Select::valueChanged, this, [this] { m_open->setEnabled(m_location->value().isValid() && !m_location->value().toString().isEmpty()); });
    connect(m_ctx.session.get(), &Session::changed, this, &CashRegisterGate::refreshLocations);
    refreshLocations();
}

void CashRegisterGate::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Checked again at each showing, because a register may have been closed since the last one;
    // without a ledger the button stays hidden.
    m_lastReport->setVisible(m_ctx.ledger && m_ctx.ledger->lastClosed().has_value());
}

void CashRegisterGate::openLastReport()
{
    if (!m_ctx.ledger) return;
    const std::optional<OpenRegister> reg = m_ctx.ledger->lastClosed();
    if (!reg) return;
    // The report is computed now from the ledger's entries for that register, not kept from the
    // moment it closed.
    m_reportModal->openFor(registerReport(*reg, m_ctx.ledger->entries(*reg), m_ctx.clock->nowMs()),
                           m_ctx.business().businessName(), m_ctx.business().currencySymbol());
}

double CashRegisterGate::readAmount(const QString &text)
{
    // "1,500" is fifteen hundred; an ambiguous text is refused in the field before this.
    return readTypedAmount(text).value.value_or(0);
}

void CashRegisterGate::refreshLocations()
{
    std::vector<SelectOption> options;
    for (const AuthLocation &l : m_ctx.business().locations()) options.push_back({QVariant(l.id), l.name});
    m_location->setOptions(options, options.empty() ? std::optional<QString>(QStringLiteral("Sucursal")) : std::nullopt);
    // A session change can land while a request is in flight, and m_running keeps this refresh
    // from enabling the button again.
    m_open->setEnabled(!options.empty() && !m_running);
}

namespace {

// Runs to its end whatever happens to the gate: a register the ERP opened is recorded here, and
// its catalogue starts loading. The failure worded, or empty.
QCoro::Task<QString> openRegisterAt(AppContext *ctx, OpenRegisterInput input, QString locationName)
{
    // The input and the name are by-value parameters, so the coroutine frame holds its own copies
    // across each co_await; ctx is a bare pointer and must stay valid until the end.
    Json answer;
    try {
        answer = co_await openCashRegister(*ctx->api, input);
    } catch (...) {
        // Returning here means a failed call starts no catalogue load and records no register.
        co_return writeFailureText(std::current_exception(), QStringLiteral("No se pudo abrir la caja."));
    }

    // The catalog starts loading now (snapshot, then the server's pages); the sale screen
    // shows the products as they arrive and never waits for all of them.
    ctx->catalogs->of(input.location_id, ctx->session->tenant())->ensureFresh();

    OpenRegister reg;
    reg.id = openedRegisterId(answer);
    reg.locationId = input.location_id;
    reg.locationName = locationName;
    // The opening time comes from the app's clock, read after the ERP has answered, not from the
    // answer.
    reg.openedAt = ctx->clock->nowMs();
    reg.initialAmount = input.initial_amount;
    co_await ctx->pos->open(reg);
    co_return QString();
}

} // namespace

OwnedTask CashRegisterGate::openRegister()
{
    // m_running is set before the first co_await below, so a second click or Enter during the
    // request ends here.
    if (m_running || m_amount->refused()) co_return;
    const QVariant chosen = m_location->value();
    if (!chosen.isValid() || chosen.toString().isEmpty()) co_return;
    const long long locationId = chosen.toLongLong();
    QString locationName;
    for (const AuthLocation &l : m_ctx.business().locations())
        if (l.id == locationId) locationName = l.name;
    // An id missing from the list or a blank name still gets a readable label in the record.
    if (locationName.trimmed().isEmpty()) locationName = QStringLiteral("Sucursal");

    m_running = true;
    m_error->setError({});
    m_open->setLoading(true);

    OpenRegisterInput input;
    input.location_id = locationId;
    // Empty text becomes 0 here, so a register can be opened with no float.
    input.initial_amount = readAmount(m_amount->text());
    const QString failure = co_await openRegisterAt(&m_ctx, input, locationName);
    m_running = false;
    m_open->setLoading(false);
    if (!failure.isEmpty()) m_error->setError(failure);
}

} // namespace tdx
