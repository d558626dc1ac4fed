// The "Inventario" reports against erp-sim: the stock report's figures, marks and branch, the
// article search, the stock-adjustment totals, the best sellers with their bars, failures with
// the error card over or instead of the body, an offline snapshot, and a CSV export read back.
#include "ui/sim_requests.h"
#include "ui/sim_context.h"
#include "components/reports/cache_badge.h"
#include "components/reports/report_export_bar.h"
#include "components/reports/report_filters.h"
#include "components/reports/report_header.h"
#include "components/reports/report_kpi.h"
#include "components/reports/share_bar_delegate.h"
#include "components/ui/data_table.h"
#include "components/ui/error_state.h"
#include "components/ui/input.h"
#include "components/ui/select.h"
#include "components/ui/theme_colors.h"
#include "core/app_context.h"
#include "features/reports/articles_report.h"
#include "features/reports/stock_adjustment_report.h"
#include "features/reports/stock_report.h"
#include "features/reports/trending_report.h"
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
#include <QIcon>
#include <QTableView>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace tdx;

namespace {

// Used both to seed the sim and to build the scopes and queries expected from the reports.
constexpr int kCentral = sim::demo::kCentralLocationId;
constexpr int kZona10 = sim::demo::kZona10LocationId;

using tdx::test::queriesTo;

// Puts a seeded record on today's date, as the machine's clock gives it. The reports open on the
// month to date, taken from the context's clock, so both have to give the same day for the record
// to fall in the range.
std::string todayAt(const char *time) { return QDate::currentDate().toString(Qt::ISODate).toStdString() + " " + time; }

// Runs each test as the admin, against its own sim, with a save dialog that answers from memory.
// The context owns that dialog and `saveDialog` only points at it, so it is good while `ctx`
// lives. A test seeds the sim first and opens the report afterwards, because a report reads when
// it opens.
struct StockReportsTest : test::SimAppTest {
    ThemedApp theme;
    test::FakeSaveDialog *saveDialog = nullptr;
    // The products of this test, in the catalog's (and so the stock report's) order.
    std::vector<int> products;

    void SetUp() override
    {
        // Comes first: the dialog and the login below both need the context it creates.
        SimAppTest::SetUp();
        saveDialog = test::install(ctx->host.saveDialog, std::make_unique<test::FakeSaveDialog>());
        login(sim::demo::kAdminUser);
    }

    // Returns only when the login has ended. It can also be called in the middle of a test to
    // change the user, as the test of failures does to become the cashier.
    void login(const char *user)
    {
        blockOn(ctx->auth->login(QString::fromLatin1(user), QString::fromLatin1(sim::demo::kPassword)));
    }

    // Four products of our own instead of the demo's catalog: low against its level (3 of 5),
    // the same stock with no level at all, below zero (−2 at 10), and plenty at the other branch.
    void ownCatalog()
    {
        // Must run before a report is opened. The stock is cleared along with the products, so no
        // demo figure gets into the totals, and the new ids are kept in the order of the specs for
        // the tests that sell these products.
        products = sim.withState([](sim::State &s) {
            s.products.clear();
            s.stock.clear();
            // The unit and the category are borrowed from the demo data, which stays in place; the
            // unit is the "Und" the cells show after a quantity.
            const int unit = s.units.front().id;
            const int category = s.categories.front().id;
            struct Spec {
                const char *name, *sku;
                double alert, price, stock;
                int location;
                bool noAlert;
            };
            // The tests count on this order for rows 0 to 3. The values are 60, 24, −20 and 546,
            // which add up to 610, and the units are 3 + 3 − 2 + 12 = 16.
            const Spec specs[] = {{"Aceite Ideal 1 L", "ACE-1L", 5, 20, 3, kCentral, false},
                                  {"Arroz Gallo Rojo", "ARR-GR", 0, 8, 3, kCentral, true},
                                  {"Azúcar Caña Real", "AZU-CR", 5, 10, -2, kCentral, false},
                                  {"Café molido 454 g", "CAF-454", 2, 45.5, 12, kZona10, false}};
            std::vector<int> ids;
            for (const Spec &spec : specs) {
                sim::SimProduct p;
                p.name = spec.name;
                p.sku = spec.sku;
                p.unitId = unit;
                p.categoryId = category;
                p.alertQuantity = spec.alert;
                sim::SimVariation v;
                v.subSku = spec.sku;
                v.sellPrice = spec.price;
                v.sellPriceIncTax = spec.price;
                p.variations = {v};
                // The ids are taken from the stored product, not from `p`. The reference is used
                // only within this turn of the loop, before another product is added.
                const sim::SimProduct &stored = s.addProduct(p);
                s.stock[{stored.variations[0].id, spec.location}] = spec.stock;
                // Having no level is recorded apart from the quantity, so it differs from a level
                // of 0. This is what keeps the second product from being marked low.
                if (spec.noAlert) s.productsWithoutAlert.insert(stored.id);
                ids.push_back(stored.id);
            }
            return ids;
        });
    }

