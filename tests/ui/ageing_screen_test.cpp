// The ageing screen against erp-sim: a year of sales on one tab, the purchases on the other, each
// read only while its tab shows, and the error panel.
#include "ui/sim_context.h"
#include "components/records/add_payment_modal.h"
#include "components/records/contact_detail_modal.h"
#include "components/ui/button.h"
#include "components/ui/data_table.h"
#include "components/ui/error_state.h"
#include "core/app_context.h"
#include "features/ageing/ageing_screen.h"
#include "sim/erp_sim.h"
#include "sim/fault.h"
#include "sim/seed.h"
#include "ui/themed.h"

#include <QDate>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tdx;

namespace {

struct AgeingScreenTest : test::SimAppTest {
    ThemedApp theme;

    void SetUp() override
    {
        // The base set-up goes first because the login below needs its ctx.
        SimAppTest::SetUp();
        blockOn(ctx->auth->login(QString::fromLatin1(sim::demo::kAdminUser), QString::fromLatin1(sim::demo::kPassword)));
    }

    // A sale on credit of `total`, `daysAgo` days old, to the demo's first contact or `contact`.
    void addSale(int daysAgo, double total, int isQuotation = 0, int contact = 0)
    {
        sim.withState([&](sim::State &s) {
            sim::SimSale sale;
            sale.id = s.nextSaleId++;
            sale.locationId = sim::demo::kCentralLocationId;
            sale.contactId = contact ? contact : s.contacts.front().id;
            sale.createdBy = sim::demo::kAdminId;
            // The date is counted back from today, so a sale keeps the same age, and falls in the
            // same bucket, whatever day the test runs.
            sale.transactionDate = QDate::currentDate().addDays(-daysAgo).toString(Qt::ISODate).toStdString() + " 08:00:00";
            sale.status = "final";
            sale.isQuotation = isQuotation;
            const sim::SimProduct &p = s.products.front();
            // A single line for one unit at `total`, with no payment added, leaves the whole
            // amount owed.
            sale.lines.push_back({p.id, p.variations.front().id, 1, total});
            s.sales.push_back(sale);
        });
    }

    bool reads(const std::string &path) const
    {
        // The path must match from its first character, but more may follow it, so a request with
        // a query string or a longer path also counts.
        for (const auto &r : sim.requests())
            if (r.method == "GET" && r.path.find(path) == 0) return true;
        return false;
    }
};

} // namespace

// Ages of 10, 45 and 100 days put 40, 70 and 5 in the first, second and fourth buckets and leave
// the third at 0. The sales share one contact, hence a single row.
TEST_F(AgeingScreenTest, ReceivablesByAgeThenPayablesOnTheirTab)
{
    addSale(10, 40);
    addSale(45, 70);
    addSale(100, 5);
    addSale(20, 999, 1);  // a quotation: never a debt
    addSale(400, 50);     // older than a year: not read
    // Forgets the requests made so far, so that the purchase check below sees just what the screen
    // itself reads.
    sim.clearRequests();
    AgeingScreen screen(*ctx);
    screen.resize(1100, 700);
    screen.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.table()->state() == DataTable::State::Rows; }));
    EXPECT_FALSE(reads("/connector/api/purchase"));  // the other tab is not read
    ASSERT_EQ(screen.report().rows.size(), 1u);
    EXPECT_EQ(screen.report().buckets, (std::array<double, 4>{40, 70, 0, 5}));
    EXPECT_EQ(screen.bucketText(1), QStringLiteral("Q 70.00"));
    EXPECT_EQ(screen.tableTitle(), QStringLiteral("Por cliente"));
    shoot(screen, QStringLiteral("ageing-receivable"));

    // Starts at -1 to tell "no signal" from an id. A supplier's id is stored negated, so the
    // comparison below also proves that the row was announced as a customer.
    std::int64_t chosen = -1;
    QObject::connect(&screen, &AgeingScreen::contactChosen, [&](std::int64_t id, const QString &, bool supplier) {
        chosen = supplier ? -id : id;
    });
    emit screen.table()->rowClicked(0);
    EXPECT_EQ(chosen, screen.report().rows[0].contactId);

    screen.setTab(AgeingScreen::Tab::Payable);
    // Waits for the end of loading rather than for rows, so an empty answer fails at the row check
    // below, with its message, instead of as a bare time-out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.table()->state() != DataTable::State::Loading; }));
    EXPECT_EQ(screen.tableTitle(), QStringLiteral("Por proveedor"));
    EXPECT_FALSE(screen.report().rows.empty()) << "the demo shop owes its suppliers";
    shoot(screen, QStringLiteral("ageing-payable"));
}

