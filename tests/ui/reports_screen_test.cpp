// The reports module against erp-sim: the catalogue and its routes, the filter bar and what the
// reads send, the paged plumbing, the four financial reports with the figures that stretch them,
// failures and offline snapshots, and the CSV and PDF exports read back from disk.
#include "ui/sim_requests.h"
#include "ui/sim_context.h"
#include "components/charts/bar_chart.h"
#include "components/reports/cache_badge.h"
#include "components/reports/figure_list.h"
#include "components/reports/report_export_bar.h"
#include "components/reports/report_filters.h"
#include "components/reports/report_header.h"
#include "components/reports/report_kpi.h"
#include "components/reports/report_pdf.h"
#include "components/ui/button.h"
#include "components/ui/data_table.h"
#include "components/ui/error_state.h"
#include "components/ui/select.h"
#include "core/app_context.h"
#include "features/reports/expense_report.h"
#include "features/reports/profit_loss_report.h"
#include "features/reports/purchase_sell_report.h"
#include "features/reports/report_catalogue_page.h"
#include "features/reports/reports_screen.h"
#include "features/reports/tax_report.h"
#include "lib/query_client.h"
#include "sim/erp_sim.h"
#include "sim/fault.h"
#include "sim/seed.h"
#include "support/fake_host.h"
#include "support/report_opener.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "ui/themed.h"

#include <QPushButton>
#include <QDateEdit>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace tdx;

namespace {

using tdx::test::queriesTo;

// Each test starts with a simulated ERP, the admin logged in and a save dialog that answers from
// the test. The theme is a member, so it is built before SetUp() runs and before a widget is made.
struct ReportsTest : test::SimAppTest {
    ThemedApp theme;
    // A plain pointer for steering and reading the fake. The unique_ptr itself is handed to
    // install(), so nothing here may delete it.
    test::FakeSaveDialog *saveDialog = nullptr;

    void SetUp() override
    {
        // The base set-up comes first because the next lines use ctx, and the login comes last so
        // that it runs with the fake dialog already in place.
        SimAppTest::SetUp();
        saveDialog = test::install(ctx->host.saveDialog, std::make_unique<test::FakeSaveDialog>());
        login(sim::demo::kAdminUser);
    }

    // Blocks until the login has ended, so a report opened next already has the new user's
    // permissions and branches. It can be called again within a test to change user; the password
    // is the same for all of them.
    void login(const char *user)
    {
        blockOn(ctx->auth->login(QString::fromLatin1(user), QString::fromLatin1(sim::demo::kPassword)));
    }

    // Sets the answer of one report under the simulator's state access. The assignment replaces
    // the earlier entry whole and does not merge with it. A page already open shows the new
    // figures after a refetch; a new page may also need the query cache cleared first.
    void figures(const std::string &report, sim::Json members)
    {
        sim.withState([&](sim::State &s) { s.reportFigures[report] = std::move(members); });
    }

    // The tests read values right after this call, without a wait, so they count on the opener
    // returning a page whose first read has ended. The caller owns the page, and resetting the
    // pointer closes it.
    template <typename Screen>
    std::unique_ptr<Screen> open(int width = 1200)
    {
        return test::openReport<Screen>(*ctx, QSize(width, 820));
    }

    // After a change of filter or page this can still be true from the read before. That is why
    // the waits below pair it with a second condition that only the new state meets, such as the
    // scope, the preset or a figure.
    static bool settled(const ReportPage &page) { return test::reportSettled(page); }
};

} // namespace

TEST_F(ReportsTest, CatalogueListsTheRegisteredReportsAndRoutesToThem)
{
    const AppModule *module = ctx->modules->getModule(QStringLiteral("reports"));
    ASSERT_TRUE(module);
    EXPECT_EQ(module->title, QStringLiteral("Reportes"));
    EXPECT_EQ(module->path, QStringLiteral("/reports"));
    EXPECT_EQ(module->permission, QStringLiteral("profit_loss_report.view"));
    EXPECT_EQ(module->group, menu_groups::analysis());
    EXPECT_TRUE(module->offline);

    ctx->router->navigate(QStringLiteral("/reports"));
    ReportsScreen screen(*ctx);
    screen.resize(1200, 900);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    ReportCataloguePage *catalogue = screen.catalogue();
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(catalogue->sectionTitles(), ctx->modules->reportSections());
    // Only the first four sections are fixed by name and order. Sections after them are left open
    // here, since a module may add its own, as the next test does.
    EXPECT_EQ(catalogue->sectionTitles().mid(0, 4),
              (QStringList{"Financiero", "Inventario", "Ventas y compras", "Clientes y equipo"}));
    // One tile per registered entry: section by section, in the registry's order within each.
    QStringList expected;
    // The registry may mix sections, so the expected order is built by walking it once per
    // section. Entries A (first section), B (second) and C (first) would have to show as A, C, B.
    for (const QString &section : ctx->modules->reportSections())
        for (const ReportEntry &entry : ctx->modules->reports())
            if (entry.section == section) expected << entry.path();
    const QList<ReportTile *> tiles = catalogue->tiles();
    QStringList shown;
    for (const ReportTile *tile : tiles) shown << tile->path();
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(tiles.front()->accessibleName(), QStringLiteral("Ganancias / pérdidas"));
    shoot(screen, QStringLiteral("reports-catalogue"));

    // A tile opens its report; the back link returns to the catalogue.
    QTest::mouseClick(tiles.front(), Qt::LeftButton);
    // The route changes within the click, so the path and the current page can be checked at once,
    // with no wait.
    EXPECT_EQ(ctx->router->path(), QStringLiteral("/reports/profit-loss"));
    auto *report = qobject_cast<ProfitLossReport *>(screen.current());
    ASSERT_TRUE(report);
    report->header()->backLink()->click();
    EXPECT_EQ(ctx->router->path(), QStringLiteral("/reports"));
    ASSERT_TRUE(screen.catalogue());

    // Every child route opens a report of its own; an unknown one lands on the catalogue.
    QStringList titles;
    // The titles are collected to catch two routes that open the same page: a title must not be in
    // the list before it is added. The cast also requires each registered page to be a ReportPage,
    // which a plain widget would fail.
    for (const ReportEntry &entry : ctx->modules->reports()) {
        ctx->router->navigate(entry.path());
        auto *page = qobject_cast<ReportPage *>(screen.current());
        ASSERT_TRUE(page) << entry.path().toStdString();
        EXPECT_EQ(ctx->router->path(), entry.path());
        EXPECT_FALSE(titles.contains(page->header()->title())) << entry.path().toStdString();
        titles << page->header()->title();
    }
    ctx->router->navigate(QStringLiteral("/reports/no-such-report"));
    // The path itself has to fall back to the catalogue. Showing the catalogue while the unknown
    // path stayed in the router would fail here.
    EXPECT_EQ(ctx->router->path(), QStringLiteral("/reports"));
    EXPECT_TRUE(screen.catalogue());
}