    // The default width leaves room for the branch column, which a narrower window hides. The
    // caller owns the screen, which as a local of the test goes away before the fixture's context.
    template <typename Screen>
    std::unique_ptr<Screen> open(int width = 1280)
    {
        return test::openReport<Screen>(*ctx, QSize(width, 860));
    }

    static bool settled(const ReportPage &page) { return test::reportSettled(page); }

    static void chooseBranch(ReportPage &page, const char *name)
    {
        Select *branch = page.filterBar()->branchSelect();
        // The name must match the entry's text exactly: findText gives -1 otherwise, and that
        // would clear the choice. The change starts a new read, so callers wait for the new scope
        // before they look at figures.
        branch->setCurrentIndex(branch->findText(QString::fromUtf8(name)));
    }
};

QColor colourOf(const QAbstractItemModel &m, int row, int column)
{
    // Gives an invalid colour when the model sets none, which is how a test sees that a cell is
    // unmarked.
    return m.data(m.index(row, column), Qt::ForegroundRole).value<QColor>();
}

StockMark markOf(const QAbstractItemModel &m, int row)
{
    // The mark belongs to the row and is read from its first column, under a role of its own.
    return StockMark(m.data(m.index(row, 0), StockReportScreen::StockMarkRole).toInt());
}

} // namespace

