// The "Clientes y equipo" reports against erp-sim: balances per contact with their colours,
// sales by customer group, the period's sales and expense totals, the register sessions and the
// activity log (which never send a branch), the pager, failures in their place, an offline
// snapshot and a CSV export read back.
#include "ui/sim_requests.h"
#include "ui/sim_context.h"
#include "components/reports/cache_badge.h"
#include "components/reports/report_export_bar.h"
#include "components/reports/report_filters.h"
#include "components/reports/report_header.h"
#include "components/reports/report_kpi.h"
#include "components/ui/data_table.h"
#include "components/ui/error_state.h"
#include "components/ui/paginator.h"
#include "components/ui/select.h"
#include "components/ui/theme_colors.h"
#include "core/app_context.h"
#include "features/reports/activity_log_report.h"
#include "features/reports/customer_group_report.h"
#include "features/reports/customer_supplier_report.h"
#include "features/reports/register_report_screen.h"
#include "features/reports/reports_screen.h"
#include "features/reports/report_cell_delegates.h"
#include "features/reports/sales_representative_report.h"
#include "lib/money_format.h"
#include "lib/query_client.h"
#include "sim/erp_sim.h"
#include "sim/fault.h"
#include "sim/seed.h"
#include "support/fake_host.h"
#include "support/report_opener.h"
#include "support/wait.h"
#include "ui/themed.h"

#include <QPushButton>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace tdx;

namespace {

using sim::demo::kAdminId;
using sim::demo::kCentralLocationId;
using sim::demo::kZona10LocationId;

using tdx::test::queriesTo;

// Reads a cell as the table would, display text unless another role is asked for. A row of -1
// gives an invalid index, which is why the tests assert the row found by rowShowing before using
// it here.
QString cell(const QAbstractItemModel &model, int row, int column, int role = Qt::DisplayRole)
{
    return model.data(model.index(row, column), role).toString();
}

// The first row whose column shows `text`, or -1.
int rowShowing(const QAbstractItemModel &model, int column, const QString &text)
{
    // The comparison is on the whole display text, so a contact with a business name must be
    // looked up as both names joined by a comma. With duplicates the topmost row wins.
    for (int r = 0; r < model.rowCount(); ++r)
        if (cell(model, r, column) == text) return r;
    return -1;
}

// Fixture for the report tests: the simulated ERP with an administrator signed in, helpers that
// plant sales in its state, and helpers that open a report or squeeze it into a narrow window.
// State is planted before a report is opened, so that its first read already finds it.
struct TeamReportsTest : test::SimAppTest {
    ThemedApp theme;
    test::FakeSaveDialog *saveDialog = nullptr;
    // Until SetUp has trimmed it, this still ends in one extra character, so at() gives proper
    // times only after SetUp.
    std::string today = sim::daysAgoAt(0, "");

    // The base SetUp comes first because ctx, used by the two steps after the trimming, belongs to
    // it. Every test therefore starts as the administrator; one that needs another user logs in
    // again.
    void SetUp() override
    {
        SimAppTest::SetUp();
        today.pop_back();  // "YYYY-MM-DD"
        // The fake is handed over to the host, and the pointer kept here does not own it. A test
        // uses it to set the answer beforehand and to look at what was asked afterwards.
        saveDialog = test::install(ctx->host.saveDialog, std::make_unique<test::FakeSaveDialog>());
        login(sim::demo::kAdminUser);
    }

    // Waits for the login to finish, so the next open() already runs as the new user.
    void login(const char *user)
    {
        blockOn(ctx->auth->login(QString::fromLatin1(user), QString::fromLatin1(sim::demo::kPassword)));
    }

    // Joins today's date and an "HH:MM:SS" time with the one space that SetUp trimmed away, as in
    // "2024-05-01 10:00:00".
    std::string at(const char *time) const { return today + ' ' + time; }

