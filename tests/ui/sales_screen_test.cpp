// The sales screen against erp-sim: the week's list, the search that finds an older sale by its
// number, the detail with its products looked up and its invoice printed, and "Agregar pago".
#include "ui/sim_context.h"
#include "components/records/add_payment_modal.h"
#include "components/records/product_lookup.h"
#include "components/records/transaction_detail_modal.h"
#include "components/ui/button.h"
#include "components/ui/error_state.h"
#include "components/ui/input.h"
#include "components/ui/money_input.h"
#include "components/ui/select.h"
#include "core/app_context.h"
#include "features/sales/sales_list.h"
#include "features/sales/sales_screen.h"
#include "lib/query_client.h"
#include "lib/query_keys.h"
#include "lib/sync.h"
#include "sim/erp_sim.h"
#include "sim/fault.h"
#include "sim/seed.h"
#include "support/print_queue.h"
#include "support/qt_print.h"
#include "support/wait.h"
#include "ui/themed.h"

#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tdx;

namespace {

// Builds a sale as the server would describe it. An empty invoice or customer leaves that field
// unset, not blank, so the fallbacks for missing data can be tested. The date is fixed because the
// detail test compares its formatted form.
Sell sale(std::int64_t id, QString invoice, QString customer, std::optional<QString> paymentStatus = std::nullopt)
{
    Sell s;
    s.id = id;
    s.invoice_no = invoice.isEmpty() ? std::nullopt : std::optional(invoice);
    if (!customer.isEmpty()) s.contact = Contact{.id = 9, .name = customer};
    s.payment_status = paymentStatus;
    s.transaction_date = QStringLiteral("2026-12-14T10:05:33");
    return s;
}

// Keeps the order of the sales, so comparing the result checks the sorting as well as the
// contents.
std::vector<std::int64_t> idsOf(const std::vector<Sell> &sales)
{
    std::vector<std::int64_t> out;
    for (const Sell &s : sales) out.push_back(s.id);
    return out;
}

} // namespace

