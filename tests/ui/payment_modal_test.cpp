// The payment dialog on a real window under the theme: typing cash, splitting, suggestions,
// leaving a sale pending, reopening for another sale and the card terminal.
#include "features/pos/payment_modal.h"

#include "components/ui/button.h"
#include "components/ui/money_input.h"
#include "components/ui/select.h"
#include "support/qt_print.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <QToolButton>
#include <gtest/gtest.h>

#include "support/wait.h"

#include "ui/themed.h"

namespace tdx {
namespace {

struct Confirmation {
    std::vector<SellPaymentLine> lines;
    // Starts at -1 so that a change nobody set cannot pass for the 0.0 of an exact payment.
    double change = -1;
};

// Stands in for the dialog's owner: it records each signal in a list or counter, and the tests
// read those. It does not close the dialog on a confirmation, so a test that needs it closed calls
// setOpen(false) itself.
struct PaymentModalTest : ::testing::Test {
    // Declared before window: members are built in this order and destroyed in reverse, so the
    // theme is there for the window's whole life.
    ThemedApp theme;
    QWidget window;
    // Owned by window, its parent, which deletes it; the fixture must not.
    PaymentModal *modal = nullptr;
    std::vector<Confirmation> confirmations;
    std::vector<std::pair<Terminal, double>> charges;
    int cancels = 0;

    void SetUp() override
    {
        window.resize(1100, 760);
        window.show();
        // Qt reports a focus widget only inside an active window, and several tests compare
        // QApplication::focusWidget().
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        modal = new PaymentModal(&window);
        // Sender and receiver live in one thread, so the lambda runs during the emit. That is why
        // tests can read confirmations right after a click, without waiting.
        QObject::connect(modal, &PaymentModal::confirmed, modal,
                         [this](std::vector<SellPaymentLine> lines, double change) {
                             confirmations.push_back({std::move(lines), change});
                         });
        QObject::connect(modal, &PaymentModal::terminalChargeRequested, modal,
                         [this](Terminal t, double amount) { charges.emplace_back(std::move(t), amount); });
        QObject::connect(modal, &PaymentModal::cancelled, modal, [this] { ++cancels; });
    }

    // Searches the whole tree below the dialog by object name and gives null when nothing matches
    // both name and type. Tests use that null to see that a row is gone.
    template <typename W = QWidget>
    W *child(const QString &name) const
    {
        return modal->findChild<W *>(name);
    }
    // Rows count from 0: amount(1) looks for "paymentRow1Amount", the second row's field.
    QLineEdit *amount(int row) const { return child<QLineEdit>(QStringLiteral("paymentRow%1Amount").arg(row)); }
    Select *method(int row) const { return child<Select>(QStringLiteral("paymentRow%1Method").arg(row)); }
    QPushButton *button(const QString &name) const { return child<QPushButton>(name); }
    // The label must exist, though it may be hidden; shown() is the check for visibility.
    QString text(const QString &label) const { return child<QLabel>(label)->text(); }
    // False both for a widget that does not exist and for one that is hidden. Where the difference
    // matters, tests ask child() directly.
    bool shown(const QString &name) const { return child(name) && child(name)->isVisible(); }

