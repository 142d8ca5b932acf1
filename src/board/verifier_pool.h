// Threads that take jobs from the store, each replaying one run at a time in a child process.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/store.h"
#include "board/verification.h"

struct VerifierSettings {
    int count = 1;
    int64_t leaseMicroseconds = 120000000;
    VerifierSetup setup;
};

class VerifierPool {
  public:
    VerifierPool(Store& store, const VerifierSettings& settings, std::function<int64_t()> clock);
    VerifierPool(const VerifierPool&) = delete;
    VerifierPool& operator=(const VerifierPool&) = delete;
    ~VerifierPool();
    // A run was stored: an idle verifier looks at once instead of at its next poll.
    void wake();
    // Lets each verifier finish the run it holds, then joins them.
    void stop();

  private:
    void loop(const std::string& name);
    bool verifyOne(const std::string& name);
    Store& store;
    VerifierSettings settings;
    std::function<int64_t()> clock;
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::condition_variable idle;
    uint64_t wakes = 0;
    std::vector<std::thread> threads;
};

// This process's name for a verifier: host, process id and index.
std::string verifierName(int index);
