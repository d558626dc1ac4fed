// The demo seed's expenses (with their categories) and stock moves: a few weeks of rent,
// services, money given to staff, shrinkage and goods sent between the two branches.
#pragma once

#include "sim/state.h"

namespace tdx::sim {

// Numbered apart from the sales' ids (which the tests count from 1) and from each other. New
// ones take ids from the sales' sequence, as purchases do (one transaction table in the ERP).
inline constexpr int kFirstSeedExpenseId = 910001;
inline constexpr int kFirstSeedAdjustmentId = 920001;
inline constexpr int kFirstSeedTransferId = 930001;

// The expense categories and a handful of expenses; whom an expense was for is listed as a
// user, as null and (one older record) not at all. Needs the users.
void seedExpenses(State &state);

// Adjustments and transfers at both branches, one adjustment without a type and one record of
// each without a reference. Needs the catalog; the seed's stock already counts them.
void seedStockMoves(State &state);

}  // namespace tdx::sim
