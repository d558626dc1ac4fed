// The expenses screen against erp-sim: how an expense reads in the list and the detail, the body
// "Nuevo gasto" sends (always one cash payment of the whole amount), and what the dialog keeps
// when the registration fails or is cancelled.
#include "ui/sim_context.h"
#include "components/ui/button.h"
#include "components/ui/error_state.h"
#include "components/ui/input.h"
#include "components/ui/select.h"
#include "core/app_context.h"
#include "features/expenses/expense_detail_modal.h"
#include "features/expenses/expense_rows.h"
#include "features/expenses/expenses_screen.h"
#include "features/expenses/new_expense_dialog.h"
#include "lib/outbox.h"
#include "lib/query_client.h"
#include "lib/query_keys.h"
#include "sim/erp_sim.h"
#include "sim/fault.h"
#include "sim/seed.h"
#include "sim/seed_stock_expenses.h"
#include "ui/themed.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tdx;

// Checks the text functions without a screen or server. One Expense is changed step by step, so
// each check depends on what the earlier steps left in it.
TEST(ExpenseRows, TitlesSubtitlesAndDetailLines)
{
    Expense e;
    e.id = 77;
    e.transaction_date = QStringLiteral("2026-12-01T14:05:09");
    e.final_total = 150;
    struct Case {
        const char *label;
        std::optional<QString> category, ref;
        QString rowTitle, detailTitle;
    };
    // The row title takes the category, then the reference, then the number. The detail title
    // skips the category. A reference of one space counts as none, so id 77 reads "Gasto #77".
    const Case cases[] = {
        {"category first", QStringLiteral("Alquiler"), QStringLiteral("ALQ-1"), QStringLiteral("Alquiler"), QStringLiteral("ALQ-1")},
        {"reference without category", std::nullopt, QStringLiteral("REC-9"), QStringLiteral("REC-9"), QStringLiteral("REC-9")},
        {"neither", std::nullopt, QStringLiteral(" "), QStringLiteral("Gasto #77"), QStringLiteral("Gasto #77")},
    };
    for (const Case &c : cases) {
        // Adds the case's label to a failure message, since the checks in the loop share the same
        // lines.
        SCOPED_TRACE(c.label);
        e.expense_category = c.category;
        e.ref_no = c.ref;
        EXPECT_EQ(expenseRowTitle(e), c.rowTitle);
        EXPECT_EQ(expenseDetailTitle(e), c.detailTitle);
    }
    // The loop ended on the case with no category and a blank reference, and the expense still has
    // those values here.
    const TransactionRow plain = expenseRow(e, QStringLiteral("Q"));
    // With no note, the subtitle is only the day of the timestamp; the note set below is joined to
    // it with " · ".
    EXPECT_EQ(plain.subtitle, QStringLiteral("2026-12-01"));
    EXPECT_EQ(plain.total, QStringLiteral("Q 150.00"));
    EXPECT_EQ(plain.totalTone, theme::Tone::Danger);
    EXPECT_FALSE(plain.payable);
    e.additional_notes = QStringLiteral("Luz de noviembre");
    EXPECT_EQ(expenseRow(e, QStringLiteral("Q")).subtitle, QStringLiteral("2026-12-01 · Luz de noviembre"));

    using Lines = std::vector<std::pair<QString, QString>>;
    // Absent (or null) expense_for: no "Para" line; a date with "T" cut to minutes.
    e.payment_status = QStringLiteral("paid");
    // The category shows "—" because the last case in the loop had none. "2026-12-01T14:05:09" is
    // shown as "2026-12-01 14:05".
    EXPECT_EQ(expenseDetailLines(e), (Lines{{"Categoría", "—"}, {"Fecha", "2026-12-01 14:05"}, {"Estado de pago", "Pagado"},
                                            {"Nota", "Luz de noviembre"}}));
    // First name and surname joined; a status other than paid as it stands; no date, no note.
    e.expense_for = Json{{"id", 3}, {"first_name", "Luis"}, {"surname", "Pérez"}}.get<ExpenseFor>();
    e.payment_status = QStringLiteral("due");
    // An empty date keeps its line and shows "—", while a missing note drops its line altogether.
    e.transaction_date.clear();
    e.additional_notes.reset();
    e.expense_category = QStringLiteral("Sueldos y adelantos");
    EXPECT_EQ(expenseDetailLines(e), (Lines{{"Categoría", "Sueldos y adelantos"}, {"Fecha", "—"}, {"Estado de pago", "Por pagar"},
                                            {"Para", "Luis Pérez"}}));
    // A name wins; a list where a record belongs is nobody.
    e.expense_for = Json{{"id", 3}, {"name", "Luisito"}, {"first_name", "Luis"}}.get<ExpenseFor>();
    // The nested user has both a name and a first name, and the name is the one shown.
    EXPECT_EQ(expenseDetailLines(e).back(), (std::pair<QString, QString>{"Para", "Luisito"}));
    // The amount arrives as text and has to be read as 12.5. A list in "expense_for" must leave
    // the field unset without making the whole expense unreadable.
    const Expense listed = Json{{"id", 5}, {"final_total", "12.50"}, {"expense_for", Json::array({{{"id", 1}}})}}.get<Expense>();
    EXPECT_FALSE(listed.expense_for);
    EXPECT_DOUBLE_EQ(listed.final_total, 12.5);
}

