// The purchases screen against erp-sim: the list and its payments, the new-purchase form from the
// branch's catalogue to the registered purchase, and what the form keeps when it fails.
#include "ui/sim_context.h"
#include "components/records/add_payment_modal.h"
#include "components/records/catalog_line_picker.h"
#include "components/records/transaction_detail_modal.h"
#include "components/ui/button.h"
#include "components/ui/input.h"
#include "components/ui/money_input.h"
#include "components/ui/select.h"
#include "core/app_context.h"
#include "features/purchases/purchase_form.h"
#include "features/purchases/purchase_rows.h"
#include "features/purchases/purchases_screen.h"
#include "lib/erp/catalog.h"
#include "lib/outbox.h"
#include "sim/erp_sim.h"
#include "sim/fault.h"
#include "sim/seed.h"
#include "ui/themed.h"

#include <QPushButton>
#include <QLabel>
#include <QListView>
#include <QTest>
#include <gtest/gtest.h>

using namespace tdx;

// Two plain tests feed hand-made purchases to the functions that turn them into list rows and
// detail summaries. The rest drive a real PurchasesScreen through its widgets, logged in as the
// demo administrator. Those tests call open() first and, when they need the form, openForm(),
// which returns once the catalogue matches and suppliers have arrived. After submitting, they
// check both sides: the page, total or error on screen, and the POST bodies the simulator logged.
// The simulator's log is emptied just before a submission whose requests are counted.
TEST(PurchaseRows, ChipsTitleAndSupplierFallBack)
{
    Purchase p;
    p.id = 41;
    p.transaction_date = QStringLiteral("2026-12-01 08:15:00");
    p.status = QStringLiteral("ordered");
    p.payment_status = QStringLiteral("partial");
    p.final_total = 150;
    // With no ref_no the title is built from the id, with no contact the subtitle says
    // "Proveedor", and only the day of transaction_date is kept. A partial payment still leaves
    // the row payable.
    const TransactionRow row = purchaseRow(p, QStringLiteral("Q"));
    EXPECT_EQ(row.title, QStringLiteral("Compra #41"));
    EXPECT_EQ(row.subtitle, QStringLiteral("Proveedor · 2026-12-01"));
    EXPECT_EQ(row.chips, (std::vector<Chip>{{QStringLiteral("Solicitada"), theme::Tone::Muted},
                                            {QStringLiteral("Por pagar"), theme::Tone::Warning}}));
    EXPECT_TRUE(row.payable);

    p.status = QStringLiteral("rarísimo");  // no label, no chip
    p.payment_status = QStringLiteral("paid");
    p.ref_no = QStringLiteral("OC-7");
    // The business name is present but empty, which must count as missing: the subtitle falls back
    // to the contact's name instead of starting with a blank.
    p.contact = Contact{.id = 3, .name = QStringLiteral("Juan"), .supplier_business_name = QStringLiteral("")};
    const TransactionRow paid = purchaseRow(p, QStringLiteral("Q"));
    EXPECT_EQ(paid.title, QStringLiteral("OC-7"));
    EXPECT_EQ(paid.subtitle, QStringLiteral("Juan · 2026-12-01"));
    EXPECT_EQ(paid.chips, (std::vector<Chip>{{QStringLiteral("Pagada"), theme::Tone::Success}}));
    EXPECT_FALSE(paid.payable);

    p.purchase_lines = std::vector<PurchaseLine>{{.product_id = 5, .variation_id = 6, .quantity = 3, .purchase_price = 4.35}};
    const TransactionDetail d = purchaseDetail(p, QStringLiteral("Q"));
    ASSERT_EQ(d.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(detailLineTotal(d.lines[0]), 13.05);  // priced at cost
    EXPECT_FALSE(d.invoice);                              // nothing to print for a purchase
}

// The detail shows what the total is made of, what was paid and when the rest falls due, read
// from the ERP's answer as it comes (numbers as text).
TEST(PurchaseRows, TheDetailShowsTaxPaymentsAndDueDate)
{
    const Json answer = Json::parse(R"({
        "id": 9, "ref_no": "OC-00009", "transaction_date": "2026-12-01 09:30:00", "status": "received",
        "payment_status": "partial", "total_before_tax": "100.00", "tax_amount": "12.00",
        "shipping_charges": "10.00", "additional_expense_value_1": "0.00", "final_total": "122.00",
        "pay_term_number": "30", "pay_term_type": "days",
        "purchase_lines": [{"product_id": 5, "variation_id": 6, "quantity": "4", "purchase_price": "25.00"}],
        "payment_lines": [{"amount": "50.00", "method": "cheque", "paid_on": "2026-12-02 10:00:00", "is_return": 0}]})");
    const Purchase p = answer.get<Purchase>();
    const TransactionDetail d = purchaseDetail(p, QStringLiteral("Q"));
    std::vector<std::pair<QString, QString>> rows;
    for (const SummaryRow &r : d.summary) rows.emplace_back(r.label, r.value);
    // The order of the rows matters as well as their text. 100 + 12 + 10 gives the 122 total, less
    // the 50 paid leaves 72, and 30 days from 1 December is 31 December. The additional expense of
    // 0.00 gets no row.
    EXPECT_EQ(rows, (std::vector<std::pair<QString, QString>>{{"Subtotal (sin impuesto)", "Q 100.00"},
                                                              {"Impuesto", "Q 12.00"},
                                                              {"Envío", "Q 10.00"},
                                                              {"Total", "Q 122.00"},
                                                              {"Pagado", "Q 50.00"},
                                                              {"Saldo", "Q 72.00"},
                                                              {"Vence", "31/12/2026"}}));
    ASSERT_TRUE(d.payments);
    ASSERT_EQ(d.payments->size(), 1u);
    EXPECT_EQ(d.payments->front().label, QStringLiteral("Cheque · 02/12/2026"));
    EXPECT_EQ(d.payments->front().amount, 50);

    // Kept in the offline copy and read back the same.
    const Purchase again = Json(p).get<Purchase>();
    // A field lost on the way through Json, such as the tax or the payment term, would drop its
    // row and change the count. Only the number of rows is compared here, not their text.
    EXPECT_EQ(purchaseDetail(again, QStringLiteral("Q")).summary.size(), d.summary.size());
}

