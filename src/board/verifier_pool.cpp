/*
 * Runs a fixed set of threads that claim jobs from the store under a lease, replay them through
 * verifyRun and hand back the outcomes. Idle threads sleep on one condition variable until wake,
 * stop or the poll timeout. The mutex guards the wake counter, while stopping is atomic. The
 * threads call the store and the clock without a lock of the pool's, and the store must outlive
 * the pool.
 */
#include "board/verifier_pool.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "board/database.h"

namespace {

// An idle verifier looks for work this often even when no submission woke it (runs stored by
// other processes, leases that ran out).
constexpr auto PollEvery = std::chrono::milliseconds(250);
// Keeps a lasting error from turning the loop into a busy one.
constexpr auto AfterFailure = std::chrono::seconds(1);

} // namespace

std::string verifierName(int index) {
    // The last byte is never handed out, so even a truncated host name ends in a zero.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return std::string(host) + ":" + std::to_string(getpid()) + ":" + std::to_string(index);
}

VerifierPool::VerifierPool(Store& store, const VerifierSettings& settings,
                           std::function<int64_t()> clock)
    : store(store), settings(settings), clock(std::move(clock)) {
    for (int i = 0; i < settings.count; ++i) {
        threads.emplace_back([this, i] { loop(verifierName(i)); });
    }
}

VerifierPool::~VerifierPool() {
    stop();
}

void VerifierPool::wake() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++wakes;
    }
    idle.notify_one();
}

void VerifierPool::stop() {
    stopping = true;
    idle.notify_all();
    for (std::thread& thread : threads) {
        // A second call, such as the destructor's after an explicit stop, finds nothing left to
        // join.
        if (thread.joinable()) {
            thread.join();
        }
    }
}

void VerifierPool::loop(const std::string& name) {
    while (!stopping) {
        bool worked = false;
        try {
            worked = verifyOne(name);
        } catch (const std::exception& error) {
            // After a throw nothing reaches finishJob, so a job already claimed is left to its
            // lease.
            std::fprintf(stderr, "rings-board: verifier %s: %s\n", name.c_str(), error.what());
            std::unique_lock<std::mutex> lock(mutex);
            idle.wait_for(lock, AfterFailure, [this] { return stopping.load(); });
            continue;
        }
        if (!worked) {
            std::unique_lock<std::mutex> lock(mutex);
            // A changed count tells a real wake from a spurious one, and unlike a flag it needs no
            // reset.
            const uint64_t seen = wakes;
            idle.wait_for(lock, PollEvery, [&] { return stopping || wakes != seen; });
        }
    }
}

bool VerifierPool::verifyOne(const std::string& name) {
    const int64_t now = clock();
    // The default lease of 120000000 microseconds ends two minutes after now.
    const std::optional<Job> job = store.claimJob(name, now, now + settings.leaseMicroseconds);
    if (!job) {
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    const Verdict verdict =
        verifyRun(settings.setup, job->stage, job->claimed, job->recording, job->table);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The name must be the one that claimed the job. The clock is read again because the replay
    // took time.
    const bool kept = store.finishJob(
        job->run, name,
        Outcome{verdict.verified, verdict.score, verdict.frames, verdict.reason, clock()});
    std::fprintf(stderr, "rings-board: run %lld %s%s%s (%lld frames, %.3f s)%s\n",
                 static_cast<long long>(job->run), verdict.verified ? "verified" : "rejected: ",
                 verdict.verified ? "" : verdict.reason.c_str(), "",
                 static_cast<long long>(verdict.frames), seconds,
                 kept ? "" : "; another verifier settled it");
    return true;
}