// Exercises the search as plain functions, without server or window: searchSales decides what is
// shown, and wantsSaleById decides whether the server is asked for a sale by its number.
TEST(SalesSearch, LocalMatchesFirstThenTheSaleReadByNumber)
{
    // The ids and invoice numbers overlap on purpose: "12" is the id of one sale and part of the
    // invoice number of another. The last sale has neither invoice nor customer, so the search
    // also meets missing fields.
    const std::vector<Sell> listed = {sale(7, "FAC-001234", "Ana López"), sale(8, "FAC-000008", "Bodega El Sol"),
                                      sale(12, "", "")};
    // Its id, 1234, also occurs inside the invoice number of listed sale 7, which lets the table
    // show that a local match keeps the sale read by id out.
    Sell older = sale(1234, "FAC-000999", "Luis");
    Sell quotation = older;
    // Identical to `older` but for this flag, so only the flag can explain a different result.
    quotation.is_quotation = 1;
    struct Case {
        const char *text;
        // Stands for the server's answer to the lookup by number; unset means that there is none.
        std::optional<Sell> byId;
        std::vector<std::int64_t> shown;
    };
    const Case cases[] = {
        {"", std::nullopt, {7, 8, 12}},
        {"  ", std::nullopt, {7, 8, 12}},
        {"el sol", std::nullopt, {8}},          // customer, any case
        {"lopez", std::nullopt, {7}},           // accents do not count, as at the counter
        {"LÓPEZ", std::nullopt, {7}},
        {"fac-00000", std::nullopt, {8}},       // invoice number
        {"12", std::nullopt, {7, 12}},          // id and invoice number
        {"1234", older, {7}},                   // a local match wins; the sale read by id is not added
        {"999", older, {1234}},                 // nothing local: the sale read by id alone
        {"999", quotation, {}},                 // unless it is a quotation
        {"nadie", std::nullopt, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(idsOf(searchSales(listed, QString::fromUtf8(c.text), c.byId)), c.shown) << c.text;

    // The question is whether a listed sale has this id, not whether the text matches something:
    // 1234 occurs in a listed invoice number and is still asked for. Spaces around the number are
    // ignored.
    EXPECT_TRUE(wantsSaleById(listed, QStringLiteral(" 1234 ")));
    EXPECT_FALSE(wantsSaleById(listed, QStringLiteral("12")));   // listed already
    EXPECT_FALSE(wantsSaleById(listed, QStringLiteral("12a")));  // not a number
    EXPECT_FALSE(wantsSaleById(listed, QStringLiteral("")));
    // Zero is a number but not taken as a sale id, so no request is spent on it.
    EXPECT_FALSE(wantsSaleById(listed, QStringLiteral("0")));
}

// Fixes the order in which a line's price is chosen, the first one present winning, and where
// rounding happens: in the line total, not in the price.
TEST(TransactionDetail, LinesArePricedWithTaxThenBeforeTaxThenAtCost)
{
    struct Case {
        DetailLine line;
        double price, total;
    };
    // In the fourth case a cost rounded first to 0.13 would give 130.00 instead of 125.00. In the
    // fifth, 0.5 × 0.15 is 0.075, which rounds up to 0.08.
    const Case cases[] = {
        {{.quantity = 2, .unit_price = 10.00, .unit_price_inc_tax = 11.20}, 11.20, 22.40},
        {{.quantity = 3, .unit_price = 10.00}, 10.00, 30.00},
        {{.quantity = 3, .purchase_price = 4.35}, 4.35, 13.05},
        {{.quantity = 1000, .purchase_price = 0.125}, 0.125, 125.00},  // the cost is not rounded first
        {{.quantity = 0.5, .unit_price_inc_tax = 0.15}, 0.15, 0.08},
        {{.unit_price = 5}, 5, 0},  // no quantity
        {{}, 0, 0},
    };
    std::vector<DetailLine> lines;
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(detailLinePrice(c.line), c.price);
        EXPECT_DOUBLE_EQ(detailLineTotal(c.line), c.total);
        lines.push_back(c.line);
    }
    // The expected sum, 190.53, adds line totals already rounded to cents; lines without a
    // quantity or a price add nothing.
    EXPECT_DOUBLE_EQ(detailGrandTotal(lines), 22.40 + 30 + 13.05 + 125 + 0.08);
    // The digits are kept as text, so leading zeros survive, and a title without digits gives a
    // dash.
    EXPECT_EQ(detailReference(QStringLiteral("FAC-0012")), QStringLiteral("#0012"));
    EXPECT_EQ(detailReference(QStringLiteral("Venta #55")), QStringLiteral("#55"));
    EXPECT_EQ(detailReference(QStringLiteral("Compra")), QStringLiteral("—"));
    // With no lookup at hand the line is still named, by its product id.
    EXPECT_EQ(detailLineName({.product_id = 42}, nullptr), QStringLiteral("Producto #42"));
}

// Uses a sale lacking invoice number, customer and payment status, so each text checked here is
// the fallback for a missing field.
TEST(SaleDetail, TheInvoiceHasNoBranchNoPaymentsAndTheDateAsShown)
{
    Sell s = sale(31, "", "");
    s.final_total = 80;
    s.sell_lines = std::vector<SellLine>{{.product_id = 5, .variation_id = 6, .quantity = 2, .unit_price = 10, .unit_price_inc_tax = 11.2}};
    const TransactionDetail d = saleDetail(s, QStringLiteral("Q"), QStringLiteral("Abarrotería"));
    EXPECT_EQ(d.title, QStringLiteral("Venta #31"));
    // The missing customer reads "Cliente" on screen but "Consumidor Final" on the invoice below;
    // the two fallbacks are separate.
    EXPECT_EQ(d.subtitle, QStringLiteral("Cliente · 2026-12-14 10:05"));
    ASSERT_EQ(d.badges.size(), 1u);
    EXPECT_EQ(d.badges[0].label, QStringLiteral("Por pagar"));
    ASSERT_TRUE(d.invoice);
    EXPECT_EQ(d.invoice->locationName, QString());
    EXPECT_TRUE(d.invoice->payments.isEmpty());
    EXPECT_EQ(d.invoice->change, 0);
    EXPECT_EQ(d.invoice->customerName, QStringLiteral("Consumidor Final"));
    EXPECT_EQ(d.invoice->dateStr, QStringLiteral("2026-12-14 10:05"));
    EXPECT_EQ(d.invoice->businessName, QStringLiteral("Abarrotería"));

    // The payment status decides both the chip and whether the row offers to take a payment: paid
    // does not, partial does. A missing status counts as pending.
    const TransactionRow paid = saleRow(sale(1, "F-1", "Ana", QStringLiteral("paid")), QStringLiteral("Q"));
    EXPECT_EQ(paid.chips, (std::vector<Chip>{{QStringLiteral("Pagada"), theme::Tone::Success}}));
    EXPECT_FALSE(paid.payable);
    const TransactionRow partial = saleRow(sale(2, "F-2", "Ana", QStringLiteral("partial")), QStringLiteral("Q"));
    EXPECT_EQ(partial.chips, (std::vector<Chip>{{QStringLiteral("Pago parcial"), theme::Tone::Warning}}));
    EXPECT_TRUE(partial.payable);
    EXPECT_EQ(saleRow(sale(3, "", ""), QStringLiteral("Q")).chips.front().label, QStringLiteral("Pendiente"));
}

namespace {

// Logs in as the administrator against the simulated server and offers helpers to store sales,
// open the screen and click its list. The theme is a member, so it is in place before any test
// builds a widget.
struct SalesScreenTest : test::SimAppTest {
    ThemedApp theme;
    int productA = 0, productB = 0;
    QString nameA;

    void SetUp() override
    {
        // The base class goes first: the steps below already use its server and context.
        SimAppTest::SetUp();
        // The name is remembered as seeded; a test that renames the product on the server must not
        // compare with nameA.
        sim.withState([this](sim::State &s) {
            productA = s.products.at(0).id;
            productB = s.products.at(1).id;
            nameA = QString::fromStdString(s.products.at(0).name);
        });
        blockOn(ctx->auth->login(QString::fromLatin1(sim::demo::kAdminUser), QString::fromLatin1(sim::demo::kPassword)));
    }

    // A sale kept by the sim, `daysAgo` days before today.
    int addSale(int daysAgo, double price, bool paid, int isQuotation = 0)
    {
        return sim.withState([&](sim::State &s) {
            sim::SimSale sale;
            sale.id = s.nextSaleId++;
            sale.invoiceNo = "V" + std::to_string(sale.id);  // no digits of another sale's id
            sale.locationId = sim::demo::kCentralLocationId;
            sale.contactId = s.contacts.front().id;
            sale.createdBy = sim::demo::kAdminId;
            // Counted back from the current day, so that a sale falls inside or outside the week
            // whenever the test is run.
            sale.transactionDate = QDate::currentDate().addDays(-daysAgo).toString(Qt::ISODate).toStdString() + " 09:30:00";
            sale.status = "final";
            sale.isQuotation = isQuotation;
            const sim::SimProduct &a = *s.productById(productA);
            sale.lines.push_back({productA, a.variations.front().id, 2, price});
            if (paid) sale.payments.push_back({.id = 900 + sale.id, .amount = 2 * price, .method = "cash", .paidOn = sale.transactionDate});
            s.sales.push_back(sale);
            return sale.id;
        });
    }

    // Returns once the first read has ended, whether in a list, an empty panel or an error, so
    // callers must check the state they expect. The checks are EXPECT because gtest's ASSERT
    // cannot be used in a function that returns a value.
    std::unique_ptr<SalesScreen> open()
    {
        auto screen = std::make_unique<SalesScreen>(*ctx);
        screen->resize(1100, 760);
        screen->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->panel()->state() != TransactionListPanel::State::Loading; }));
        return screen;
    }

    // Mouse events of a scrolling widget are delivered to its viewport, so the point is sent there
    // and not to the list itself.
    static void click(TransactionList *list, QPoint at)
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    }
};

} // namespace

