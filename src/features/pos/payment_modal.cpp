/*
 * Collects the payment for one sale: rows of method and amount, cash suggestions, and optional
 * card terminals. m_rows holds the truth and the widgets are built from it; edits write back to
 * m_rows and then call refresh(), which derives the figures, visibility and enabled states.
 * openFor() must set the sale's data before the build methods run, and refresh() comes after them
 * because it walks the widgets they made. The dialog records nothing itself: confirm() and
 * leavePending() emit confirmed, and a terminal button emits terminalChargeRequested. While
 * m_submitting is set, these three do nothing.
 */
#include "components/ui/form_label.h"
#include "features/pos/payment_modal.h"

#include "components/ui/button.h"
#include "components/ui/icon.h"
#include "components/ui/input.h"
#include "components/ui/money_input.h"
#include "components/ui/select.h"
#include "lib/money.h"
#include "lib/money_format.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tdx {

namespace {

// A widget about to go: out of reach of findChild and of our slots, deleted once its own signal
// (a delete button's click) has returned.
void retire(QWidget *w, QObject *receiver)
{
    // Names are cleared because the replacement widgets reuse them: a new paymentRow0Amount may
    // exist while the old one still waits for the event loop to delete it. Null is ignored.
    if (!w) return;
    w->hide();
    for (QObject *o : w->findChildren<QObject *>()) {
        o->setObjectName(QString());
        QObject::disconnect(o, nullptr, receiver, nullptr);
    }
    w->setObjectName(QString());
    w->deleteLater();
}

} // namespace

