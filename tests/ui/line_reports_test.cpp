// The four paged reports of product lines and payments against erp-sim: their columns and rows,
// payment-method labels and refunds, the pager and the branch, narrow windows, failures, offline
// pages and the export of the page on screen.
#include "ui/sim_requests.h"
#include "ui/sim_context.h"
#include "components/reports/cache_badge.h"
#include "components/reports/report_export_bar.h"
#include "components/reports/report_filters.h"
#include "components/reports/report_header.h"
#include "components/ui/data_table.h"
#include "components/ui/error_state.h"
#include "components/ui/paginator.h"
#include "components/ui/select.h"
#include "components/ui/theme_colors.h"
#include "core/app_context.h"
#include "features/reports/line_reports.h"
#include "core/modules/module_registry.h"
#include "lib/query_client.h"
#include "lib/report_export.h"
#include "sim/erp_sim.h"
#include "sim/fault.h"
#include "sim/seed.h"
#include "sim/transaction_wire.h"
#include "support/fake_host.h"
#include "support/wait.h"
#include "ui/themed.h"

#include <QColor>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QScrollArea>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace tdx;

namespace {

using tdx::test::queriesTo;

// What the fixture put in the sim, as the reports should show it.
struct Arranged {
    // Filled by arrange() from the sim's own records, so the expected rows follow the seed data
    // instead of repeating its names.
    QString productName, unit, supplierName, customerName;
};

struct LineReportsTest : test::SimAppTest {
    ThemedApp theme;
    // Borrowed: the context's host owns the fake, and tests use this pointer to set its answer and
    // read what it was asked.
    test::FakeSaveDialog *saveDialog = nullptr;
    Arranged arranged;
    QString today;  // dd/mm/yyyy

    // The order matters: the base prepares the context used from the next line on, and the login
    // has finished before a test opens a report. The arranged records go in last, still ahead of
    // the first read.
    void SetUp() override
    {
        SimAppTest::SetUp();
        saveDialog = test::install(ctx->host.saveDialog, std::make_unique<test::FakeSaveDialog>());
        blockOn(ctx->auth->login(QString::fromLatin1(sim::demo::kAdminUser), QString::fromLatin1(sim::demo::kPassword)));
        const QString iso = tdx::today(*ctx->clock);
        // Cuts the ISO date apart: "2024-05-07" gives "07", "05" and "2024", joined as
        // "07/05/2024".
        today = iso.mid(8, 2) + QLatin1Char('/') + iso.mid(5, 2) + QLatin1Char('/') + iso.left(4);
        arrange();
    }

    // Late today, so these come first in the newest-first lists: a purchase of a fractional
    // quantity paid with a custom method, and a sale paid by card, by a method the program does
    // not know and by none, which handed back change (the refund row).
    void arrange()
    {
        sim.withState([&](sim::State &s) {
            // Zero stands for "not found yet", so the first match of each kind is kept.
            int supplier = 0, customer = 0;
            for (const auto &c : s.contacts) {
                const std::string type = c.record.value("type", std::string());
                if (type == "supplier" && !supplier) supplier = c.id;
                // A missing first name and a null one both read as null here, and such customers
                // are passed over.
                if (type == "customer" && !customer && !c.record.value("first_name", sim::Json()).is_null()) customer = c.id;
            }
            // Points into the sim's product list. It stays valid below because only purchases and
            // sales are added, never products.
            const sim::SimProduct *product = nullptr;
            for (const auto &p : s.products)
                if (p.enableStock && s.unitById(p.unitId)) {
                    product = &p;
                    break;
                }
            // Stops here if the seed lacks one of the three, before the product pointer is
            // followed.
            ASSERT_TRUE(supplier && customer && product);
            arranged.productName = QString::fromStdString(product->name);
            arranged.unit = QString::fromStdString(s.unitById(product->unitId)->shortName);
            arranged.supplierName = QString::fromStdString(sim::contactJson(s, supplier).value("name", std::string()));
            arranged.customerName = QString::fromStdString(sim::contactJson(s, customer).value("name", std::string()));
            const int productId = product->id, variationId = product->variations.front().id;

            sim::SimPurchase pu;
            // Purchases and sales draw their ids from the same counter, so the two never share
            // one.
            pu.id = s.nextSaleId++;
            pu.refNo = "OC-PRUEBA";
            pu.locationId = sim::demo::kCentralLocationId;
            pu.contactId = supplier;
            // Zero days ago is today. The sale follows five minutes later, and both are later than
            // the 00:30 sales of addSales(), which keeps them on top.
            pu.transactionDate = sim::daysAgoAt(0, "23:50:00");
            pu.status = "received";
            // 1250.5 units at 10 make a subtotal of 12,505. The quantity tests both the thousands
            // separator and a fraction.
            pu.lines.push_back({productId, variationId, 1250.5, 10, 0, "", ""});
            pu.payments.push_back({s.nextPaymentId++, 100, "custom_pay_3", std::nullopt, pu.transactionDate, ""});
            s.purchases.push_back(pu);

            sim::SimSale sale;
            sale.id = s.nextSaleId++;
            sale.invoiceNo = "FAC-PRUEBA";
            sale.locationId = sim::demo::kCentralLocationId;
            sale.contactId = customer;
            sale.transactionDate = sim::daysAgoAt(0, "23:55:00");
            sale.status = "final";
            sale.lines.push_back({productId, variationId, 3, 25});
            // The payments add up to 79.50 for a sale of 3 × 25 = 75, which leaves the 4.50 of
            // change set below. Their order matters, as the report is expected to list them from
            // the last to the first.
            for (const auto &[amount, method] : std::vector<std::pair<double, std::string>>{{50, "card"}, {20, ""}, {9.5, "cripto"}})
                sale.payments.push_back({s.nextPaymentId++, amount, method, std::nullopt, sale.transactionDate, ""});
            // There is no payment record for the change; the sell-payment report is expected to
            // show this amount as a row of its own.
            sale.changeReturn = 4.5;
            s.sales.push_back(sale);
        });
    }