TEST_F(SalesScreenTest, ListsTheWeekAndFindsAnOlderSaleByItsNumber)
{
    const int today = addSale(0, 15, false);
    const int paid = addSale(2, 20, true);
    const int older = addSale(30, 12.5, false);
    const int quote = addSale(40, 9, false, 1);
    auto screen = open();
    ASSERT_EQ(screen->panel()->state(), TransactionListPanel::State::List);
    // Newest first. The other two sales are 30 and 40 days old, outside the list the screen reads.
    EXPECT_EQ(idsOf(screen->shown()), (std::vector<std::int64_t>{today, paid}));
    const auto &rows = screen->panel()->list()->rows();
    EXPECT_TRUE(rows[0].payable);
    EXPECT_EQ(rows[1].chips.front().label, QStringLiteral("Pagada"));
    shoot(*screen, QStringLiteral("sales-list"));

    // The sale is not in the week's list, so it can appear only after the server has been asked
    // for it by id.
    screen->search()->setText(QString::number(older));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->shown().size() == 1 && screen->shown()[0].id == older; }));

    // A quotation read by its number is not a sale.
    screen->search()->setText(QString::number(quote));
    // Waits for the request itself: the list is empty before the answer too, so waiting for an
    // empty list would prove nothing.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const auto requests = sim.requests();  // a copy: both ends of the search must come from one
        return std::any_of(requests.begin(), requests.end(), [&](const sim::LoggedRequest &r) {
            return r.path.find("/connector/api/sell/" + std::to_string(quote)) != std::string::npos;
        });
    }));
    QTest::qWait(0);
    EXPECT_TRUE(screen->shown().empty());
    EXPECT_EQ(screen->panel()->state(), TransactionListPanel::State::Empty);

    // A number nobody has: nothing, and no failure shown.
    screen->search()->setText(QStringLiteral("987654"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->panel()->state() == TransactionListPanel::State::Empty; }));
}