    // A final sale made today: one line of `total`, `paid` of it in `method`.
    void sell(int contactId, double total, double paid, int locationId = kCentralLocationId, std::optional<int> registerId = {},
              const char *method = "cash", int createdBy = kAdminId, const char *time = "10:00:00")
    {
        // The sale is written straight into the simulator's state, with no request to the ERP. Ids
        // are taken from the state's own counters, so planted sales and payments do not collide
        // with one another.
        sim.withState([&](sim::State &s) {
            sim::SimSale sale;
            sale.id = s.nextSaleId++;
            sale.invoiceNo = "T-" + std::to_string(sale.id);
            sale.locationId = locationId;
            sale.contactId = contactId;
            sale.createdBy = createdBy;
            sale.transactionDate = at(time);
            sale.status = "final";
            sale.registerId = registerId;
            // One unit at the full price makes the line worth exactly `total`, so expected amounts
            // can be read off the sell() calls.
            sale.lines.push_back({.productId = 1, .variationId = 101, .quantity = 1, .unitPrice = total});
            // With nothing paid no payment is recorded at all, and the whole sale stays due. A
            // sale of 100 with 40 paid leaves 60. The payment carries the sale's own time, so both
            // fall on the same day.
            if (paid > 0) sale.payments.push_back({.id = s.nextPaymentId++, .amount = paid, .method = method, .paidOn = sale.transactionDate});
            s.sales.push_back(sale);
        });
    }

    // Finds a contact by first name alone; companies are looked up by their full name, which is
    // held in that same field. The first match wins, and 0 means there is none, which callers pass
    // on to sell() unchecked, so a misspelt name shows up later as a missing row or amount.
    int contactNamed(const std::string &name)
    {
        return sim.withState([&](sim::State &s) {
            for (const auto &c : s.contacts) {
                // The field may be absent or not a string, and get<std::string>() would throw on
                // anything else, so both are ruled out before comparing.
                const auto first = c.record.find("first_name");
                if (first != c.record.end() && first->is_string() && first->get<std::string>() == name) return c.id;
            }
            return 0;
        });
    }

    // The default width is enough for the contacts table to show its purchases column; tests of
    // hidden columns narrow the window afterwards. The tests read the model right after this call,
    // without waiting again.
    template <typename Screen>
    std::unique_ptr<Screen> open(int width = 1200)
    {
        return test::openReport<Screen>(*ctx, QSize(width, 820));
    }

    // The report moved into a window of `width` that scrolls it, as the shell holds its pages: the
    // page itself cannot be narrower than its heading, but the columns follow the window.
    template <typename Screen>
    static std::unique_ptr<QScrollArea> narrowWindow(std::unique_ptr<Screen> &screen, int width)
    {
        auto area = std::make_unique<QScrollArea>();
        // Without this the page would keep its own size inside the area, and shrinking the window
        // would not reach the columns.
        area->setWidgetResizable(true);
        // The scroll area takes ownership, so the caller's pointer is null from here on. Take the
        // view from the report before calling, and keep the returned area alive as long as that
        // view is used.
        area->setWidget(screen.release());
        area->resize(width, 820);
        area->show();
        // EXPECT and not ASSERT, since a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(area.get()));
        return area;
    }

    // True once the report's reading is over. After a filter change it has to be paired with a
    // check of the scope or the filter, because the old result may still count as settled before
    // the new read begins.
    static bool settled(const ReportPage &page) { return test::reportSettled(page); }
};

} // namespace

TEST(ActivityEventLabel, KnownEventsAreWordedAndAnythingElseShownAsItCame)
{
    // Matching is case-sensitive: "updated" becomes "Actualizó" while "Updated" passes through
    // untouched. An empty description and a missing one both give the dash.
    const std::vector<std::pair<std::optional<QString>, QString>> cases{
        {QStringLiteral("created"), QStringLiteral("Creó")},     {QStringLiteral("updated"), QStringLiteral("Actualizó")},
        {QStringLiteral("deleted"), QStringLiteral("Eliminó")},  {QStringLiteral("added"), QStringLiteral("Agregó")},
        {QStringLiteral("Updated"), QStringLiteral("Updated")},  {QStringLiteral("login"), QStringLiteral("login")},
        {QString(), QStringLiteral("—")},                        {std::nullopt, QStringLiteral("—")},
    };
    for (const auto &[description, label] : cases)
        EXPECT_EQ(activityEventLabel(description), label) << description.value_or(QStringLiteral("(none)")).toStdString();
}

// The log never shows the ERP's record names in English.
TEST(ActivitySubjectLabel, RecordNamesAreWordedInSpanish)
{
    // A class name with its namespace, "App\Transaction", is worded too. A name already in Spanish
    // comes back unchanged, and one made of blanks counts as missing.
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("Sell"), QStringLiteral("Venta")},
        {QStringLiteral("StockTransfer"), QStringLiteral("Transferencia")},
        {QStringLiteral("CashRegister"), QStringLiteral("Caja")},
        {QStringLiteral("App\\Transaction"), QStringLiteral("Transacción")},
        {QStringLiteral("Cotización"), QStringLiteral("Cotización")},
        {QStringLiteral("  "), QStringLiteral("—")},
    };
    for (const auto &[subject, label] : cases) EXPECT_EQ(activitySubjectLabel(subject), label) << subject.toStdString();
}

