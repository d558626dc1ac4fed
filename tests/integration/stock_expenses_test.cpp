// Expenses and stock moves against erp-sim over real HTTP: the lists read whatever shape the ERP
// uses for whom an expense was for, a registration reaches the server as built and changes the
// stock, and only an answer that names a stored record counts as recorded.
#include "lib/api.h"
#include "lib/erp/expenses.h"
#include "lib/erp/stock_moves.h"
#include "sim/seed_stock_expenses.h"
#include "support/qt_print.h"
#include "support/sim_env.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tdx {
namespace {

using sim::demo::kCentralLocationId;
using sim::demo::kZona10LocationId;

// Sends expenses and stock moves through the client's API calls and checks both ends: what the
// call returns or throws, and what the simulator holds afterwards. The fixture signs in and fixes
// one stocked variation at 6 units in the central location and 0 in zona 10, so stock checks can
// be exact numbers. Requests go through env.api, while withState reads or changes the simulator's
// state directly. Canned answers are added as faults before the call that should meet them;
// whether such an answer replaces the server's work or follows it decides if the stock moves.
struct StockExpensesTest : ::testing::Test {
    test::SimEnv env;
    int product = 0, variation = 0;

    void SetUp() override
    {
        env.login();
        // The lambda returns the product and variation ids as a pair, which std::tie spreads over
        // the two fields. The seed must hold a stocked product with at least one variation,
        // because the iterator and front() are used directly.
        std::tie(product, variation) = env.sim.withState([](sim::State &s) {
            auto p = std::find_if(s.products.begin(), s.products.end(), [](const sim::SimProduct &x) { return x.enableStock; });
            const int vid = p->variations.front().id;
            s.stock[{vid, kCentralLocationId}] = 6;
            s.stock[{vid, kZona10LocationId}] = 0;
            return std::pair(p->id, vid);
        });
    }

    // A location with no stock record gives -1, so it can't be mistaken for a recorded zero.
    double stockAt(int location)
    {
        return env.sim.withState([&](sim::State &s) { return s.stockOf(variation, location).value_or(-1); });
    }