TEST_F(StockReportsTest, StockReportFiguresMarksAndBranch)
{
    ownCatalog();
    auto report = open<StockReportScreen>();
    EXPECT_FALSE(report->filterBar()->showsRange());
    EXPECT_TRUE(report->filterBar()->showsBranch());
    EXPECT_EQ(report->source()->scope(), QStringLiteral("stock-report-all"));
    // With all branches chosen the parameter must be absent, not empty. The last query is the one
    // that counts, here and in the later checks.
    EXPECT_FALSE(queriesTo(sim, "/connector/api/product-stock-report").back().hasQueryItem(QStringLiteral("location_id")));
    EXPECT_EQ(report->header()->subtitle(), QStringLiteral("4 artículos"));

    // 3 × 20 + 3 × 8 − 2 × 10 + 12 × 45.50: the negative stock takes its 20 off.
    EXPECT_EQ(report->kpi(QStringLiteral("Valor de inventario"))->valueText(), QStringLiteral("Q 610.00"));
    EXPECT_EQ(report->kpi(QStringLiteral("Unidades en stock"))->valueText(), QStringLiteral("16"));
    // The same two cards are read again after the change of branch, so they have to be updated in
    // place.
    ReportKpi *low = report->kpi(QStringLiteral("Stock bajo"));
    ReportKpi *out = report->kpi(QStringLiteral("Agotados"));
    // Only the first product is low, with 3 against a level of 5. The third is under its level
    // too, but at −2 it counts as sold out and not as low as well; the fourth has 12 against 2.
    EXPECT_EQ(low->valueText(), QStringLiteral("1")) << "the row without its own level is not low";
    EXPECT_EQ(low->tone(), ReportKpi::Tone::Warning);
    EXPECT_EQ(out->valueText(), QStringLiteral("1"));
    EXPECT_EQ(out->tone(), ReportKpi::Tone::Danger);

    // The columns are product, SKU, branch, stock, price and value, numbered from 0. The colour is
    // looked for in column 3, the stock.
    const auto &m = *report->model();
    ASSERT_EQ(m.rowCount(), 4);
    const QColor amber = theme::toneColors(theme::Tone::Warning).text, red = theme::toneColors(theme::Tone::Danger).text;
    EXPECT_EQ(report->cellText(0, 0), QStringLiteral("Aceite Ideal 1 L"));
    EXPECT_EQ(markOf(m, 0), StockMark::Low);
    EXPECT_EQ(colourOf(m, 0, 3), amber);
    EXPECT_EQ(report->cellText(0, 3), QStringLiteral("3 Und"));
    EXPECT_EQ(markOf(m, 1), StockMark::None);
    EXPECT_FALSE(colourOf(m, 1, 3).isValid());
    EXPECT_EQ(markOf(m, 2), StockMark::SoldOut);
    EXPECT_EQ(colourOf(m, 2, 3), red);
    EXPECT_EQ(report->cellText(2, 3), QStringLiteral("-2 Und"));
    EXPECT_EQ(report->cellText(2, 5), QStringLiteral("Q -20.00"));
    EXPECT_EQ(report->cellText(3, 2), QStringLiteral("Sucursal Zona 10"));
    EXPECT_EQ(report->cellText(3, 4), QStringLiteral("Q 45.50"));
    shoot(*report, QStringLiteral("reports-stock"));

    // One branch: its rows only, and its name in the subtitle.
    chooseBranch(*report, "Sucursal Zona 10");
    // Both conditions are needed: "settled" alone could be met by the rows already there, before
    // the new read starts. The scope shows that the report has moved to the other branch.
    WAIT_TRUE(settled(*report) && report->source()->scope() == QStringLiteral("stock-report-%1").arg(kZona10));
    EXPECT_EQ(queriesTo(sim, "/connector/api/product-stock-report").back().queryItemValue(QStringLiteral("location_id")),
              QString::number(kZona10));
    EXPECT_EQ(report->header()->subtitle(), QStringLiteral("1 artículos · Sucursal Zona 10"));
    EXPECT_EQ(out->valueText(), QStringLiteral("0"));
    // At zero the card also drops its red tone, so the colour follows the figure and isn't fixed
    // to the card.
    EXPECT_EQ(out->tone(), ReportKpi::Tone::None);
    // Only the fourth product is at this branch: 12 × 45.50 = 546.
    EXPECT_EQ(report->kpi(QStringLiteral("Valor de inventario"))->valueText(), QStringLiteral("Q 546.00"));

    // A narrow window drops the branch column before the price.
    QTableView *view = report->table()->view();
    report->resize(900, 860);
    WAIT_TRUE(view->isColumnHidden(2));
    EXPECT_FALSE(view->isColumnHidden(4));
}