PaymentModal::PaymentModal(QWidget *anchor) : Modal(anchor, QStringLiteral("Cobrar"), ModalSize::Lg)
{
    setObjectName(QStringLiteral("PaymentModal"));
    auto *content = new QWidget();
    content->setObjectName(QStringLiteral("PaymentContent"));  // the theme's "#PaymentContent" rules
    auto *lay = new QVBoxLayout(content);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(12);

    // Total to collect.
    auto *totalBox = new QFrame(content);
    totalBox->setObjectName(QStringLiteral("TenderTotal"));
    auto *tl = new QVBoxLayout(totalBox);
    tl->setContentsMargins(16, 12, 16, 12);
    tl->setSpacing(2);
    auto *caption = new QLabel(QStringLiteral("Total a cobrar"), totalBox);
    caption->setObjectName(QStringLiteral("TenderTotalCaption"));
    caption->setAlignment(Qt::AlignCenter);
    m_totalValue = new QLabel(totalBox);
    m_totalValue->setObjectName(QStringLiteral("TenderTotalValue"));
    m_totalValue->setAlignment(Qt::AlignCenter);
    tl->addWidget(caption);
    tl->addWidget(m_totalValue);
    lay->addWidget(totalBox);

    // Payment rows, with the cash suggestions under the first.
    auto *rows = new QWidget(content);
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(8);
    lay->addWidget(rows);

    // Its parent is the rows' container, not the first row, so it survives when buildRows()
    // retires that row.
    m_suggestionBox = new QWidget(rows);
    m_suggestionBox->setObjectName(QStringLiteral("CashSuggestions"));
    m_suggestionGrid = new QGridLayout(m_suggestionBox);
    m_suggestionGrid->setContentsMargins(0, 0, 0, 0);
    m_suggestionGrid->setHorizontalSpacing(6);
    m_suggestionGrid->setVerticalSpacing(6);

    m_split = new Button(QStringLiteral("Dividir pago / otro método"), Button::Variant::Ghost, Button::Size::Sm, content);
    m_split->setObjectName(QStringLiteral("splitPayment"));
    m_split->setIconName(QStringLiteral("add"));
    connect(m_split, &QPushButton::clicked, this, &PaymentModal::addRow);
    lay->addWidget(m_split, 0, Qt::AlignLeft);

    // Paid, then what is still owed or the change.
    auto *summary = new QFrame(content);
    summary->setObjectName(QStringLiteral("TenderSummary"));
    auto *sl = new QVBoxLayout(summary);
    sl->setContentsMargins(12, 10, 12, 10);
    sl->setSpacing(8);
    auto *paidRow = new QHBoxLayout();
    paidRow->setContentsMargins(4, 0, 4, 0);
    auto *paidCaption = new QLabel(QStringLiteral("Pagado"), summary);
    paidCaption->setObjectName(QStringLiteral("TenderCaption"));
    m_paidValue = new QLabel(summary);
    m_paidValue->setObjectName(QStringLiteral("paidLabel"));
    paidRow->addWidget(paidCaption);
    paidRow->addStretch();
    paidRow->addWidget(m_paidValue);
    sl->addLayout(paidRow);
    // Builds one framed line of caption and figure and returns the frame and the value label
    // through the reference parameters. refresh() shows one of the two lines made with it and
    // hides the other.
    auto figureRow = [summary, sl](const QString &frameName, const QString &text, const QString &valueName,
                                   QWidget *&row, QLabel *&value) {
        row = new QFrame(summary);
        row->setObjectName(frameName);
        auto *l = new QHBoxLayout(row);
        l->setContentsMargins(10, 6, 10, 6);
        auto *c = new QLabel(text, row);
        value = new QLabel(row);
        value->setObjectName(valueName);
        l->addWidget(c);
        l->addStretch();
        l->addWidget(value);
        sl->addWidget(row);
    };
    figureRow(QStringLiteral("TenderPending"), QStringLiteral("Pendiente"), QStringLiteral("pendingLabel"),
              m_pendingRow, m_pendingValue);
    figureRow(QStringLiteral("TenderChange"), QStringLiteral("Vuelto (efectivo)"), QStringLiteral("changeLabel"),
              m_changeRow, m_changeValue);
    lay->addWidget(summary);

    // Optional card terminal.
    m_terminalArea = new QWidget(content);
    auto *ta = new QVBoxLayout(m_terminalArea);
    ta->setContentsMargins(0, 0, 0, 0);
    ta->setSpacing(6);
    m_terminalLink = new Button(QStringLiteral("¿Cobrar con terminal Recurrente? (opcional)"), Button::Variant::Ghost,
                                Button::Size::Sm, m_terminalArea);
    m_terminalLink->setObjectName(QStringLiteral("terminalLink"));
    m_terminalLink->setIconName(QStringLiteral("contactless"));
    connect(m_terminalLink, &QPushButton::clicked, this, [this] { setTerminalOpen(!m_terminalOpen); });
    ta->addWidget(m_terminalLink, 0, Qt::AlignLeft);
    m_terminalSection = new QFrame(m_terminalArea);
    m_terminalSection->setObjectName(QStringLiteral("TerminalSection"));
    auto *tsl = new QVBoxLayout(m_terminalSection);
    tsl->setContentsMargins(12, 10, 12, 12);
    tsl->setSpacing(8);
    auto *note = new QLabel(QStringLiteral("Opcional — envía el monto en tarjeta a la terminal. Si no la usas, solo "
                                           "selecciona <b>Tarjeta</b> y confirma el pago normal."),
                            m_terminalSection);
    note->setObjectName(QStringLiteral("TerminalNote"));
    note->setTextFormat(Qt::RichText);
    note->setWordWrap(true);
    tsl->addWidget(note);
    // Left empty here; buildTerminals() fills it for each sale.
    m_terminalButtons = new QVBoxLayout();
    m_terminalButtons->setSpacing(6);
    tsl->addLayout(m_terminalButtons);
    ta->addWidget(m_terminalSection);
    lay->addWidget(m_terminalArea);

    setContent(content);

    m_cancel = new Button(QStringLiteral("Cancelar"), Button::Variant::Ghost);
    m_cancel->setObjectName(QStringLiteral("cancelPayment"));
    m_leavePending = new Button(QStringLiteral("Dejar pendiente"), Button::Variant::Outline);
    m_leavePending->setObjectName(QStringLiteral("leavePending"));
    m_confirm = new Button(QStringLiteral("Confirmar pago"), Button::Variant::Primary);
    m_confirm->setObjectName(QStringLiteral("confirmPayment"));
    m_confirm->setIconName(QStringLiteral("check"));
    addFooterWidget(m_cancel);
    addFooterWidget(m_leavePending);
    addFooterWidget(m_confirm);

    // The modal's own close request and the Cancelar button share one path, so listeners get
    // cancelled either way.
    connect(this, &Modal::closeRequested, this, &PaymentModal::cancel);
    connect(m_cancel, &QPushButton::clicked, this, &PaymentModal::cancel);
    connect(m_leavePending, &QPushButton::clicked, this, &PaymentModal::leavePending);
    connect(m_confirm, &QPushButton::clicked, this, &PaymentModal::confirm);

    // Hidden until refresh() knows whether there are terminals and whether the section is open.
    m_terminalArea->hide();
    m_terminalSection->hide();
}

