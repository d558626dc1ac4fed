// The tax authority's registry of the demo seed: a few taxpayers, some of them demo customers,
// with NITs that let an incomplete NIT meet a longer one.
#pragma once

#include "sim/state.h"

namespace tdx::sim {

void seedTaxpayers(State &state);

}  // namespace tdx::sim
