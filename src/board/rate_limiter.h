// Token buckets by key (a client address, a player): each key may do `perMinute` things a
// minute, with a burst of a fifth of that.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

class RateLimiter {
  public:
    // 0 per minute: no limit.
    explicit RateLimiter(int perMinute) : perMinute(perMinute) {}
    // 0 when the key may go ahead now (and is charged); otherwise the seconds to wait.
    int take(const std::string& key, int64_t nowMicroseconds);

  private:
    struct Bucket {
        double tokens;
        int64_t at;
    };
    double burst() const;
    int perMinute;
    std::mutex mutex;
    std::unordered_map<std::string, Bucket> buckets;
};