TEST_F(TeamReportsTest, ContactBalancesWithTheBusinessNameInGreyAndTheDueColoured)
{
    // A supplier the business owes 25 from before (green), a customer owing 60 (amber), one with
    // nothing (ordinary).
    sim.withState([](sim::State &s) {
        // One id serves both the entry and its record. The balance is a string with four decimals,
        // and must still be read as a number to come out as "Q -25.00".
        const int id = s.nextContactId++;
        s.contacts.push_back({id, {{"id", id}, {"type", "supplier"}, {"contact_type", "business"}, {"first_name", "Rosa"},
                                   {"last_name", "Méndez"}, {"supplier_business_name", "Insumos del Sur, S.A."},
                                   {"opening_balance", "-25.0000"}}});
    });
    sell(contactNamed("María José"), 100, 40);
    auto report = open<CustomerSupplierReport>();
    ASSERT_FALSE(report->showsError());
    // The scope names what was read: the report first, then at its end the branch and the page.
    // "-all-p1" stands for every branch, first page; the tests below use these endings to tell
    // which read is on show.
    EXPECT_EQ(report->source()->scope().left(14), QStringLiteral("cust-supplier-"));
    EXPECT_TRUE(report->source()->scope().endsWith(QStringLiteral("-all-p1")));
    EXPECT_EQ(queriesTo(sim, "/connector/api/customer-supplier-report").back().queryItemValue(QStringLiteral("page")),
              QStringLiteral("1"));
    ASSERT_EQ(report->table()->state(), DataTable::State::Rows);
    const auto &model = *report->model();
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Saldo (por cobrar)"));

    const int rosa = rowShowing(model, 0, QStringLiteral("Rosa Méndez, Insumos del Sur, S.A."));
    ASSERT_GE(rosa, 0);
    // The display text holds both names, while this role holds only the part before the comma, so
    // the two can be painted differently.
    EXPECT_EQ(cell(model, rosa, 0, kLeadTextRole), QStringLiteral("Rosa Méndez"));
    EXPECT_EQ(cell(model, rosa, 3), QStringLiteral("Q -25.00"));
    // The sign picks the colour: -25, owed by the business, takes the success tone; 60, owed by
    // the customer, takes the warning tone; 0 takes none.
    EXPECT_EQ(model.index(rosa, 3).data(Qt::ForegroundRole).value<QColor>(), theme::toneColors(theme::Tone::Success).text);

    const int maria = rowShowing(model, 0, QStringLiteral("María José García López"));
    ASSERT_GE(maria, 0);
    EXPECT_EQ(cell(model, maria, 2), QStringLiteral("Q 100.00"));
    EXPECT_EQ(cell(model, maria, 3), QStringLiteral("Q 60.00"));
    EXPECT_EQ(model.index(maria, 3).data(Qt::ForegroundRole).value<QColor>(), theme::toneColors(theme::Tone::Warning).text);

    const int ana = rowShowing(model, 0, QStringLiteral("Ana Lucía Pérez"));
    ASSERT_GE(ana, 0);
    EXPECT_EQ(cell(model, ana, 3), QStringLiteral("Q 0.00"));
    // An invalid variant leaves the choice of colour to the view, so zero follows the ordinary
    // text of the theme.
    EXPECT_FALSE(model.index(ana, 3).data(Qt::ForegroundRole).isValid()) << "0 in the ordinary colour";

    // A company filed under its own name is not named twice.
    EXPECT_GE(rowShowing(model, 0, QStringLiteral("Distribuidora El Quetzal, S.A.")), 0);

    const QString pager = report->paginator()->rangeText();
    // A single arg() fills both places of %1, so five contacts would read "1–5 de 5". This holds
    // while all the contacts fit on one page.
    EXPECT_EQ(pager, QStringLiteral("1–%1 de %1").arg(model.rowCount()));
    shoot(*report, QStringLiteral("team-customer-supplier"));

    // Purchases and sales give way on the narrowest windows; the balance stays.
    QTableView *view = report->table()->view();
    // Checked while the window is wide, so that the hiding below is seen to come from the
    // narrowing.
    EXPECT_FALSE(view->isColumnHidden(1));
    // `report` is null after this line; only `view`, now living inside the scroll area, may still
    // be used.
    const auto narrow = narrowWindow(report, 600);
    WAIT_TRUE(view->isColumnHidden(1) && view->isColumnHidden(2));
    EXPECT_FALSE(view->isColumnHidden(3));
    shoot(*narrow, QStringLiteral("team-customer-supplier-narrow"));
}