TEST_F(ReportsTest, AModuleContributesItsOwnReportEntry)
{
    // A report of a module the catalogue has never heard of: its section, tile and route.
    ctx->modules->registerReport({.section = QStringLiteral("Marketing"),
                                  .slug = QStringLiteral("campaigns"),
                                  .title = QStringLiteral("Campañas"),
                                  .description = QStringLiteral("Cupones canjeados por campaña"),
                                  .icon = QStringLiteral("campaign"),
                                  .make = [](AppContext &, QWidget *parent) -> QWidget * {
                                      // The widget is given the parent it receives, so Qt deletes
                                      // it along with that parent. It is not a ReportPage: the
                                      // route has to work for a plain QWidget, and the object name
                                      // is what identifies it below.
                                      auto *w = new QWidget(parent);
                                      w->setObjectName(QStringLiteral("CampaignsReport"));
                                      return w;
                                  }});
    // The entry is registered before the screen is built, so this covers a catalogue made from a
    // registry that already holds it, not one that changes while on show.
    ctx->router->navigate(QStringLiteral("/reports"));
    ReportsScreen screen(*ctx);
    screen.resize(1200, 900);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    ReportCataloguePage *catalogue = screen.catalogue();
    ASSERT_TRUE(catalogue);
    // A section the registry did not have goes after the existing ones, so both its heading and
    // its tile are the last.
    EXPECT_EQ(catalogue->sectionTitles().back(), QStringLiteral("Marketing"));
    ReportTile *tile = catalogue->tiles().back();
    EXPECT_EQ(tile->accessibleName(), QStringLiteral("Campañas"));
    QTest::mouseClick(tile, Qt::LeftButton);
    EXPECT_EQ(ctx->router->path(), QStringLiteral("/reports/campaigns"));
    ASSERT_TRUE(screen.current());
    EXPECT_EQ(screen.current()->objectName(), QStringLiteral("CampaignsReport"));
}

TEST_F(ReportsTest, FiltersResolveTheRangeAndTheBranchGoesWithTheRequest)
{
    auto report = open<ProfitLossReport>();
    ReportFilters *filters = report->filterBar();
    // The expected range comes from the app's own clock, the one the page resolves its presets
    // with. The machine's date would give another range whenever the two differ.
    const DateRange month = monthToDate(localDate(*ctx->clock));
    EXPECT_EQ(report->header()->subtitle(), QStringLiteral("Estado de resultados · %1 → %2").arg(month.start, month.end));
    ASSERT_TRUE(filters->showsBranch());
    EXPECT_EQ(filters->branchSelect()->itemText(0), QStringLiteral("Todas las ubicaciones"));
    // The entry for all branches at index 0 plus the two branches of the admin.
    EXPECT_EQ(filters->branchSelect()->count(), 3);
    EXPECT_FALSE(filters->showsCustomDates());
    auto sent = queriesTo(sim, "/connector/api/profit-loss-report");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().queryItemValue(QStringLiteral("start_date")), month.start);
    // With all branches chosen the parameter is left out altogether, not sent empty.
    EXPECT_FALSE(sent.back().hasQueryItem(QStringLiteral("location_id")));

    filters->branchSelect()->setCurrentIndex(filters->branchSelect()->findText(QStringLiteral("Sucursal Zona 10")));
    // The scope names what the page is reading and ends in the branch here. Waiting for it makes
    // sure that the settled state belongs to the new branch and not to the first read.
    WAIT_TRUE(settled(*report) && report->source()->scope().endsWith(QStringLiteral("-2")));
    // The list is a copy of what had been sent when it was taken, so it must be fetched again to
    // see the request of the new branch.
    sent = queriesTo(sim, "/connector/api/profit-loss-report");
    EXPECT_EQ(sent.back().queryItemValue(QStringLiteral("location_id")), QString::number(sim::demo::kZona10LocationId));
    EXPECT_EQ(report->branchText(), QStringLiteral("Sucursal Zona 10"));

    // "Personalizado" shows the month-to-date dates, which cannot cross.
    filters->presetSelect()->setCurrentIndex(filters->presetSelect()->findText(QStringLiteral("Personalizado")));
    EXPECT_TRUE(filters->showsCustomDates());
    // Choosing the custom range keeps the dates of the preset that was active, so the two editors
    // start filled in and the range does not jump.
    EXPECT_EQ(iso(filters->startEdit()->date()), month.start);
    EXPECT_EQ(iso(filters->endEdit()->date()), month.end);
    // Each editor is bounded by the other's current date. QDateEdit holds its value within its
    // bounds, so a start after the end cannot be entered.
    EXPECT_EQ(filters->startEdit()->maximumDate(), filters->endEdit()->date());
    EXPECT_EQ(filters->endEdit()->minimumDate(), filters->startEdit()->date());
}

