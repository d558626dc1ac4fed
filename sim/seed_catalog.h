// The demo shop's catalog and reference data: units, taxes, price groups, payment methods and
// accounts, the category tree, brands and a few hundred products generated deterministically
// from name lists, with stock that differs by branch.
#pragma once

#include "sim/state.h"

namespace tdx::sim {

// Adds the catalog to a state whose two demo branches already exist. With `productCount`
// above the curated list's size, generated variants fill the catalog up to that count (the
// benchmark seed); 0 keeps the curated list.
void seedCatalog(State &state, int productCount = 0);

namespace demo {
inline constexpr int kMayoreoGroupId = 1;      // "Mayoreo"
inline constexpr int kDistribuidorGroupId = 2;  // "Distribuidor"
inline constexpr int kIvaTaxId = 1;             // "IVA 12%"
inline constexpr int kUnitId = 1;               // "Unidad"
inline constexpr int kBenchProductCount = 50000;
}  // namespace demo

}  // namespace tdx::sim