TEST(ExpenseBody, OneCashPaymentOfTheAmountAndUnsetFieldsLeftOut)
{
    // Day and time are passed in, so the timestamp can be compared exactly, with its zeros:
    // 9:07:03 becomes "09:07:03".
    const QDate day(2026, 12, 15);
    const QTime now(9, 7, 3);
    ExpenseForm form;
    form.amount = QStringLiteral(" 150 ");
    // The form names no branch, so the 4 given here is used. In the fuller form below, its own
    // location 2 wins over the same 4.
    const Json plain = buildNewExpense(form, 4, day, now);
    // Compares the whole body, so an extra key for an unset field would fail. "account_id" is the
    // exception that is sent as null.
    EXPECT_EQ(plain, (Json{{"location_id", 4}, {"final_total", 150}, {"transaction_date", "2026-12-15 09:07:03"},
                           {"payment", Json::array({{{"amount", 150}, {"method", "cash"}, {"account_id", nullptr}}})}}));

    form = {.amount = QStringLiteral("1,280.5"), .categoryId = 2, .locationId = 2, .userId = 5,
            .reference = QStringLiteral("  REC-1 "), .note = QStringLiteral(" flete ")};
    const Json full = buildNewExpense(form, 4, day, now);
    EXPECT_EQ(full.at("location_id"), 2);
    // The same 1280.5 has to appear as the total and as the payment, since the expense is paid in
    // one go.
    EXPECT_EQ(full.at("final_total"), 1280.5) << "a comma groups thousands";
    EXPECT_EQ(full.at("payment").at(0).at("amount"), 1280.5);
    EXPECT_EQ(full.at("expense_category_id"), 2);
    EXPECT_EQ(full.at("expense_for"), 5);
    EXPECT_EQ(full.at("ref_no"), "REC-1");
    EXPECT_EQ(full.at("additional_notes"), "flete");

    // A decimal comma is ambiguous: refused in the field, never read as 80.5 nor as 805.
    form = {.amount = QStringLiteral("80,5")};
    // The builder gives 0 and reports no error, so the field must refuse such text before the body
    // is built.
    EXPECT_EQ(Json(buildNewExpense(form, 4, day, now)).at("final_total"), 0);

    form = {.amount = QStringLiteral("nada"), .reference = QStringLiteral("   ")};
    const Json unreadable = buildNewExpense(form, 1, day, now);
    // Unreadable text is 0 too. A reference made of spaces is empty once trimmed and is left out.
    EXPECT_EQ(unreadable.at("final_total"), 0);
    EXPECT_FALSE(unreadable.contains("ref_no"));
}

namespace {

// Fixture for the expenses screen, with an admin logged in. The screen is made by open() and not
// by SetUp, so a test can add a fault before the first load.
struct ExpensesScreenTest : test::SimAppTest {
    ThemedApp theme;
    std::unique_ptr<ExpensesScreen> screen;

    void SetUp() override
    {
        SimAppTest::SetUp();
        blockOn(ctx->auth->login(QString::fromLatin1(sim::demo::kAdminUser), QString::fromLatin1(sim::demo::kPassword)));
    }

    // Returns once the panel has left Loading, which may mean List or Error, so the caller checks
    // which. A failed ASSERT here ends open() but not the test that called it.
    void open()
    {
        screen = std::make_unique<ExpensesScreen>(*ctx);
        screen->resize(1100, 760);
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->panel()->state() != TransactionListPanel::State::Loading; }));
    }

    // Presses the button a user would press and hands back the screen's dialog. The same dialog
    // serves later openings, which is how the tests check what it keeps or clears.
    NewExpenseDialog *openDialog()
    {
        screen->newExpenseButton()->click();
        NewExpenseDialog *dialog = screen->dialog();
        EXPECT_TRUE(dialog->isOpen());
        // Categories and users load after the dialog opens. Choosing one by its text would find
        // nothing before then.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->categorySelect()->count() > 1 && dialog->userSelect()->count() > 1; }));
        return dialog;
    }

    std::vector<Json> posted() const
    {
        std::vector<Json> out;
        // find() == 0 means the path starts with that text. Only POSTs are taken, so reads of the
        // list don't count.
        for (const auto &r : sim.requests())
            if (r.method == "POST" && r.path.find("/connector/api/expense") == 0) out.push_back(Json::parse(r.body));
        return out;
    }
};

} // namespace

