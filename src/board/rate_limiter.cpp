/*
 * Limits how often a key may act, using a bucket that refills with time. take() refills the key's
 * bucket, then charges one token or returns the wait; one mutex guards all buckets.
 */
#include "board/rate_limiter.h"

#include <algorithm>
#include <cmath>

namespace {

// Past this many keys, the buckets that have refilled are forgotten.
constexpr size_t PruneAbove = 100000;
constexpr double MicrosecondsPerMinute = 60e6;

} // namespace

double RateLimiter::burst() const {
    // 30 a minute gives 6; at 3 a minute 0.6 would never reach a whole token, hence the floor of
    // 1.
    return std::max(1.0, perMinute / 5.0);
}

int RateLimiter::take(const std::string& key, int64_t now) {
    if (perMinute <= 0) {
        return 0;
    }
    const double rate = perMinute / MicrosecondsPerMinute; // tokens per microsecond
    std::lock_guard<std::mutex> lock(mutex);
    if (buckets.size() > PruneAbove) {
        // A full bucket equals a new one, so forgetting it changes no answer.
        std::erase_if(buckets, [&](const auto& entry) {
            return entry.second.tokens + static_cast<double>(now - entry.second.at) * rate >=
                   burst();
        });
    }
    auto [found, fresh] = buckets.try_emplace(key, Bucket{burst(), now});
    Bucket& bucket = found->second;
    if (!fresh) {
        bucket.tokens =
            std::min(burst(), bucket.tokens + static_cast<double>(now - bucket.at) * rate);
        bucket.at = now;
    }
    if (bucket.tokens >= 1.0) {
        bucket.tokens -= 1.0;
        return 0;
    }
    // At 30 a minute a token takes 2 seconds, so half a token means waiting 1.
    const double wait = (1.0 - bucket.tokens) / rate / 1e6;
    return std::max(1, static_cast<int>(std::ceil(wait)));
}