void PaymentModal::setCurrencySymbol(const QString &symbol)
{
    m_symbol = symbol;
    buildSuggestions();
    refresh();
}

void PaymentModal::openFor(double total, std::vector<MethodOption> options, std::vector<Terminal> terminals)
{
    // Everything from the previous sale is replaced before a widget is built: the builders read
    // these members. The sale starts with one row, the first method for the whole total, so a
    // total of 87.50 needs no typing when the customer pays exactly that.
    m_total = total;
    // A location without methods sells with the usual two, so the row always has a method to show.
    m_options = options.empty() ? defaultMethodOptions() : std::move(options);
    m_terminals = std::move(terminals);
    m_rows = {PaymentRow{m_options.front().value, amountText(total)}};
    m_suggestions = cashSuggestions(total);
    m_terminalOpen = false;
    buildRows();
    buildSuggestions();
    buildTerminals();
    refresh();
    setOpen(true);
    // The cashier's usual path: type what the customer hands over, press Enter.
    if (!m_rowWidgets.empty() && m_rowWidgets.front().amount->isEnabled()) {
        m_rowWidgets.front().amount->setFocus(Qt::OtherFocusReason);
        m_rowWidgets.front().amount->selectAll();
    }
}

void PaymentModal::setSubmitting(bool running)
{
    // Set before refresh(), which reads it. The caller has to end each run with false: until then
    // confirming, leaving pending and charging a terminal are refused. refresh() comes after
    // setLoading() so that the confirm button's enabled state is worked out again once loading is
    // over.
    m_submitting = running;
    m_confirm->setLoading(running);
    m_leavePending->setLoading(running);
    refresh();
}

// Computed from the rows at each call, not stored, so it cannot lag behind an edit.
TenderFigures PaymentModal::figures() const { return tenderFigures(m_rows, m_total); }

// Covering the total is not enough: a single refused row, or a submission under way, also blocks
// the confirmation.
bool PaymentModal::isConfirmable() const { return figures().covered && !anyRowRefused(m_rows) && !m_submitting; }