TEST_F(TeamReportsTest, SalesByCustomerGroupAndThePeriodTotals)
{
    // The three amounts differ, so a sale counted under the wrong group would show. Together they
    // make the 374 that the period totals are worked out from further down.
    sell(contactNamed("Distribuidora El Quetzal, S.A."), 224, 224);  // Mayoristas
    sell(contactNamed("María José"), 100, 100);                      // Clientes frecuentes
    sell(contactNamed("Consumidor Final"), 50, 50);                  // no group

    auto groups = open<CustomerGroupReport>();
    ASSERT_FALSE(groups->showsError());
    EXPECT_TRUE(groups->source()->scope().startsWith(QStringLiteral("cust-group-")));
    EXPECT_TRUE(groups->source()->scope().endsWith(QStringLiteral("-all")));
    // This report has no pages, and so its scope ends at the branch with no page part after it.
    EXPECT_EQ(groups->paginator(), nullptr);
    const std::vector<std::pair<QString, QString>> expected{
        {"Mayoristas", "Q 224.00"}, {"Clientes frecuentes", "Q 100.00"}, {"Sin grupo", "Q 50.00"}};
    // The loop indexes the model by position, so the count must match first, and the order of the
    // rows is part of what is checked.
    ASSERT_EQ(groups->model()->rowCount(), int(expected.size()));
    for (int r = 0; r < int(expected.size()); ++r) {
        EXPECT_EQ(cell(*groups->model(), r, 0), expected[std::size_t(r)].first);
        EXPECT_EQ(cell(*groups->model(), r, 1), expected[std::size_t(r)].second);
    }

    // Another branch sold nothing: the table's own line.
    ReportFilters *bar = groups->filterBar();
    bar->branchSelect()->setCurrentIndex(bar->branchSelect()->findText(QStringLiteral("Sucursal Zona 10")));
    // The ending "-2" is the chosen branch's id. Waiting for it as well as for the settled state
    // keeps the check from passing on the result for all branches.
    WAIT_TRUE(settled(*groups) && groups->source()->scope().endsWith(QStringLiteral("-2")));
    EXPECT_EQ(groups->table()->state(), DataTable::State::Empty);
    EXPECT_EQ(groups->table()->emptyLabel(), QStringLiteral("Sin ventas por grupo en el periodo."));

    // The period's totals: 374 sold with IVA inside, expenses as the ERP says.
    sim.withState([](sim::State &s) { s.reportFigures["sales-representative"] = {{"total_expense", "150.5"}}; });
    auto rep = open<SalesRepresentativeReport>();
    const DateRange month = monthToDate(localDate(*ctx->clock));
    EXPECT_EQ(rep->header()->subtitle(), QStringLiteral("Totales del periodo · %1 → %2").arg(month.start, month.end));
    EXPECT_TRUE(rep->source()->scope().startsWith(QStringLiteral("sales-rep-")));
    struct Figure {
        const char *label;
        QString value;
        ReportKpi::Tone tone;
    };
    // The sales come to 224 + 100 + 50 = 374 with the 12% tax inside, so 374 / 1.12 gives about
    // 333.93. Nothing was returned, so net and gross are the same figure.
    const QString net = fmtMoney(374 / 1.12);
    for (const Figure &f : {Figure{"Venta neta (sin imp.)", net, ReportKpi::Tone::Accent},
                            Figure{"Venta bruta (sin imp.)", net, ReportKpi::Tone::None},
                            Figure{"Devoluciones", "Q 0.00", ReportKpi::Tone::None},
                            Figure{"Gastos", "Q 150.50", ReportKpi::Tone::Danger}}) {
        // Tiles are found by their visible label. A label that changed gives null, and the
        // assertion stops the test before it is used.
        ReportKpi *k = rep->kpi(QString::fromUtf8(f.label));
        ASSERT_TRUE(k) << f.label;
        EXPECT_EQ(k->valueText(), f.value) << f.label;
        EXPECT_EQ(k->tone(), f.tone) << f.label;
    }
    EXPECT_EQ(rep->note()->text(), QStringLiteral("Totales de ventas y gastos del periodo y ubicación seleccionados. La comisión "
                                                  "por agente llega en una próxima versión."));
    shoot(*rep, QStringLiteral("team-sales-representative"));
}

