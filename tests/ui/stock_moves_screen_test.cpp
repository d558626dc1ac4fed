// The stock adjustment and stock transfer screens against erp-sim: how their records read, the
// forms from the branch's catalogue to the registered move, the transfer's two branches, what a
// failure keeps, and the counter seeing the stock an adjustment took out.
#include "ui/pos_fixture.h"
#include "components/records/catalog_line_picker.h"
#include "components/records/product_lookup.h"
#include "components/ui/error_state.h"
#include "components/records/transaction_detail_modal.h"
#include "features/stock_moves/stock_move_form.h"
#include "features/stock_moves/stock_moves_screen.h"
#include "lib/money.h"
#include "lib/outbox.h"
#include "lib/pos/branch_catalog.h"
#include "sim/seed_stock_expenses.h"
#include "ui/themed.h"

#include <QPushButton>
#include <QLabel>
#include <QToolButton>

using namespace tdx;

// Builds the records straight from JSON and hands them to the row and detail functions, so neither
// the simulator nor a window takes part. Amounts and ids arrive both as strings and as numbers
// ("37.50", 10, "2"), and both forms have to parse.
TEST(StockMoveRows, TitlesTypesAndDetails)
{
    // The record has no adjustment_type and no reference, so its row falls back to "Normal" and to
    // the id, "#12". Its only line is worth 3 × 12.50 = 37.50, the same as final_total, which is
    // why the row total and the line total checked below agree.
    StockAdjustment a = Json{{"id", 12}, {"transaction_date", "2026-12-01 18:30:00"}, {"final_total", "37.50"},
                             {"stock_adjustment_lines", Json::array({{{"product_id", 4}, {"variation_id", 5}, {"quantity", "3.0000"},
                                                                       {"unit_price", "12.50"}}})}}
                            .get<StockAdjustment>();
    struct Case {
        std::optional<QString> type;
        const char *label;
    };
    // A missing type is a case of its own and must read like "normal". The ERP's "abnormal" is
    // translated, while "merma" comes out as the same word with a capital.
    for (const Case &c : {Case{std::nullopt, "Normal"}, Case{QStringLiteral("normal"), "Normal"}, Case{QStringLiteral("abnormal"), "Anormal"},
                          Case{QStringLiteral("merma"), "Merma"}})
        EXPECT_EQ(adjustmentTypeLabel(c.type), QString::fromUtf8(c.label));
    const TransactionRow row = adjustmentRow(a, QStringLiteral("Q"));
    EXPECT_EQ(row.title, QStringLiteral("Ajuste #12"));
    EXPECT_EQ(row.subtitle, QStringLiteral("Normal · 2026-12-01"));
    EXPECT_EQ(row.total, QStringLiteral("Q 37.50"));
    const TransactionDetail d = adjustmentDetail(a, QStringLiteral("Q"));
    ASSERT_EQ(d.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(detailLineTotal(d.lines[0]), 37.5);
    ASSERT_EQ(d.summary.size(), 1u);
    EXPECT_EQ(d.summary[0].label, QStringLiteral("Valor ajustado"));
    EXPECT_TRUE(d.summary[0].strong);

    // The reference is present but empty, which must count as having none: the title uses the id.
    // The record has no lines either, and its summary still has to open with the total.
    StockTransfer t = Json{{"id", 30}, {"ref_no", ""}, {"transaction_date", "2026-12-02 07:30:00"}, {"final_total", 10}}.get<StockTransfer>();
    EXPECT_EQ(transferRow(t, QStringLiteral("Q")).title, QStringLiteral("Transferencia #30"));
    EXPECT_EQ(transferDetail(t, QStringLiteral("Q")).summary[0].label, QStringLiteral("Total"));
    EXPECT_TRUE(transferDetail(t, QStringLiteral("Q")).lines.empty());

    // The row says where the goods went and how the transfer stands.
    StockTransfer moved = Json{{"id", 31}, {"transaction_date", "2026-12-03 08:00:00"}, {"final_total", "10"},
                               {"location_id", 1}, {"transfer_location_id", "2"}, {"status", "in_transit"}}.get<StockTransfer>();
    // Knows only branch 1 and returns an empty name for any other id, so the destination has to
    // fall back to its number, "Sucursal #2".
    const auto names = [](std::int64_t id) { return id == 1 ? QStringLiteral("Central") : QString(); };
    const TransactionRow movedRow = transferRow(moved, QStringLiteral("Q"), names);
    EXPECT_EQ(movedRow.subtitle, QStringLiteral("Central → Sucursal #2 · 2026-12-03"));
    // The whole vector is compared, so a second chip would fail too. Below, only the status of the
    // same record changes, and both the text and the tone of the chip must follow it.
    EXPECT_EQ(movedRow.chips, (std::vector<Chip>{{QStringLiteral("En tránsito"), theme::Tone::Warning}}));
    moved.status = QStringLiteral("completed");
    EXPECT_EQ(transferRow(moved, QStringLiteral("Q"), names).chips,
              (std::vector<Chip>{{QStringLiteral("Completada"), theme::Tone::Success}}));
}

namespace {

// Adds the stock moves screen to the counter's fixture. A test calls openMoves, then openForm,
// submits the form, and reads with posted() or from the sim's state what arrived. The fixture owns
// the screen: the pointer openMoves returns is good until TearDown or the next openMoves, which
// replaces the screen.
struct StockMovesTest : test::PosFixture {
    ThemedApp theme;
    std::unique_ptr<StockMovesScreen> moves;

    void TearDown() override
    {
        moves.reset();  // before the context it uses
        PosFixture::TearDown();
    }

    StockMovesScreen *openMoves(StockMoveKind kind)
    {
        moves = std::make_unique<StockMovesScreen>(*ctx, kind);
        moves->resize(1280, 820);
        moves->show();
        // The ASSERT macros leave their function with a bare return, which a function returning a
        // pointer can't do, hence the lambda. A failed wait is recorded but ends only the lambda:
        // the screen is still returned and the test goes on.
        [&] {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(moves.get()));
            // Waits for any state but Loading, so a failed first read ends the wait as well. Tests
            // that need the list check for State::List themselves.
            ASSERT_TRUE(QTest::qWaitFor([&] { return moves->panel()->state() != TransactionListPanel::State::Loading; }));
        }();
        return moves.get();
    }

    // Needs openMoves first. It returns once the picker offers matches, which means the branch's
    // catalogue has been read; pickerProduct and addMatch(0) depend on that. The wait may take up
    // to 20 seconds, longer than qWaitFor's default of five.
    StockMoveForm *openForm()
    {
        moves->newButton()->click();
        StockMoveForm *form = moves->form();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->picker()->matches().empty(); }, 20000));
        return form;
    }

    // The catalogue product behind a sim variation, as the picker holds it.
    CatalogIndex::ProductPtr pickerProduct(StockMoveForm *form, int productId)
    {
        // Looks in the catalogue of the form's current origin and the session's tenant, so the
        // origin must be settled before the call. Null comes back when that catalogue lacks the
        // product.
        auto index = ctx->catalogs->of(form->originId(), ctx->session->tenant())->index();
        for (const auto &p : index->shared())
            if (p->id == productId) return p;
        return nullptr;
    }

    // The bodies of the POST requests whose path starts with `path`, in the order the sim holds
    // them. Requests from earlier in the test count too, so callers run sim.clearRequests() just
    // before the submit they want to see.
    std::vector<Json> posted(const std::string &path) const
    {
        std::vector<Json> out;
        for (const auto &r : sim.requests())
            if (r.method == "POST" && r.path.find(path) == 0) out.push_back(Json::parse(r.body));
        return out;
    }
};

