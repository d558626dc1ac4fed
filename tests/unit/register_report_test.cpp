// The register's book and what is read from it: the count of the drawer, the expected cash and
// the X/Z report, with the sales made offline counted like the others.
#include "host/sql_service.h"
#include "lib/pos/register_ledger.h"
#include "lib/pos/register_report.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace tdx;

namespace {

// The opening float is given in whole quetzales as a decimal, while the book counts in cents, so
// the report must turn 100.0 into 10000. Each call gives an equal register; a test that needs a
// second one changes a field itself.
OpenRegister central()
{
    OpenRegister r;
    r.id = 7;
    r.locationId = 1;
    r.locationName = QStringLiteral("Sucursal Central");
    r.openedAt = 1'765'000'000'000;
    r.initialAmount = 100.0;
    return r;
}

// Tenders hold what the customer handed over, before change. For a fully paid sale the tenders
// less the change must equal the total, as in 5000 - 450 = 4550. The helper does not check this,
// so callers have to pass figures that agree.
LedgerEntry ledgerSale(QString cashier, std::int64_t total, std::vector<LedgerTender> tenders, std::int64_t change = 0,
                 bool offline = false)
{
    LedgerEntry e;
    e.kind = LedgerKind::Sale;
    e.cashier = std::move(cashier);
    e.totalCents = total;
    e.tenders = std::move(tenders);
    e.changeCents = change;
    e.offline = offline;
    return e;
}

// Kinds other than a sale need only a total here. A close starts with no count or reason, and the
// test that builds one fills them in.
LedgerEntry other(LedgerKind kind, std::int64_t total = 0)
{
    LedgerEntry e;
    e.kind = kind;
    e.totalCents = total;
    return e;
}

} // namespace

TEST(CashCount, EachFieldIsAWholeNumberOfPiecesFromZero)
{
    // An empty `pieces` means the text was refused, and `error` then holds the message shown; an
    // accepted text has an empty message.
    struct Case {
        const char *typed;
        std::optional<int> pieces;
        const char *error;
    };
    // Blank text counts as zero pieces, so a cashier may leave a field empty. A minus sign has its
    // own message, but a plus sign is refused as not a number. 99999999999 does not fit a 32-bit
    // int and gets the same message as letters, while 2000000 fits and is refused for its size.
    const Case cases[] = {
        {"", 0, ""},
        {"  ", 0, ""},
        {"3", 3, ""},
        {" 12 ", 12, ""},
        {"007", 7, ""},
        {"-1", std::nullopt, "La cantidad no puede ser negativa."},
        {"tres", std::nullopt, "Escribe solo números enteros."},
        {"3a", std::nullopt, "Escribe solo números enteros."},
        {"2.5", std::nullopt, "Escribe solo números enteros."},
        {"+4", std::nullopt, "Escribe solo números enteros."},
        {"99999999999", std::nullopt, "Escribe solo números enteros."},
        {"2000000", std::nullopt, "La cantidad es demasiado grande."},
    };
    for (const Case &c : cases) {
        const CountReading r = readCount(QString::fromUtf8(c.typed));
        EXPECT_EQ(r.pieces, c.pieces) << c.typed;
        EXPECT_EQ(r.error, QString::fromUtf8(c.error)) << c.typed;
    }
    const std::vector<Denomination> &all = quetzalDenominations();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front().cents, 20000);
    EXPECT_EQ(all.back().cents, 1);
    // The comparison is strict, so a repeated denomination fails as well as one out of order.
    for (std::size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i].cents, all[i - 1].cents) << "largest first";
}