namespace {

// Each test gets its own fixture, and screen stays null until open() is called. It is declared
// after theme, so it is destroyed before theme and before the members of the base fixture, whose
// context it was built on.
struct PurchasesScreenTest : test::SimAppTest {
    ThemedApp theme;
    std::unique_ptr<PurchasesScreen> screen;

    void SetUp() override
    {
        // The base set-up comes first because the login below goes through ctx. The login is
        // waited for, so a screen opened by a test starts with a session.
        SimAppTest::SetUp();
        blockOn(ctx->auth->login(QString::fromLatin1(sim::demo::kAdminUser), QString::fromLatin1(sim::demo::kPassword)));
    }

    // Shows the screen and returns once the list has left its loading state, whatever state it
    // ends in; a test that needs rows checks for State::List itself. A failed ASSERT in here
    // leaves only this helper, not the test that called it.
    void open()
    {
        screen = std::make_unique<PurchasesScreen>(*ctx);
        screen->resize(1280, 860);
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->panel()->state() != TransactionListPanel::State::Loading; }));
    }

    // Opens the form and waits for the two things it loads, the catalogue matches and the
    // suppliers. More than one entry is required in the supplier list because entry 0 is not a
    // supplier; tests pick index 1. The checks are EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    NewPurchaseForm *openForm()
    {
        screen->newPurchaseButton()->click();
        NewPurchaseForm *form = screen->form();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->picker()->matches().empty(); }, 20000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->supplierSelect()->count() > 1; }));
        return form;
    }

    // Returns copies of the logged POSTs whose path begins with the given text, in the order of
    // the log. Being a prefix match, it also counts longer paths, so a caller expecting one
    // request also rules out a POST to anything beneath that path.
    std::vector<sim::LoggedRequest> posts(const std::string &path) const
    {
        std::vector<sim::LoggedRequest> out;
        for (const auto &r : sim.requests())
            if (r.method == "POST" && r.path.find(path) == 0) out.push_back(r);
        return out;
    }
};

} // namespace