TEST_F(ExpensesScreenTest, ListsTheRecentExpensesAndOpensOne)
{
    open();
    ASSERT_EQ(screen->panel()->state(), TransactionListPanel::State::List);
    const auto &rows = screen->panel()->list()->rows();
    // Taken from the simulator, so the check follows the seed when it grows.
    const std::size_t seeded = sim.withState([](sim::State &s) { return s.expenses.size(); });
    ASSERT_EQ(rows.size(), seeded);
    EXPECT_EQ(rows.front().title, QStringLiteral("Limpieza y mantenimiento")) << "newest first, as the server sends them";
    shoot(*screen, QStringLiteral("expenses-list"));

    // The advance given to the cashier: whom it was for, from the user the ERP nests.
    int advance = -1;
    // The list has no search by note, so the rows are scanned. The -1 stays when none fits, and is
    // ruled out before it is used as an index.
    for (int i = 0; i < int(rows.size()); ++i)
        if (rows[std::size_t(i)].subtitle.endsWith(QStringLiteral("Adelanto de sueldo"))) advance = i;
    ASSERT_GE(advance, 0);
    // The click goes to the viewport because that is the widget that receives mouse events in a
    // scroll area.
    QTest::mouseClick(screen->panel()->list()->viewport(), Qt::LeftButton, {}, screen->panel()->list()->openPoint(advance));
    ExpenseDetailModal *detail = screen->detail();
    ASSERT_TRUE(detail->isOpen());
    const auto &lines = detail->shownLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::pair<QString, QString>{"Para", "Luis Pérez"}), lines.end());
    // expenseDetailLines() doesn't include the amount; the modal shows it as a last line of its
    // own.
    EXPECT_EQ(lines.back(), (std::pair<QString, QString>{"Monto", "Q 500.00"}));
    shoot(*screen, QStringLiteral("expenses-detail"));
    detail->setOpen(false);
}

TEST_F(ExpensesScreenTest, RegistersAnExpensePaidInCashAndShowsItInTheList)
{
    open();
    NewExpenseDialog *dialog = openDialog();
    // The users come through the users screen's own key.
    ASSERT_TRUE(ctx->queryClient->find(keys::usersAll()));
    EXPECT_TRUE(ctx->queryClient->find(keys::usersAll())->hasData());
    EXPECT_EQ(dialog->branchSelect()->value().toLongLong(), sim::demo::kCentralLocationId) << "the session's first branch";
    EXPECT_FALSE(dialog->registerButton()->isEnabled());
    // Typed key by key so that the input's own filtering runs: the minus is dropped and "1,5"
    // remains.
    QTest::keyClicks(dialog->amountInput(), QStringLiteral("-1,5"));
    EXPECT_EQ(dialog->amountInput()->text(), QStringLiteral("1,5")) << "no sign: money going out is typed as it is";
    EXPECT_FALSE(dialog->registerButton()->isEnabled()) << "a decimal comma is refused";
    EXPECT_EQ(dialog->amountInput()->reason(), QStringLiteral("Usa coma para miles y punto para decimales: 1,500.50."));
    // Adds to what is there: "1,5" becomes "1,500", where the comma groups thousands, so the
    // amount is a valid 1500.
    QTest::keyClicks(dialog->amountInput(), QStringLiteral("00"));
    EXPECT_TRUE(dialog->amountInput()->reason().isEmpty());
    EXPECT_TRUE(dialog->registerButton()->isEnabled());
    dialog->categorySelect()->setCurrentIndex(dialog->categorySelect()->findText(QStringLiteral("Transporte")));
    dialog->userSelect()->setCurrentIndex(dialog->userSelect()->findText(QStringLiteral("Jorge Castillo")));
    dialog->noteInput()->setText(QStringLiteral("Flete a Zona 10"));
    shoot(*screen, QStringLiteral("expenses-new"));

    // Cleared just before submitting, so posted() holds this registration alone.
    sim.clearRequests();
    dialog->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isOpen(); }));
    const auto sent = posted();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("final_total"), 1500);
    EXPECT_EQ(sent[0].at("location_id"), sim::demo::kCentralLocationId);
    // The id of Jorge Castillo, the user chosen by name above.
    EXPECT_EQ(sent[0].at("expense_for"), 5);
    EXPECT_EQ(sent[0].at("payment"), Json::array({{{"amount", 1500}, {"method", "cash"}, {"account_id", nullptr}}}));
    EXPECT_FALSE(sent[0].contains("ref_no"));
    // The list is read again and shows it first, paid; the dialog starts empty next time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->expenses().empty() && screen->expenses().front().id < sim::kFirstSeedExpenseId; }));
    // The wait above tells the new expense from the seeded ones by its id, which lies below
    // kFirstSeedExpenseId. With no note in the title, the row reads as its category.
    EXPECT_EQ(screen->panel()->list()->rows().front().title, QStringLiteral("Transporte"));
    EXPECT_EQ(screen->expenses().front().payment_status, QStringLiteral("paid"));
    // Opened again to show that a successful registration empties the form, unlike a cancel or a
    // failure.
    screen->newExpenseButton()->click();
    EXPECT_TRUE(dialog->amountInput()->text().isEmpty());
    EXPECT_TRUE(dialog->noteInput()->text().isEmpty());
}