TEST_F(SalesScreenTest, AFailedListShowsTheErrorPanelAndRetries)
{
    sim.addFault(sim::Fault::reply("/connector/api/sell", 500, R"({"message":"boom"})"));
    auto screen = open();
    ASSERT_EQ(screen->panel()->state(), TransactionListPanel::State::Error);
    sim.clearFaults();
    // Gives the retry something to show; with no sales a successful read would end in the empty
    // panel and not in the list.
    addSale(1, 10, false);
    screen->panel()->errorState()->retryButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->panel()->state() == TransactionListPanel::State::List; }));
}

// Without the server the week's list is the last copy read, as at the counter, so a cashier can
// still reach a sale; with no copy the failure says the server could not be reached.
TEST_F(SalesScreenTest, OfflineTheListIsTheLastCopyRead)
{
    // Set before the screen is ever opened, so there is no earlier copy of the list to fall back
    // on.
    sim.addFault(sim::Fault::drop("/connector/api/sell"));
    {
        auto screen = open();
        ASSERT_EQ(screen->panel()->state(), TransactionListPanel::State::Error);
        EXPECT_EQ(screen->panel()->errorState()->text(), QStringLiteral("No se pudo conectar con el servidor."));
    }
    sim.clearFaults();
    const int owed = addSale(1, 10, false);
    // The returned screen is a temporary and is destroyed at the end of this statement; what
    // matters is the copy that its read leaves behind.
    open();  // read once, online: the copy is kept
    ctx->queryClient->clear();  // as after a restart: nothing in memory
    sim.addFault(sim::Fault::drop("/connector/api/sell"));
    // The state of a sale's payments is read from a different path, so it has to be cut off as
    // well for the dialog to fall back on the saved copy.
    sim.addFault(sim::Fault::drop("/connector/api/transaction/"));
    auto screen = open();
    ASSERT_EQ(screen->panel()->state(), TransactionListPanel::State::List);
    EXPECT_EQ(idsOf(screen->shown()), (std::vector<std::int64_t>{owed}));

    // The payment dialog shows what the copy says is owed, says where it comes from, and asks
    // before taking more than that.
    AddPaymentModal *pay = screen->payment();
    screen->paySale(0);
    WAIT_TRUE(pay->showsSavedBalance());
    // Two units at 10 with nothing paid.
    EXPECT_EQ(pay->balanceDue(), 20);
    shoot(*screen, QStringLiteral("sales-offline-payment"));
    // The first press with 500 only brings up the question. The amount is then changed to 20,
    // exactly what is owed, which goes through without being asked about.
    pay->amountInput()->setText(QStringLiteral("500"));
    pay->submit();
    EXPECT_TRUE(pay->errorText().contains(QStringLiteral("mayor que el saldo pendiente"))) << pay->errorText().toStdString();
    pay->amountInput()->setText(QStringLiteral("20"));
    pay->submit();
    WAIT_EQ(pay->noticeText(), QStringLiteral("Pago guardado · se enviará al reconectar."));
    shoot(*screen, QStringLiteral("sales-offline-payment-saved"));
}