    // Lets the dialog settle to its content before it is looked at.
    void look(const QString &name)
    {
        QTest::qWait(50);
        shoot(window, name);
    }
    // Replaces the whole amount, as a cashier would by selecting and typing. An empty value has no
    // keys to send, so Backspace deletes the selection instead; that is how a test empties the
    // field.
    void type(int row, const QString &value)
    {
        QLineEdit *field = amount(row);
        field->setFocus();
        field->selectAll();
        if (value.isEmpty()) QTest::keyClick(field, Qt::Key_Backspace);
        else QTest::keyClicks(field, value);
    }
    // Picks by the method's key and not by its label or position. The key has to be one the row
    // offers.
    void choose(int row, const QString &methodKey)
    {
        Select *s = method(row);
        s->setCurrentIndex(s->findData(methodKey));
    }
    void click(const QString &name)
    {
        QPushButton *b = button(name);
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_TRUE(b) << name.toStdString();
        // A widget just shown gets its size when the layout runs on the next turn; a click
        // needs somewhere to land, as for a person.
        QCoreApplication::processEvents();
        QTest::mouseClick(b, Qt::LeftButton);
    }
};

// Cash comes first, so it is the method rows start with. Accounts 11 and 12 let tests check that a
// line carries its method's account; the third method has none.
std::vector<MethodOption> locationMethods()
{
    return {{QStringLiteral("cash"), QStringLiteral("Efectivo"), 11},
            {QStringLiteral("card"), QStringLiteral("Tarjeta"), 12},
            {QStringLiteral("custom_pay_1"), QStringLiteral("Transferencia"), std::nullopt}};
}

TEST_F(PaymentModalTest, CashOverTheTotalConfirmsOneLineWithTheChange)
{
    // The last argument is the location's terminals; with an empty list the terminal link stays
    // hidden.
    modal->openFor(75.00, locationMethods(), {});
    ASSERT_TRUE(modal->isOpen());
    EXPECT_EQ(modal->title(), QStringLiteral("Cobrar"));
    EXPECT_EQ(amount(0)->text(), QStringLiteral("75.00"));
    // The cashier lands in the cash field with the figure selected: typing replaces it.
    EXPECT_EQ(QApplication::focusWidget(), amount(0));
    // Typed directly and not through type(), which selects the text itself and would hide a
    // missing selection on opening.
    QTest::keyClicks(amount(0), QStringLiteral("100"));
    EXPECT_EQ(amount(0)->text(), QStringLiteral("100"));

    EXPECT_EQ(text(QStringLiteral("paidLabel")), QStringLiteral("Q 100.00"));
    EXPECT_TRUE(shown(QStringLiteral("changeLabel")));
    // 100.00 paid less 75.00 due.
    EXPECT_EQ(text(QStringLiteral("changeLabel")), QStringLiteral("Q 25.00"));
    EXPECT_FALSE(shown(QStringLiteral("pendingLabel")));
    EXPECT_TRUE(button(QStringLiteral("confirmPayment"))->isEnabled());
    EXPECT_FALSE(shown(QStringLiteral("terminalLink")));  // no terminals at this location
    look(QStringLiteral("payment_modal"));

    // Enter in the cash field is the keyboard path to confirm.
    QTest::keyClick(amount(0), Qt::Key_Return);
    ASSERT_EQ(confirmations.size(), 1u);
    ASSERT_EQ(confirmations[0].lines.size(), 1u);
    EXPECT_EQ(confirmations[0].lines[0].method, QStringLiteral("cash"));
    // The line holds the cash handed over, 100.00, not the 75.00 due; the 25.00 to give back
    // travels separately as change.
    EXPECT_EQ(confirmations[0].lines[0].amount, 100.00);
    EXPECT_EQ(confirmations[0].lines[0].account_id, std::optional<std::int64_t>(11));
    EXPECT_EQ(confirmations[0].change, 25.00);
    // The owner closes it once the sale is recorded; a failed sale keeps the rows.
    EXPECT_TRUE(modal->isOpen());
    EXPECT_EQ(cancels, 0);
}

TEST_F(PaymentModalTest, CashTypedWithAThousandsCommaIsReadAsTypedAndADecimalCommaIsRefused)
{
    modal->openFor(1250.00, locationMethods(), {});
    ASSERT_TRUE(modal->isOpen());
    auto *cash = qobject_cast<MoneyInput *>(amount(0));
    ASSERT_NE(cash, nullptr);
    // One digit after the comma is no thousands group. The text is refused with a reason, neither
    // read as 1.50 nor as 15.
    type(0, QStringLiteral("1,5"));
    EXPECT_FALSE(button(QStringLiteral("confirmPayment"))->isEnabled());
    EXPECT_TRUE(cash->reasonLabel()->isVisible());
    EXPECT_EQ(cash->reasonLabel()->text(), QStringLiteral("Usa coma para miles y punto para decimales: 1,500.50."));
    // The disabled button is not enough: Enter is a second way to confirm and must be blocked too.
    QTest::keyClick(amount(0), Qt::Key_Return);
    EXPECT_TRUE(confirmations.empty());

    type(0, QStringLiteral("1,500"));
    EXPECT_FALSE(cash->reasonLabel()->isVisible());
    EXPECT_EQ(text(QStringLiteral("paidLabel")), QStringLiteral("Q 1,500.00"));
    // 1,500.00 less the total of 1,250.00.
    EXPECT_EQ(text(QStringLiteral("changeLabel")), QStringLiteral("Q 250.00"));
    QTest::keyClick(amount(0), Qt::Key_Return);
    ASSERT_EQ(confirmations.size(), 1u);
    ASSERT_EQ(confirmations[0].lines.size(), 1u);
    EXPECT_EQ(confirmations[0].lines[0].amount, 1500.00);
    EXPECT_EQ(confirmations[0].change, 250.00);
}

TEST_F(PaymentModalTest, SecondRowSwitchedToCardTakesWhatIsLeftAndIsNotEditable)
{
    modal->openFor(75.00, locationMethods(), {});
    click(QStringLiteral("splitPayment"));
    // Nothing was pending yet: the new row starts at 0.00 in the first method.
    ASSERT_TRUE(amount(1));
    EXPECT_EQ(method(1)->value().toString(), QStringLiteral("cash"));
    EXPECT_EQ(amount(1)->text(), QStringLiteral("0.00"));

    // The second row is still at 0.00, so 75.00 - 50.00 leaves 25.00 pending.
    type(0, QStringLiteral("50"));
    EXPECT_EQ(text(QStringLiteral("pendingLabel")), QStringLiteral("Q 25.00"));
    // Changing to card fills the row with what the others leave, 25.00, and locks it: a card is
    // charged the exact amount and gives no change.
    choose(1, QStringLiteral("card"));
    EXPECT_EQ(amount(1)->text(), QStringLiteral("25.00"));
    EXPECT_FALSE(amount(1)->isEnabled());
    EXPECT_EQ(text(QStringLiteral("paidLabel")), QStringLiteral("Q 75.00"));
    // Covered exactly, the dialog has a change of zero and no pending line.
    EXPECT_EQ(text(QStringLiteral("changeLabel")), QStringLiteral("Q 0.00"));
    EXPECT_FALSE(shown(QStringLiteral("pendingLabel")));
    look(QStringLiteral("payment_modal_split"));
    // The dialog grows with its rows instead of squeezing them.
    EXPECT_GE(amount(1)->height(), amount(1)->minimumSizeHint().height());
    // Compared with the first row as well, so a new row squeezed by the layout would show up.
    EXPECT_EQ(amount(1)->height(), amount(0)->height());

    // Back to cash keeps the amount and makes it editable again.
    choose(1, QStringLiteral("cash"));
    EXPECT_EQ(amount(1)->text(), QStringLiteral("25.00"));
    EXPECT_TRUE(amount(1)->isEnabled());
    // Card again, so the confirmation below has one line of each method and the card line carries
    // account 12.
    choose(1, QStringLiteral("card"));

    click(QStringLiteral("confirmPayment"));
    ASSERT_EQ(confirmations.size(), 1u);
    const auto &lines = confirmations[0].lines;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].method, QStringLiteral("cash"));
    EXPECT_EQ(lines[0].amount, 50.00);
    EXPECT_EQ(lines[1].method, QStringLiteral("card"));
    EXPECT_EQ(lines[1].amount, 25.00);
    EXPECT_EQ(lines[1].account_id, std::optional<std::int64_t>(12));
    EXPECT_EQ(confirmations[0].change, 0.0);