    // `count` one-line sales at a branch earlier today, each paid in cash.
    void addSales(int count, int locationId)
    {
        sim.withState([&](sim::State &s) {
            const sim::SimProduct &p = s.products.front();
            for (int i = 0; i < count; ++i) {
                sim::SimSale sale;
                sale.id = s.nextSaleId++;
                sale.invoiceNo = "FAC-" + std::to_string(sale.id);
                sale.locationId = locationId;
                // Just after midnight, so these rows sort below the arranged sale of 23:55.
                sale.transactionDate = sim::daysAgoAt(0, "00:30:00");
                sale.status = "final";
                // One line per sale, so `count` sales add exactly `count` rows to the product-sell
                // report.
                sale.lines.push_back({p.id, p.variations.front().id, 1, 5});
                s.sales.push_back(sale);
            }
        });
    }

    // A report in a scrolling window of `width`, as the shell shows it (the window, not the
    // report, decides which columns fit), once its first read has settled.
    struct Shown {
        // Owns the report through setWidget(), so the pointer below is good only as long as this
        // window lives.
        std::unique_ptr<QScrollArea> window;
        LineReport *report = nullptr;
        // The operators let a test use the result like a pointer to the report, and `explicit
        // operator bool` is false when open() could not make one.
        LineReport *operator->() const { return report; }
        LineReport &operator*() const { return *report; }
        explicit operator bool() const { return report != nullptr; }
    };

    // Makes the page through the module registry, shows it at the given width and runs the event
    // loop until its first read ends. On failure the result is empty, so callers check it before
    // use.
    Shown open(const QString &slug, int width = 1200)
    {
        Shown shown;
        const ReportEntry *entry = ctx->modules->report(slug);
        EXPECT_TRUE(entry && entry->make) << slug.toStdString();
        // EXPECT_TRUE records a failure but goes on, so this return is what keeps a missing maker
        // from being called.
        if (!entry || !entry->make) return shown;
        // Made without a parent. The scroll area takes ownership further down, before the early
        // return for a wrong type, so the page is deleted in that case too.
        QWidget *made = entry->make(*ctx, nullptr);
        shown.report = qobject_cast<LineReport *>(made);
        EXPECT_TRUE(shown.report) << "not a line report: " << slug.toStdString();
        shown.window = std::make_unique<QScrollArea>();
        shown.window->setWidgetResizable(true);
        // A frame would take some pixels from the width under test.
        shown.window->setFrameShape(QFrame::NoFrame);
        shown.window->setWidget(made);
        if (!shown.report) return shown;
        // The size is set before the window is shown, so the first layout already has the tested
        // width.
        shown.window->resize(width, 820);
        shown.window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(shown.window.get()));
        // Catches a window that could not take the requested width, for instance because its
        // minimum size is larger; the column checks would then be about another width.
        EXPECT_EQ(shown.window->width(), width);
        EXPECT_TRUE(QTest::qWaitFor([&] { return settled(*shown.report); }, 8000)) << "the report never settled";
        return shown;
    }