// Names from the ERP are shown as they are written: markup in a product's or a customer's name
// is text, never bold letters or a picture fetched from somewhere.
TEST_F(SalesScreenTest, TheDetailShowsNamesFromTheErpAsPlainText)
{
    const std::string markup = "<b>Arroz</b> <img src=\"http://127.0.0.1:1/x.png\">";
    // Changed before the screen opens, so that its first reads already carry the markup. The first
    // contact is the customer addSale uses.
    sim.withState([&](sim::State &s) {
        s.productById(productA)->name = markup;
        s.contacts.front().record["name"] = "<i>Cliente</i>";
        s.contacts.front().record["supplier_business_name"] = "<i>Cliente</i>";
    });
    const int id = addSale(0, 11.2, true);
    auto screen = open();
    TransactionList *list = screen->panel()->list();
    click(list, list->openPoint(0));
    ASSERT_TRUE(screen->detail()->isOpen());
    // Product names arrive separately from the sale, so the labels are inspected only after the
    // lookup has finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->detail()->lookup()->isLoading() && screen->detail()->lookup()->product(productA); }));
    QCoreApplication::processEvents();
    bool nameShown = false;
    for (const QLabel *label : screen->detail()->findChildren<QLabel *>()) {
        // Only labels that contain markup matter here. As the loop would also pass if there were
        // none, nameShown makes sure the product's name was really among them.
        if (!label->text().contains(QLatin1Char('<'))) continue;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        nameShown = nameShown || label->text() == QString::fromStdString(markup);
    }
    EXPECT_TRUE(nameShown) << "the product's name, markup and all";
    (void)id;
}