    // A row can go while there is more than one; the last one stays.
    QToolButton *remove = child<QToolButton>(QStringLiteral("paymentRow1Delete"));
    ASSERT_TRUE(remove && remove->isVisible());
    QTest::mouseClick(remove, Qt::LeftButton);
    // The row's widgets may be deleted on a later turn of the event loop, so their disappearance
    // is waited for.
    WAIT_TRUE(amount(1) == nullptr);
    EXPECT_EQ(modal->rows().size(), 1u);
    // The last row's delete button still exists and is only hidden, hence the direct look at the
    // widget instead of shown().
    EXPECT_FALSE(child(QStringLiteral("paymentRow0Delete"))->isVisible());
    // The 25.00 on card went with its row; the 50.00 in cash again leaves 25.00 of the 75.00.
    EXPECT_EQ(text(QStringLiteral("pendingLabel")), QStringLiteral("Q 25.00"));
}

TEST_F(PaymentModalTest, EmptiedCashLeavesItPendingAndOnlyCreditCanGoOn)
{
    modal->openFor(75.00, locationMethods(), {});
    type(0, QString());
    // The field stays empty instead of jumping to 0.00, yet it counts as zero: the full 75.00 is
    // pending.
    EXPECT_EQ(amount(0)->text(), QString());
    EXPECT_EQ(text(QStringLiteral("paidLabel")), QStringLiteral("Q 0.00"));
    EXPECT_TRUE(shown(QStringLiteral("pendingLabel")));
    EXPECT_EQ(text(QStringLiteral("pendingLabel")), QStringLiteral("Q 75.00"));
    EXPECT_FALSE(shown(QStringLiteral("changeLabel")));
    EXPECT_FALSE(button(QStringLiteral("confirmPayment"))->isEnabled());
    EXPECT_TRUE(button(QStringLiteral("leavePending"))->isEnabled());
    look(QStringLiteral("payment_modal_pending"));

    // Enter does not confirm a payment that does not cover the total.
    QTest::keyClick(amount(0), Qt::Key_Return);
    EXPECT_TRUE(confirmations.empty());

    // "Dejar pendiente" sends no payment whatever the rows hold.
    type(0, QStringLiteral("30"));
    click(QStringLiteral("leavePending"));
    ASSERT_EQ(confirmations.size(), 1u);
    // The 30.00 just typed is dropped: no lines and no change.
    EXPECT_TRUE(confirmations[0].lines.empty());
    EXPECT_EQ(confirmations[0].change, 0.0);
}

