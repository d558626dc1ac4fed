#pragma once

namespace tdx {

struct AppContext;

// The start-up sequence, up to (not including) drawing the root view.
void startUp(AppContext &ctx);

} // namespace tdx