TEST_F(SalesScreenTest, TheRowOpensTheDetailAndItsRightHandPartPays)
{
    const int id = addSale(0, 11.2, false);
    auto screen = open();
    ASSERT_EQ(screen->shown().size(), 1u);
    TransactionList *list = screen->panel()->list();

    // The same row answers differently by position: this point must open the payment dialog and
    // leave the detail closed, and openPoint below must open the detail.
    click(list, list->payPoint(0));
    EXPECT_TRUE(screen->payment()->isOpen());
    EXPECT_FALSE(screen->detail()->isOpen());
    EXPECT_EQ(screen->payment()->transactionId(), id);
    screen->payment()->setOpen(false);

    click(list, list->openPoint(0));
    ASSERT_TRUE(screen->detail()->isOpen());
    EXPECT_EQ(screen->detail()->detail().title, QStringLiteral("V%1").arg(id));
    // The receipt items take their names from the lookup, so they are read only once it holds the
    // product.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->detail()->lookup()->isLoading() && screen->detail()->lookup()->product(productA); }));
    const QList<ReceiptItem> items = screen->detail()->receiptItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].name, nameA);
    EXPECT_DOUBLE_EQ(items[0].price, 11.2);
    shoot(*screen, QStringLiteral("sales-detail"));

    // Printing goes through the real spooler to the private queue.
    REQUIRE_QUEUE(q);
    // The printing checks stand last because they need a print queue; the screen checks above have
    // run by then. The expected receipt is the detail's own invoice with the looked-up items put
    // in.
    ReceiptData expected = *screen->detail()->detail().invoice;
    expected.items = items;
    screen->detail()->printInvoiceButton()->click();
    // The first job is matched before the second button is pressed, so the invoice and the packing
    // slip cannot be mistaken for each other.
    test::expectJob(*q, test::framed(layoutReceipt(expected, 48)));
    screen->detail()->printPackingButton()->click();
    test::expectJob(*q, test::framed(layoutPacking({expected.businessName, QString(), expected.dateStr, expected.customerName, items}, 48)));
}

// Two lookups share one query client, so a product read for one detail should be at hand for the
// next without another request.
TEST_F(SalesScreenTest, TheLookupReadsEachProductOnceAcrossDetails)
{
    ProductLookup lookup(ctx->queryClient.get(), ctx->api.get());
    // Five ids lead to two products: the repeated one is read as one, and the negative and zero
    // ids are dropped.
    lookup.setIds({productA, productB, productA, -3, 0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return lookup.products().size() == 2 && !lookup.isLoading(); }));
    ProductLookup second(ctx->queryClient.get(), ctx->api.get());
    // Emptied so that the log shows only what the second lookup asks for.
    sim.clearRequests();
    second.setIds({productB});
    EXPECT_NE(second.product(productB), nullptr);  // from the cache, at once
    EXPECT_TRUE(sim.requests().empty());
}

// A list read answered with a refusal sent with 200 or with another shape is a failed read: the
// error panel, never "no sales"; and the list read before stays.
TEST_F(SalesScreenTest, AListReadOfAnotherShapeIsAnErrorNotAnEmptyList)
{
    for (const char *body : {R"({"success":false,"msg":"Sin acceso"})", R"({"data":{"mensaje":"mantenimiento"}})", "{}"}) {
        SCOPED_TRACE(body);
        // Drops what the previous body left in memory, so each pass starts with no list.
        ctx->queryClient->clear();
        sim.clearFaults();
        sim.addFault(sim::Fault::reply("/connector/api/sell", 200, body));
        auto screen = open();
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->panel()->state() == TransactionListPanel::State::Error; }));
    }
    // With a good list shown, garbage leaves it in place.
    sim.clearFaults();
    ctx->queryClient->clear();
    addSale(0, 6.25, false);
    auto screen = open();
    ASSERT_EQ(screen->panel()->state(), TransactionListPanel::State::List);
    const std::size_t shown = screen->panel()->list()->rows().size();
    // The comparison at the end would mean nothing with an empty list.
    ASSERT_GT(shown, 0u);
    sim.addFault(sim::Fault::reply("/connector/api/sell", 200, "{}"));
    ctx->queryClient->invalidate(keys::sellsAll());
    // The panel is expected not to change, so it gives nothing to wait for. The query entry is
    // watched instead: its error status shows that the bad answer has been received and handled.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const QueryEntry *e = ctx->queryClient->find(keys::sellsRecent());
        return e && e->status() == QueryStatus::Error;
    }));
    EXPECT_EQ(screen->panel()->state(), TransactionListPanel::State::List);
    EXPECT_EQ(screen->panel()->list()->rows().size(), shown);
    sim.clearFaults();
}

