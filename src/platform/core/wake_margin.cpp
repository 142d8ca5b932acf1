/*
 * Keeps the last 64 latenesses in a ring and bases the margin on their maximum, so one slow
 * wake-up counts until 64 newer ones overwrite it.
 */
#include "platform/core/wake_margin.h"

#include <algorithm>

void WakeMargin::noteLateness(int64_t nanos) {
    lateness[next] = std::max<int64_t>(nanos, 0);
    next = (next + 1) % Window;
    count = std::min(count + 1, Window);
}

int64_t WakeMargin::marginNanos() const {
    if (count == 0) {
        return FirstNanos;
    }
    const int64_t latest = *std::max_element(lateness, lateness + count);
    return std::clamp(latest + HeadroomNanos, MinimumNanos, MaximumNanos);
}