TEST_F(PaymentModalTest, EachOpeningStartsFromItsOwnTotal)
{
    // This first opening moves everything away from its starting state, with a changed amount, a
    // second row and an open terminal section, so anything carried over to the next opening is
    // noticed.
    modal->openFor(75.00, locationMethods(), {Terminal{3, QStringLiteral("T-3"), QStringLiteral("Caja 1"), {}}});
    type(0, QStringLiteral("100"));
    click(QStringLiteral("splitPayment"));
    click(QStringLiteral("terminalLink"));
    ASSERT_TRUE(modal->isTerminalSectionOpen());
    modal->setOpen(false);  // the owner closes after the sale

    modal->openFor(30.50, locationMethods(), {});
    ASSERT_TRUE(modal->isOpen());
    // The previous sale's second row may take a turn of the event loop to go.
    WAIT_TRUE(amount(1) == nullptr);
    EXPECT_EQ(modal->rows().size(), 1u);
    EXPECT_EQ(amount(0)->text(), QStringLiteral("30.50"));
    EXPECT_EQ(method(0)->value().toString(), QStringLiteral("cash"));
    EXPECT_EQ(text(QStringLiteral("paidLabel")), QStringLiteral("Q 30.50"));
    EXPECT_FALSE(modal->isTerminalSectionOpen());
    EXPECT_FALSE(shown(QStringLiteral("terminalLink")));
    // Suggestion names hold the amount in cents: suggestion_7500 is the old total of 75.00,
    // suggestion_3050 the new one of 30.50.
    WAIT_TRUE(child(QStringLiteral("suggestion_7500")) == nullptr);
    EXPECT_TRUE(shown(QStringLiteral("suggestion_3050")));
    EXPECT_TRUE(shown(QStringLiteral("suggestion_5000")));

    // Without the location's methods the row still has cash and card to choose from.
    modal->setOpen(false);
    modal->openFor(12.00, {}, {});
    EXPECT_EQ(method(0)->value().toString(), QStringLiteral("cash"));
    // An empty method list falls back to two choices, cash first and then card.
    EXPECT_EQ(method(0)->count(), 2);
    EXPECT_EQ(method(0)->itemText(1), QStringLiteral("Tarjeta"));
}