TEST(RegisterReportFigures, ExpectedCashIsTheFloatPlusCashReceivedLessChange)
{
    // Cash received is 5000 + 2000 = 7000 and change given is 450, so the drawer should hold 10000
    // + 7000 - 450 = 16550. The card takes 3000 + 1999 = 4999.
    const std::vector<LedgerEntry> book = {
        // Q 45.50 paid with a Q 50 bill: Q 4.50 back.
        ledgerSale("Ana", 4550, {{"cash", 5000}}, 450),
        // Split: Q 20 cash, Q 30 card.
        ledgerSale("Luis", 5000, {{"cash", 2000}, {"card", 3000}}),
        // Card only, made while the server was away.
        ledgerSale("Ana", 1999, {{"card", 1999}}, 0, true),
        other(LedgerKind::Void, 1200),
        other(LedgerKind::Hold, 800),
        // On credit: no tender at all.
        ledgerSale("Ana", 1000, {}),
    };
    const std::vector<MethodOption> methods = {{"cash", "Efectivo", std::nullopt}, {"card", "Tarjeta VISA", std::nullopt}};
    const RegisterReport r = registerReport(central(), book, 1'765'030'000'000, methods);
    EXPECT_FALSE(r.closing);
    // The sale on credit counts although nothing was paid, both here and in the total of 12549.
    // The void and the hold add only to their own counters: their 1200 and 800 stay out of the
    // total.
    EXPECT_EQ(r.sales, 4);
    EXPECT_EQ(r.offlineSales, 1);
    EXPECT_EQ(r.voided, 1);
    EXPECT_EQ(r.held, 1);
    EXPECT_EQ(r.totalCents, 4550 + 5000 + 1999 + 1000);
    EXPECT_EQ(r.openingCents, 10000);
    EXPECT_EQ(r.cashInCents, 7000);
    EXPECT_EQ(r.changeCents, 450);
    EXPECT_EQ(r.expectedCashCents, 10000 + 7000 - 450);
    ASSERT_EQ(r.byMethod.size(), 2u);
    EXPECT_EQ(r.byMethod[0].label, "Efectivo");
    // Change is taken off the cash line alone: 7000 - 450 = 6550.
    EXPECT_EQ(r.byMethod[0].cents, 7000 - 450) << "cash keeps what stayed in the drawer";
    EXPECT_EQ(r.byMethod[0].payments, 2);
    EXPECT_EQ(r.byMethod[1].label, "Tarjeta VISA");
    EXPECT_EQ(r.byMethod[1].cents, 4999);
    ASSERT_EQ(r.byCashier.size(), 2u);
    EXPECT_EQ(r.byCashier[0].cashier, "Ana");
    EXPECT_EQ(r.byCashier[0].sales, 3);
    // Cashier figures add up sale totals, not money received, so Ana's 7549 includes the 1000 on
    // credit.
    EXPECT_EQ(r.byCashier[0].cents, 4550 + 1999 + 1000);
    EXPECT_EQ(r.byCashier[1].cents, 5000);
    // Without a close there is no count, and the difference is empty, not zero: zero would claim
    // that the drawer had been counted and matched.
    EXPECT_FALSE(r.differenceCents());

    // The close makes it a Z report with the count and its difference.
    std::vector<LedgerEntry> closed = book;
    LedgerEntry close = other(LedgerKind::Close);
    close.at = 1'765'040'000'000;
    // Counted 16050 against 16550 expected. The difference is counted less expected, so a shortage
    // is negative.
    close.countedCents = r.expectedCashCents - 500;
    close.reason = "Vuelto mal dado";
    closed.push_back(close);
    // The time passed in is later than the close on purpose, to show which of the two the report
    // keeps.
    const RegisterReport z = registerReport(central(), closed, 1'765'099'000'000, methods);
    EXPECT_TRUE(z.closing);
    EXPECT_EQ(z.at, close.at) << "a Z report is dated at the close, not when it is looked at";
    EXPECT_EQ(z.differenceCents(), -500);
    EXPECT_EQ(z.reason, "Vuelto mal dado");

    const QString printed = layoutRegisterReport(z, "Abarrotería La Esperanza", "Q", 32, CodePage::Cp850);
    // 32 is the paper width in characters, and a longer line would wrap on the printer. The bound
    // is checked on each line, including those with long labels or the typed reason.
    for (const QString &line : printed.split('\n')) EXPECT_LE(line.size(), 32) << line.toStdString();
    for (const char *expected : {"CORTE Z", "Ventas                         4", "Efectivo esperado", "Diferencia",
                                 "Motivo: Vuelto mal dado", "Ana (3)"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(expected))) << expected << "\n" << printed.toStdString();
    EXPECT_TRUE(printed.contains("Abarrotería")) << "CP850 keeps the accents";
    // No code page is passed here, so the default applies; 0xED is the "í" of the name.
    EXPECT_FALSE(layoutRegisterReport(z, "Abarrotería", "Q", 32).contains(QChar(0xED))) << "ASCII transliterates";
}

