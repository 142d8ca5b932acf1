// The board's JSON API, apart from HTTP: each call takes what the request said and gives the
// status, headers and body to answer with.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "board/rate_limiter.h"
#include "board/reply_cache.h"
#include "board/store.h"

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::map<std::string, std::string> headers;
};

// Largest request body and recording taken; anything bigger is answered with 413. The body
// leaves room for a recorded script of 1 MiB written out with JSON's escapes (a newline every
// few characters).
constexpr size_t MaxRecordingBytes = size_t{1} << 20;
constexpr size_t MaxBodyBytes = size_t{3} << 19; // 1.5 MiB
constexpr int MaxBoardLimit = 100;

struct ApiLimits {
    int submitsPerMinute = 30; // per client address and per player; 0: none
    int readsPerMinute = 0;    // per client address; 0: none
};

class BoardApi {
  public:
    BoardApi(Store& store, const ApiLimits& limits, std::function<int64_t()> clock);
    // Told after a run is stored, so a verifier in this process can start at once.
    void onSubmitted(std::function<void()> notify) { submitted = std::move(notify); }

    Reply submitRun(const std::string& body, const std::string& address);
    Reply getRun(const std::string& id, const std::string& address);
    Reply getRecording(const std::string& id, const std::string& address);
    Reply getBoard(const std::string& stage, const std::string& limit, const std::string& offset,
                   const std::string& address);
    Reply getPlayer(const std::string& id, const std::string& address);
    // Wraps a call: a store that cannot be reached gives 503.
    static Reply guarded(const std::function<Reply()>& call);

  private:
    std::optional<Reply> readLimited(const std::string& address);
    Store& store;
    RateLimiter addressSubmits;
    RateLimiter playerSubmits;
    RateLimiter addressReads;
    // A verified run shows on the board within a second.
    ReplyCache<Reply> boards{1000000};
    std::function<int64_t()> clock;
    std::function<void()> submitted;
};

// An error reply with {"error": message}.
Reply errorReply(int status, const std::string& message);
// A time in microseconds as UTC ISO 8601 with milliseconds ("2026-01-31T12:00:00.250Z").
std::string isoTime(int64_t microseconds);
// Plain decimal digits in range, or nullopt.
std::optional<int64_t> parseId(const std::string& text, int64_t largest);
// Names: 1 to 16 letters, digits, spaces, '-' and '_', not all spaces.
bool validName(const std::string& name);