    // True once a read has ended with data or an error. Data on screen that is still being fetched
    // again doesn't count, and neither does a page whose query has no result object yet.
    static bool settled(const ReportPage &page)
    {
        const OfflineQuery *q = page.source()->result();
        return q && !q->isFetching() && (q->hasData() || q->isError());
    }

    // Reads the model, so columns that the view hides are included.
    static QStringList headers(const LineReport &r)
    {
        QStringList out;
        for (int c = 0; c < r.model()->columnCount(); ++c) out << r.model()->headerData(c, Qt::Horizontal).toString();
        return out;
    }

    static QStringList rowTexts(const LineReport &r, int row)
    {
        QStringList out;
        for (int c = 0; c < r.model()->columnCount(); ++c) out << r.cellText(row, c);
        return out;
    }
};

} // namespace

TEST_F(LineReportsTest, EachReportShowsItsColumnsAndTheNewestRowFirst)
{
    struct Case {
        const char *slug;
        const char *title;
        QStringList headers;
        // A function of the fixture, because the date and the names come from the clock and the
        // sim when the test runs.
        std::function<QStringList(const LineReportsTest &)> firstRow;
        const char *emptyLabel;
    };
    const std::vector<Case> cases = {
        {"product-purchase", "Informe de compra del producto",
         {"Fecha", "Producto", "Ref.", "Proveedor", "Cantidad", "Precio unit.", "Subtotal"},
         [](const LineReportsTest &t) {
             // The quantity keeps only the decimals it has, while money has two: 1,250.5 × 10.00 =
             // 12,505.00.
             return QStringList{t.today, t.arranged.productName, "OC-PRUEBA", t.arranged.supplierName,
                                "1,250.5 " + t.arranged.unit, "Q 10.00", "Q 12,505.00"};
         },
         "Sin compras de productos en el periodo."},
        {"product-sell", "Informe de venta del producto",
         {"Fecha", "Producto", "Factura", "Cliente", "Cantidad", "Precio unit.", "Subtotal"},
         [](const LineReportsTest &t) {
             return QStringList{t.today, t.arranged.productName, "FAC-PRUEBA", t.arranged.customerName,
                                "3 " + t.arranged.unit, "Q 25.00", "Q 75.00"};
         },
         "Sin ventas de productos en el periodo."},
        {"purchase-payment", "Informe de pago de compra", {"Fecha", "Ref. compra", "Proveedor", "Método", "Monto"},
         [](const LineReportsTest &t) {
             // Payment rows carry the time as well as the date, unlike the product lines above.
             return QStringList{t.today + " 23:50", "OC-PRUEBA", t.arranged.supplierName, "Pago personalizado 3", "Q 100.00"};
         },
         "Sin pagos de compra en el periodo."},
        {"sell-payment", "Informe de pago de ventas", {"Fecha", "Factura", "Cliente", "Método", "Monto"},
         [](const LineReportsTest &t) {
             // The change row comes before the sale's three payments.
             return QStringList{t.today + " 23:55", "FAC-PRUEBA", t.arranged.customerName, "Efectivo", "Q 4.50 (devuelto)"};
         },
         "Sin pagos de ventas en el periodo."},
    };
    const QString month = monthToDate(localDate(*ctx->clock)).start;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.slug);
        const QString slug = QString::fromLatin1(c.slug);
        // Drops the requests of the login and of earlier cases, so the count below covers this
        // report alone.
        sim.clearRequests();
        auto report = open(slug);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->header()->title(), QString::fromUtf8(c.title));
        EXPECT_FALSE(report->showsError());
        EXPECT_EQ(headers(*report), c.headers);
        ASSERT_EQ(report->table()->state(), DataTable::State::Rows);
        EXPECT_EQ(rowTexts(*report, 0), c.firstRow(*this));
        EXPECT_EQ(report->table()->emptyLabel(), QString::fromUtf8(c.emptyLabel));
        ASSERT_TRUE(report->paginator());
        EXPECT_FALSE(report->paginator()->isHidden());
        // The scope joins slug, first day, last day, branch and page, as in
        // "product-sell-2024-05-01-2024-05-07-all-p1"; "all" means no branch is chosen.
        EXPECT_EQ(report->source()->scope(), QStringLiteral("%1-%2-%3-all-p1").arg(slug, month, tdx::today(*ctx->clock)));
        const auto sent = queriesTo(sim, "/connector/api/" + std::string(c.slug) + "-report");
        // Opening a report must ask for its page once, not once for each filter that gets its
        // starting value.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].queryItemValue(QStringLiteral("start_date")), month);
        EXPECT_EQ(sent[0].queryItemValue(QStringLiteral("page")), QStringLiteral("1"));
        // The page size is left to the server.
        EXPECT_FALSE(sent[0].hasQueryItem(QStringLiteral("per_page")));
        if (slug == QStringLiteral("product-sell")) shoot(*report, QStringLiteral("reports-product-sell"));
    }

    // A range with nothing in it: each report's own line, and no pager.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.slug);
        auto report = open(QString::fromLatin1(c.slug));
        ASSERT_TRUE(report);
        report->filters()->setPreset(QStringLiteral("custom"));
        report->filters()->setCustomStart(QStringLiteral("2001-01-01"));
        report->filters()->setCustomEnd(QStringLiteral("2001-01-31"));
        // Right after the edits the old result can still count as settled, so the scope is checked
        // too. The end date is set last, so finding it there means the whole range has arrived.
        WAIT_TRUE(settled(*report) && report->source()->scope().contains(QStringLiteral("-2001-01-31-")));
        EXPECT_EQ(report->table()->state(), DataTable::State::Empty);
        EXPECT_TRUE(report->paginator()->isHidden());
    }
}