TEST_F(StockReportsTest, ArticleSearchIgnoresCaseAndTheSubtitleCountsWhatIsShown)
{
    ownCatalog();
    auto report = open<ArticlesReportScreen>();
    EXPECT_EQ(report->source()->scope(), QStringLiteral("articles-all"));
    EXPECT_EQ(report->header()->subtitle(), QStringLiteral("4 artículos"));
    Input *search = report->searchField();
    EXPECT_EQ(search->placeholderText(), QStringLiteral("Buscar producto o SKU…"));
    // Between the cached pill and the branch choice.
    EXPECT_LT(search->geometry().x(), report->filterBar()->geometry().x());

    // Typed in lower case against the SKU "CAF-454", and checked at once: the filter works on the
    // rows already read, with no request to wait for. The hyphen makes the SKU the only possible
    // match, as the product's name has none.
    QTest::keyClicks(search, QStringLiteral("caf-"));
    ASSERT_EQ(report->model()->rowCount(), 1);
    EXPECT_EQ(report->cellText(0, 1), QStringLiteral("CAF-454"));
    EXPECT_EQ(report->header()->subtitle(), QStringLiteral("1 artículos"));
    EXPECT_EQ(report->cellText(0, 4), QStringLiteral("Q 45.50"));
    EXPECT_EQ(report->cellText(0, 5), QStringLiteral("12"));

    // The spaces around the text are dropped. Taken literally, "  a " would match nothing, while a
    // plain "a" is found in each of the four products.
    search->setText(QStringLiteral("  a "));
    EXPECT_EQ(report->model()->rowCount(), 4);
    search->setText(QStringLiteral("yogur"));
    EXPECT_EQ(report->table()->state(), DataTable::State::Empty);
    EXPECT_EQ(report->table()->emptyLabel(), QStringLiteral("Sin artículos para mostrar."));
    EXPECT_EQ(report->header()->subtitle(), QStringLiteral("0 artículos"));

    // A new branch keeps the search and applies it to the new rows.
    search->setText(QStringLiteral("az"));
    chooseBranch(*report, "Sucursal Central");
    WAIT_TRUE(settled(*report) && report->source()->scope() == QStringLiteral("articles-%1").arg(kCentral));
    ASSERT_EQ(report->model()->rowCount(), 1);
    EXPECT_EQ(report->cellText(0, 0), QStringLiteral("Azúcar Caña Real"));
    EXPECT_EQ(report->cellText(0, 5), QStringLiteral("-2"));
    shoot(*report, QStringLiteral("reports-articles"));
}

TEST_F(StockReportsTest, StockAdjustmentTotalsOfTheRangeAndBranch)
{
    sim.withState([](sim::State &s) {
        s.stockAdjustments.clear();
        // Makes a move with a single line whose other numbers are ones, so the move is worth
        // exactly `amount`.
        const auto move = [](int id, int location, const char *type, std::string date, double amount, double recovered) {
            sim::SimStockMove m;
            m.id = id;
            m.locationId = location;
            m.adjustmentType = type;
            m.transactionDate = std::move(date);
            m.totalAmountRecovered = recovered;
            m.lines.push_back({1, 1, 1, amount});
            return m;
        };
        s.stockAdjustments.push_back(move(1, kCentral, "normal", todayAt("09:00:00"), 100, 10));
        s.stockAdjustments.push_back(move(2, kZona10, "abnormal", todayAt("10:00:00"), 40, 0));
        // A move without a type counts in the total but in neither of the two kinds: 100 + 40 + 5
        // = 145, beside 100 normal and 40 abnormal.
        s.stockAdjustments.push_back(move(3, kCentral, "", todayAt("11:00:00"), 5, 0));
        // Far outside the range, with amounts large enough to stand out: if the dates were
        // ignored, the total would be 1145 and the recovered amount 510.
        s.stockAdjustments.push_back(move(4, kCentral, "normal", "2001-01-01 10:00:00", 1000, 500));
    });
    auto report = open<StockAdjustmentReportScreen>();
    const DateRange month = monthToDate(localDate(*ctx->clock));
    // The scope carries both dates and the branch, so each combination is kept apart from the
    // others. The same dates must also go out in the request, which is checked next.
    EXPECT_EQ(report->source()->scope(), QStringLiteral("stock-adj-%1-%2-all").arg(month.start, month.end));
    EXPECT_TRUE(report->filterBar()->showsRange());
    const QUrlQuery sent = queriesTo(sim, "/connector/api/stock-adjustment-report").back();
    EXPECT_EQ(sent.queryItemValue(QStringLiteral("start_date")), month.start);
    EXPECT_EQ(sent.queryItemValue(QStringLiteral("end_date")), month.end);

    const auto kpi = [&](const char *label) { return report->kpi(QString::fromUtf8(label)); };
    EXPECT_EQ(kpi("Ajuste total")->valueText(), QStringLiteral("Q 145.00"));
    EXPECT_EQ(kpi("Total recuperado")->valueText(), QStringLiteral("Q 10.00"));
    EXPECT_EQ(kpi("Total recuperado")->tone(), ReportKpi::Tone::Success);
    EXPECT_EQ(kpi("Ajuste normal")->valueText(), QStringLiteral("Q 100.00"));
    EXPECT_EQ(kpi("Ajuste anormal")->valueText(), QStringLiteral("Q 40.00"));
    EXPECT_EQ(kpi("Ajuste anormal")->tone(), ReportKpi::Tone::Danger);
    shoot(*report, QStringLiteral("reports-stock-adjustment"));

    chooseBranch(*report, "Sucursal Zona 10");
    WAIT_TRUE(settled(*report) && report->source()->scope().endsWith(QStringLiteral("-%1").arg(kZona10)));
    // Only the abnormal move of 40 belongs to this branch, so the normal figure must fall to zero
    // and not keep its earlier 100.
    EXPECT_EQ(kpi("Ajuste total")->valueText(), QStringLiteral("Q 40.00"));
    EXPECT_EQ(kpi("Ajuste normal")->valueText(), QStringLiteral("Q 0.00"));
}

