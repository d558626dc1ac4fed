#pragma once
#include <QString>

namespace tdx {

struct AppContext;

// The start-up sequence, up to (not including) drawing the root view.
void startUp(AppContext &ctx);

// The route the shell opens once signed in (`tiendix --route PATH`), after startUp. A path no
// module owns opens the home route instead, with a warning in the event log.
void openStartRoute(AppContext &ctx, const QString &path);

} // namespace tdx