TEST_F(PurchasesScreenTest, ListsPurchasesOpensOneAndPaysItsBalance)
{
    open();
    ASSERT_EQ(screen->panel()->state(), TransactionListPanel::State::List);
    const auto &rows = screen->panel()->list()->rows();
    const auto due = std::find_if(rows.begin(), rows.end(), [](const TransactionRow &r) { return r.payable; });
    ASSERT_NE(due, rows.end()) << "the demo shop owes some purchase";
    const int row = int(due - rows.begin());
    const TransactionRow owed = *due;  // the rows are replaced when the list is read again
    shoot(*screen, QStringLiteral("purchases-list"));

    // Mouse events of an item view go to its viewport, so the click is sent there. The same row
    // answers differently by position: openPoint opens the detail and payPoint, further down, the
    // payment.
    QTest::mouseClick(screen->panel()->list()->viewport(), Qt::LeftButton, {}, screen->panel()->list()->openPoint(row));
    ASSERT_TRUE(screen->detail()->isOpen());
    EXPECT_EQ(screen->detail()->detail().title, owed.title);
    EXPECT_FALSE(screen->detail()->printInvoiceButton());
    shoot(*screen, QStringLiteral("purchases-detail"));
    screen->detail()->close();

    QTest::mouseClick(screen->panel()->list()->viewport(), Qt::LeftButton, {}, screen->panel()->list()->payPoint(row));
    AddPaymentModal *pay = screen->payment();
    ASSERT_TRUE(pay->isOpen());
    EXPECT_EQ(pay->transactionId(), owed.id);
    // The balance is read after the modal opens. Pressing the button for the whole amount before
    // it arrives would leave nothing to pay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pay->isReadingBalance() && pay->balanceDue() > 0; }));
    pay->allButton()->click();
    sim.clearRequests();
    pay->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pay->isOpen(); }));
    // The list is read again and the purchase shows paid.
    const std::int64_t id = owed.id;
    // The rows are fetched afresh on every try, since the list replaces them. A list without this
    // purchase returns false, so a moment with no rows is not taken for a paid purchase.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        for (const TransactionRow &r : screen->panel()->list()->rows())
            if (r.id == id) return !r.payable;
        return false;
    }));
}