TEST_F(SalesScreenTest, APaymentIsRegisteredWithTheAmountRoundedToCents)
{
    const int id = addSale(0, 6.25, false);  // total 12.50
    auto screen = open();
    AddPaymentModal *pay = screen->payment();
    pay->openFor(id);
    // The balance is read from the server after opening, and the button for the full amount needs
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pay->balanceDue() == 12.5; }));
    pay->allButton()->click();
    EXPECT_EQ(pay->amountInput()->text(), QStringLiteral("12.5"));
    shoot(*screen, QStringLiteral("sales-add-payment"));

    // The last two contain commas that do not form groups of three digits, so they are refused and
    // not read as 1.5 or 1500.
    for (const char *bad : {"", "0", "-3", "abc", "1,5", "1,50,0"}) {
        pay->amountInput()->setText(QString::fromLatin1(bad));
        EXPECT_FALSE(pay->registerButton()->isEnabled()) << bad;
    }
    // A comma groups thousands: never a decimal comma, never refused.
    pay->amountInput()->setText(QStringLiteral("1,000.50"));
    EXPECT_EQ(pay->amount(), std::optional<double>(1000.5));
    EXPECT_TRUE(pay->amountInput()->reason().isEmpty());
    // 1000.5 cents, which must be sent as 1001, that is 10.01.
    pay->amountInput()->setText(QStringLiteral("10.005"));
    ASSERT_TRUE(pay->registerButton()->isEnabled());
    // Leaves the payment as the first POST in the log, which is what the search below looks for.
    sim.clearRequests();
    pay->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pay->isOpen(); }));
    // Kept in a local because the iterator found below points into this copy.
    const auto posts = sim.requests();
    const auto sent = std::find_if(posts.begin(), posts.end(), [](const sim::LoggedRequest &r) { return r.method == "POST"; });
    ASSERT_NE(sent, posts.end());
    const Json body = Json::parse(sent->body);
    EXPECT_DOUBLE_EQ(body.at("amount").get<double>(), 10.01);
    EXPECT_EQ(body.at("method"), "cash");
    // The field has to be present with an explicit null: `at` throws if the key is missing.
    EXPECT_TRUE(body.at("account_id").is_null());
    EXPECT_FALSE(body.value("idempotency_key", "").empty());

    // The list is read again and the history shows the payment next time.
    pay->openFor(id);
    // 12.50 less 10.01. The tolerance allows for the difference not being exact in binary.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(pay->balanceDue() - 2.49) < 1e-9; }));
}

// An amount that rounds to no cent is no payment; one above the balance is asked about once,
// and goes out only when the person presses again.
TEST_F(SalesScreenTest, APaymentOfNothingIsRefusedAndOneAboveTheBalanceAskedAbout)
{
    const int id = addSale(0, 6.25, false);  // total 12.50
    auto screen = open();
    AddPaymentModal *pay = screen->payment();
    pay->openFor(id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pay->balanceDue() == 12.5; }));
    // All of these are above zero but round to 0.00, so the check has to be made on the rounded
    // amount and not on the typed one.
    for (const char *nothing : {"0.001", "0.004", "0.0049"}) {
        pay->amountInput()->setText(QString::fromLatin1(nothing));
        EXPECT_FALSE(pay->registerButton()->isEnabled()) << nothing;
    }
    pay->amountInput()->setText(QStringLiteral("0.005"));
    EXPECT_TRUE(pay->registerButton()->isEnabled()) << "one cent once rounded";

    // Counts only POSTs, so the dialog's own reads of the balance do not disturb the result.
    auto posts = [this] {
        int n = 0;
        for (const auto &r : sim.requests()) n += r.method == "POST";
        return n;
    };
    pay->amountInput()->setText(QStringLiteral("500"));
    sim.clearRequests();
    pay->submit();
    EXPECT_EQ(pay->errorText(),
              QStringLiteral("El monto Q 500.00 es mayor que el saldo pendiente Q 12.50. Presiona «Registrar pago» otra vez "
                             "para registrarlo así."));
    EXPECT_TRUE(pay->isOpen());
    // Runs the event loop for a moment, so that a payment sent by mistake would have time to reach
    // the log.
    QTest::qWait(50);
    EXPECT_EQ(posts(), 0) << "nothing sent before the second press";
    // A changed amount is asked about again.
    pay->amountInput()->setText(QStringLiteral("400"));
    pay->submit();
    EXPECT_FALSE(pay->errorText().isEmpty());
    EXPECT_EQ(posts(), 0);
    pay->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pay->isOpen(); }));
    ASSERT_EQ(posts(), 1);
    // The server holds the full 400; the payment is not cut down to the 12.50 owed.
    const auto recorded = sim.withState([id](sim::State &s) { return s.saleById(id)->payments.back().amount; });
    EXPECT_DOUBLE_EQ(recorded, 400);
}