TEST_F(TeamReportsTest, RegistersOfEveryBranchWithTheirStateAndTakings)
{
    struct Case {
        const char *status;
        int userId;
        int locationId;
        const char *user, *location, *chip;
        theme::Tone tone;
    };
    // Only "close" is worded as closed; "suspended" shows as open, with the same tone. A user
    // without a name and a location that cannot be named, here 77, each give a dash, and the row
    // is still listed.
    const std::vector<Case> cases{
        {"close", kAdminId, kCentralLocationId, "Andrea Morales", "Sucursal Central", "Cerrada", theme::Tone::Muted},
        {"open", 4, kZona10LocationId, "—", "Sucursal Zona 10", "Abierta", theme::Tone::Success},  // caja2 has no name
        {"suspended", sim::demo::kCashierId, 77, "Luis Pérez", "—", "Abierta", theme::Tone::Success},
    };
    // Filled in the order of `cases`, so ids[i] is the register made from cases[i]; the checks
    // below rely on that.
    std::vector<int> ids;
    sim.withState([&](sim::State &s) {
        const char *const opened[] = {"08:15:00", "09:15:00", "10:15:00"};
        for (const Case &c : cases) {
            sim::SimCashRegister r;
            r.id = s.nextRegisterId++;
            r.userId = c.userId;
            r.locationId = c.locationId;
            r.status = c.status;
            // ids.size() is read before the push, so it is the index of the current case: 0, 1, 2.
            // A further case needs a further opening time in `opened`.
            r.openedAt = at(opened[ids.size()]);
            if (r.status == "close") r.closedAt = at("18:00:00");
            s.registers.push_back(r);
            ids.push_back(r.id);
        }
    });
    // Both sales belong to the closed register: 80 in cash and 45.50 by card. The cash column must
    // show 80.00 alone, and the total 80 + 45.50 = 125.50.
    sell(contactNamed("Carlos"), 80, 80, kCentralLocationId, ids[0], "cash");
    sell(contactNamed("Carlos"), 45.5, 45.5, kCentralLocationId, ids[0], "card");

    auto report = open<RegisterReportScreen>();
    ASSERT_FALSE(report->showsError());
    const DateRange month = monthToDate(localDate(*ctx->clock));
    EXPECT_EQ(report->header()->subtitle(), QStringLiteral("Cajas registradoras · %1 → %2").arg(month.start, month.end));
    EXPECT_FALSE(report->filterBar()->showsBranch());
    const auto &model = *report->model();
    // Three sessions in three locations, all listed: the report is not narrowed to one branch.
    ASSERT_EQ(model.rowCount(), int(cases.size()));
    for (const Case &c : cases) {
        // The case's position comes from its address within the vector, which works only because
        // the loop takes it by reference. Rows are then found by register id, so the test does not
        // depend on their order.
        const int r = model.rowOfKey(QVariant::fromValue(std::int64_t(ids[std::size_t(&c - cases.data())])));
        ASSERT_GE(r, 0) << c.status;
        EXPECT_EQ(cell(model, r, 0), QString::fromUtf8(c.user)) << c.status;
        EXPECT_EQ(cell(model, r, 1), QString::fromUtf8(c.location)) << c.status;
        EXPECT_EQ(cell(model, r, 3), QString::fromUtf8(c.chip)) << c.status;
        EXPECT_EQ(model.index(r, 3).data(kChipToneRole).toInt(), int(c.tone)) << c.status;
    }
    const int closed = model.rowOfKey(QVariant::fromValue(std::int64_t(ids[0])));
    EXPECT_EQ(cell(model, closed, 2), fmtDateTime(QString::fromStdString(at("08:15:00"))));
    EXPECT_EQ(cell(model, closed, 4), QStringLiteral("Q 80.00"));
    EXPECT_EQ(cell(model, closed, 5), QStringLiteral("Q 125.50"));
    shoot(*report, QStringLiteral("team-register"));

    // Narrow windows lose the branch, narrowest the opening time and the cash.
    QTableView *view = report->table()->view();
    const auto window = narrowWindow(report, 900);
    WAIT_TRUE(view->isColumnHidden(1));
    EXPECT_FALSE(view->isColumnHidden(2));
    // The same window is made narrower still, so the two steps are seen apart: at 900 the opening
    // time remains, at 600 it goes together with the cash, and the state and the total stay.
    window->resize(600, 820);
    WAIT_TRUE(view->isColumnHidden(2) && view->isColumnHidden(4));
    EXPECT_FALSE(view->isColumnHidden(3));
    EXPECT_FALSE(view->isColumnHidden(5));
}

