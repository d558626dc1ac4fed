#include "core/app_context.h"

#include "host/file_dialogs.h"

namespace tdx {

namespace {

// The program has a window, so its file dialogs are the window library's; fakes a test put in
// the options stay.
ServiceOptions withWindowDialogs(ServiceOptions options)
{
    useWindowDialogs(options.host);
    return options;
}

} // namespace

AppContext::AppContext(ServiceOptions options)
    : Services(withWindowDialogs(std::move(options))), router(std::make_unique<Router>()), modules(std::make_unique<ModuleRegistry>())
{
}

std::unique_ptr<AppContext> AppContext::create(ServiceOptions options)
{
    return std::make_unique<AppContext>(std::move(options));
}

} // namespace tdx
