#pragma once
// What the running program does when the same data folder is started a second time.
class QWidget;

namespace tdx {

struct AppContext;
class InstanceGuard;

// Each hand-over from a second start brings `window` to the front (restored if minimised)
// and opens its route as `--route` does (an unknown one opens home).
void answerSecondStarts(InstanceGuard &guard, QWidget &window, AppContext &ctx);

} // namespace tdx