TEST_F(TeamReportsTest, ActivityLogWordsEventsAndPagesWithoutABranch)
{
    // Thirty sales: more than a page of activity. A register closed ("updated"); a stock
    // adjustment in words of its own by a user the business no longer has.
    for (int i = 0; i < 30; ++i) sell(contactNamed("Carlos"), 10, 10, kCentralLocationId, {}, "cash", kAdminId, "09:00:00");
    // The times settle the order of the log: sales at 09:00, the closing at 23:58, the adjustment
    // at 23:59. The newest-first checks on rows 0 and 1 depend on these two being the latest of
    // the day.
    sim.withState([&](sim::State &s) {
        sim::SimCashRegister r;
        r.id = s.nextRegisterId++;
        r.userId = kAdminId;
        r.locationId = kCentralLocationId;
        r.status = "close";
        r.openedAt = at("07:00:00");
        r.closedAt = at("23:58:00");
        s.registers.push_back(r);
        sim::SimStockMove m;
        m.id = 9901;
        m.locationId = kZona10LocationId;
        // No user has this id, so the log must show a dash for the author and still keep the
        // entry.
        m.createdBy = 404;
        m.transactionDate = at("23:59:00");
        s.stockAdjustments.push_back(m);
    });
    // Forgets earlier requests, so that the queries looked at further down are those made from
    // here on.
    sim.clearRequests();
    auto report = open<ActivityLogReport>();
    ASSERT_FALSE(report->showsError());
    EXPECT_FALSE(report->filterBar()->showsBranch());
    const auto &model = *report->model();
    // Newest first: the adjustment, then the register's closing.
    ASSERT_GE(model.rowCount(), 2);
    EXPECT_EQ(cell(model, 0, 0), fmtDateTime(QString::fromStdString(at("23:59:00"))));
    EXPECT_EQ(cell(model, 0, 1), QStringLiteral("—"));
    // This event is not one of the known words, so it appears as the ERP sent it, unlike
    // "Actualizó" in the row below.
    EXPECT_EQ(cell(model, 0, 2), QStringLiteral("Ajuste de inventario"));
    EXPECT_EQ(cell(model, 0, 3), QStringLiteral("Ajuste de stock"));
    EXPECT_EQ(cell(model, 1, 1), QStringLiteral("Andrea Morales"));
    EXPECT_EQ(cell(model, 1, 2), QStringLiteral("Actualizó"));
    EXPECT_EQ(cell(model, 1, 3), QStringLiteral("Caja"));
    EXPECT_GE(rowShowing(model, 2, QStringLiteral("Creó")), 0);

    // The pager moves the read to page 2, still for every branch.
    Paginator *pager = report->paginator();
    ASSERT_TRUE(pager);
    ASSERT_TRUE(pager->nextButton()->isEnabled());
    // Taken before the click, because the range and row count of page 2 are worked out from it.
    // Were there 32 entries, page 2 would read "26–32 de 32" and hold 7 rows.
    const qint64 total = pager->meta()->total;
    EXPECT_GT(total, 25);
    pager->nextButton()->click();
    WAIT_TRUE(settled(*report) && report->source()->scope().endsWith(QStringLiteral("-all-p2")));
    EXPECT_EQ(pager->rangeText(), QStringLiteral("26–%1 de %1").arg(total));
    EXPECT_EQ(model.rowCount(), int(total - 25));

    // Even a branch left in the filters by mistake never reaches the ERP.
    report->filters()->setLocationId(kZona10LocationId);
    // Changing the branch goes back to page 1 and does alter the scope, "-2-p1", though the
    // request itself must not carry the branch.
    WAIT_TRUE(settled(*report) && report->source()->scope().endsWith(QStringLiteral("-2-p1")));
    EXPECT_EQ(model.rowCount(), std::min<int>(25, int(total)));

    const auto sent = queriesTo(sim, "/connector/api/activity-log-report");
    // At least three reads are expected: the first page, the second, and the first again after the
    // branch was set. Without this an empty list would pass the loop below.
    ASSERT_GE(sent.size(), 3u);
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(),
                            [](const QUrlQuery &q) { return q.queryItemValue(QStringLiteral("page")) == QStringLiteral("2"); }));
    for (const QUrlQuery &q : sent) EXPECT_FALSE(q.hasQueryItem(QStringLiteral("location_id"))) << q.toString().toStdString();

    auto registers = open<RegisterReportScreen>();
    registers->filters()->setLocationId(kZona10LocationId);
    // Changing the period after setting the branch calls for a fresh read while the branch is in
    // the filters, so the requests checked below include that case.
    registers->filterBar()->presetSelect()->setCurrentIndex(
        registers->filterBar()->presetSelect()->findText(QStringLiteral("Últimos 7 días")));
    WAIT_TRUE(settled(*registers) && registers->filters()->preset() == QStringLiteral("last7"));
    const auto registerReads = queriesTo(sim, "/connector/api/register-report");
    ASSERT_GE(registerReads.size(), 2u);
    for (const QUrlQuery &q : registerReads) EXPECT_FALSE(q.hasQueryItem(QStringLiteral("location_id"))) << q.toString().toStdString();
}