TEST_F(LineReportsTest, MethodLabelsAndTheRefundRow)
{
    auto report = open(QStringLiteral("sell-payment"));
    ASSERT_TRUE(report);
    // Four rows are read below: the change and the three payments of the arranged sale.
    ASSERT_GE(report->model()->rowCount(), 4);
    // Column positions in the order Fecha, Factura, Cliente, Método, Monto.
    constexpr int method = 3, amount = 4;
    // Newest first: the change handed back, then the payments from the last one taken.
    const std::vector<std::pair<QString, QString>> expected = {
        {"Efectivo", "Q 4.50 (devuelto)"}, {"cripto", "Q 9.50"}, {"—", "Q 20.00"}, {"Tarjeta", "Q 50.00"}};
    // Taken from the theme, so the test follows a change of palette.
    const QColor red = theme::toneColors(theme::Tone::Danger).text;
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(report->cellText(row, method), expected[std::size_t(row)].first);
        EXPECT_EQ(report->cellText(row, amount), expected[std::size_t(row)].second);
        // An invalid value means the model sets no colour and the view paints the text with its
        // own.
        const QVariant fg = report->model()->data(report->model()->index(row, amount), Qt::ForegroundRole);
        if (row == 0) EXPECT_EQ(fg.value<QColor>(), red) << "a refund's amount is red";
        else EXPECT_FALSE(fg.isValid()) << "a payment keeps the table's colour";
        EXPECT_FALSE(report->model()->data(report->model()->index(row, method), Qt::ForegroundRole).isValid());
    }

    // The red is what the screen paints: pixels of the refund's amount cell.
    QTableView *view = report->table()->view();
    // visualRect() is in viewport coordinates, so the picture is taken from the viewport and not
    // from the whole view.
    const QRect cell = view->visualRect(report->model()->index(0, amount));
    const QImage picture = view->viewport()->grab(cell).toImage();
    int reddish = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // White has high green and blue and dark text has low red, so neither is counted. The
            // limits leave room for the blended edges of red letters.
            if (c.red() > 200 && c.green() < 170 && c.blue() < 170) ++reddish;
        }
    EXPECT_GT(reddish, 10);
    shoot(*report, QStringLiteral("reports-sell-payment"));
}

