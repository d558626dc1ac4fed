#include "core/app_context.h"

namespace tdx {

AppContext::AppContext(ServiceOptions options)
    : Services(std::move(options)), router(std::make_unique<Router>()), modules(std::make_unique<ModuleRegistry>())
{
}

std::unique_ptr<AppContext> AppContext::create(ServiceOptions options)
{
    return std::make_unique<AppContext>(std::move(options));
}

} // namespace tdx
