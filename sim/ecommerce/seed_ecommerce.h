// The demo shop's online store: a store named after the shop, a few weeks of orders in every
// state, and the first products of the catalog on sale.
#pragma once

#include "sim/state.h"

namespace tdx::sim {

void seedEcommerce(State &state);

}  // namespace tdx::sim