TEST_F(LineReportsTest, PageTwoThenAnotherBranchLoadsPageOneOfThatBranch)
{
    // With the sale at the other branch and the arranged one this makes 30 + 1 + 1 = 32 rows,
    // enough for a second page at 25 a page.
    addSales(30, sim::demo::kCentralLocationId);
    addSales(1, sim::demo::kZona10LocationId);
    sim.clearRequests();
    auto report = open(QStringLiteral("product-sell"));
    ASSERT_TRUE(report);
    Paginator *pager = report->paginator();
    // 32 lines in the month: the arranged sale's and 31 more.
    EXPECT_EQ(pager->rangeText(), QStringLiteral("1–25 de 32"));
    EXPECT_EQ(pager->pagesText(), QStringLiteral("1 / 2"));
    EXPECT_EQ(report->model()->rowCount(), 25);
    EXPECT_FALSE(pager->previousButton()->isEnabled());
    ASSERT_TRUE(pager->nextButton()->isEnabled());

    pager->nextButton()->click();
    // Both conditions are needed: just after the click, page one may still look settled.
    WAIT_TRUE(settled(*report) && report->source()->page() == 2);
    EXPECT_EQ(pager->rangeText(), QStringLiteral("26–32 de 32"));
    EXPECT_EQ(pager->pagesText(), QStringLiteral("2 / 2"));
    // 32 rows less the 25 of page one.
    EXPECT_EQ(report->model()->rowCount(), 7);
    EXPECT_FALSE(pager->nextButton()->isEnabled());
    EXPECT_TRUE(report->source()->scope().endsWith(QStringLiteral("-all-p2")));
    EXPECT_EQ(queriesTo(sim, "/connector/api/product-sell-report").back().queryItemValue(QStringLiteral("page")),
              QStringLiteral("2"));

    Select *branch = report->filterBar()->branchSelect();
    ASSERT_TRUE(branch);
    branch->setCurrentIndex(branch->findText(QStringLiteral("Sucursal Zona 10")));
    // Checked without waiting: choosing a branch must go back to page one at once, since page two
    // of a branch with a single row would be empty.
    EXPECT_EQ(report->source()->page(), 1);
    // The branch part of the scope changes from "all" to the branch's id.
    WAIT_TRUE(settled(*report) && report->source()->scope().endsWith(QStringLiteral("-2-p1")));
    const QUrlQuery last = queriesTo(sim, "/connector/api/product-sell-report").back();
    EXPECT_EQ(last.queryItemValue(QStringLiteral("page")), QStringLiteral("1"));
    EXPECT_EQ(last.queryItemValue(QStringLiteral("location_id")), QString::number(sim::demo::kZona10LocationId));
    EXPECT_EQ(report->model()->rowCount(), 1);
    EXPECT_EQ(pager->rangeText(), QStringLiteral("1–1 de 1"));
    EXPECT_EQ(pager->pagesText(), QStringLiteral("1 / 1"));
}

TEST_F(LineReportsTest, NarrowWindowsHideTheirColumns)
{
    struct Case {
        const char *slug;
        int width;
        QStringList shown;
    };
    // The widths sit on both sides of two limits. At 1024 the full set fits, while at 1023 the
    // reference and contact columns of product-sell go. At 640 "Método" is still there, while 639
    // also takes the date and unit price from product-sell.
    const std::vector<Case> cases = {
        {"product-purchase", 1100, {"Fecha", "Producto", "Ref.", "Proveedor", "Cantidad", "Precio unit.", "Subtotal"}},
        {"product-purchase", 900, {"Fecha", "Producto", "Cantidad", "Precio unit.", "Subtotal"}},
        {"product-purchase", 600, {"Producto", "Cantidad", "Subtotal"}},
        {"product-sell", 1023, {"Fecha", "Producto", "Cantidad", "Precio unit.", "Subtotal"}},
        {"product-sell", 639, {"Producto", "Cantidad", "Subtotal"}},
        {"purchase-payment", 900, {"Fecha", "Proveedor", "Método", "Monto"}},
        {"purchase-payment", 600, {"Fecha", "Proveedor", "Monto"}},
        {"sell-payment", 1024, {"Fecha", "Factura", "Cliente", "Método", "Monto"}},
        {"sell-payment", 640, {"Fecha", "Cliente", "Método", "Monto"}},
        {"sell-payment", 600, {"Fecha", "Cliente", "Monto"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.slug) + " at " + std::to_string(c.width));
        auto report = open(QString::fromLatin1(c.slug), c.width);
        ASSERT_TRUE(report);
        QStringList shown;
        // The model keeps every column at any width, so the view has to be asked which ones are
        // hidden.
        for (int col = 0; col < report->model()->columnCount(); ++col)
            if (!report->table()->view()->isColumnHidden(col)) shown << report->model()->headerData(col, Qt::Horizontal).toString();
        EXPECT_EQ(shown, c.shown);
        if (c.width == 600 && std::string(c.slug) == "sell-payment")
            shoot(*report.window, QStringLiteral("reports-sell-payment-narrow"));
        // Widening the same window brings every column back.
        report.window->resize(1280, 820);
        // The columns may come back only after the resize has been handled, so this is polled
        // instead of checked once.
        const auto allShown = [&] {
            for (int col = 0; col < report->model()->columnCount(); ++col)
                if (report->table()->view()->isColumnHidden(col)) return false;
            return true;
        };
        WAIT_TRUE(allShown());
    }
}