    // Answers one matching request with HTTP 200 and this body in place of the server's own
    // handling, so nothing is stored. The method is set so that a GET on the same path does not
    // use up the answer.
    void reply(const char *path, std::string method, std::string body)
    {
        sim::Fault f = sim::Fault::reply(path, 200, std::move(body), "application/json", 1);
        f.method = std::move(method);
        env.sim.addFault(f);
    }
};

TEST_F(StockExpensesTest, ExpensesListedAndRegisteredAsPaid)
{
    ExpenseQuery all;
    // The page must be large enough for the whole seed, since the list is compared with the
    // simulator's full count.
    all.per_page = 50;
    const std::vector<Expense> seeded = blockOn(listExpenses(*env.api, all));
    ASSERT_EQ(seeded.size(), env.sim.withState([](sim::State &s) { return s.expenses.size(); }));
    int withPerson = 0;
    for (const Expense &e : seeded) withPerson += e.expense_for ? 1 : 0;
    EXPECT_EQ(withPerson, 2) << "a user is somebody; null and a missing member are nobody";
    const auto advance = std::find_if(seeded.begin(), seeded.end(), [](const Expense &e) { return e.expense_for && e.expense_for->id == 3; });
    // Stops the test here if the entry is missing, since the next line dereferences the iterator.
    ASSERT_NE(advance, seeded.end());
    EXPECT_EQ(expenseForName(*advance->expense_for), QStringLiteral("Luis Pérez"));
    EXPECT_EQ(blockOn(getExpenseCategories(*env.api)).size(), 5u);

    // The form leaves the branch open, so the location passed beside it must end up in the
    // request. Date and time are arguments too, which keeps the test independent of the day it
    // runs.
    const Expense stored = blockOn(createExpense(
        *env.api, buildNewExpense(ExpenseForm{QStringLiteral("150"), 1, 0, 0, {}, {}}, kZona10LocationId, QDate(2026, 12, 15), QTime(9, 0, 0))));
    EXPECT_GT(stored.id, 0);
    EXPECT_EQ(stored.payment_status, QStringLiteral("paid")) << "one cash payment of the whole amount";
    EXPECT_EQ(stored.expense_category, QStringLiteral("Alquiler"));
    // Copies the page size and adds the location filter, so the new expense shows up only if it
    // was stored under that branch.
    ExpenseQuery zona10 = all;
    zona10.location_id = kZona10LocationId;
    const std::vector<Expense> atZona10 = blockOn(listExpenses(*env.api, zona10));
    EXPECT_TRUE(std::any_of(atZona10.begin(), atZona10.end(), [&](const Expense &e) { return e.id == stored.id; }))
        << "no branch chosen: the session's first one given";
}

TEST_F(StockExpensesTest, MovesChangeTheStockAndRefusalsAreApiErrors)
{
    // The same line of 2 units serves both moves: the adjustment takes central from 6 to 4, then
    // the transfer takes it to 2 and brings zona 10 from 0 to 2.
    const StockMoveLine line{.product_id = product, .variation_id = variation, .quantity = 2, .unit_price = 10};
    // A missing id becomes 0 here, which the check below rejects.
    const std::int64_t adjusted = blockOn(createStockAdjustment(
        *env.api, {.location_id = kCentralLocationId, .transaction_date = QStringLiteral("2026-12-15 09:00:00"), .products = {line}})).value_or(0);
    EXPECT_GT(adjusted, 0);
    EXPECT_EQ(stockAt(kCentralLocationId), 4);
    const std::int64_t moved = blockOn(createStockTransfer(*env.api, {.location_id = kCentralLocationId,
                                                                      .transfer_location_id = kZona10LocationId,
                                                                      .transaction_date = QStringLiteral("2026-12-15 09:05:00"),
                                                                      .status = QStringLiteral("completed"),
                                                                      .products = {line}})).value_or(0);
    EXPECT_EQ(std::pair(stockAt(kCentralLocationId), stockAt(kZona10LocationId)), std::pair(2.0, 2.0));
    StockMoveQuery query;
    query.per_page = 50;
    const std::vector<StockTransfer> transfers = blockOn(listStockTransfers(*env.api, query));
    // Looked up by the id the call returned, so other transfers in the list do not matter.
    const auto listed = std::find_if(transfers.begin(), transfers.end(), [&](const StockTransfer &t) { return t.id == moved; });
    ASSERT_NE(listed, transfers.end());
    ASSERT_TRUE(listed->sell_lines);
    EXPECT_EQ(listed->sell_lines->front().quantity, 2);
    EXPECT_EQ(listed->status, QStringLiteral("completed"));
    const std::vector<StockAdjustment> adjustments = blockOn(listStockAdjustments(*env.api, query));
    // The request above names no adjustment type, yet the stored one is listed as normal.
    EXPECT_TRUE(std::any_of(adjustments.begin(), adjustments.end(), [&](const StockAdjustment &a) {
        return a.id == adjusted && a.adjustment_type == QStringLiteral("normal");
    }));

    // Source and destination are the same, so the call has to throw. Reaching ADD_FAILURE means it
    // returned as if the transfer had been taken.
    try {
        blockOn(createStockTransfer(*env.api, {.location_id = kZona10LocationId, .transfer_location_id = kZona10LocationId,
                                               .status = QStringLiteral("completed"), .products = {line}}));
        ADD_FAILURE() << "no failure";
    } catch (const ApiError &e) {
        EXPECT_EQ(e.message, QStringLiteral("Origen y destino deben ser distintos."));
    }
    EXPECT_EQ(stockAt(kZona10LocationId), 2);
}

// A move is sent once and never queued: a success answer that names no id still means the ERP
// stored it (reporting a failure would have it recorded twice). Only a refusal, in any shape the
// wire reader knows, is a failure, worded with the server's words.
TEST_F(StockExpensesTest, ASuccessWithoutAnIdIsRecordedAndOnlyARefusalFails)
{
    // One unit per send makes the stock a counter of how often a move was stored.
    const NewStockAdjustment adjustment{.location_id = kCentralLocationId,
                                        .products = {{.product_id = product, .variation_id = variation, .quantity = 1, .unit_price = 5}}};
    // Six adjustments and one transfer are really stored below, one unit each, so central goes
    // from 20 to 13 without running short.
    env.sim.withState([v = variation](sim::State &s) { s.stock[{v, kCentralLocationId}] = 20; });
    reply("/connector/api/stock-adjustment", "POST", R"([{"data": {"id": "77"}}])");
    EXPECT_EQ(blockOn(createStockAdjustment(*env.api, adjustment)), 77) << "a one-element list, the id as text";
    double stock = stockAt(kCentralLocationId);
    // None of these answers carries a positive whole id: it is absent, zero or fractional. Each
    // must give an empty result, not an exception.
    for (const char *body : {R"({})", R"(null)", R"({"data": {"id": 0}})", R"({"data": {"id": 2.5}})", R"({"message": "ok"})", R"([])"}) {
        SCOPED_TRACE(body);
        // The server stores the move first and only then is its answer replaced, so the stock
        // shows what happened while the client sees no usable id.
        sim::Fault f = sim::Fault::replyAfterCommit("/connector/api/stock-adjustment", 200, body, "application/json", 1);
        f.method = "POST";
        env.sim.addFault(f);
        EXPECT_EQ(blockOn(createStockAdjustment(*env.api, adjustment)), std::nullopt);
        // The fault covers one request, so a resend would be handled normally and take a second
        // unit.
        EXPECT_EQ(stockAt(kCentralLocationId), stock - 1) << "stored once";
        stock = stockAt(kCentralLocationId);
    }
    sim::Fault silent = sim::Fault::replyAfterCommit("/connector/api/stock-transfer", 201, "{}", "application/json", 1);
    silent.method = "POST";
    env.sim.addFault(silent);
    EXPECT_EQ(blockOn(createStockTransfer(*env.api, {.location_id = kCentralLocationId, .transfer_location_id = kZona10LocationId,
                                                     .status = QStringLiteral("completed"), .products = adjustment.products})),
              std::nullopt);
    // Zona 10 started at 0 in SetUp, so 1 means the transfer was stored exactly once.
    EXPECT_EQ(stockAt(kZona10LocationId), 1);

    const double before = stockAt(kCentralLocationId);
    struct Refusal {
        const char *body;
        const char *words;
    };
    // These go out with status 200, so the refusal has to be found in the body: a false success
    // flag, a false ok flag, or an error object inside a one-element list.
    const Refusal refusals[] = {
        {R"({"success": false, "msg": "Transferencias bloqueadas."})", "Transferencias bloqueadas."},
        {R"({"ok": false, "msg": "Sin permiso."})", "Sin permiso."},
        {R"([{"error": {"message": "Bodega cerrada."}}])", "Bodega cerrada."},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.body);
        // One answer is added per pass and used up by the call below, so the next refusal meets
        // its own body.
        reply("/connector/api/stock-transfer", "POST", r.body);
        try {
            blockOn(createStockTransfer(*env.api, {.location_id = 1, .transfer_location_id = 2, .products = adjustment.products}));
            ADD_FAILURE() << "no failure";
        } catch (const ApiError &e) {
            EXPECT_EQ(e.message, QString::fromUtf8(r.words));
        }
    }
    EXPECT_EQ(stockAt(kCentralLocationId), before) << "no refusal reached the stock";
}

} // namespace
} // namespace tdx