TEST_F(ReportsTest, WithoutBranchesThereIsNoBranchChoiceAndNoLocationId)
{
    sim.withState([](sim::State &s) {
        // The user is copied by value before the push_back, which may move the vector's elements.
        // The copy keeps the admin's permissions and password, so login() works for it; the id and
        // the name are changed so that it is a user apart.
        sim::SimUser u = *s.findUser(sim::demo::kAdminUser);
        u.id = 99;
        u.username = "auditora";
        u.locationIds.clear();
        s.users.push_back(u);
    });
    login("auditora");
    ASSERT_TRUE(ctx->business().locations().isEmpty());
    // Starts the record afresh, so the requests checked at the end all belong to this user.
    sim.clearRequests();
    auto report = open<TaxReportScreen>();
    EXPECT_FALSE(report->filterBar()->showsBranch());
    // Without branches the control is not built at all, rather than hidden. Code that uses
    // branchSelect() has to ask showsBranch() first or accept a null pointer.
    EXPECT_EQ(report->filterBar()->branchSelect(), nullptr);
    report->filterBar()->presetSelect()->setCurrentIndex(report->filterBar()->presetSelect()->findText(QStringLiteral("Ayer")));
    WAIT_TRUE(settled(*report) && report->filters()->preset() == QStringLiteral("yesterday"));
    const auto sent = queriesTo(sim, "/connector/api/tax-report");
    // At least the read on opening and the one after the change of preset. Without this lower
    // bound the loop below would pass on an empty list and prove nothing.
    ASSERT_GE(sent.size(), 2u);
    for (const QUrlQuery &q : sent) EXPECT_FALSE(q.hasQueryItem(QStringLiteral("location_id"))) << q.toString().toStdString();
}

namespace {

// A paged report over a real endpoint, to watch the page the plumbing asks for.
class PagedProbe : public ReportPage {
public:
    // The fetcher keeps the bare pointer to the API client, so the context has to outlive the
    // probe. The query is passed on untouched, which lets the test see in the simulator's log
    // exactly what the paging code asked for.
    explicit PagedProbe(AppContext &ctx)
        : ReportPage(ctx, {.title = QStringLiteral("Prueba"),
                           .scopeName = QStringLiteral("probe"),
                           .fetcher = [api = ctx.api.get()](ReportQuery q) { return getExpenseReport(*api, std::move(q)); },
                           .paged = true})
    {
        // Called from the body of this class's constructor. While the base class is still being
        // built, virtual calls do not reach the overrides below, so anything started there could
        // not end up in this render().
        start();
    }

protected:
    // The figures are ignored: the test looks at the page number, the scope and the requests, not
    // at what is drawn.
    void render(const Json *, bool) override {}
    std::vector<ReportSection> exportSections() const override { return {}; }
};

} // namespace

TEST_F(ReportsTest, APresetChangeFromPageThreeAsksForPageOne)
{
    auto probe = open<PagedProbe>();
    EXPECT_EQ(probe->source()->page(), 1);
    // Pages count from 1, and a paged report sends the number for the first page too.
    EXPECT_EQ(queriesTo(sim, "/connector/api/expense-report").back().queryItemValue(QStringLiteral("page")), QStringLiteral("1"));
    probe->source()->setPage(3);
    // For a paged report the scope ends in the branch and the page, so page three with all
    // branches ends in "-all-p3". Each page is thereby kept apart from the others.
    WAIT_TRUE(settled(*probe) && probe->source()->scope().endsWith(QStringLiteral("-all-p3")));
    EXPECT_EQ(queriesTo(sim, "/connector/api/expense-report").back().queryItemValue(QStringLiteral("page")), QStringLiteral("3"));

    probe->filterBar()->presetSelect()->setCurrentIndex(probe->filterBar()->presetSelect()->findText(QStringLiteral("Ayer")));
    // Checked before the wait on purpose: the page goes back to 1 together with the change of
    // preset. If it were reset later, the new range could first be asked for at page 3, which it
    // may not have.
    EXPECT_EQ(probe->source()->page(), 1);
    WAIT_TRUE(settled(*probe));
    const QString day = yesterday(*ctx->clock);
    // QString::arg() fills both places marked %1 with the same text, so the day stands as start
    // and as end of the range.
    EXPECT_EQ(probe->source()->scope(), QStringLiteral("probe-%1-%1-all-p1").arg(day));
    const QUrlQuery last = queriesTo(sim, "/connector/api/expense-report").back();
    EXPECT_EQ(last.queryItemValue(QStringLiteral("page")), QStringLiteral("1"));
    EXPECT_EQ(last.queryItemValue(QStringLiteral("start_date")), day);
    EXPECT_EQ(last.queryItemValue(QStringLiteral("end_date")), day);
    // The page size is left to the server.
    EXPECT_FALSE(last.hasQueryItem(QStringLiteral("per_page")));
}