TEST_F(LineReportsTest, AFailedPageWithNothingToShowReplacesTableAndPagerWithTheErrorCard)
{
    // Set before opening, because open() already waits for the first read.
    sim.addFault(sim::Fault::reply("/connector/api/sell-payment-report", 500, R"({"message":"boom"})"));
    auto report = open(QStringLiteral("sell-payment"));
    ASSERT_TRUE(report);
    ASSERT_TRUE(report->showsError());
    // The text joins the HTTP status with the "message" field of the reply.
    EXPECT_EQ(report->errorState()->text(), QStringLiteral("Error del servidor (HTTP 500: boom)."));
    EXPECT_FALSE(report->showsBody());
    EXPECT_FALSE(report->table()->isVisible());
    EXPECT_FALSE(report->paginator()->isVisible());

    // The fault goes away first, so that the retry can succeed.
    sim.clearFaults();
    report->errorState()->retryButton()->click();
    // An error counts as settled, so waiting for settled() alone could end before the retry has
    // begun.
    WAIT_TRUE(settled(*report) && !report->showsError());
    EXPECT_TRUE(report->table()->isVisible());
    EXPECT_TRUE(report->paginator()->isVisible());
    EXPECT_EQ(report->cellText(0, 4), QStringLiteral("Q 4.50 (devuelto)"));

    // A refusal sent with HTTP 200 is a failure too, not an empty page.
    sim.addFault(sim::Fault::reply("/connector/api/purchase-payment-report", 200, R"({"success":false,"msg":"Sin acceso"})"));
    // The reply has a success status, so only `"success":false` in its body marks it as a failure.
    auto refused = open(QStringLiteral("purchase-payment"));
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->showsError());
    EXPECT_FALSE(refused->showsBody());
}

TEST_F(LineReportsTest, OfflineTheSamePageComesFromTheSnapshotMarkedCached)
{
    // 31 rows with the arranged sale, so page two holds the last six.
    addSales(30, sim::demo::kCentralLocationId);
    QStringList secondPage;
    {
        auto online = open(QStringLiteral("product-sell"));
        ASSERT_TRUE(online);
        online->paginator()->nextButton()->click();
        WAIT_TRUE(settled(*online) && online->source()->page() == 2);
        // Column 2 is the invoice number, which is different for each sale and so identifies the
        // row.
        for (int row = 0; row < online->model()->rowCount(); ++row) secondPage << online->cellText(row, 2);
        EXPECT_FALSE(online->cacheBadge()->isVisible());
    }
    // Empties the results held in memory. The pages read next can then come only from the stored
    // snapshot, as the fault below cuts the connection.
    ctx->queryClient->clear();
    // A dropped connection, unlike an HTTP error, is what being offline looks like to the program.
    sim.addFault(sim::Fault::drop("/connector/api/product-sell-report"));

    // Page 1 was seen: it comes back marked; page 2 too, with the rows it had.
    auto cached = open(QStringLiteral("product-sell"));
    ASSERT_TRUE(cached);
    EXPECT_FALSE(cached->showsError());
    EXPECT_TRUE(cached->cacheBadge()->isVisible());
    EXPECT_EQ(cached->cacheBadge()->text(), QStringLiteral("En caché"));
    // The newest sale is still first, so the snapshot keeps the order of the rows.
    EXPECT_EQ(cached->cellText(0, 2), QStringLiteral("FAC-PRUEBA"));
    cached->paginator()->nextButton()->click();
    WAIT_TRUE(settled(*cached) && cached->source()->page() == 2);
    EXPECT_TRUE(cached->cacheBadge()->isVisible());
    QStringList shown;
    for (int row = 0; row < cached->model()->rowCount(); ++row) shown << cached->cellText(row, 2);
    // The same invoices in the same order as when the page was read online.
    EXPECT_EQ(shown, secondPage);
    // The page count has to come from the snapshot too, as no reply arrived to give it.
    EXPECT_EQ(cached->paginator()->pagesText(), QStringLiteral("2 / 2"));

    // Another branch was never seen: no connection, and nothing cached to show.
    Select *branch = cached->filterBar()->branchSelect();
    branch->setCurrentIndex(branch->findText(QStringLiteral("Sucursal Zona 10")));
    // Snapshots belong to one scope, and this branch has its own, so the rows of "all" must not
    // stand in for it.
    WAIT_TRUE(settled(*cached) && cached->showsError());
    EXPECT_EQ(cached->errorState()->text(), QStringLiteral("No se pudo conectar con el servidor."));
    EXPECT_FALSE(cached->cacheBadge()->isVisible());
    EXPECT_FALSE(cached->paginator()->isVisible());
}