// Filter for demoProduct. The tests set a product's stock and read it back after the move, so they
// need one whose stock is tracked.
bool trackedProduct(const sim::SimProduct &p) { return p.enableStock; }

} // namespace

TEST_F(StockMovesTest, AnAdjustmentFromTheListToTheStockItTakesOut)
{
    StockMovesScreen *screen = openMoves(StockMoveKind::Adjustment);
    ASSERT_EQ(screen->panel()->state(), TransactionListPanel::State::List);
    const auto &rows = screen->panel()->list()->rows();
    ASSERT_EQ(rows.size(), sim.withState([](sim::State &s) { return s.stockAdjustments.size(); }));
    // A title with "#" is the fallback to the id, so this finds the row of a record without a
    // reference. The same record has no type, and its subtitle must still say "Normal".
    const auto untyped = std::find_if(rows.begin(), rows.end(), [](const TransactionRow &r) { return r.title.startsWith("Ajuste #"); });
    ASSERT_NE(untyped, rows.end()) << "the demo has one adjustment without reference nor type";
    EXPECT_TRUE(untyped->subtitle.startsWith(QStringLiteral("Normal · ")));
    shoot(*screen, QStringLiteral("stock-adjustments-list"));
    // An item view gets its mouse events through its viewport, so the click goes there and not to
    // the list widget. The opened detail must then belong to the first row.
    QTest::mouseClick(screen->panel()->list()->viewport(), Qt::LeftButton, {}, screen->panel()->list()->openPoint(0));
    ASSERT_TRUE(screen->detail()->isOpen());
    EXPECT_EQ(screen->detail()->detail().title, rows.front().title);
    EXPECT_FALSE(screen->detail()->detail().lines.empty());
    // The detail looks its products up after opening; waiting here keeps the picture from being
    // taken halfway through.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->detail()->lookup()->isLoading(); }));
    shoot(*screen, QStringLiteral("stock-adjustments-detail"));
    screen->detail()->close();

    const auto [pid, vid] = demoProduct(trackedProduct, 2);
    // Sets the stock the last check starts from: 20 units less the 3 adjusted leaves 17.
    setStock(vid, 1, 20);
    StockMoveForm *form = openForm();
    EXPECT_EQ(form->originId(), sim::demo::kCentralLocationId);
    // With no lines there is nothing to register, so the button stays off. Its label counts lines,
    // not units: after three units of one product and one of another it says 2 products.
    EXPECT_FALSE(form->registerButton()->isEnabled());
    EXPECT_EQ(form->registerButton()->text(), QStringLiteral("Registrar ajuste (0 productos)"));
    const CatalogIndex::ProductPtr product = pickerProduct(form, pid);
    ASSERT_TRUE(product);
    // The same product three times is one line of three; the minus button stops at one.
    for (int i = 0; i < 3; ++i) form->picker()->addProduct(product);
    ASSERT_EQ(form->picker()->lines().size(), 1u);
    EXPECT_EQ(form->picker()->lines()[0].qty, 3);
    // Relies on the picker's first match being another product than the one just added; otherwise
    // the quantity would rise to 4 and the label would stay at one product.
    form->picker()->addMatch(0);
    EXPECT_EQ(form->registerButton()->text(), QStringLiteral("Registrar ajuste (2 productos)"));
    // The arguments are the line and the new quantity. Zero is raised to one and the line stays;
    // taking a line out is left to removeLine, which brings the form back to the single product
    // checked in the request.
    form->picker()->setQty(1, 0);
    EXPECT_EQ(form->picker()->lines()[1].qty, 1);
    form->picker()->removeLine(1);
    // The symbol buttons of a line say what they do to assistive technology.
    QCoreApplication::processEvents();  // the rebuilt line's widgets
    QStringList names;
    // Hidden buttons are left out, so the list holds just the buttons of the one line left, in the
    // order less, more, remove.
    for (auto *b : form->picker()->linesPanel()->findChildren<QToolButton *>())
        if (b->isVisibleTo(form)) names << b->accessibleName();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Una unidad menos de ") + product->name, QStringLiteral("Una unidad más de ") + product->name,
                                  QStringLiteral("Quitar ") + product->name}));
    EXPECT_TRUE(form->picker()->linesPanel()->findChildren<QWidget *>(QStringLiteral("LineCost")).empty()) << "the price is not editable";
    form->typeSelect()->setValue(QStringLiteral("abnormal"));
    ASSERT_TRUE(form->registerButton()->isEnabled());
    shoot(*screen, QStringLiteral("stock-adjustments-form"));

    // Forgets the reads made so far, so that posted() shows only what this submit sends.
    sim.clearRequests();
    form->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->page() == StockMovesScreen::Page::List; }));
    const auto sent = posted("/connector/api/stock-adjustment");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("location_id"), sim::demo::kCentralLocationId);
    EXPECT_EQ(sent[0].at("adjustment_type"), "abnormal");
    // The whole array is compared: another line or an unexpected key in the product would fail.
    // The quantity goes out as a number, and the price is the catalogue's, rounded as money.
    EXPECT_EQ(sent[0].at("products"), Json::array({{{"product_id", pid}, {"variation_id", vid}, {"quantity", 3},
                                                     {"unit_price", roundMoney(productPrice(*product))}}}));
    EXPECT_FALSE(sent[0].contains("total_amount_recovered"));
    // The init capture `vid = vid` makes a plain copy, because before C++20 a lambda can't capture
    // a structured binding by name. The other reads of stock below do the same.
    EXPECT_EQ(sim.withState([vid = vid](sim::State &s) { return *s.stockOf(vid, 1); }), 17);
    // Back at the list, which is read again with the new record on top; the form starts empty.
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->recordCount() > 0 && screen->panel()->list()->rows().front().subtitle.startsWith("Anormal"); }));
    screen->newButton()->click();
    EXPECT_TRUE(form->picker()->lines().empty());
}