void PaymentModal::buildRows()
{
    // The rows are rebuilt as a whole because their slots and object names carry the row's index.
    // After the second of three rows is removed, the third must answer as index 1.
    for (RowWidgets &w : m_rowWidgets) retire(w.box, this);
    m_rowWidgets.clear();
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) delete item;

    std::vector<SelectOption> choices;
    for (const MethodOption &o : m_options) choices.push_back({o.value, o.label});

    // Deleting a layout item leaves its widget alone, so the suggestion box taken out above still
    // exists and can be placed again below.
    QWidget *parent = m_rowsLayout->parentWidget();
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        RowWidgets w;
        w.box = new QWidget(parent);
        auto *rowLayout = new QVBoxLayout(w.box);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(2);
        auto *l = new QHBoxLayout();
        l->setSpacing(8);
        rowLayout->addLayout(l);
        const QString prefix = QStringLiteral("paymentRow%1").arg(i);

        w.method = new Select(w.box);
        w.method->setObjectName(prefix + QStringLiteral("Method"));
        w.method->setMinimumWidth(170);
        {
            const QSignalBlocker block(w.method);
            w.method->setOptions(choices);
            w.method->setValue(m_rows[i].method);
        }
        connect(w.method, &Select::valueChanged, this,
                [this, i](const QVariant &value) { setMethod(i, value.toString()); });

        w.amount = new MoneyInput(w.box);
        w.amount->setObjectName(prefix + QStringLiteral("Amount"));
        w.amount->setPlaceholderText(QStringLiteral("0.00"));
        w.amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        w.amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        w.amount->setText(m_rows[i].amount);
        // Cash is the method whose amount is typed; for the others setMethod() fills in what is
        // owed.
        w.amount->setEnabled(m_rows[i].method == kCashMethod);
        // eventFilter() selects the figure when the field gets the focus.
        w.amount->installEventFilter(this);
        // Connected after setText(), so filling in the row does not run refresh() over a
        // half-built list. The index check covers a field whose row is already gone from m_rows.
        connect(w.amount, &QLineEdit::textChanged, this, [this, i](const QString &text) {
            if (i >= m_rows.size()) return;
            m_rows[i].amount = text;
            refresh();
        });

        auto *remove = new QToolButton(w.box);
        remove->setObjectName(prefix + QStringLiteral("Delete"));
        remove->setProperty("rowRemove", true);
        remove->setIcon(materialIcon(QStringLiteral("delete_outline"), 18, QColor(0xff, 0x8a, 0x80)));
        remove->setIconSize(QSize(18, 18));
        remove->setCursor(Qt::PointingHandCursor);
        remove->setToolTip(QStringLiteral("Quitar"));
        connect(remove, &QToolButton::clicked, this, [this, i] { removeRow(i); });
        w.remove = remove;

        l->addWidget(w.method, 2);
        l->addWidget(w.amount, 3);
        l->addWidget(remove);
        // The label sits inside the row's own box, under the fields, and so is retired together
        // with the row.
        rowLayout->addWidget(w.amount->reasonLabel());
        m_rowsLayout->addWidget(w.box);
        // The one suggestion box is put back under the first row, the row its buttons fill in.
        if (i == 0) m_rowsLayout->addWidget(m_suggestionBox);
        m_rowWidgets.push_back(w);
    }
}

void PaymentModal::buildSuggestions()
{
    for (Button *b : m_suggestionButtons) retire(b, this);
    m_suggestionButtons.clear();
    constexpr int kColumns = 3;
    for (std::size_t i = 0; i < m_suggestions.size(); ++i) {
        const double value = m_suggestions[i];
        auto *b = new Button(fmtMoney(value, m_symbol), Button::Variant::Outline, Button::Size::Sm, m_suggestionBox);
        // The name is built from whole cents, so it carries no decimal point: a note of 50.00 is
        // suggestion_5000.
        b->setObjectName(QStringLiteral("suggestion_%1").arg(static_cast<qint64>(toCents(value))));
        b->setProperty("suggestion", true);
        b->setFocusPolicy(Qt::NoFocus);  // Tab goes from the amount to the next row, not through notes
        connect(b, &QPushButton::clicked, this, [this, value] { setFirstAmount(value); });
        // Fills three columns from left to right: the suggestion at index 4 lands in row 1, column
        // 1.
        m_suggestionGrid->addWidget(b, int(i) / kColumns, int(i) % kColumns);
        m_suggestionButtons.push_back(b);
    }
}

void PaymentModal::buildTerminals()
{
    for (Button *b : m_terminalButtonList) retire(b, this);
    m_terminalButtonList.clear();
    for (const Terminal &t : m_terminals) {
        // Created without text: the label includes the card amount, which changes with the rows,
        // so refresh() writes it.
        auto *b = new Button(QString(), Button::Variant::Outline, Button::Size::Md, m_terminalSection);
        b->setObjectName(QStringLiteral("terminal_%1").arg(t.id));
        b->setIconName(QStringLiteral("credit_card"));
        // The terminal is captured by value, so the slot does not depend on m_terminals. The
        // amount is worked out at the click, from the rows as they are then.
        connect(b, &QPushButton::clicked, this, [this, t] {
            if (m_submitting) return;
            const double amount = cardAmount(m_rows, m_total);
            if (toCents(amount) <= 0) return;
            emit terminalChargeRequested(t, amount);
        });
        m_terminalButtons->addWidget(b);
        m_terminalButtonList.push_back(b);
    }
}