TEST_F(StockReportsTest, TrendingListsTheBestSellersWithProportionalBars)
{
    ownCatalog();
    // Uses the ids in `products`, so ownCatalog() has to run first. The demo's sales are removed,
    // which leaves the five below as the only ones that can reach the report.
    sim.withState([this](sim::State &s) {
        s.sales.clear();
        const auto sale = [&s](int location, std::string date, int product, double qty, int quotation = 0) {
            sim::SimSale x;
            // Takes the id from the sim's own counter and moves it on, so a sale added later can't
            // get the same one.
            x.id = s.nextSaleId++;
            x.locationId = location;
            x.contactId = s.contacts.front().id;
            x.createdBy = sim::demo::kAdminId;
            x.transactionDate = std::move(date);
            x.status = "final";
            x.isQuotation = quotation;
            const sim::SimProduct &p = *s.productById(product);
            x.lines.push_back({p.id, p.variations.front().id, qty, 10});
            s.sales.push_back(x);
        };
        // Over both branches the third product sells 40 and the first 6 + 4 = 10. The other two
        // products have only the quotation and the old sale, so two rows are expected; their large
        // quantities would put them on top if they were counted.
        sale(kCentral, todayAt("09:00:00"), products[2], 40);
        sale(kCentral, todayAt("09:30:00"), products[0], 6);
        sale(kZona10, todayAt("10:00:00"), products[0], 4);
        sale(kCentral, todayAt("11:00:00"), products[1], 500, 1);   // a quotation sells nothing
        sale(kCentral, "2001-01-01 10:00:00", products[3], 900);   // long before the range
    });
    auto report = open<TrendingReportScreen>();
    const QUrlQuery sent = queriesTo(sim, "/connector/api/trending-products-report").back();
    EXPECT_EQ(sent.queryItemValue(QStringLiteral("limit")), QStringLiteral("25"));
    const DateRange month = monthToDate(localDate(*ctx->clock));
    EXPECT_EQ(report->source()->scope(), QStringLiteral("trending-%1-%2-all").arg(month.start, month.end));

    ASSERT_EQ(report->model()->rowCount(), 2);
    EXPECT_EQ(report->cellText(0, 0), QStringLiteral("1"));
    EXPECT_EQ(report->cellText(0, 1), QStringLiteral("Azúcar Caña Real"));
    EXPECT_EQ(report->cellText(0, 2), QStringLiteral("AZU-CR"));
    EXPECT_EQ(report->cellText(0, 3), QStringLiteral("40 Und"));
    EXPECT_EQ(report->cellText(1, 0), QStringLiteral("2"));
    EXPECT_EQ(report->cellText(1, 3), QStringLiteral("10 Und"));

    // The bars, as the delegate lays them out in the cells on screen: full and a quarter.
    QTableView *view = report->table()->view();
    // The cast gives null when the column has no delegate of its own or one of another class, so
    // the check below also shows that the table accepted the bars.
    auto *bars = qobject_cast<ShareBarDelegate *>(view->itemDelegateForColumn(TrendingReportScreen::kUnitsColumn));
    ASSERT_TRUE(bars) << "the table kept its own figure delegate on the bar column";
    // Asks the delegate for the same rectangles it would paint, the track first and the bar
    // second, with the cell's place on screen as the option's rect. The font is set by hand
    // because initFrom fills in the font metrics but not the font.
    const auto geometry = [&](int row) {
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.font = view->font();
        const QModelIndex index = report->model()->index(row, TrendingReportScreen::kUnitsColumn);
        option.rect = view->visualRect(index);
        return std::pair(bars->trackRect(option, index), bars->barRect(option, index));
    };
    const auto [track0, bar0] = geometry(0);
    const auto [track1, bar1] = geometry(1);
    // On a very narrow track, a quarter and a full bar would be too close for the checks below to
    // tell apart.
    ASSERT_GT(track0.width(), 40) << "room for the track";
    EXPECT_EQ(bar0, track0);
    EXPECT_EQ(track1.left(), track0.left()) << "the bars of a column line up";
    EXPECT_EQ(bar1.left(), track1.left());
    // 10 units against the leader's 40 is a quarter of the track. Half a pixel is allowed because
    // the bar's width is a whole number of pixels.
    EXPECT_NEAR(bar1.width(), track1.width() / 4.0, 0.5);
    EXPECT_TRUE(view->visualRect(report->model()->index(0, TrendingReportScreen::kUnitsColumn)).contains(track0));
    shoot(*report, QStringLiteral("reports-trending"));

    // One branch; and a range without sales says so.
    chooseBranch(*report, "Sucursal Zona 10");
    WAIT_TRUE(settled(*report) && report->source()->scope().endsWith(QStringLiteral("-%1").arg(kZona10)));
    ASSERT_EQ(report->model()->rowCount(), 1);
    EXPECT_EQ(report->cellText(0, 3), QStringLiteral("4 Und"));
    // The bars are scaled to the largest row shown, not to a fixed amount: 4 units fill the track
    // here, although 10 filled only a quarter of it before.
    EXPECT_EQ(geometry(0).second, geometry(0).first) << "the only row is the largest";
    // The seeded sales are from today and from 2001, so last year has none. The preset is chosen
    // by its visible text and checked by its key.
    report->filterBar()->presetSelect()->setCurrentIndex(report->filterBar()->presetSelect()->findText(QStringLiteral("Año pasado")));
    WAIT_TRUE(settled(*report) && report->filters()->preset() == QStringLiteral("lastYear"));
    EXPECT_EQ(report->table()->state(), DataTable::State::Empty);
    EXPECT_EQ(report->table()->emptyLabel(), QStringLiteral("Sin ventas en el periodo."));
}