// The ERP stores the adjustment and answers {}: it was recorded, so the form says nothing went
// wrong, returns to the list read again, and nothing invites a second press.
TEST_F(StockMovesTest, AnAdjustmentStoredWithAnAnswerNamingNoIdIsRecordedOnce)
{
    StockMovesScreen *screen = openMoves(StockMoveKind::Adjustment);
    const std::size_t before = sim.withState([](sim::State &s) { return s.stockAdjustments.size(); });
    const auto [pid, vid] = demoProduct(trackedProduct, 3);
    setStock(vid, 1, 10);
    StockMoveForm *form = openForm();
    form->picker()->addProduct(pickerProduct(form, pid));
    // The sim carries out the adjustment first and only then gives this answer. The fault is
    // limited to one POST, so a GET to the same path and any second press would be answered
    // normally.
    fault([] {
        sim::Fault f = sim::Fault::replyAfterCommit("/connector/api/stock-adjustment", 200, "{}");
        f.method = "POST";
        f.times = 1;
        return f;
    }());
    form->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->page() == StockMovesScreen::Page::List; }));
    EXPECT_TRUE(form->errorText().isEmpty());
    // Sending twice would show here as before + 2 records, and in the next check as a stock of 8
    // instead of 10 − 1 = 9.
    EXPECT_EQ(sim.withState([](sim::State &s) { return s.stockAdjustments.size(); }), before + 1);
    EXPECT_EQ(sim.withState([vid = vid](sim::State &s) { return *s.stockOf(vid, 1); }), 9);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->recordCount() == int(before + 1); }));
}

