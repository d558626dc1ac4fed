/*
 * Runs two dialogs: one that compares a cash count with the expected cash before a register is
 * closed, and one that shows a register report as text. In the first, each edit of a count or of
 * the reason runs refresh(), which reads the fields again and redraws subtotals, total, difference
 * and buttons from them, so no running total is stored. Amounts stay in whole cents until money()
 * formats them, which lets the difference be compared exactly. Neither dialog closes a register or
 * prints; they emit signals, and the owner reports progress back through setClosing().
 */
#include "features/pos/close_register_modal.h"

#include "components/ui/button.h"
#include "components/ui/input.h"
#include "components/ui/theme_colors.h"
#include "lib/money.h"
#include "lib/money_format.h"

#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QVBoxLayout>

namespace tdx {

namespace {

QLabel *caption(const QString &text, QWidget *parent, const char *name = "CloseCaption")
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QString toneStyle(theme::Tone tone)
{
    const theme::ToneColors c = theme::toneColors(tone);
    return QStringLiteral("QFrame#CloseDifference { background: %1; border: 1px solid %2; border-radius: 8px; }"
                          "QFrame#CloseDifference QLabel { color: %3; font-weight: 600; }")
        .arg(c.background.name(), c.border.name(), c.text.name());
}

} // namespace

CloseRegisterModal::CloseRegisterModal(QWidget *anchor) : Modal(anchor, QStringLiteral("Cerrar caja"), ModalSize::Xl)
{
    setObjectName(QStringLiteral("CloseRegisterModal"));
    auto *content = new QWidget();
    content->setObjectName(QStringLiteral("PaymentContent"));  // the payment dialog's look for the figures
    auto *lay = new QVBoxLayout(content);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(12);

    // What the drawer should hold.
    auto *expectedBox = new QFrame(content);
    expectedBox->setObjectName(QStringLiteral("TenderTotal"));
    auto *el = new QVBoxLayout(expectedBox);
    el->setContentsMargins(16, 10, 16, 10);
    el->setSpacing(2);
    auto *expectedCaption = caption(QStringLiteral("Efectivo esperado en caja"), expectedBox, "TenderTotalCaption");
    expectedCaption->setAlignment(Qt::AlignCenter);
    m_expected = new QLabel(expectedBox);
    m_expected->setObjectName(QStringLiteral("TenderTotalValue"));
    m_expected->setAlignment(Qt::AlignCenter);
    m_expectedDetail = caption(QString(), expectedBox);
    m_expectedDetail->setAlignment(Qt::AlignCenter);
    m_expectedDetail->setWordWrap(true);
    el->addWidget(expectedCaption);
    el->addWidget(m_expected);
    el->addWidget(m_expectedDetail);
    lay->addWidget(expectedBox);

    // The count: bills on the left, coins on the right.
    auto *countCaption = caption(QStringLiteral("Cuenta los billetes y monedas (los vouchers de tarjeta no son efectivo)"), content);
    countCaption->setWordWrap(true);
    lay->addWidget(countCaption);
    auto *grid = new QGridLayout();
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    const std::vector<Denomination> &all = quetzalDenominations();
    // Rounding up gives the left column the extra row when the count is odd: eleven entries would
    // make (11 + 1) / 2 = 6 rows, six on the left and five on the right.
    const int perColumn = int(all.size() + 1) / 2;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const int row = int(i) % perColumn;
        // Each half takes label, field and subtotal in three grid columns, with a fourth left as
        // the gap. With 6 rows per column, i = 7 gives row 1 and col 4, so its widgets go in
        // columns 4, 5 and 6.
        const int col = int(i) / perColumn * 4;
        auto *label = new QLabel(all[i].label, content);
        label->setObjectName(QStringLiteral("CountDenomination"));
        label->setMinimumWidth(48);
        auto *field = new Input(content);
        field->setObjectName(QStringLiteral("count_%1").arg(all[i].cents));
        field->setPlaceholderText(QStringLiteral("0"));
        field->setAlignment(Qt::AlignRight);
        field->setMaximumWidth(90);
        field->setAccessibleName(QStringLiteral("Cantidad de %1").arg(all[i].label));
        auto *sub = caption(QString(), content, "CountSubtotal");
        sub->setMinimumWidth(96);
        sub->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, row, col);
        grid->addWidget(field, row, col + 1);
        grid->addWidget(sub, row, col + 2);
        if (col == 0) grid->setColumnMinimumWidth(3, 24);
        // Both vectors grow together in denomination order; countedCents() and refresh() use one
        // index for the field, its subtotal and its value, so a skipped or reordered entry would
        // multiply a count by the wrong value.
        m_fields.push_back(field);
        m_subtotals.push_back(sub);
        connect(field, &QLineEdit::textChanged, this, &CloseRegisterModal::refresh);
    }
    lay->addLayout(grid);

    m_error = new QLabel(content);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setObjectName(QStringLiteral("ErrorLine"));
    m_error->setWordWrap(true);
    m_error->hide();
    lay->addWidget(m_error);

    // Counted, and how far it is from the expected cash.
    auto *countedRow = new QHBoxLayout();
    countedRow->addWidget(caption(QStringLiteral("Efectivo contado"), content));
    countedRow->addStretch();
    m_counted = new QLabel(content);
    m_counted->setObjectName(QStringLiteral("CloseCounted"));
    countedRow->addWidget(m_counted);
    lay->addLayout(countedRow);
    m_differenceBox = new QFrame(content);
    m_differenceBox->setObjectName(QStringLiteral("CloseDifference"));
    auto *dl = new QHBoxLayout(m_differenceBox);
    dl->setContentsMargins(12, 8, 12, 8);
    dl->addWidget(new QLabel(QStringLiteral("Diferencia"), m_differenceBox));
    dl->addStretch();
    m_difference = new QLabel(m_differenceBox);
    m_difference->setObjectName(QStringLiteral("closeDifference"));
    dl->addWidget(m_difference);
    lay->addWidget(m_differenceBox);

    m_reasonLabel = caption(QStringLiteral("Motivo de la diferencia *"), content);
    m_reason = new Input(content);
    m_reason->setObjectName(QStringLiteral("closeReason"));
    m_reason->setPlaceholderText(QStringLiteral("Ej.: vuelto mal dado, billete falso…"));
    m_reason->setMaxLength(250);
    connect(m_reason, &QLineEdit::textChanged, this, &CloseRegisterModal::refresh);
    lay->addWidget(m_reasonLabel);
    lay->addWidget(m_reason);
    setContent(content);

    m_xReport = new Button(QStringLiteral("Corte X"), Button::Variant::Outline);
    m_xReport->setObjectName(QStringLiteral("xReport"));
    m_xReport->setIconName(QStringLiteral("receipt_long"));
    m_cancel = new Button(QStringLiteral("Cancelar"), Button::Variant::Ghost);
    m_confirm = new Button(QStringLiteral("Cerrar caja"), Button::Variant::Danger);
    m_confirm->setObjectName(QStringLiteral("confirmClose"));
    m_confirm->setIconName(QStringLiteral("lock"));
    addFooterWidget(m_xReport);
    addFooterWidget(m_cancel);
    addFooterWidget(m_confirm);
    // Requests to close are ignored while m_closing is set, as with the cancel button below, so
    // the dialog cannot be dismissed from its own controls during a close.
    connect(this, &Modal::closeRequested, this, [this] {
        if (!m_closing) setOpen(false);
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!m_closing) setOpen(false);
    });
    connect(m_xReport, &QPushButton::clicked, this, &CloseRegisterModal::xReportRequested);
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (!canConfirm()) return;
        // canConfirm() has just returned true, which requires a complete count, so the optional
        // holds a value. The dialog neither hides nor sets m_closing here; that is left to the
        // receiver of the signal.
        emit confirmed(*countedCents(), m_reason->text().trimmed());
    });
}