TEST_F(ReportsTest, ProfitLossWithGrossAboveSalesAndANetLoss)
{
    // Gross profit is 200 above sales, which leaves a negative cost to work out, and 1200.00 −
    // 1500.40 gives the loss of 300.40. The figures come as decimal strings of differing
    // precision, and the members left out have to read as zero.
    figures("profit-loss", {{"total_sell", "1000.00"}, {"gross_profit", "1200.00"}, {"total_expense", "1500.40"},
                            {"net_profit", "-300.40"}, {"total_purchase", "250"}, {"total_sell_discount", "12.5"},
                            {"opening_stock", "5000"}, {"closing_stock", "4800"}});
    auto report = open<ProfitLossReport>();
    EXPECT_FALSE(report->showsError());
    EXPECT_EQ(report->kpi(QStringLiteral("Ventas netas"))->valueText(), QStringLiteral("Q 1,000.00"));
    EXPECT_EQ(report->kpi(QStringLiteral("Ganancia bruta"))->tone(), ReportKpi::Tone::Accent);
    // The estimate is sales less gross profit, here 1000 − 1200 = −200. A cost below zero is shown
    // as 0.
    EXPECT_EQ(report->kpi(QStringLiteral("Costo de ventas (est.)"))->valueText(), QStringLiteral("Q 0.00"));
    ReportKpi *net = report->kpi(QStringLiteral("Ganancia neta"));
    EXPECT_EQ(net->valueText(), QStringLiteral("Q -300.40"));
    EXPECT_EQ(net->tone(), ReportKpi::Tone::Danger);

    BarChart *chart = report->chart();
    // The bars are sales, cost, expenses and net profit, in that order; the checks below go by
    // index.
    ASSERT_EQ(chart->bars().size(), 4u);
    EXPECT_EQ(chart->bars()[1].label, QStringLiteral("COGS"));
    EXPECT_EQ(chart->bars()[1].value, 0);
    EXPECT_EQ(chart->bars()[2].value, 1500) << "rounded to whole numbers";
    EXPECT_EQ(chart->bars()[3].value, -300);
    // Widget coordinates grow downwards, so a loss has its top at the zero line and a gain has its
    // bottom there. The half pixel allows for rounding.
    const QRectF loss = chart->barRect(3), sales = chart->barRect(0);
    EXPECT_GE(loss.top(), chart->zeroY() - 0.5) << "a loss hangs below the zero line";
    EXPECT_GT(loss.height(), 0);
    EXPECT_LE(sales.bottom(), chart->zeroY() + 0.5);
    // The tooltip reads the bar's rounded value, so it says -300.00 while the card above says
    // -300.40.
    EXPECT_EQ(chart->tooltipText(3), QStringLiteral("Utilidad neta\nQ -300.00"));
    EXPECT_EQ(chart->barAt(loss.center()), 3);

    EXPECT_EQ(chart->bars()[3].color, QColor(0xf8, 0x71, 0x71)) << "a loss is drawn red, not as a profit";

    // The ERP's gross profit is above its sales: the difference is a line of its own, so the
    // column adds up as read.
    using Lines = std::vector<std::pair<QString, QString>>;
    // Read down the column: 1000 − 0 + 200 = 1200, then 1200 − 1500.40 = −300.40. The 200 would
    // otherwise be lost, because the cost was raised from −200 to 0.
    EXPECT_EQ(report->breakdown()->lines(), (Lines{{"Ventas netas", "Q 1,000.00"},
                                                   {"(−) Costo de ventas (est.)", "Q 0.00"},
                                                   {"(±) Ajuste del ERP", "Q 200.00"},
                                                   {"= Ganancia bruta", "Q 1,200.00"},
                                                   {"(−) Gastos", "Q 1,500.40"},
                                                   {"= Ganancia neta", "Q -300.40"}}));
    EXPECT_TRUE(report->breakdown()->isBold(3));
    // These lines stand apart because they take no part in the sum. The returns were not in the
    // answer and show as zero.
    EXPECT_EQ(report->reference()->lines(), (Lines{{"Descuentos en venta", "Q 12.50"},
                                                   {"Devoluciones de venta", "Q 0.00"},
                                                   {"Compras", "Q 250.00"},
                                                   {"Inventario inicial", "Q 5,000.00"},
                                                   {"Inventario final", "Q 4,800.00"}}));
    shoot(*report, QStringLiteral("reports-profit-loss"));
}