TEST_F(TeamReportsTest, FailuresReplaceTablesButStandAboveTheKeyFigures)
{
    // The faults are in place before any report opens, so the first read of each one fails. The
    // message in the reply is what the error card repeats after "HTTP 500".
    sim.addFault(sim::Fault::reply("/connector/api/customer-supplier-report", 500, R"({"message":"boom"})"));
    sim.addFault(sim::Fault::reply("/connector/api/customer-group-report", 500, R"({"message":"boom"})"));
    sim.addFault(sim::Fault::reply("/connector/api/sales-representative-report", 500, R"({"message":"boom"})"));

    auto contacts = open<CustomerSupplierReport>();
    EXPECT_TRUE(contacts->showsError());
    EXPECT_FALSE(contacts->showsBody()) << "the card stands instead of the table and its pager";
    EXPECT_EQ(contacts->errorState()->text(), QStringLiteral("Error del servidor (HTTP 500: boom)."));

    auto groups = open<CustomerGroupReport>();
    EXPECT_TRUE(groups->showsError());
    EXPECT_FALSE(groups->showsBody());

    auto rep = open<SalesRepresentativeReport>();
    ASSERT_TRUE(rep->showsError());
    EXPECT_TRUE(rep->showsBody());
    // y() is measured from the parent widget, so the comparison makes sense only while the card
    // and the body share one.
    EXPECT_LT(rep->errorState()->y(), rep->body()->y()) << "the card above the figures";
    for (const char *label : {"Venta neta (sin imp.)", "Venta bruta (sin imp.)", "Devoluciones", "Gastos"}) {
        // After a failure the figures fall back to zero and stop loading; a tile left loading
        // would suggest that an answer is still on its way.
        EXPECT_EQ(rep->kpi(QString::fromUtf8(label))->valueText(), QStringLiteral("Q 0.00")) << label;
        EXPECT_FALSE(rep->kpi(QString::fromUtf8(label))->isLoading()) << label;
    }
    shoot(*rep, QStringLiteral("team-sales-representative-failed"));

    // The retry reads again.
    sim.clearFaults();
    contacts->errorState()->retryButton()->click();
    // Both halves are needed: the card may go away while the new read is still running, and a
    // settled page may still be the failed one.
    WAIT_TRUE(settled(*contacts) && !contacts->showsError());
    EXPECT_TRUE(contacts->showsBody());
    EXPECT_EQ(contacts->table()->state(), DataTable::State::Rows);

    // A cashier may not see the registers: the refusal in the card.
    login(sim::demo::kCashierUser);
    auto registers = open<RegisterReportScreen>();
    // The planted faults were cleared above, so this error comes from the cashier's own rights.
    // The assertion guards the use of the card in the next line.
    ASSERT_TRUE(registers->showsError());
    EXPECT_EQ(registers->errorState()->text(), QStringLiteral("Tu usuario no tiene permiso para esta sección."));
}