TEST_F(StockMovesTest, ATransferNeedsTwoDifferentBranches)
{
    StockMovesScreen *screen = openMoves(StockMoveKind::Transfer);
    ASSERT_EQ(screen->panel()->state(), TransactionListPanel::State::List);
    EXPECT_EQ(int(screen->panel()->list()->rows().size()), sim.withState([](sim::State &s) { return int(s.stockTransfers.size()); }));
    shoot(*screen, QStringLiteral("stock-transfers-list"));

    const auto [pid, vid] = demoProduct(trackedProduct, 3);
    setStock(vid, 1, 10);
    // The destination starts with 1 unit and the origin with 10. Two units move, so the last check
    // expects 8 and 3, with the sum still 11.
    setStock(vid, 2, 1);
    StockMoveForm *form = openForm();
    EXPECT_EQ(form->originId(), sim::demo::kCentralLocationId);
    EXPECT_EQ(form->destinationId(), sim::demo::kZona10LocationId) << "the second branch to start with";
    form->picker()->addProduct(pickerProduct(form, pid));
    // Adding the product again raises its line to two units, so the label still counts one
    // product, in the singular.
    form->picker()->addProduct(pickerProduct(form, pid));
    ASSERT_TRUE(form->registerButton()->isEnabled());
    EXPECT_EQ(form->registerButton()->text(), QStringLiteral("Transferir (1 producto)"));

    // The line is still there, so the equal branches alone must turn the button off. Choosing the
    // other branch again has to take the warning away and let the submit below go through.
    form->destinationSelect()->setValue(QVariant::fromValue<qlonglong>(sim::demo::kCentralLocationId));
    EXPECT_TRUE(form->sameBranchWarning()->isVisible());
    EXPECT_EQ(form->sameBranchWarning()->text(), QStringLiteral("Origen y destino deben ser distintos."));
    EXPECT_FALSE(form->registerButton()->isEnabled());
    shoot(*screen, QStringLiteral("stock-transfers-same-branch"));
    form->destinationSelect()->setValue(QVariant::fromValue<qlonglong>(sim::demo::kZona10LocationId));
    EXPECT_FALSE(form->sameBranchWarning()->isVisible());

    sim.clearRequests();
    form->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->page() == StockMovesScreen::Page::List; }));
    const auto sent = posted("/connector/api/stock-transfer");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("location_id"), sim::demo::kCentralLocationId);
    EXPECT_EQ(sent[0].at("transfer_location_id"), sim::demo::kZona10LocationId);
    // The transfer is sent as already completed, so the sim moves the stock of both branches at
    // once.
    EXPECT_EQ(sent[0].at("status"), "completed");
    EXPECT_EQ(sent[0].at("products").at(0).at("quantity"), 2);
    EXPECT_EQ(sim.withState([vid = vid](sim::State &s) { return std::pair(*s.stockOf(vid, 1), *s.stockOf(vid, 2)); }), std::pair(8.0, 3.0));
}