TEST_F(PurchasesScreenTest, RegistersAPurchaseWithTheTotalsTheFormShows)
{
    open();
    NewPurchaseForm *form = openForm();
    CatalogLinePicker *picker = form->picker();
    EXPECT_LE(picker->matches().size(), 40u);
    EXPECT_FALSE(form->registerButton()->isEnabled());  // no supplier, no lines

    // The same product twice is one line of two.
    picker->addMatch(0);
    picker->addMatch(0);
    ASSERT_EQ(picker->lines().size(), 1u);
    EXPECT_EQ(picker->lines()[0].qty, 2);
    picker->setQty(0, 0);  // never below one
    EXPECT_EQ(picker->lines()[0].qty, 1);
    picker->setQty(0, 3);
    picker->setCost(0, 100);
    picker->setDiscount(0, 10);
    form->discountTypeSelect()->setValue(QStringLiteral("percentage"));
    form->discountInput()->setText(QStringLiteral("10"));
    form->taxSelect()->setCurrentIndex(form->taxSelect()->findText(QStringLiteral("IVA 12%")));
    form->shippingInput()->setText(QStringLiteral("20"));
    // Order of the sums: 3 × 100 less the line's 10% is 270, less the purchase's 10% is 243, plus
    // 12% tax is 272.16, plus 20 shipping is 292.16. Shipping is neither discounted nor taxed.
    EXPECT_EQ(form->totalText(), QStringLiteral("Q 292.16"));
    // The lines and amounts are complete, but a supplier is still missing; choosing one is what
    // enables the button.
    EXPECT_FALSE(form->registerButton()->isEnabled());
    form->supplierSelect()->setCurrentIndex(1);
    ASSERT_TRUE(form->registerButton()->isEnabled());
    shoot(*screen, QStringLiteral("purchases-form"));

    sim.clearRequests();
    form->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->page() == PurchasesScreen::Page::Done; }));
    EXPECT_EQ(screen->doneTotal()->text(), QStringLiteral("Q 292.16"));
    shoot(*screen, QStringLiteral("purchases-done"));
    const auto sent = posts("/connector/api/purchase");
    ASSERT_EQ(sent.size(), 1u);
    const Json body = Json::parse(sent[0].body);
    EXPECT_EQ(body.at("status"), "received");
    EXPECT_EQ(body.at("discount_type"), "percentage");
    EXPECT_EQ(body.at("products").at(0).at("quantity"), 3);
    // The line's discount travels as the percentage typed, not as the amount it takes off.
    EXPECT_EQ(body.at("products").at(0).at("discount_percent"), 10);
    // Fields the person left blank must be absent from the body altogether; a key sent with null
    // would still be found by contains and fail here.
    for (const char *left : {"payments", "pay_term_number", "pay_term_type", "additional_notes", "shipping_details",
                             "additional_expense_key_1", "additional_expense_value_1"})
        EXPECT_FALSE(body.contains(left)) << left;

    screen->backToListButton()->click();
    EXPECT_EQ(screen->page(), PurchasesScreen::Page::List);
    // The form starts empty next time.
    screen->newPurchaseButton()->click();
    // This is the pointer taken before registering, so the check relies on the screen keeping one
    // form and emptying it rather than building another.
    EXPECT_TRUE(form->picker()->lines().empty());
}

// A new line starts at what the product was last bought for, before tax, never at its sale
// price; without a purchase price the cost stays empty for the person to type.
TEST_F(PurchasesScreenTest, ALineStartsAtThePurchasePriceOrEmpty)
{
    open();
    NewPurchaseForm *form = openForm();
    CatalogLinePicker *picker = form->picker();
    picker->addMatch(0);
    ASSERT_EQ(picker->lines().size(), 1u);
    // Copied by value, because its product is read again after clearLines has emptied the picker.
    const PickedLine first = picker->lines()[0];
    // The expected price comes from the simulator's own data, not from what the app parsed. If the
    // product is not found the result is -1, which the next check rejects.
    const double bought = sim.withState([&first](sim::State &s) {
        for (const sim::SimProduct &p : s.products)
            if (p.id == first.product->id) return p.variations.front().purchasePrice;
        return -1.0;
    });
    ASSERT_GT(bought, 0);
    EXPECT_DOUBLE_EQ(first.cost, bought);
    EXPECT_NE(first.cost, productPrice(*first.product)) << "not the sale price";
    auto *cost = picker->linesPanel()->findChild<MoneyInput *>(QStringLiteral("LineCost"));
    ASSERT_NE(cost, nullptr);
    EXPECT_DOUBLE_EQ(cost->text().toDouble(), bought) << cost->text().toStdString();
    shoot(*screen, QStringLiteral("purchases-form-cost"));

    // The same product, as if the ERP did not know its purchase price.
    picker->clearLines();
    // The prices are removed from a copy, so the product the first line was made from stays as it
    // was. Every variation in every group is cleared, leaving no purchase price to fall back on.
    Product copy = *first.product;
    ASSERT_TRUE(copy.product_variations);
    for (ProductVariationGroup &g : *copy.product_variations)
        if (g.variations)
            for (ProductVariationRow &v : *g.variations) v.default_purchase_price.reset();
    picker->addProduct(std::make_shared<const Product>(copy));
    ASSERT_EQ(picker->lines().size(), 1u);
    // In the line an unknown cost is 0, while the field must be empty rather than show that 0.
    EXPECT_EQ(picker->lines()[0].cost, 0);
    // Qt puts off deleteLater until the event loop runs. Delivering those deletions now keeps
    // findChild from returning the old field, which has the same object name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the first line's field
    cost = picker->linesPanel()->findChild<MoneyInput *>(QStringLiteral("LineCost"));
    ASSERT_NE(cost, nullptr);
    EXPECT_TRUE(cost->text().isEmpty()) << cost->text().toStdString();
    EXPECT_FALSE(form->registerButton()->isEnabled());
}