TEST_F(TeamReportsTest, OfflineTheRegisterPageSeenBeforeComesFromTheSnapshot)
{
    sim.withState([&](sim::State &s) {
        sim::SimCashRegister r;
        r.id = s.nextRegisterId++;
        r.userId = kAdminId;
        r.locationId = kCentralLocationId;
        r.status = "open";
        r.openedAt = at("08:00:00");
        s.registers.push_back(r);
    });
    // Opened once while the ERP answers, only to have its result stored, then destroyed at once so
    // that no live screen holds on to the query.
    open<RegisterReportScreen>().reset();
    // Drops the answers held in memory. Otherwise the second opening could be served from there
    // and would prove nothing about the snapshot.
    ctx->queryClient->clear();

    // Cuts the connection instead of answering with an error, which is how being offline looks to
    // the client. It must come after the first opening, or there would be no snapshot to fall back
    // on.
    sim.addFault(sim::Fault::drop("/connector/api/register-report"));
    auto cached = open<RegisterReportScreen>();
    EXPECT_FALSE(cached->showsError());
    EXPECT_TRUE(cached->cacheBadge()->isVisible());
    EXPECT_EQ(cached->cacheBadge()->text(), QStringLiteral("En caché"));
    ASSERT_EQ(cached->model()->rowCount(), 1);
    EXPECT_EQ(cell(*cached->model(), 0, 3), QStringLiteral("Abierta"));
    shoot(*cached, QStringLiteral("team-register-cached"));
}

TEST_F(TeamReportsTest, TheContactsExportCarriesNamesAndPlainFigures)
{
    sim.withState([](sim::State &s) {
        const int id = s.nextContactId++;
        s.contacts.push_back({id, {{"id", id}, {"type", "supplier"}, {"first_name", "Rosa"}, {"last_name", "Méndez"},
                                   {"supplier_business_name", "Insumos del Sur, S.A."}, {"opening_balance", "-25"}}});
    });
    // Nothing is paid, so the sale and the balance are both 1234.50. The amount is above a
    // thousand to show that the export writes no thousands separator and no currency sign.
    sell(contactNamed("Carlos"), 1234.5, 0);
    auto report = open<CustomerSupplierReport>();
    const QString path = dir.path() + QStringLiteral("/contactos.csv");
    // The answer must be set before the export starts, since the dialog is asked during it; the
    // export then hands back the same path.
    saveDialog->answer = path;
    ASSERT_EQ(blockOn(report->exportBar()->exportCsv()), path);
    EXPECT_TRUE(saveDialog->asked.back().suggestedName.startsWith(QStringLiteral("informe-de-proveedor-y-cliente-")));
    QFile csv(path);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The first three bytes, the length of a UTF-8 byte order mark, are skipped so that the title
    // compares equal in lines[0]. Rows are split at CRLF, so a plain line feed would leave them
    // joined.
    const QStringList lines = QString::fromUtf8(csv.readAll().mid(3)).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines[0], QStringLiteral("Informe de proveedor y cliente"));
    // Searched for anywhere in the file, since lines stand between the title and the table; on
    // failure the whole file is printed.
    EXPECT_TRUE(lines.contains(QStringLiteral("Contacto,Compras,Ventas,Saldo (por cobrar)"))) << lines.join('|').toStdString();
    // The contact's text contains commas, so the field must be quoted to stay one column; Carlos's
    // name has none and stands bare.
    EXPECT_TRUE(lines.contains(QStringLiteral("\"Rosa Méndez, Insumos del Sur, S.A.\",0.00,0.00,-25.00"))) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Carlos Ramírez,0.00,1234.50,1234.50"))) << lines.join('|').toStdString();
}

TEST_F(TeamReportsTest, EachTileOfTheSectionOpensItsReport)
{
    // The screen exists before the first navigation, so each route is followed by one that is
    // already shown, as when moving between reports.
    ReportsScreen screen(*ctx);
    screen.resize(1200, 820);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    const std::vector<std::pair<const char *, const char *>> routes{
        {"/reports/customer-supplier", "Informe de proveedor y cliente"},
        {"/reports/customer-group", "Informe de grupos de clientes"},
        {"/reports/sales-representative", "Informe del agente comercial"},
        {"/reports/register", "Registrar informe"},
        {"/reports/activity-log", "Registro de actividades"},
    };
    for (const auto &[route, title] : routes) {
        ctx->router->navigate(QString::fromLatin1(route));
        // The cast gives null when the route leads to no report page. That stops the test, while a
        // wrong title only marks its route and lets the others be tried.
        auto *page = qobject_cast<ReportPage *>(screen.current());
        ASSERT_TRUE(page) << route;
        EXPECT_EQ(page->header()->title(), QString::fromUtf8(title)) << route;
    }
}
