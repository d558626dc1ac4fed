#pragma once
// Per-device settings as read back from the settings file. The file may have been edited by
// hand or damaged: a value of the wrong type reads as the default, and one out of range as the
// nearest bound, never as a timer that fires at once or never.
#include "host/json.h"

namespace tdx {

// The health probe's time-out: a slow link needs seconds, a dead one must not hold the probe
// past the next poll.
inline constexpr int kMinHealthTimeoutMs = 1000;
inline constexpr int kMaxHealthTimeoutMs = 60000;

// `fallback` when the stored value is absent, not a number, not finite or not above 0;
// otherwise the value rounded and held within [kMinHealthTimeoutMs, kMaxHealthTimeoutMs].
int healthTimeoutMs(const Json &stored, int fallback);

} // namespace tdx