TEST_F(ExpensesScreenTest, AFailureKeepsWhatWasTypedAndIsNeverQueued)
{
    open();
    NewExpenseDialog *dialog = openDialog();
    dialog->amountInput()->setText(QStringLiteral("75.25"));
    dialog->referenceInput()->setText(QStringLiteral("REC-77"));

    // Cancel closes and keeps what was typed.
    dialog->cancelButton()->click();
    EXPECT_FALSE(dialog->isOpen());
    screen->newExpenseButton()->click();
    EXPECT_EQ(dialog->amountInput()->text(), QStringLiteral("75.25"));

    // A refusal answered 200 as a list: the server's words.
    sim.addFault([] {
        // The refusal is an array under a 200 status, so the dialog has to look inside the body to
        // notice it and find the message.
        sim::Fault f = sim::Fault::reply("/connector/api/expense", 200, R"([{"error":{"message":"Caja chica sin fondos."}}])");
        // Limited to POST, so reads on the same path still work.
        f.method = "POST";
        // One reply only; the later presses must not meet this refusal again.
        f.times = 1;
        return f;
    }());
    dialog->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->errorText().isEmpty(); }));
    EXPECT_EQ(dialog->errorText(), QStringLiteral("Caja chica sin fondos."));
    EXPECT_TRUE(dialog->isOpen());

    // No connection: the dialog's own sentence, nothing kept for later.
    const std::int64_t queuedBefore = blockOn(ctx->outbox->count());
    sim.addFault([] {
        // No limit is set here, so the connection keeps dropping until the faults are cleared.
        sim::Fault f = sim::Fault::drop("/connector/api/expense");
        f.method = "POST";
        return f;
    }());
    dialog->submit();
    // Waits for this exact sentence, because the dialog was already showing the earlier refusal.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->errorText() == QStringLiteral("No se pudo registrar el gasto."); }));
    shoot(*screen, QStringLiteral("expenses-failed"));
    // The outbox holds work to send later. An unchanged count shows the failed expense was not put
    // there, so it can't be registered a second time after the user retries.
    EXPECT_EQ(blockOn(ctx->outbox->count()), queuedBefore);
    EXPECT_EQ(dialog->amountInput()->text(), QStringLiteral("75.25"));
    EXPECT_EQ(dialog->referenceInput()->text(), QStringLiteral("REC-77"));

    // Pressed again once the server is back: the note goes and the expense is recorded.
    sim.clearFaults();
    // Counted before the retry, so the difference at the end is this submission alone.
    const std::size_t before = sim.withState([](sim::State &s) { return s.expenses.size(); });
    dialog->submit();
    // Checked without waiting: the old error goes as soon as a new attempt starts, before the
    // server answers.
    EXPECT_TRUE(dialog->errorText().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isOpen(); }));
    EXPECT_EQ(sim.withState([](sim::State &s) { return s.expenses.size(); }), before + 1);
}

TEST_F(ExpensesScreenTest, AFailedListShowsTheErrorPanelAndRetries)
{
    // Added before open(), so the very first load is the one that fails.
    sim.addFault(sim::Fault::reply("/connector/api/expense", 500, R"({"message":"boom"})"));
    open();
    ASSERT_EQ(screen->panel()->state(), TransactionListPanel::State::Error);
    // Removed before pressing retry, so the second read can succeed and the panel can move from
    // Error to List.
    sim.clearFaults();
    screen->panel()->errorState()->retryButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->panel()->state() == TransactionListPanel::State::List; }));
}