// Each "=" line is the sum of the lines above it as signed, and nothing is listed as subtracted
// that the figure does not subtract (the purchases that make up the estimated cost among them).
TEST(ProfitLossBreakdown, EveryTotalIsTheSumOfTheLinesAboveIt)
{
    struct Case {
        const char *name;
        ProfitLoss figures;
        std::vector<QString> labels;
    };
    // Sets the five figures the cases differ in; the other members keep their defaults.
    const auto pl = [](double sell, double gross, double expense, double net, double purchase) {
        ProfitLoss f;
        f.total_sell = sell;
        f.gross_profit = gross;
        f.total_expense = expense;
        f.net_profit = net;
        f.total_purchase = purchase;
        return f;
    };
    // In the first case 1627.25 − 1000 = 627.25, the same amount as the purchases, which must not
    // be taken off a second time. In the last one 200 − 50 = 150 but the ERP says 120, so an
    // adjustment of −30 appears. Where the sums already agree, no adjustment line is listed.
    const std::vector<Case> cases{
        {"purchases make the cost", pl(1627.25, 1000, 200.10, 799.90, 627.25),
         {"Ventas netas", "(−) Costo de ventas (est.)", "= Ganancia bruta", "(−) Gastos", "= Ganancia neta"}},
        {"a loss", pl(100, 20, 150, -130, 80),
         {"Ventas netas", "(−) Costo de ventas (est.)", "= Ganancia bruta", "(−) Gastos", "= Ganancia neta"}},
        {"the ERP's net counts more than expenses", pl(500, 200, 50, 120, 0),
         {"Ventas netas", "(−) Costo de ventas (est.)", "= Ganancia bruta", "(−) Gastos", "(±) Otros ajustes del ERP",
          "= Ganancia neta"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ProfitLossLine> lines = profitLossBreakdown(c.figures);
        std::vector<QString> labels;
        // Adds up the column as a reader would, one line after another.
        double running = 0;
        for (const ProfitLossLine &l : lines) {
            labels.push_back(l.label);
            // A total has to match the sum so far, within a tenth of a cent. The sum then goes on
            // from the printed total, so one wrong total is reported once and does not spoil the
            // ones after it.
            if (l.total) {
                EXPECT_NEAR(running, l.value, 0.001) << l.label.toStdString();
                running = l.value;
            } else {
                // Lines marked (−) hold a positive amount that is taken off, while (±) lines carry
                // their own sign. In the last case: 500 − 300 = 200, then 200 − 50 + (−30) = 120.
                running += l.label.startsWith(QStringLiteral("(−)")) ? -l.value : l.value;
            }
        }
        EXPECT_EQ(labels, c.labels);
    }
}

TEST_F(ReportsTest, PurchaseSellAndTaxShowTheErpFigures)
{
    // The difference is sales less purchases: 500 − 800 = −300 in total and 40 − 120 = −80 still
    // due. A negative total takes the danger tone.
    figures("purchase-sell", {{"purchase", {{"total_purchase_inc_tax", "800"}, {"purchase_due", "120"}}},
                              {"sell", {{"total_sell_inc_tax", "500"}, {"invoice_due", "40"}}},
                              {"difference", {{"total", "-300"}, {"due", "-80"}}}});
    auto ps = open<PurchaseSellReport>();
    EXPECT_EQ(ps->kpi(QStringLiteral("Diferencia (venta − compra)"))->valueText(), QStringLiteral("Q -300.00"));
    EXPECT_EQ(ps->kpi(QStringLiteral("Diferencia (venta − compra)"))->tone(), ReportKpi::Tone::Danger);
    EXPECT_EQ(ps->kpi(QStringLiteral("Ventas"))->tone(), ReportKpi::Tone::Accent);
    EXPECT_EQ(ps->purchasesCard()->lines().back(), (std::pair<QString, QString>{"Compra pendiente de pago", "Q 120.00"}));
    EXPECT_EQ(ps->salesCard()->lines().back(), (std::pair<QString, QString>{"Venta pendiente de cobro", "Q 40.00"}));
    shoot(*ps, QStringLiteral("reports-purchase-sell"));

    // The demo's purchases carry IVA and it sold nothing: a tax credit, from the records.
    auto tax = open<TaxReportScreen>();
    tax->filterBar()->presetSelect()->setCurrentIndex(tax->filterBar()->presetSelect()->findText(QStringLiteral("Últimos 2 meses")));
    // The select is driven by its Spanish label, but the filters keep the preset under an id that
    // does not depend on the wording.
    WAIT_TRUE(settled(*tax) && tax->filters()->preset() == QStringLiteral("last2m"));
    EXPECT_EQ(tax->kpi(QStringLiteral("Impuesto a pagar"))->tone(), ReportKpi::Tone::Success);
    EXPECT_TRUE(tax->outputCard()->showsEmptyText());
    EXPECT_FALSE(tax->inputCard()->lines().empty());
    EXPECT_EQ(tax->inputCard()->lines().front().first, QStringLiteral("IVA 12%"));

    // From here the answer is fixed instead of worked out from the records. A tax without a name
    // shows a dash in its place, and its amount is still listed.
    figures("tax", {{"tax_diff", "-50"}, {"output_tax_details", {{{"tax_name", nullptr}, {"tax_amount", "7"}}}}});
    // The first tax page opened on the same default range, so its figures may still be in the
    // cache. Clearing it makes the next page ask the simulator and get the figures just set.
    ctx->queryClient->clear();
    auto exact = open<TaxReportScreen>();
    ReportKpi *due = exact->kpi(QStringLiteral("Impuesto a pagar"));
    EXPECT_EQ(due->valueText(), QStringLiteral("Q -50.00"));
    EXPECT_EQ(due->tone(), ReportKpi::Tone::Success);
    EXPECT_EQ(exact->outputCard()->lines(), (std::vector<std::pair<QString, QString>>{{"—", "Q 7.00"}}));
    shoot(*exact, QStringLiteral("reports-tax"));
    figures("tax", {{"tax_diff", "0"}});
    // Reads again on the open page, which updates the same card: the pointer taken above stays in
    // use after the new answer.
    exact->source()->result()->refetch();
    WAIT_TRUE(settled(*exact) && due->valueText() == QStringLiteral("Q 0.00"));
    // Zero is neither a debt nor a credit, so it gets the neutral accent; the success tone above
    // is for amounts below zero.
    EXPECT_EQ(due->tone(), ReportKpi::Tone::Accent);
}

TEST_F(ReportsTest, ExpenseSharesOtrosAndANothingTotal)
{
    // The shares are parts of the total: 300 / 400 = 75.0% and 100 / 400 = 25.0%. The expense
    // without a category is shown as "Otros" and counts as a category of its own.
    figures("expense", {{"data", {{{"category", "Alquiler"}, {"total_expense", "300"}}, {{"category", nullptr}, {"total_expense", "100"}}}},
                        {"total", "400"}});
    auto report = open<ExpenseReportScreen>();
    EXPECT_EQ(report->totalKpi()->valueText(), QStringLiteral("Q 400.00"));
    EXPECT_EQ(report->totalKpi()->tone(), ReportKpi::Tone::Danger);
    EXPECT_EQ(report->categoriesKpi()->valueText(), QStringLiteral("2"));
    ASSERT_EQ(report->table()->state(), DataTable::State::Rows);
    EXPECT_EQ(report->cellText(0, 0), QStringLiteral("Alquiler"));
    EXPECT_EQ(report->cellText(0, 2), QStringLiteral("75.0%"));
    EXPECT_EQ(report->cellText(1, 0), QStringLiteral("Otros"));
    EXPECT_EQ(report->cellText(1, 1), QStringLiteral("Q 100.00"));
    EXPECT_EQ(report->cellText(1, 2), QStringLiteral("25.0%"));
    shoot(*report, QStringLiteral("reports-expense"));

    figures("expense", {{"data", {{{"category", "Alquiler"}, {"total_expense", "0"}}}}, {"total", "0"}});
    report->source()->result()->refetch();
    WAIT_TRUE(settled(*report) && report->categoriesKpi()->valueText() == QStringLiteral("1"));
    // The total is 0 here, so the share would be 0 / 0. A dash is shown instead, and the row stays
    // in the table.
    EXPECT_EQ(report->cellText(0, 2), QStringLiteral("—"));

    // Nothing in the range: the table's own line.
    figures("expense", {{"data", sim::Json::array()}, {"total", "0"}});
    report->source()->result()->refetch();
    // An empty list is a valid answer, so it leads to the table's empty state and not to the error
    // card.
    WAIT_TRUE(settled(*report) && report->table()->state() == DataTable::State::Empty);
    EXPECT_EQ(report->table()->emptyLabel(), QStringLiteral("Sin gastos en el periodo."));
}

TEST_F(ReportsTest, FailuresShowTheErrorCardOverTheBodyOrInItsPlace)
{
    // The cashier may not see the income statement: the refusal, with the body at 0 under it.
    login(sim::demo::kCashierUser);
    // The user was changed before opening, so the read goes out as the cashier and the simulator
    // refuses it.
    auto pl = open<ProfitLossReport>();
    ASSERT_TRUE(pl->showsError());
    EXPECT_EQ(pl->errorState()->text(), QStringLiteral("Tu usuario no tiene permiso para esta sección."));
    EXPECT_TRUE(pl->showsBody());
    EXPECT_EQ(pl->kpi(QStringLiteral("Ganancia neta"))->valueText(), QStringLiteral("Q 0.00"));
    // A failed read has to end the loading state too; otherwise the cards would go on looking as
    // if figures were on their way.
    EXPECT_FALSE(pl->kpi(QStringLiteral("Ganancia neta"))->isLoading());
    shoot(*pl, QStringLiteral("reports-refused"));

    // Expenses: the card replaces the body; the retry reads again.
    login(sim::demo::kAdminUser);
    // The message in the body of the answer is worked into the text on the card, next to the HTTP
    // status.
    sim.addFault(sim::Fault::reply("/connector/api/expense-report", 500, R"({"message":"boom"})"));
    auto expense = open<ExpenseReportScreen>();
    ASSERT_TRUE(expense->showsError());
    EXPECT_FALSE(expense->showsBody());
    EXPECT_EQ(expense->errorState()->text(), QStringLiteral("Error del servidor (HTTP 500: boom)."));
    // The fault is lifted before the click, so the retry can reach the normal answer and bring the
    // body back.
    sim.clearFaults();
    expense->errorState()->retryButton()->click();
    WAIT_TRUE(settled(*expense) && !expense->showsError());
    EXPECT_TRUE(expense->showsBody());
}

// A refusal sent with 200 or an answer of another shape fails the read as a 403 would: the error
// card, and the saved copy of the last good figures is not replaced by zeros.
TEST_F(ReportsTest, GarbageWithA200IsAFailureAndKeepsTheLastGoodCopy)
{
    figures("profit-loss", {{"total_sell", "777"}});
    // The page is opened only to store a good copy, and closed once its read has ended. The 777 is
    // what the end of the test looks for.
    open<ProfitLossReport>().reset();
    // Four shapes that are not a report: a refusal flag, an error wrapped in a list, text where
    // the data should be, and an object with none of the expected members.
    const char *bodies[] = {R"({"success":false,"msg":"Sin acceso"})", R"([{"error":{"message":"Sin acceso"}}])",
                            R"({"data":"mantenimiento"})", R"({"mensaje":"hola"})"};
    for (const char *body : bodies) {
        SCOPED_TRACE(body);
        // Without this the page could show the figures still held in memory and the bad body might
        // not be read at all. The saved copy is not touched by it, as the last part of the test
        // shows.
        ctx->queryClient->clear();
        // Removes the faults of the round before, so that this round is answered with its own
        // body.
        sim.clearFaults();
        sim.addFault(sim::Fault::reply("/connector/api/profit-loss-report", 200, body));
        sim.addFault(sim::Fault::reply("/connector/api/expense-report", 200, body));
        auto pl = open<ProfitLossReport>();
        EXPECT_TRUE(pl->showsError());
        auto expense = open<ExpenseReportScreen>();
        EXPECT_TRUE(expense->showsError());
        EXPECT_FALSE(expense->showsBody());
    }
    // Without a connection the last good figures are still there.
    ctx->queryClient->clear();
    sim.clearFaults();
    // The connection is cut instead of answered, which is the case that falls back on the saved
    // copy. Finding 777 there proves that none of the four bodies was saved over it.
    sim.addFault(sim::Fault::drop("/connector/api/profit-loss-report"));
    auto cached = open<ProfitLossReport>();
    EXPECT_FALSE(cached->showsError());
    EXPECT_EQ(cached->kpi(QStringLiteral("Ventas netas"))->valueText(), QStringLiteral("Q 777.00"));
    sim.clearFaults();
}

TEST_F(ReportsTest, OfflineShowsTheSnapshotOfTheSameScopeOrSaysThereIsNoConnection)
{
    figures("profit-loss", {{"total_sell", "777"}});
    open<ProfitLossReport>().reset();
    // Empties the memory, so what the next page shows can come only from the saved snapshot.
    ctx->queryClient->clear();

    sim.addFault(sim::Fault::drop("/connector/api/profit-loss-report"));
    // Opened with the same default range and branch, hence the same scope as the snapshot.
    auto cached = open<ProfitLossReport>();
    EXPECT_FALSE(cached->showsError());
    EXPECT_TRUE(cached->cacheBadge()->isVisible());
    EXPECT_EQ(cached->cacheBadge()->text(), QStringLiteral("En caché"));
    EXPECT_EQ(cached->kpi(QStringLiteral("Ventas netas"))->valueText(), QStringLiteral("Q 777.00"));
    shoot(*cached, QStringLiteral("reports-cached"));

    // Another range was never seen: nothing to fall back on.
    cached->filterBar()->presetSelect()->setCurrentIndex(cached->filterBar()->presetSelect()->findText(QStringLiteral("Año pasado")));
    // The snapshot belongs to the first range and must not be shown for another, so last year ends
    // in the error card with the badge gone.
    WAIT_TRUE(settled(*cached) && cached->showsError());
    EXPECT_EQ(cached->errorState()->text(), QStringLiteral("No se pudo conectar con el servidor."));
    EXPECT_FALSE(cached->cacheBadge()->isVisible());
}

TEST_F(ReportsTest, ExportsWriteAReadableCsvAndAPdfWithTheChart)
{
    // poppler-utils also brings pdftotext, which is used further down, so looking for one of the
    // two tools is enough.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
    // The commas in the first name force the CSV to quote it. The shares are rounded to one
    // decimal: 1234.5 / 1334.5 = 92.5% and 100 / 1334.5 = 7.5%.
    figures("expense", {{"data", {{{"category", "Servicios (luz, agua, internet)"}, {"total_expense", "1234.5"}},
                                  {{"category", nullptr}, {"total_expense", "100"}}}},
                        {"total", "1334.5"}});
    auto expense = open<ExpenseReportScreen>();

    // Cancelled: nothing written, nothing said.
    saveDialog->answer.reset();
    // An empty answer from the dialog stands for cancelling. The export then returns no path and
    // leaves the message hidden, unlike a failed write, which returns no path either but gives a
    // reason.
    EXPECT_FALSE(blockOn(expense->exportBar()->exportCsv()));
    EXPECT_TRUE(expense->exportMessage()->isHidden());

    // The name is given without an extension, and the export has to add ".csv" and return the path
    // it really wrote to.
    const QString csvPath = dir.path() + QStringLiteral("/gastos");
    saveDialog->answer = csvPath;
    const std::optional<QString> written = blockOn(expense->exportBar()->exportCsv());
    ASSERT_EQ(written, csvPath + QStringLiteral(".csv"));
    const DateRange month = monthToDate(localDate(*ctx->clock));
    EXPECT_EQ(saveDialog->asked.back().suggestedName, QStringLiteral("informe-de-gastos-%1-%2.csv").arg(month.start, month.end));
    EXPECT_EQ(saveDialog->asked.back().filter, QStringLiteral("CSV (*.csv)"));
    QFile csv(*written);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    // The file opens with the UTF-8 byte order mark, by which spreadsheets recognise the accents.
    // It is three bytes long, hence the mid(3) before the text is split into rows.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines[0], QStringLiteral("Informe de gastos"));
    EXPECT_EQ(lines[2], QStringLiteral("Ubicación,Todas las ubicaciones"));
    // Amounts are written as bare numbers, without the currency, thousands separators or percent
    // sign, so a spreadsheet can calculate with them.
    EXPECT_TRUE(lines.contains(QStringLiteral("Categoría,Total,% del total")));
    EXPECT_TRUE(lines.contains(QStringLiteral("\"Servicios (luz, agua, internet)\",1234.50,92.5"))) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Otros,100.00,7.5")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Gasto total,1334.50")));
    EXPECT_EQ(expense->exportMessage()->text(), QStringLiteral("Archivo guardado: gastos.csv"));

    // A folder that cannot be written: the reason in Spanish, no file.
    saveDialog->answer = QStringLiteral("/proc/tdx-no/gastos.csv");
    // No folder can be created under /proc, not even by root, so the write fails whoever runs the
    // test.
    EXPECT_FALSE(blockOn(expense->exportBar()->exportCsv()));
    EXPECT_TRUE(expense->exportMessage()->text().startsWith(QStringLiteral("No se pudo guardar «gastos.csv»")))
        << expense->exportMessage()->text().toStdString();

    // The income statement's PDF: an A4 page with the heading, the chart and the lines. Its text
    // reads as the page does, signs and arrows included; both files carry the exact figures,
    // not the chart's whole quetzales.
    figures("profit-loss", {{"total_sell", "1627.25"}, {"gross_profit", "500.00"}, {"total_expense", "1500.00"}, {"net_profit", "-1000.00"}});
    // The cost is not in the answer: 1627.25 − 500.00 = 1127.25, the amount looked for in the CSV
    // at the end. The net is 500 − 1500 = −1000.
    auto pl = open<ProfitLossReport>();
    const QString pdfPath = dir.path() + QStringLiteral("/resultados.pdf");
    saveDialog->answer = pdfPath;
    ASSERT_EQ(blockOn(pl->exportBar()->exportPdf()), pdfPath);
    EXPECT_TRUE(saveDialog->asked.back().suggestedName.startsWith(QStringLiteral("ganancias-perdidas-")));
    // Keeps a copy to look at when the variable names a folder. QFile::copy() does not overwrite,
    // so a PDF already there under this name stays.
    if (const QString shots = qEnvironmentVariable("TDX_SHOTS_DIR"); !shots.isEmpty())
        QFile::copy(pdfPath, shots + QStringLiteral("/reports-profit-loss.pdf"));

    QProcess render;
    // With -singlefile no page number is added to the name, so the image is page.png.
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("40"),
                                              QStringLiteral("-singlefile"), pdfPath, dir.path() + QStringLiteral("/page")});
    ASSERT_TRUE(render.waitForFinished(20000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    const QImage page(dir.path() + QStringLiteral("/page.png"));
    ASSERT_FALSE(page.isNull());
    // A4 at 40 dpi: 8.27 × 11.69 in.
    EXPECT_NEAR(page.width(), 331, 2);
    EXPECT_NEAR(page.height(), 468, 2);
    // Counts pixels instead of comparing images, so small differences in how fonts are drawn do
    // not matter. Anything clearly darker than the paper is ink. Red needs a strong red with weak
    // green and blue, which black text and grey lines do not have.
    int inked = 0, red = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.lightness() < 200) ++inked;
            if (c.red() > 200 && c.green() < 150 && c.blue() < 150) ++red;
        }
    EXPECT_GT(inked, 800) << "text and lines on the page";
    EXPECT_GT(red, 30) << "the expenses bar";

    QProcess text;
    // The final "-" sends the text to standard output, and -layout keeps words in the places they
    // have on the page.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfPath, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    // Two different minus signs are expected: the labels use the typographic one in "(−)", while
    // the amounts use the plain hyphen, as in "Q -1,000.00".
    for (const char *expected : {"Ganancias / pérdidas", "Ubicación: Todas las ubicaciones", "Composición", "Desglose",
                                 "Ganancia neta", "Q -1,000.00", "Utilidad neta", "Página 1", "(−) Costo de ventas (est.)",
                                 "(−) Gastos", " → ", "Q 1,627.25"})
        EXPECT_TRUE(words.contains(QString::fromUtf8(expected))) << expected << "\n" << words.toStdString();

    const QString plCsvPath = dir.path() + QStringLiteral("/resultados.csv");
    saveDialog->answer = plCsvPath;
    ASSERT_EQ(blockOn(pl->exportBar()->exportCsv()), plCsvPath);
    QFile plCsv(plCsvPath);
    ASSERT_TRUE(plCsv.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(plCsv.readAll()).split(QStringLiteral("\r\n"));
    EXPECT_TRUE(rows.contains(QStringLiteral("Ventas,1627.25"))) << rows.join('|').toStdString();
    // The exact cost. The chart's bars hold whole numbers, so an export taken from them would give
    // 1127.00, and 1627.00 for the sales, which the next line rules out.
    EXPECT_TRUE(rows.contains(QStringLiteral("COGS,1127.25"))) << rows.join('|').toStdString();
    EXPECT_FALSE(rows.contains(QStringLiteral("Ventas,1627.00")));
}