// Goes through the three ways a payment can go wrong: a refusal keeps the dialog and the amount,
// an unclear outcome puts the payment in the queue, and an unreadable balance does not stop a new
// payment.
TEST_F(SalesScreenTest, PaymentFailuresAndOddAnswers)
{
    const int id = addSale(0, 5, false);
    auto screen = open();
    AddPaymentModal *pay = screen->payment();

    // The server refuses: its message, the amount kept.
    sim.addFault([&] {
        sim::Fault f = sim::Fault::reply("/connector/api/transaction/" + std::to_string(id) + "/payment", 422,
                                         R"({"message":"Pago no permitido."})", "application/json", 1);
        // Limited to POST so that only registering a payment fails and reading the sale's balance
        // does not.
        f.method = "POST";
        return f;
    }());
    pay->openFor(id);
    pay->amountInput()->setText(QStringLiteral("3"));
    pay->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pay->errorText().isEmpty(); }));
    EXPECT_EQ(pay->errorText(), QStringLiteral("Pago no permitido."));
    EXPECT_EQ(pay->amountInput()->text(), QStringLiteral("3"));
    EXPECT_TRUE(pay->isOpen());

    // No answer, or a 200 that names no payment: the payment is queued, the dialog says it will
    // be sent instead of closing as for a recorded one, and the count rises.
    int queuedSoFar = ctx->sync->pending();
    for (const char *answer : {"", R"({"message":"Pago registrado"})"}) {
        SCOPED_TRACE(answer);
        // The empty string stands for no answer at all and becomes a dropped connection; the other
        // text is sent back as a normal 200.
        sim::Fault f = *answer ? sim::Fault::reply("/connector/api/transaction/", 200, answer) : sim::Fault::drop("/connector/api/transaction/");
        f.method = "POST";
        sim.addFault(f);
        pay->amountInput()->setText(QStringLiteral("3"));
        pay->submit();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pay->noticeText().isEmpty(); }));
        EXPECT_EQ(pay->noticeText(), QStringLiteral("Pago guardado · se enviará al reconectar."));
        EXPECT_TRUE(pay->isOpen());
        EXPECT_TRUE(QTest::qWaitFor([&] { return ctx->sync->pending() == queuedSoFar + 1; }));
        queuedSoFar = ctx->sync->pending();
        sim.clearFaults();
    }

    // A payment state of unexpected shape: nothing owed shown, a payment can still be entered.
    sim.addFault(sim::Fault::reply("/connector/api/transaction/", 200, R"({"data":{"final_total":"mucho"}})"));
    pay->openFor(id);
    // Checked straight after opening, before the event loop has run again, so the answer cannot
    // have been handled yet.
    EXPECT_TRUE(pay->isReadingBalance());
    EXPECT_EQ(pay->balanceDue(), 0);  // never the earlier opening's figure
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pay->isReadingBalance(); }));
    EXPECT_EQ(pay->balanceDue(), 0);
    // With no known balance there is nothing to compare the amount with, and a valid amount is
    // enough to enable the button.
    pay->amountInput()->setText(QStringLiteral("1"));
    EXPECT_TRUE(pay->registerButton()->isEnabled());
}