TEST_F(PaymentModalTest, SuggestionSetsTheCashAmountAndShowsAsCurrent)
{
    modal->setCurrencySymbol(QStringLiteral("Q"));
    modal->openFor(47.99, locationMethods(), {});
    const QStringList expected = {QStringLiteral("Q 47.99"), QStringLiteral("Q 50.00"), QStringLiteral("Q 100.00"),
                                  QStringLiteral("Q 500.00"), QStringLiteral("Q 1,000.00")};
    // The exact total first, then the rounder amounts above it. Whole cents keep decimals out of
    // the object names, so 47.99 is suggestion_4799.
    const QList<int> cents = {4799, 5000, 10000, 50000, 100000};
    for (int i = 0; i < cents.size(); ++i) {
        QPushButton *b = button(QStringLiteral("suggestion_%1").arg(cents[i]));
        ASSERT_TRUE(b && b->isVisible()) << cents[i];
        EXPECT_EQ(b->text(), expected[i]);
    }
    // The dialog opens with the total in the cash field, so the exact suggestion is current before
    // any click.
    EXPECT_TRUE(button(QStringLiteral("suggestion_4799"))->property("current").toBool());

    click(QStringLiteral("suggestion_5000"));
    EXPECT_EQ(amount(0)->text(), QStringLiteral("50.00"));
    EXPECT_TRUE(button(QStringLiteral("suggestion_5000"))->property("current").toBool());
    EXPECT_FALSE(button(QStringLiteral("suggestion_4799"))->property("current").toBool());
    // 50.00 less 47.99.
    EXPECT_EQ(text(QStringLiteral("changeLabel")), QStringLiteral("Q 2.01"));

    // Only while the first row is cash.
    choose(0, QStringLiteral("card"));
    EXPECT_FALSE(shown(QStringLiteral("suggestion_5000")));
    // The 50.00 is not kept: on card the row goes back to the exact total, since there is no
    // change to give.
    EXPECT_EQ(amount(0)->text(), QStringLiteral("47.99"));
}

TEST_F(PaymentModalTest, EnterConfirmsWhereverTheKeyboardIsOnceTheTotalIsCovered)
{
    struct Case {
        const char *name;
        // Runs once the dialog is open: it picks the amount, places the keyboard and returns the
        // widget expected to have the focus.
        std::function<QWidget *()> focus;  // where the keyboard is when Enter comes
        double firstAmount, change;
    };
    const Case cases[] = {
        // A suggestion clicked with the mouse: the keyboard stays where it was, or nowhere in particular.
        {"after a suggestion, in the amount", [&] { click(QStringLiteral("suggestion_5000")); return amount(0); }, 50.00, 2.01},
        {"after a suggestion, on the dialog", [&] {
             click(QStringLiteral("suggestion_10000"));
             modal->setFocus(Qt::OtherFocusReason);
             return static_cast<QWidget *>(modal);
         }, 100.00, 52.01},
        {"on the method selector", [&] {
             click(QStringLiteral("suggestion_5000"));
             method(0)->setFocus(Qt::TabFocusReason);
             return static_cast<QWidget *>(method(0));
         }, 50.00, 2.01},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives through all the cases, so the list is emptied for the size of 1 below
        // to count this case alone.
        confirmations.clear();
        modal->openFor(47.99, locationMethods(), {});
        QWidget *at = c.focus();
        // keyClick() sends the key to the widget it is given, focused or not. Without this check a
        // case could pass with the keyboard somewhere else.
        ASSERT_EQ(QApplication::focusWidget(), at) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() + std::string(" ") + QApplication::focusWidget()->objectName().toStdString() : std::string("none"));
        QTest::keyClick(at, Qt::Key_Return);
        ASSERT_EQ(confirmations.size(), 1u);
        ASSERT_EQ(confirmations[0].lines.size(), 1u);
        EXPECT_EQ(confirmations[0].lines[0].amount, c.firstAmount);
        // Compared exactly, so the change has to arrive rounded to cents: a plain 50.00 - 47.99 in
        // binary can miss 2.01 by a tiny remainder.
        EXPECT_EQ(confirmations[0].change, c.change);
        modal->setOpen(false);
    }

    // Not covered: Enter does nothing. On a focused button, Enter presses that button.
    confirmations.clear();
    modal->openFor(47.99, locationMethods(), {});
    // 20.00 is below the 47.99 due.
    type(0, QStringLiteral("20"));
    QTest::keyClick(amount(0), Qt::Key_Return);
    EXPECT_TRUE(confirmations.empty());
    button(QStringLiteral("cancelPayment"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button(QStringLiteral("cancelPayment")), Qt::Key_Return);
    EXPECT_TRUE(confirmations.empty());
    // Exactly one: the setOpen(false) calls in the loop close the dialog without counting as
    // cancels.
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(modal->isOpen());
}