TEST_F(StockMovesTest, WithOneBranchThereIsNoDestination)
{
    // Set-up leaves a user signed in; this one leaves before the cashier comes in, and the screen
    // is opened only afterwards so that it sees the cashier's branches.
    blockOn(ctx->auth->logout());
    login(sim::demo::kCashierUser);  // works at the central branch only
    StockMovesScreen *screen = openMoves(StockMoveKind::Transfer);
    screen->showPage(StockMovesScreen::Page::Form);
    StockMoveForm *form = screen->form();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->picker()->matches().empty(); }, 20000));
    // With a line added, the missing destination is the only thing left to keep the button off. An
    // id of 0 means none is chosen, and it must not count as the same branch as the origin.
    form->picker()->addMatch(0);
    EXPECT_EQ(form->destinationId(), 0);
    EXPECT_EQ(form->destinationSelect()->currentText(), QStringLiteral("Elige el destino"));
    EXPECT_FALSE(form->sameBranchWarning()->isVisible());
    EXPECT_FALSE(form->registerButton()->isEnabled());
}

TEST_F(StockMovesTest, AFailureKeepsTheLinesAndIsNeverQueued)
{
    StockMovesScreen *screen = openMoves(StockMoveKind::Adjustment);
    const auto [pid, vid] = demoProduct(trackedProduct, 4);
    // One unit in stock against the two added below, so that the server refuses the move.
    setStock(vid, 1, 1);
    StockMoveForm *form = openForm();
    form->picker()->addProduct(pickerProduct(form, pid));
    form->picker()->addProduct(pickerProduct(form, pid));

    // The server's own refusal, answered 200 as a list: more units than the branch holds.
    form->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->errorText().isEmpty(); }));
    EXPECT_TRUE(form->errorText().startsWith(QStringLiteral("No hay stock suficiente de "))) << form->errorText().toStdString();
    EXPECT_EQ(screen->page(), StockMovesScreen::Page::Form);
    // The refusal was about that branch: choosing another one takes it away.
    const int branch = form->branchSelect()->currentIndex();
    // Picks an index different from the current one in either case, so the change really takes
    // place. It needs a user with at least two branches.
    form->branchSelect()->setCurrentIndex(branch == 0 ? 1 : 0);
    EXPECT_TRUE(form->errorText().isEmpty()) << form->errorText().toStdString();
    form->branchSelect()->setCurrentIndex(branch);
    // Clearing first makes the line hold exactly two units again, whatever the change of branch
    // left. The second refusal then leaves an error standing for the next step.
    form->picker()->clearLines();
    form->picker()->addProduct(pickerProduct(form, pid));
    form->picker()->addProduct(pickerProduct(form, pid));
    form->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->errorText().isEmpty(); }));

    // No connection: the form's own sentence, nothing kept for later, the lines as they were.
    const std::int64_t queuedBefore = blockOn(ctx->outbox->count());
    fault([] {
        // The connection is cut without an answer, for each POST until clearFaults().
        sim::Fault f = sim::Fault::drop("/connector/api/stock-adjustment");
        f.method = "POST";
        return f;
    }());
    form->submit();
    // Waits for this very sentence. An error that is merely not empty wouldn't do, as the stock
    // refusal was on the form when submit was pressed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->errorText() == QStringLiteral("No se pudo registrar el ajuste."); }));
    shoot(*screen, QStringLiteral("stock-adjustments-failed"));
    EXPECT_EQ(blockOn(ctx->outbox->count()), queuedBefore);
    ASSERT_EQ(form->picker()->lines().size(), 1u);
    EXPECT_EQ(form->picker()->lines()[0].qty, 2);

    // Pressed again with the server back and the stock there: the note goes, the move is made.
    sim.clearFaults();
    setStock(vid, 1, 5);
    form->submit();
    // Checked right after submit, without a wait: the old note must go when the sending starts,
    // not when it succeeds. The stock then ends at 5 − 2 = 3.
    EXPECT_TRUE(form->errorText().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->page() == StockMovesScreen::Page::List; }));
    EXPECT_EQ(sim.withState([vid = vid](sim::State &s) { return *s.stockOf(vid, 1); }), 3);
}