// "En espera" counts the tickets held here that are still waiting: one charged after it was held
// has left the shelf, and a held ticket charged here from another register never makes it negative.
TEST(RegisterReportFigures, HeldTicketsChargedLaterAreNoLongerWaiting)
{
    LedgerEntry fromHold = ledgerSale("Ana", 800, {{"cash", 800}});
    fromHold.fromHold = true;
    const struct {
        const char *label;
        std::vector<LedgerEntry> book;
        int held;
    } cases[] = {
        {"held, still waiting", {other(LedgerKind::Hold, 800)}, 1},
        {"held, then charged", {other(LedgerKind::Hold, 800), fromHold}, 0},
        {"two held, one charged", {other(LedgerKind::Hold, 800), other(LedgerKind::Hold, 500), fromHold}, 1},
        {"held elsewhere, charged here", {fromHold}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(registerReport(central(), c.book, 1'765'030'000'000, {}).held, c.held);
    }
}

TEST(RegisterLedgerBook, EntriesStayWithTheirRegisterAndSurviveAReopen)
{
    test::TempDir dir;
    const OpenRegister first = central();
    OpenRegister second = central();
    // Exactly one day later with the same id, so only the opening time tells the two books apart.
    second.openedAt += 86'400'000;
    {
        // The block destroys the ledger and then the service before the folder is opened again, so
        // what is read below has to come from disk.
        SqlService sql(dir.file("data"));
        RegisterLedger ledger(&sql, nullptr);
        EXPECT_TRUE(ledger.entries(first).empty());
        EXPECT_FALSE(ledger.lastClosed());
        ledger.record(first, ledgerSale("Ana", 4550, {{"cash", 5000}}, 450, true));
        ledger.record(first, other(LedgerKind::Void, 1200));
        LedgerEntry resumed = ledgerSale("Luis", 100, {{"card", 100}});
        resumed.fromHold = true;
        // Recorded between two entries of the first register, so reading a book has to pick out
        // its own entries.
        ledger.record(second, resumed);
        LedgerEntry close = other(LedgerKind::Close);
        close.countedCents = 14050;
        close.reason = "Faltó un billete";
        ledger.record(first, close);
    }
    SqlService sql(dir.file("data"));
    RegisterLedger ledger(&sql, nullptr);
    const std::vector<LedgerEntry> book = ledger.entries(first);
    ASSERT_EQ(book.size(), 3u);
    // Comparing the whole entry also covers the tenders, the change and the offline mark.
    EXPECT_EQ(book[0], ledgerSale("Ana", 4550, {{"cash", 5000}}, 450, true));
    EXPECT_EQ(book[1].kind, LedgerKind::Void);
    EXPECT_EQ(book[2].countedCents, 14050);
    EXPECT_EQ(book[2].reason, "Faltó un billete");
    ASSERT_EQ(ledger.entries(second).size(), 1u);
    EXPECT_TRUE(ledger.entries(second)[0].fromHold) << "a held ticket's charge is still known after a restart";
    ASSERT_TRUE(ledger.lastClosed());
    // The second register opened later but was never closed, so the latest opening is not the
    // answer.
    EXPECT_EQ(*ledger.lastClosed(), first) << "the register closed last, for its Z report";
}