TEST_F(StockReportsTest, FailuresShowTheErrorCardOverTheBodyOrInItsPlace)
{
    // Stock report: the card above a body of zero figures and no rows.
    sim.addFault(sim::Fault::reply("/connector/api/product-stock-report", 500, R"({"message":"boom"})"));
    auto stock = open<StockReportScreen>();
    ASSERT_TRUE(stock->showsError());
    // The sentence is put together from the status and the "message" of the server's answer.
    EXPECT_EQ(stock->errorState()->text(), QStringLiteral("Error del servidor (HTTP 500: boom)."));
    EXPECT_TRUE(stock->showsBody());
    EXPECT_EQ(stock->kpi(QStringLiteral("Valor de inventario"))->valueText(), QStringLiteral("Q 0.00"));
    // A failure must also end the cards' loading state; a zero that still shows as loading would
    // look like a read under way.
    EXPECT_FALSE(stock->kpi(QStringLiteral("Agotados"))->isLoading());
    EXPECT_EQ(stock->table()->state(), DataTable::State::Empty);

    // Article list: the card instead of the table; the retry reads again.
    auto articles = open<ArticlesReportScreen>();
    ASSERT_TRUE(articles->showsError());
    EXPECT_FALSE(articles->showsBody());
    sim.clearFaults();
    articles->errorState()->retryButton()->click();
    WAIT_TRUE(settled(*articles) && !articles->showsError());
    EXPECT_TRUE(articles->showsBody());
    // This test doesn't call ownCatalog, so the rows are those of the demo's catalogue and only
    // their presence is checked.
    EXPECT_GT(articles->model()->rowCount(), 0);

    // A cashier may see neither the adjustments nor the best sellers.
    login(sim::demo::kCashierUser);
    auto adjustments = open<StockAdjustmentReportScreen>();
    ASSERT_TRUE(adjustments->showsError());
    EXPECT_EQ(adjustments->errorState()->text(), QStringLiteral("Tu usuario no tiene permiso para esta sección."));
    EXPECT_TRUE(adjustments->showsBody());
    EXPECT_EQ(adjustments->kpi(QStringLiteral("Ajuste total"))->valueText(), QStringLiteral("Q 0.00"));
    auto trending = open<TrendingReportScreen>();
    ASSERT_TRUE(trending->showsError());
    EXPECT_FALSE(trending->showsBody());
    shoot(*trending, QStringLiteral("reports-trending-refused"));
}