TEST_F(PurchasesScreenTest, AmountsAreTypedWithThousandsCommasAndAnAmbiguousOneStopsTheRegistration)
{
    open();
    NewPurchaseForm *form = openForm();
    CatalogLinePicker *picker = form->picker();
    picker->addMatch(0);
    form->supplierSelect()->setCurrentIndex(1);
    auto *cost = picker->linesPanel()->findChild<MoneyInput *>(QStringLiteral("LineCost"));
    ASSERT_NE(cost, nullptr);
    cost->setFocus();
    // The typed keys replace the selected text; without the selection they would be mixed with the
    // cost the line started with.
    cost->selectAll();
    QTest::keyClicks(cost, QStringLiteral("1,250.5"));
    EXPECT_EQ(picker->lines()[0].cost, 1250.5);
    form->shippingInput()->setText(QStringLiteral("1,000"));
    // One unit at 1,250.50 plus 1,000 of shipping. A comma followed by three digits is read as a
    // thousands separator.
    EXPECT_EQ(form->totalText(), QStringLiteral("Q 2,250.50"));
    ASSERT_TRUE(form->registerButton()->isEnabled());

    // A comma that could be a decimal comma, in any amount of the form, is refused with its
    // reason and nothing can be registered until it is corrected.
    for (MoneyInput *field : {form->shippingInput(), form->discountInput(), form->expenseAmountInput(), form->paidNowInput()}) {
        // Each field gets its earlier text back before the next is tried, so the button is blocked
        // by one field at a time, and shipping is again 1,000 when the purchase is sent.
        const QString before = field->text();
        field->setText(QStringLiteral("20,50"));
        EXPECT_FALSE(form->registerButton()->isEnabled()) << field->objectName().toStdString();
        // isVisibleTo asks whether the label would show whenever the form does, so it does not
        // depend on the form itself being on screen.
        EXPECT_TRUE(field->reasonLabel()->isVisibleTo(form)) << field->objectName().toStdString();
        field->setText(before);
        EXPECT_TRUE(form->registerButton()->isEnabled()) << field->objectName().toStdString();
    }
    cost->selectAll();
    QTest::keyClicks(cost, QStringLiteral("12,5"));
    EXPECT_FALSE(form->registerButton()->isEnabled());
    EXPECT_FALSE(cost->reason().isEmpty());
    cost->selectAll();
    QTest::keyClicks(cost, QStringLiteral("1,250.5"));
    EXPECT_TRUE(form->registerButton()->isEnabled());

    sim.clearRequests();
    form->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->page() == PurchasesScreen::Page::Done; }));
    const auto sent = posts("/connector/api/purchase");
    ASSERT_EQ(sent.size(), 1u);
    const Json body = Json::parse(sent[0].body);
    EXPECT_EQ(body.at("products").at(0).at("purchase_price"), 1250.5);
    EXPECT_EQ(body.at("shipping_charges"), 1000);
}