QString CloseRegisterModal::money(std::int64_t cents) const
{
    // A double holds whole numbers exactly up to 2^53, far above a drawer's cents, so the
    // conversion loses nothing before formatting.
    return fmtMoney(fromCents(static_cast<double>(cents)), m_currency);
}

void CloseRegisterModal::openFor(const RegisterReport &report, const QString &currency)
{
    // Stored before the fields are cleared, because clearing a filled field fires textChanged and
    // runs refresh(), which reads the report and the currency.
    m_report = report;
    m_currency = currency.isEmpty() ? QStringLiteral("Q") : currency;
    // A previous close may have left the flag set, which would keep the buttons disabled.
    m_closing = false;
    for (QLineEdit *f : m_fields) f->clear();
    m_reason->clear();
    m_expected->setText(money(report.expectedCashCents));
    // The three-string arg() fills %1 to %3 in one pass, and the next arg() fills the lowest
    // marker left, %4.
    m_expectedDetail->setText(QStringLiteral("Fondo inicial %1 + efectivo recibido %2 − vuelto %3 · %4 ventas")
                                  .arg(money(report.openingCents), money(report.cashInCents), money(report.changeCents))
                                  .arg(report.sales));
    // Needed even after the clears: fields that were already empty emit no textChanged, and the
    // new expected cash still has to reach the difference box.
    refresh();
    setOpen(true);
    if (!m_fields.empty()) m_fields.front()->setFocus();
}

void CloseRegisterModal::setClosing(bool closing)
{
    m_closing = closing;
    // refresh() derives the buttons' state and the confirm text from m_closing, so the flag shows
    // no effect until it runs.
    refresh();
}

std::optional<std::int64_t> CloseRegisterModal::countedCents() const
{
    const std::vector<Denomination> &all = quetzalDenominations();
    std::int64_t total = 0;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const CountReading r = readCount(m_fields[i]->text());
        // One refused field voids the whole count, since a partial total would look like a
        // shortage.
        if (!r.pieces) return std::nullopt;
        // Widened to 64 bits before multiplying. Three pieces of 2000 cents and four of 25 add up
        // to 6000 + 100 = 6100.
        total += std::int64_t(*r.pieces) * all[i].cents;
    }
    return total;
}

