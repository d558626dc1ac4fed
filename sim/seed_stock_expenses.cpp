/*
 * Turns tables of literals into expenses, stock adjustments and stock transfers, and appends them
 * to the state. Expenses carry their amount directly and, when paid, one cash payment that takes
 * its id from the state's shared counter. Adjustments and transfers share one row type and one
 * builder, which tells them apart by whether a destination branch is given. Neither function
 * changes the stock map, so the moves are a record of the past and not an effect on quantities.
 */
#include "sim/seed_stock_expenses.h"

#include "sim/seed.h"

#include <cstdio>
#include <ctime>

namespace tdx::sim {
namespace {

// A row of the expense table. The user and the shape are separate because a missing user can be
// listed as null or left out altogether.
struct ExpenseSeed {
    int daysAgo;
    const char *time;
    int locationId;
    double amount;
    std::optional<int> category;
    const char *refNo;  // "" for none
    std::optional<int> expenseFor;
    SimExpenseFor shape;
    const char *note;
    bool paid;
};

// A row for either kind of move; kind ends up in a different member of the record depending on
// transferLocationId.
struct MoveSeed {
    int daysAgo;
    const char *time;
    int locationId;
    int transferLocationId;  // 0 for an adjustment
    const char *kind;        // adjustment type ("" for none) or transfer status
    bool withRef;
    std::vector<std::pair<int, double>> lines;  // index among the stock-tracked products, units
};

}  // namespace

// Appends the expenses but replaces the category list. It does not check that the users it names
// exist.
void seedExpenses(State &s)
{
    // The rows below refer to these categories by id, so renumbering one here means changing the
    // rows too.
    s.expenseCategories = {{1, "Alquiler"}, {2, "Servicios (luz, agua, internet)"}, {3, "Sueldos y adelantos"},
                           {4, "Transporte"}, {5, "Limpieza y mantenimiento"}};
    const int central = demo::kCentralLocationId, zona10 = demo::kZona10LocationId;
    const std::vector<ExpenseSeed> seeds = {
        {27, "09:00:00", central, 4500, 1, "ALQ-2026-11", std::nullopt, SimExpenseFor::Record, "Alquiler del local central", true},
        {20, "11:30:00", central, 612.35, 2, "EEGSA-884512", std::nullopt, SimExpenseFor::Record, "", true},
        // Written before whom an expense was for was kept: the member is missing altogether.
        {14, "16:10:00", zona10, 85, std::nullopt, "", std::nullopt, SimExpenseFor::Absent, "Bolsas y papel para caja", true},
        {9, "08:45:00", central, 500, 3, "", demo::kCashierId, SimExpenseFor::Record, "Adelanto de sueldo", true},
        {5, "13:20:00", zona10, 150, 4, "FLETE-0192", 5, SimExpenseFor::Record, "Flete de mercadería a Zona 10", true},
        {2, "10:05:00", central, 320, std::nullopt, "REC-0456", std::nullopt, SimExpenseFor::Null, "", true},
        {1, "08:15:00", zona10, 240, 5, "", std::nullopt, SimExpenseFor::Null, "Fumigación mensual", false},
    };
    int number = 0;
    for (const ExpenseSeed &seed : seeds) {
        SimExpense e;
        e.id = kFirstSeedExpenseId + number++;
        e.refNo = seed.refNo;
        e.locationId = seed.locationId;
        e.createdBy = demo::kAdminId;
        e.transactionDate = daysAgoAt(seed.daysAgo, seed.time);
        e.finalTotal = seed.amount;
        e.categoryId = seed.category;
        e.expenseFor = seed.expenseFor;
        e.expenseForShape = seed.shape;
        e.additionalNotes = seed.note;
        // A paid expense is settled in full on its own date, so its status is paid; the unpaid one
        // has no payments and reads as due.
        if (seed.paid) e.payments.push_back({.id = s.nextPaymentId++, .amount = seed.amount, .method = "cash", .paidOn = e.transactionDate});
        s.expenses.push_back(std::move(e));
    }
}

// Leaves both lists untouched when the catalog has fewer than twelve tracked products, because the
// rows index up to 11.
void seedStockMoves(State &s)
{
    std::vector<const SimProduct *> tracked;
    for (const auto &p : s.products)
        if (p.enableStock && tracked.size() < 12) tracked.push_back(&p);
    if (tracked.size() < 12) return;
    const int central = demo::kCentralLocationId, zona10 = demo::kZona10LocationId;
    const std::vector<MoveSeed> adjustments = {
        {18, "18:30:00", central, 0, "normal", true, {{8, 3}, {9, 1}}},
        {11, "19:05:00", zona10, 0, "abnormal", true, {{10, 6}}},
        // An older record the ERP lists without a type.
        {6, "17:45:00", central, 0, "", false, {{11, 2}}},
        {1, "20:00:00", central, 0, "normal", true, {{2, 1}}},
    };
    const std::vector<MoveSeed> transfers = {
        {15, "07:30:00", central, zona10, "completed", true, {{0, 12}, {1, 6}}},
        {8, "07:40:00", central, zona10, "completed", false, {{3, 10}}},
        {3, "08:00:00", zona10, central, "completed", true, {{4, 4}, {5, 2}}},
    };
    // Shared by both tables so that they fill lines, dates and references alike. It only builds
    // the record; the caller chooses the id range and the list.
    auto build = [&](const MoveSeed &seed, int id, const char *prefix) {
        SimStockMove m;
        m.id = id;
        if (seed.withRef) {
            char ref[32];
            // The last three digits of the id give the number: 920004 becomes SA-00004. A row
            // without a reference still uses up its number, so the adjustments skip SA-00003 and
            // the transfers ST-00002.
            std::snprintf(ref, sizeof ref, "%s-%05d", prefix, id % 1000);
            m.refNo = ref;
        }
        m.locationId = seed.locationId;
        m.transferLocationId = seed.transferLocationId;
        m.createdBy = demo::kAdminId;
        m.transactionDate = daysAgoAt(seed.daysAgo, seed.time);
        (seed.transferLocationId ? m.status : m.adjustmentType) = seed.kind;
        for (const auto &[index, units] : seed.lines) {
            const SimProduct &p = *tracked[std::size_t(index)];
            const SimVariation &v = p.variations.front();
            // Moves are valued at the shelf price with tax, not at the purchase cost.
            m.lines.push_back({p.id, v.id, units, v.sellPriceIncTax});
        }
        return m;
    };
    int number = 0;
    for (const MoveSeed &seed : adjustments) s.stockAdjustments.push_back(build(seed, kFirstSeedAdjustmentId + number++, "SA"));
    // Transfers count from their own base, so the numbering starts over.
    number = 0;
    for (const MoveSeed &seed : transfers) s.stockTransfers.push_back(build(seed, kFirstSeedTransferId + number++, "ST"));
}

}  // namespace tdx::sim
