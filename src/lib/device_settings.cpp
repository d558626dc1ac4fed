#include "lib/device_settings.h"

#include <algorithm>
#include <cmath>

namespace tdx {

int healthTimeoutMs(const Json &stored, int fallback)
{
    if (!stored.is_number()) return fallback;
    const double ms = stored.get<double>();
    if (!std::isfinite(ms) || ms <= 0) return fallback;
    // Clamped as a double: converting 1e300 to an integer first is undefined.
    return int(std::lround(std::clamp(ms, double(kMinHealthTimeoutMs), double(kMaxHealthTimeoutMs))));
}

} // namespace tdx