TEST_F(PaymentModalTest, TerminalButtonsSendTheCardAmount)
{
    const std::vector<Terminal> terminals = {Terminal{3, QStringLiteral("T-3"), QStringLiteral("Caja 1"), {}},
                                             Terminal{4, QStringLiteral("T-4"), QStringLiteral("Caja 2"), {}}};
    // The opening row is cash for the full 100.00, so there is no card amount for the terminal
    // buttons to take.
    modal->openFor(100.00, locationMethods(), terminals);
    ASSERT_TRUE(shown(QStringLiteral("terminalLink")));
    EXPECT_EQ(button(QStringLiteral("terminalLink"))->text(), QStringLiteral("¿Cobrar con terminal Recurrente? (opcional)"));
    EXPECT_FALSE(shown(QStringLiteral("terminal_3")));
    click(QStringLiteral("terminalLink"));
    ASSERT_TRUE(shown(QStringLiteral("terminal_3")));

    // No card rows: the whole total goes to the terminal.
    EXPECT_EQ(button(QStringLiteral("terminal_3"))->text(), QStringLiteral("Caja 1 · Q 100.00"));
    click(QStringLiteral("terminal_3"));
    ASSERT_EQ(charges.size(), 1u);
    EXPECT_EQ(charges[0].first.id, 3);
    EXPECT_EQ(charges[0].second, 100.00);

    // 40.00 in cash leaves 60.00, which the new row takes on changing to card. The terminal
    // buttons then show that card amount instead of the total.
    type(0, QStringLiteral("40"));
    click(QStringLiteral("splitPayment"));
    choose(1, QStringLiteral("card"));
    EXPECT_EQ(button(QStringLiteral("terminal_4"))->text(), QStringLiteral("Caja 2 · Q 60.00"));
    look(QStringLiteral("payment_modal_terminal"));
    click(QStringLiteral("terminal_4"));
    ASSERT_EQ(charges.size(), 2u);
    EXPECT_EQ(charges[1].first.id, 4);
    EXPECT_EQ(charges[1].first.name, QStringLiteral("Caja 2"));
    // Only the card part goes to the terminal; the 40.00 in cash stays out of the charge.
    EXPECT_EQ(charges[1].second, 60.00);
    EXPECT_TRUE(confirmations.empty());  // the owner records the sale after the charge

    // While a submission runs nothing else can be sent.
    modal->setSubmitting(true);
    EXPECT_TRUE(modal->isSubmitting());
    EXPECT_FALSE(button(QStringLiteral("terminal_3"))->isEnabled());
    // button() returns the Qt base type, while isLoading() belongs to Button; the cast requires
    // these two to be created as Button.
    EXPECT_TRUE(static_cast<Button *>(button(QStringLiteral("confirmPayment")))->isLoading());
    EXPECT_TRUE(static_cast<Button *>(button(QStringLiteral("leavePending")))->isLoading());
    look(QStringLiteral("payment_modal_submitting"));
    // Both buttons and the Enter key are tried, because each is a separate way to send the sale
    // twice.
    click(QStringLiteral("confirmPayment"));
    click(QStringLiteral("leavePending"));
    QTest::keyClick(amount(0), Qt::Key_Return);
    EXPECT_TRUE(confirmations.empty());
    EXPECT_EQ(charges.size(), 2u);

    // A failed sale: the dialog stays with the rows, ready again.
    modal->setSubmitting(false);
    EXPECT_TRUE(button(QStringLiteral("confirmPayment"))->isEnabled());
    EXPECT_TRUE(button(QStringLiteral("terminal_3"))->isEnabled());
    click(QStringLiteral("confirmPayment"));
    ASSERT_EQ(confirmations.size(), 1u);
    // The 40.00 in cash and the 60.00 on card survived the failed submission, so the retry needs
    // no typing.
    EXPECT_EQ(confirmations[0].lines.size(), 2u);
}

TEST_F(PaymentModalTest, CancelEscapeAndBackdropCloseWithoutConfirming)
{
    modal->openFor(75.00, locationMethods(), {});
    click(QStringLiteral("cancelPayment"));
    EXPECT_FALSE(modal->isOpen());
    EXPECT_EQ(cancels, 1);

    modal->openFor(75.00, locationMethods(), {});
    // Goes to whatever has the focus, so it also relies on the dialog having taken the keyboard on
    // opening.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(modal->isOpen());
    EXPECT_EQ(cancels, 2);

    modal->openFor(75.00, locationMethods(), {});
    // The point is in the dialog widget's own coordinates: near its top left corner lies the
    // backdrop, away from the payment card in the middle.
    QTest::mouseClick(modal, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(modal->isOpen());
    EXPECT_EQ(cancels, 3);
    // Three ways out, three cancels, and none of them sent a payment.
    EXPECT_TRUE(confirmations.empty());
}

} // namespace
} // namespace tdx