bool CloseRegisterModal::canConfirm() const
{
    const std::optional<std::int64_t> counted = countedCents();
    if (!counted || m_closing) return false;
    // An exact match needs no reason; with a difference, a reason made of spaces alone does not
    // count.
    return *counted == m_report.expectedCashCents || !m_reason->text().trimmed().isEmpty();
}

void CloseRegisterModal::refresh()
{
    const std::vector<Denomination> &all = quetzalDenominations();
    QString error;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const CountReading r = readCount(m_fields[i]->text());
        m_fields[i]->setProperty("invalid", !r.pieces.has_value());
        // The message names just the first refused field, while the property above is set on each
        // of them.
        if (!r.pieces && error.isEmpty()) error = QStringLiteral("%1: %2").arg(all[i].label, r.error);
        m_subtotals[i]->setText(r.pieces && *r.pieces > 0 ? money(std::int64_t(*r.pieces) * all[i].cents) : QString());
    }
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    const std::optional<std::int64_t> counted = countedCents();
    m_counted->setText(counted ? money(*counted) : QStringLiteral("—"));
    // The 0 used without a count is not shown as a balance, because the branch below tests counted
    // first. With 125000 expected and 124500 counted, diff is -500 and the text reads "Faltan"
    // with the amount for 500 cents.
    const std::int64_t diff = counted ? *counted - m_report.expectedCashCents : 0;
    if (!counted) {
        m_difference->setText(QStringLiteral("—"));
        m_differenceBox->setStyleSheet(toneStyle(theme::Tone::Muted));
    } else if (diff == 0) {
        m_difference->setText(QStringLiteral("Cuadra · %1").arg(money(0)));
        m_differenceBox->setStyleSheet(toneStyle(theme::Tone::Success));
    } else {
        m_difference->setText(diff < 0 ? QStringLiteral("Faltan %1").arg(money(-diff)) : QStringLiteral("Sobran %1").arg(money(diff)));
        m_differenceBox->setStyleSheet(toneStyle(theme::Tone::Danger));
    }
    // The same condition under which canConfirm() asks for a reason, so the field is visible
    // whenever it is required.
    const bool needsReason = counted && diff != 0;
    m_reasonLabel->setVisible(needsReason);
    m_reason->setVisible(needsReason);
    m_confirm->setEnabled(canConfirm());
    m_cancel->setEnabled(!m_closing);
    m_xReport->setEnabled(!m_closing);
    m_confirm->setText(m_closing ? QStringLiteral("Cerrando…") : QStringLiteral("Cerrar caja"));
    // The error line and the reason row may just have appeared or gone, which changes the height
    // the content needs.
    refit();
}

RegisterReportModal::RegisterReportModal(QWidget *anchor) : Modal(anchor, QStringLiteral("Corte X"), ModalSize::Lg)
{
    setObjectName(QStringLiteral("RegisterReportModal"));
    // The ticket as printed: a fixed-width block, centred in the dialog. The theme's font rule
    // would override a font set in code, so the family goes in the label's own style.
    auto *holder = new QWidget();
    auto *hl = new QHBoxLayout(holder);
    hl->setContentsMargins(0, 0, 0, 0);
    m_text = new QLabel(holder);
    m_text->setObjectName(QStringLiteral("RegisterReportText"));
    m_text->setStyleSheet(QStringLiteral("font-family: \"%1\", monospace; font-size: 13px;")
                              .arg(QFontDatabase::systemFont(QFontDatabase::FixedFont).family()));
    // Plain text keeps the line breaks and spacing, and shows characters such as < in a business
    // name as they are.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    hl->addStretch();
    hl->addWidget(m_text);
    hl->addStretch();
    setContent(holder);
    auto *close = new Button(QStringLiteral("Cerrar"), Button::Variant::Ghost);
    m_print = new Button(QStringLiteral("Imprimir"), Button::Variant::Primary);
    m_print->setObjectName(QStringLiteral("printReport"));
    m_print->setIconName(QStringLiteral("print"));
    addFooterWidget(close);
    addFooterWidget(m_print);
    connect(this, &Modal::closeRequested, this, [this] { setOpen(false); });
    connect(close, &QPushButton::clicked, this, [this] { setOpen(false); });
    // Sends the report stored by openFor(), so the print comes from the same data as the text on
    // screen.
    connect(m_print, &QPushButton::clicked, this, [this] { emit printRequested(m_report); });
}

void RegisterReportModal::openFor(const RegisterReport &report, const QString &businessName, const QString &currency)
{
    m_report = report;
    setTitle(report.closing ? QStringLiteral("Corte Z") : QStringLiteral("Corte X"));
    // On screen the accents stay: the page that keeps them is the one used.
    m_text->setText(layoutRegisterReport(report, businessName, currency, 42, CodePage::Cp858));
    setOpen(true);
    refit();
}

QString RegisterReportModal::text() const { return m_text->text(); }

} // namespace tdx