TEST_F(PurchasesScreenTest, AUnitCostOfFourDecimalsIsKeptAndOnlyTheTotalsAreRounded)
{
    open();
    NewPurchaseForm *form = openForm();
    CatalogLinePicker *picker = form->picker();
    picker->addMatch(0);
    form->supplierSelect()->setCurrentIndex(1);
    // A large quantity makes rounding of the unit cost visible: 1000 × 0.125 is 125.00, while a
    // cost first rounded to 0.13 would give 130.00.
    picker->setQty(0, 1000);
    auto *cost = picker->linesPanel()->findChild<MoneyInput *>(QStringLiteral("LineCost"));
    ASSERT_NE(cost, nullptr);
    cost->setFocus();
    cost->selectAll();
    QTest::keyClicks(cost, QStringLiteral("0.125"));
    EXPECT_EQ(picker->lines()[0].cost, 0.125);
    EXPECT_EQ(form->totalText(), QStringLiteral("Q 125.00"));
    // Set from outside, the figure shows with its four decimals.
    cost->clearFocus();
    picker->setCost(0, 0.1255);
    EXPECT_EQ(cost->text(), QStringLiteral("0.1255"));
    // Back to 0.125 for the submission; at 0.1255 the total would be 125.50.
    picker->setCost(0, 0.125);
    EXPECT_EQ(form->totalText(), QStringLiteral("Q 125.00"));

    sim.clearRequests();
    form->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->page() == PurchasesScreen::Page::Done; }));
    EXPECT_EQ(screen->doneTotal()->text(), QStringLiteral("Q 125.00"));
    const auto sent = posts("/connector/api/purchase");
    ASSERT_EQ(sent.size(), 1u);
    const Json body = Json::parse(sent[0].body);
    EXPECT_EQ(body.at("products").at(0).at("purchase_price"), 0.125);
    EXPECT_EQ(body.at("products").at(0).at("quantity"), 1000);
}

TEST_F(PurchasesScreenTest, AFailedRegistrationKeepsTheFormAndIsNeverQueued)
{
    open();
    NewPurchaseForm *form = openForm();
    form->picker()->addMatch(1);
    form->supplierSelect()->setCurrentIndex(1);
    form->notesInput()->setText(QStringLiteral("Entrega parcial"));

    // A refusal answered 200 as a list: the server's words.
    sim.addFault([] {
        // The HTTP status says success, so the form has to look inside the body to learn of the
        // refusal. The fault applies once, which leaves the next submission to the dropped
        // connection set up below.
        sim::Fault f = sim::Fault::reply("/connector/api/purchase", 200, R"([{"error":{"message":"Proveedor bloqueado."}}])");
        f.method = "POST";
        f.times = 1;
        return f;
    }());
    form->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->errorText().isEmpty(); }));
    EXPECT_EQ(form->errorText(), QStringLiteral("Proveedor bloqueado."));
    EXPECT_EQ(screen->page(), PurchasesScreen::Page::Form);

    // No connection: the fixed sentence, nothing kept for later.
    const std::int64_t queuedBefore = blockOn(ctx->outbox->count());
    sim.addFault([] {
        sim::Fault f = sim::Fault::drop("/connector/api/purchase");
        f.method = "POST";
        return f;
    }());
    form->submit();
    // Waits for this exact sentence, so the earlier "Proveedor bloqueado." cannot satisfy it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->errorText() == QStringLiteral("No se pudo registrar la compra."); }));
    EXPECT_EQ(blockOn(ctx->outbox->count()), queuedBefore);
    EXPECT_EQ(form->picker()->lines().size(), 1u);
    EXPECT_EQ(form->notesInput()->text(), QStringLiteral("Entrega parcial"));

    // Pressed again once the server is back: the note goes and the purchase is registered.
    sim.clearFaults();
    form->submit();
    // Checked without waiting: submit must remove the old error at once, before the server
    // answers.
    EXPECT_TRUE(form->errorText().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->page() == PurchasesScreen::Page::Done; }));
}