void PaymentModal::refresh()
{
    // Called after a change to the rows, the symbol or the submitting state. It writes labels,
    // buttons and visibility but leaves the amount fields alone, so the cashier's cursor is not
    // disturbed while typing.
    const TenderFigures f = figures();
    m_totalValue->setText(fmtMoney(m_total, m_symbol));
    m_paidValue->setText(fmtMoney(f.paid, m_symbol));
    // The margin absorbs rounding left over from double arithmetic: 0.00001 counts as paid, while
    // one cent (0.01) is still pending. An exact payment therefore shows the change line, with 0.
    const bool pending = f.pending > 0.0001;
    m_pendingValue->setText(fmtMoney(f.pending, m_symbol));
    m_changeValue->setText(fmtMoney(f.change, m_symbol));
    m_pendingRow->setVisible(pending);
    m_changeRow->setVisible(!pending);

    // A loading button keeps its own enabled state until loading ends.
    if (!m_submitting) {
        m_confirm->setEnabled(f.covered && !anyRowRefused(m_rows));
        m_leavePending->setEnabled(true);
    }

    // The last row cannot be removed; removeRow() holds to the same rule.
    for (RowWidgets &w : m_rowWidgets) w.remove->setVisible(m_rowWidgets.size() > 1);

    // A suggestion sets the amount of the first row but not its method, so the notes are offered
    // only while that row is cash.
    const bool firstIsCash = !m_rows.empty() && m_rows.front().method == kCashMethod;
    m_suggestionBox->setVisible(firstIsCash && !m_suggestionButtons.empty());
    const std::optional<double> first = m_rows.empty() ? std::nullopt : readTypedAmount(m_rows.front().amount).value;
    // With no readable amount the value is -1, which matches no suggestion of zero or more.
    // Comparing in cents avoids comparing doubles that differ in their last digits.
    const double firstCents = first ? toCents(*first) : -1;
    // Buttons and m_suggestions are matched by index, so a new list of suggestions needs
    // buildSuggestions() before the next refresh().
    for (std::size_t i = 0; i < m_suggestionButtons.size(); ++i) {
        Button *b = m_suggestionButtons[i];
        b->setText(fmtMoney(m_suggestions[i], m_symbol));
        const bool current = toCents(m_suggestions[i]) == firstCents;
        // Qt does not apply property rules of a style sheet again when the property changes, hence
        // the repolish. It is done only on a real change, since this runs at each keystroke.
        if (b->property("current").toBool() != current) {
            b->setProperty("current", current);
            repolish(b);
        }
    }

    m_terminalArea->setVisible(!m_terminals.empty());
    m_terminalSection->setVisible(!m_terminals.empty() && m_terminalOpen);
    m_terminalLink->setIconName(m_terminalOpen ? QStringLiteral("expand_less") : QStringLiteral("contactless"));
    // The same calculation as in the click slot, so the label shows the amount that will be
    // requested.
    const double card = cardAmount(m_rows, m_total);
    for (std::size_t i = 0; i < m_terminalButtonList.size() && i < m_terminals.size(); ++i) {
        Button *b = m_terminalButtonList[i];
        b->setText(m_terminals[i].name + QStringLiteral(" · ") + fmtMoney(card, m_symbol));
        // Nothing to charge on a terminal for a sale of 0.
        b->setEnabled(!m_submitting && toCents(card) > 0);
    }
}

void PaymentModal::confirm()
{
    // Checked here as well as in the button's enabled state, because Enter also leads here. The
    // dialog stays open after the signal; closing it is left to the listener.
    if (!isConfirmable()) return;
    emit confirmed(confirmedLines(m_rows, m_options), figures().change);
}

void PaymentModal::leavePending()
{
    // No isConfirmable() here: the rows may be short of the total. The empty list of lines is what
    // tells this apart from a payment.
    if (m_submitting) return;
    // A sale on credit: recorded unpaid whatever the rows hold.
    emit confirmed({}, 0.0);
}

void PaymentModal::cancel()
{
    // A dialog that is already closed does not report a second cancellation.
    if (!isOpen()) return;
    setOpen(false);
    emit cancelled();
}