TEST_F(StockReportsTest, OfflineShowsTheSnapshotOfTheSameBranch)
{
    ownCatalog();
    // Opened and closed only to leave a snapshot behind. Clearing the query client then drops the
    // answer held in memory, so the next screen has to try the server and, when that fails, fall
    // back on the snapshot.
    open<StockReportScreen>().reset();
    ctx->queryClient->clear();

    // Added only after the first read has succeeded, since otherwise there would be no snapshot.
    // The connection is cut without an answer.
    sim.addFault(sim::Fault::drop("/connector/api/product-stock-report"));
    auto cached = open<StockReportScreen>();
    EXPECT_FALSE(cached->showsError());
    EXPECT_TRUE(cached->cacheBadge()->isVisible());
    EXPECT_EQ(cached->cacheBadge()->text(), QStringLiteral("En caché"));
    EXPECT_EQ(cached->kpi(QStringLiteral("Valor de inventario"))->valueText(), QStringLiteral("Q 610.00"));
    EXPECT_EQ(cached->model()->rowCount(), 4);
    shoot(*cached, QStringLiteral("reports-stock-cached"));

    // A branch never read has nothing to fall back on.
    chooseBranch(*cached, "Sucursal Central");
    WAIT_TRUE(settled(*cached) && cached->showsError());
    EXPECT_EQ(cached->errorState()->text(), QStringLiteral("No se pudo conectar con el servidor."));
    EXPECT_FALSE(cached->cacheBadge()->isVisible());
    EXPECT_EQ(cached->model()->rowCount(), 0);
}

TEST_F(StockReportsTest, StockReportExportsItsFiguresAndRowsAsCsv)
{
    ownCatalog();
    auto report = open<StockReportScreen>();
    const QString path = dir.path() + QStringLiteral("/stock");
    // The answer has no extension on purpose: the export adds ".csv" and returns the path it
    // really wrote to, inside the test's temporary folder.
    saveDialog->answer = path;
    const std::optional<QString> written = blockOn(report->exportBar()->exportCsv());
    ASSERT_EQ(written, path + QStringLiteral(".csv"));
    EXPECT_TRUE(saveDialog->asked.back().suggestedName.startsWith(QStringLiteral("informe-de-stock-")));
    QFile csv(*written);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The first three bytes stand ahead of the title and are cut off before the text is decoded.
    // Lines end in CR LF, so splitting on LF alone would leave a CR at the end of each and no line
    // would match.
    const QStringList lines = QString::fromUtf8(csv.readAll().mid(3)).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines[0], QStringLiteral("Informe de stock"));
    // In the file the figures are bare, without the currency or the unit the cells show: "Q
    // -20.00" becomes -20.00 and "-2 Und" becomes -2. The lines are looked for anywhere, so their
    // order isn't checked.
    for (const char *expected : {"Valor de inventario,610.00", "Unidades en stock,16", "Stock bajo,1", "Agotados,1",
                                 "Producto,SKU,Ubicación,Stock,Precio,Valor",
                                 "Azúcar Caña Real,AZU-CR,Sucursal Central,-2,10.00,-20.00",
                                 "Café molido 454 g,CAF-454,Sucursal Zona 10,12,45.50,546.00"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(expected))) << expected << "\n" << lines.join('\n').toStdString();
}