TEST_F(LineReportsTest, TheCsvCarriesThePageOnScreenWithPlainNumbers)
{
    auto report = open(QStringLiteral("sell-payment"));
    ASSERT_TRUE(report);
    const QString path = dir.path() + QStringLiteral("/pagos.csv");
    // The fake returns this path in place of a user's choice, and the export is expected to write
    // there and give it back.
    saveDialog->answer = path;
    ASSERT_EQ(blockOn(report->exportBar()->exportCsv()), path);
    EXPECT_TRUE(saveDialog->asked.back().suggestedName.startsWith(QStringLiteral("informe-de-pago-de-ventas-")));
    QFile csv(path);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Skips the three bytes of the UTF-8 byte order mark, which would otherwise stick to the title
    // in the first line. Lines end in CRLF.
    const QStringList lines = QString::fromUtf8(csv.readAll().mid(3)).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines[0], QStringLiteral("Informe de pago de ventas"));
    // Searched for instead of taken at a fixed line, since other lines may stand between the title
    // and the table.
    const qsizetype header = lines.indexOf(QStringLiteral("Fecha,Factura,Cliente,Método,Monto"));
    ASSERT_GE(header, 0) << lines.join('|').toStdString();
    // The name goes through csvField() below, so the comparison also holds for a name that needs
    // quoting.
    const QString who = arranged.customerName;
    // The change handed back counts against the payments.
    EXPECT_EQ(lines[header + 1], QStringLiteral("%1 23:55,FAC-PRUEBA,%2,Efectivo,-4.50").arg(today, csvField(who)));
    // Amounts have no currency sign or "(devuelto)" note, so a spreadsheet can add them up: -4.50
    // + 9.50 + 20.00 + 50.00 = 75.00, the price of the sale.
    EXPECT_EQ(lines[header + 2], QStringLiteral("%1 23:55,FAC-PRUEBA,%2,cripto,9.50").arg(today, csvField(who)));
    EXPECT_EQ(lines[header + 3], QStringLiteral("%1 23:55,FAC-PRUEBA,%2,—,20.00").arg(today, csvField(who)));

    // The PDF shows the amounts as the table does. (Text read back from the embedded font loses
    // its hyphens and colons, so those are not compared.)
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) return;
    // Reached only where pdftotext is installed; elsewhere the test ends with the CSV checks.
    const QString pdfPath = dir.path() + QStringLiteral("/pagos.pdf");
    saveDialog->answer = pdfPath;
    ASSERT_EQ(blockOn(report->exportBar()->exportPdf()), pdfPath);
    // With TDX_SHOTS_DIR set, a copy of the PDF is kept there for looking at, since the original
    // lies in the test's own folder.
    if (const QString shots = qEnvironmentVariable("TDX_SHOTS_DIR"); !shots.isEmpty())
        QFile::copy(pdfPath, shots + QStringLiteral("/reports-sell-payment.pdf"));
    QProcess text;
    // "-layout" keeps the words of a row together, and the final "-" sends the text to standard
    // output.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfPath, QStringLiteral("-")});
    // Also false when the program could not be started, so empty output is not searched by
    // mistake.
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    // "PRUEBA" stands for the invoice number without its hyphen, and the title has none to lose.
    for (const char *expected : {"Informe de pago de ventas", "PRUEBA", "Q 4.50 (devuelto)", "cripto", "Tarjeta"})
        EXPECT_TRUE(words.contains(QString::fromUtf8(expected))) << expected << "\n" << words.toStdString();
}
