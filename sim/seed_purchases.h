// The demo seed's purchases: a handful from the two suppliers, paid, partly paid and unpaid,
// received, pending and ordered, some on credit terms.
#pragma once

#include "sim/state.h"

namespace tdx::sim {

// The seed's purchases are numbered from here. Sales and new purchases share the ids from 1 up
// (one transaction table in the ERP); the seed keeps clear of them so a test's first sale is 1.
inline constexpr int kFirstSeedPurchaseId = 900001;

// Needs the contacts and the catalog in place. Dates count back from today, so terms fall due
// around the day the demo runs. The stock already counts the received ones.
void seedPurchases(State &state);

// The "shop" seed's week of sales (and one older), numbered from here for the same reason.
inline constexpr int kFirstSeedSaleId = 800001;

// A week of sales at both branches, paid, partly paid and on credit, with one CRM quotation
// among them, so the sales screens have something to show. Needs the contacts and the catalog.
// Not part of the demo seed: the tests and the soak count the sales they make.
void seedRecentSales(State &state);

}  // namespace tdx::sim