// The counter's catalogue is the branch catalogue the adjustment form chose from: once it is
// refreshed, the sale screen shows the stock the adjustment left.
TEST_F(StockMovesTest, AnAdjustmentChangesTheStockTheSaleScreenShowsAfterItsNextRefresh)
{
    const auto [pid, vid] = demoProduct(trackedProduct, 6);
    // Set before the register opens, so that the first catalogue the sale screen reads already
    // says 9.
    setStock(vid, 1, 9);
    PosSale *sale = openRegister(1);
    ASSERT_TRUE(sale);
    EXPECT_EQ(badgeOf(*sale, productOf(*sale, pid)), QStringLiteral("9 disp."));

    openMoves(StockMoveKind::Adjustment);
    StockMoveForm *form = openForm();
    form->picker()->addProduct(pickerProduct(form, pid));
    form->picker()->addProduct(pickerProduct(form, pid));
    form->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return moves->page() == StockMovesScreen::Page::List; }));
    // The sim is already down to 7 here. The sale screen keeps the figure of the catalogue it
    // read, since registering a move doesn't refresh it.
    EXPECT_EQ(badgeOf(*sale, productOf(*sale, pid)), QStringLiteral("9 disp.")) << "not before the catalogue is read again";

    // Refreshes the catalogue object of branch 1, which the sale screen follows. The badge is
    // waited for because the screen may redraw after the refresh has ended; 9 − 2 = 7.
    blockOn(ctx->catalogs->of(1, ctx->session->tenant())->refresh());
    WAIT_EQ(badgeOf(*sale, productOf(*sale, pid)), QStringLiteral("7 disp."));
}

TEST_F(StockMovesTest, AFailedListShowsTheErrorPanelAndRetriesAndAnEmptyOneSaysSo)
{
    // Added before the screen opens, because the list is read on opening.
    sim.addFault(sim::Fault::reply("/connector/api/stock-transfer", 500, R"({"message":"boom"})"));
    StockMovesScreen *screen = openMoves(StockMoveKind::Transfer);
    ASSERT_EQ(screen->panel()->state(), TransactionListPanel::State::Error);
    sim.clearFaults();
    // Emptied before the retry, so the second read succeeds with no records. The panel must tell
    // that from a failure: Empty, not Error.
    sim.withState([](sim::State &s) { s.stockTransfers.clear(); });
    screen->panel()->errorState()->retryButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->panel()->state() == TransactionListPanel::State::Empty; }));
}
