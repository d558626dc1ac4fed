#pragma once
// Per-device settings as read back from the settings file. The file may have been edited by
// hand or damaged: a value of the wrong type reads as the default, and one out of range as the
// nearest bound, never as a timer that fires at once or never.
#include "host/json.h"

namespace tdx {

// The health probe's time-out: a timer of a few milliseconds fails every probe before a server
// can answer (the program would stay offline for good); above a minute a dead server holds
// probes past the next poll.
inline constexpr int kMinHealthTimeoutMs = 100;
inline constexpr int kMaxHealthTimeoutMs = 60000;

// `fallback` when the stored value is absent, not a number, not finite or not above 0;
// otherwise the value rounded and held within [kMinHealthTimeoutMs, kMaxHealthTimeoutMs].
int healthTimeoutMs(const Json &stored, int fallback);

} // namespace tdx