// Long names wrap in their own column: the dates and the money beside them are printed whole,
// never cut to "…".
TEST(ReportPdfLayout, LongNamesWrapAndTheDatesAndFiguresStayWhole)
{
    // There is no fixture here, so the test sets up the theme itself before it measures text.
    ThemedApp theme;
    ReportDocument doc;
    doc.title = QStringLiteral("Ventas por producto");
    ReportSection s{QStringLiteral("Detalle"), {{"Fecha"}, {"Producto"}, {"Cliente"}, {"Total", true}}, {}, {}};
    const QString longName = QStringLiteral("Aceite de oliva extra virgen prensado en frío botella de vidrio de 750 ml "
                                            "importado de la región de Andalucía, caja de doce unidades");
    for (int i = 0; i < 6; ++i)
        s.rows.push_back({ReportCell::of(QStringLiteral("2024-05-0%1 10:15").arg(i + 1)), ReportCell::of(longName),
                          ReportCell::of(QStringLiteral("Distribuidora El Quetzal, Sociedad Anónima de Capital Variable")),
                          ReportCell::figure(123456.78 + i, QStringLiteral("Q 123,45%1.78").arg(6 + i))});
    doc.sections.push_back(s);

    const QFont body(QStringLiteral("Inter"), 10);
    const QFontMetricsF fm(body), bold(body);
    // The widths are in the same unit as the font metrics, and together they have to fill the 600
    // available, neither more nor less.
    const std::vector<double> widths = reportColumnWidths(s, 600, fm, bold);
    ASSERT_EQ(widths.size(), 4u);
    double sum = 0;
    for (double w : widths) sum += w;
    EXPECT_NEAR(sum, 600, 0.01);
    // A column that may not be cut needs its text plus one line height of room for the margins.
    // The 0.01 allows for floating-point rounding.
    EXPECT_GE(widths[0], fm.horizontalAdvance(QStringLiteral("2024-05-01 10:15")) + fm.height() - 0.01) << "the date whole";
    EXPECT_GE(widths[3], fm.horizontalAdvance(QStringLiteral("Q 123,456.78")) + fm.height() - 0.01) << "the figure whole";
    // The product column gets less than its text needs on one line, so the name has to wrap.
    EXPECT_LT(widths[1], fm.horizontalAdvance(longName)) << "the long text gives way";

    // Returns instead of skipping: the width checks above have already run and count even where
    // the tool is not installed.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) return;
    test::TempDir dir;
    const QString pdfPath = dir.file(QStringLiteral("detalle.pdf"));
    QFile out(pdfPath);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(reportPdf(doc));
    // Closing writes out what is still buffered, so pdftotext finds a complete file.
    out.close();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdfPath, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    // U+2026 is the ellipsis that cut text would end in. It may not appear anywhere in the
    // document.
    EXPECT_FALSE(words.contains(QChar(0x2026))) << words.toStdString();
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(words.contains(QStringLiteral("123,45%1.78").arg(6 + i))) << i << "\n" << words.toStdString();
    // The word stands near the end of the long name, so finding it shows that the later lines of
    // the wrapped cell were printed too.
    EXPECT_TRUE(words.contains(QStringLiteral("Andalucía"))) << "the whole name, wrapped";
}