void PaymentModal::addRow()
{
    // The pending amount is computed before the row is added, so the new row is offered what the
    // others leave. With a total of 100 and 60 in the first row, it starts at 40.
    m_rows.push_back(PaymentRow{m_options.empty() ? kCashMethod : m_options.front().value,
                                amountText(figures().pending)});
    buildRows();
    refresh();
    // buildRows() has replaced the widgets, so the focus must go to the new last one, not to a
    // pointer taken earlier.
    m_rowWidgets.back().method->setFocus(Qt::TabFocusReason);
}

void PaymentModal::removeRow(std::size_t index)
{
    // One row must remain: refresh() and the suggestions work on the first. The amounts of the
    // remaining rows are not adjusted, so the removed part shows up as pending.
    if (m_rows.size() <= 1 || index >= m_rows.size()) return;
    m_rows.erase(m_rows.begin() + std::ptrdiff_t(index));
    buildRows();
    refresh();
}

void PaymentModal::setMethod(std::size_t index, const QString &method)
{
    if (index >= m_rows.size() || index >= m_rowWidgets.size()) return;
    // A reference into m_rows: nothing below may add or remove rows while it is in use. The row is
    // changed in place instead of through buildRows(), so the select that sent the signal keeps
    // the keyboard.
    PaymentRow &row = m_rows[index];
    row.method = method;
    MoneyInput *field = m_rowWidgets[index].amount;
    // Any method but cash takes exactly what the other rows leave owed; cash keeps what was typed.
    if (method != kCashMethod) row.amount = owedFor(m_rows, index, m_total);
    {
        // The row already holds this text. Without the blocker, textChanged would write it back
        // and run refresh() before the field's enabled state is set.
        const QSignalBlocker block(field);
        field->setText(row.amount);
    }
    field->setEnabled(method == kCashMethod);
    refresh();
}

void PaymentModal::setFirstAmount(double amount)
{
    if (m_rows.empty() || m_rowWidgets.empty()) return;
    // Replaces the typed amount, it does not add to it: clicking 50 and then 100 leaves 100.
    m_rows.front().amount = amountText(amount);
    MoneyInput *field = m_rowWidgets.front().amount;
    {
        const QSignalBlocker block(field);
        field->setText(m_rows.front().amount);
    }
    refresh();
    // The keyboard goes to the amount the note filled in: Enter confirms, typing corrects it.
    field->setFocus(Qt::OtherFocusReason);
    // Needed besides eventFilter(): the suggestion buttons take no focus, so the field may already
    // have it, and then setFocus() sends no FocusIn event.
    field->selectAll();
}

void PaymentModal::setTerminalOpen(bool open)
{
    m_terminalOpen = open;
    refresh();
}

void PaymentModal::keyPressEvent(QKeyEvent *event)
{
    // Enter confirms whenever the rows cover the total, wherever the keyboard is in the dialog
    // (an amount, a method, after a cash suggestion was clicked): the cashier's path is type or
    // pick the notes handed over, Enter. On a focused button Enter presses that button instead.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepted even when nothing can be confirmed, so the key does not travel on to the parent
        // widget.
        event->accept();
        if (QApplication::activePopupWidget()) return;  // a method list that is open takes its own Enter
        auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        // Only a button inside this dialog counts. A disabled one swallows the key, and the
        // payment is not confirmed in its place.
        if (button && isAncestorOf(button)) {
            if (button->isEnabled()) button->click();
            return;
        }
        if (isConfirmable()) confirm();
        return;
    }
    Modal::keyPressEvent(event);
}

bool PaymentModal::eventFilter(QObject *watched, QEvent *event)
{
    // Focusing an amount selects it, so typing replaces the suggested figure. After a click it is
    // deferred: the mouse press that gave the focus would otherwise place the cursor and drop it.
    if (event->type() == QEvent::FocusIn) {
        if (auto *field = qobject_cast<QLineEdit *>(watched)) {
            // The field is also the timer's context object, so the deferred selection is dropped
            // if the field is deleted first.
            if (static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason)
                QTimer::singleShot(0, field, [field] { field->selectAll(); });
            else
                field->selectAll();
        }
    }
    // The event is not consumed here: the field still needs its FocusIn to show the cursor.
    return Modal::eventFilter(watched, event);
}

} // namespace tdx