TEST_F(AgeingScreenTest, AFailedReadShowsTheErrorPanelAndNothingOwedShowsItsLine)
{
    sim.addFault(sim::Fault::reply("/connector/api/sell", 500, R"({"message":"boom"})"));
    AgeingScreen screen(*ctx);
    screen.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.showsError(); }));
    // The fault has to go before the click, or the retry would get the same 500. This test adds no
    // sale, so a good read ends in the empty state.
    sim.clearFaults();
    screen.errorState()->retryButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.table()->state() == DataTable::State::Empty; }));
    EXPECT_EQ(screen.table()->emptyLabel(), QStringLiteral("Sin saldos por cobrar. ¡Todo cobrado!"));
}

// A refusal sent with 200 or an answer of another shape is a failed read, never an empty list:
// the error panel, not "¡Todo cobrado!"; and a contact's account says its history failed
// instead of "Q 0.00" and "Sin movimientos.".
TEST_F(AgeingScreenTest, GarbageIsAFailedReadNotNothingOwed)
{
    const char *bodies[] = {R"({"success":false,"msg":"Sin acceso"})", R"({"data":{"mensaje":"mantenimiento"}})", "{}"};
    for (const char *body : bodies) {
        SCOPED_TRACE(body);
        // Drops what the previous round left in the cache, so that this round's body is really
        // read.
        ctx->queryClient->clear();
        sim.clearFaults();
        sim.addFault(sim::Fault::reply("/connector/api/sell", 200, body));
        AgeingScreen screen(*ctx);
        screen.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen.showsError(); }));
        EXPECT_NE(screen.table()->state(), DataTable::State::Empty);

        ContactDetailModal *account = screen.account();
        Contact who;
        // The id is a real one from the sim, so the account fails because of the faulty answer and
        // not because the contact is unknown.
        who.id = sim.withState([](sim::State &s) { return s.contacts.front().id; });
        who.name = QStringLiteral("Cliente");
        account->openFor(who, false, false);
        // The fault is still in place while the account reads its history. The loop waits for that
        // read to end, since the text may differ while it loads.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !account->isLoadingHistory(); }));
        EXPECT_EQ(account->dueText(), QStringLiteral("—"));
    }
    sim.clearFaults();
}

TEST_F(AgeingScreenTest, ARowOpensTheContactsAccountWhereADebtIsPaid)
{
    int contactId = 0;
    // Takes the last contact instead of the default first one; the id is copied out because the
    // sale is added in a separate withState call.
    sim.withState([&](sim::State &s) { contactId = s.contacts.back().id; });
    addSale(5, 60, 0, contactId);
    AgeingScreen screen(*ctx);
    screen.resize(1100, 760);
    screen.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.table()->state() == DataTable::State::Rows; }));
    emit screen.table()->rowClicked(0);
    ContactDetailModal *account = screen.account();
    ASSERT_TRUE(account->isOpen());
    EXPECT_FALSE(account->editButton()->isVisible());  // no editing from the ageing
    // Loading must be over and a movement present before the amount is checked, and the payment
    // further down takes the first movement's id.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !account->isLoadingHistory() && !account->summary().movements.empty(); }));
    EXPECT_EQ(account->dueText(), QStringLiteral("Q 60.00"));
    // The full record fills the profile in.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !account->profile().empty(); }));
    shoot(screen, QStringLiteral("ageing-account"));

    account->pay(account->summary().movements.front().id);
    AddPaymentModal *pay = account->payment();
    ASSERT_TRUE(pay->isOpen());
    // The balance read has to finish before allButton is pressed, so that the payment covers the
    // 60.00 owed and not a figure still on its way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pay->isReadingBalance(); }));
    pay->allButton()->click();
    pay->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pay->isOpen(); }));
    // The dialog closing does not mean that the account has been read again, so the new balance is
    // waited for as well.
    EXPECT_TRUE(QTest::qWaitFor([&] { return account->dueText() == QStringLiteral("Q 0.00"); }));
}
