// rings-board: the score server (serve), extra verifiers (work) and its keeper's commands (admin).
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "board/api.h"
#include "board/board_options.h"
#include "board/database.h"
#include "board/http_server.h"
#include "board/store.h"
#include "board/verifier_pool.h"

namespace {

// Microseconds since the Unix epoch, the unit isoTime expects. A steady clock would not do, as its
// values cannot be turned into dates.
int64_t wallClock() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Returns the code so that callers can report and leave in one statement. Here 2 means the program
// refused to start as asked and 1 that the work itself failed.
int fail(const std::string& message, int code) {
    std::fprintf(stderr, "rings-board: %s\n", message.c_str());
    return code;
}

// Stop signals are taken by one thread, which calls stop; every other thread has them blocked.
sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

// Waits for a stop signal, looking every 200 ms whether the caller is done without one.
std::thread stopOnSignal(const std::function<void()>& stop, const std::atomic<bool>& done) {
    // stop is copied into the thread but done is held by reference, so the caller must join the
    // thread before done goes out of scope.
    return std::thread([stop, &done] {
        const sigset_t set = stopSignals();
        const timespec wait{0, 200000000};
        while (!done) {
            // sigtimedwait returns the signal's number, or -1 when the time runs out, which leads
            // back to the check of done.
            if (sigtimedwait(&set, nullptr, &wait) > 0) {
                stop();
                return;
            }
        }
    });
}

VerifierSettings verifierSettings(const BoardOptions& options) {
    VerifierSettings settings;
    // hardware_concurrency may return 0 when the count is unknown; this makes it at least one.
    const int cores = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    // A negative count asks for one verifier per core. Zero is kept as it is; work raises it to
    // one, serve does not.
    settings.count = options.workers >= 0 ? options.workers : cores;
    settings.setup = findVerifier();
    settings.setup.limits.wallMilliseconds = options.verifyMilliseconds;
    // Rounded up so that the CPU limit is not shorter than the wall limit: 1500 ms gives (1500 +
    // 999) / 1000 = 2 seconds.
    settings.setup.limits.cpuSeconds = (options.verifyMilliseconds + 999) / 1000;
    // Unless set by option, the lease is the replay limit plus a minute, so it outlasts a replay
    // that uses all its time: 60000 ms gives 60 + 60 = 120 seconds.
    const int64_t lease =
        options.leaseSeconds > 0 ? options.leaseSeconds : options.verifyMilliseconds / 1000 + 60;
    settings.leaseMicroseconds = lease * 1000000;
    return settings;
}

int serve(const BoardOptions& options, Store& store) {
    BoardApi api(store, ApiLimits{options.submitsPerMinute, options.readsPerMinute}, wallClock);
    HttpBoard http(
        store, api,
        ServeSettings{options.host, options.port, options.web,
                      static_cast<int>(std::max(16U, 4 * std::thread::hardware_concurrency()))});
    // Binding comes before the verifiers and the signal thread are started, so a port already in
    // use ends the program with nothing to wind down.
    if (!http.bind()) {
        return fail("cannot listen on " + options.host + ":" + std::to_string(options.port) + ": " +
                        std::strerror(errno),
                    1);
    }
    VerifierPool verifiers(store, verifierSettings(options), wallClock);
    // The callback holds verifiers by reference. Requests are served inside http.run, which has
    // returned before verifiers is destroyed.
    api.onSubmitted([&verifiers] { verifiers.wake(); });
    std::atomic<bool> done{false};
    std::thread stopper = stopOnSignal([&http] { http.stop(); }, done);
    std::fprintf(stderr, "rings-board: serving on %s:%d\n", options.host.c_str(), options.port);
    // Blocks until the server stops, normally because the stopper thread called http.stop. The
    // verifiers are stopped after it, once no more requests come in.
    http.run();
    verifiers.stop();
    // Lets the stopper thread finish even if run returned without a signal. The join is needed
    // because destroying a thread that is still joinable ends the program.
    done = true;
    stopper.join();
    return 0;
}

int work(const BoardOptions& options, Store& store) {
    VerifierSettings settings = verifierSettings(options);
    // A server may run with no verifiers, but this command does nothing else, so it has at least
    // one.
    settings.count = std::max(1, settings.count);
    VerifierPool verifiers(store, settings, wallClock);
    std::fprintf(stderr, "rings-board: %d verifiers at work\n", settings.count);
    const sigset_t set = stopSignals();
    int signal = 0;
    // The main thread just sleeps here. sigwait needs the signals blocked, which main did before
    // the pool's threads were created.
    sigwait(&set, &signal);
    verifiers.stop();
    return 0;
}

int admin(const BoardOptions& options, Store& store) {
    if (options.adminAction == "stats") {
        const StoreStats s = store.stats(wallClock());
        std::printf("%s\n", nlohmann::json{{"players", s.players},
                                           {"banned", s.banned},
                                           {"pending", s.pending},
                                           {"verified", s.verified},
                                           {"rejected", s.rejected},
                                           {"hidden", s.hidden},
                                           {"verifying", s.leased}}
                                .dump()
                                .c_str());
        return 0;
    }
    // parseAdmin lets through stats, hide and ban; stats has returned above, so whatever is not
    // hide is a ban.
    const bool done = options.adminAction == "hide" ? store.hideRun(options.adminId)
                                                    : store.banPlayer(options.adminId);
    if (!done) {
        return fail(std::string("no such ") + (options.adminAction == "hide" ? "run" : "player"),
                    1);
    }
    std::printf("%s %lld\n", options.adminAction == "hide" ? "hidden run" : "banned player",
                static_cast<long long>(options.adminId));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    BoardOptions options;
    std::string error;
    if (!parseBoardOptions(argc, argv, options, error)) {
        return fail(error, 2);
    }
    // Handled before the check for root, so the usage text can be read by any user.
    if (options.command == BoardCommand::Help) {
        std::fputs(boardUsage().c_str(), stdout);
        return 0;
    }
    if (geteuid() == 0) {
        return fail("refusing to run as root; start it as an unprivileged user", 2);
    }
    // Writing to a connection the client has closed then fails with an error instead of killing
    // the process.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN); // a full file is a failed write, answered with 503
    const sigset_t set = stopSignals();
    // New threads inherit this mask, so it has to be set before openStore and before the pool or
    // server starts any. A thread with the signals unblocked could take one and end the process at
    // once.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    try {
        std::unique_ptr<Store> store = openStore(options.db);
        switch (options.command) {
        case BoardCommand::Serve:
            return serve(options, *store);
        case BoardCommand::Work:
            return work(options, *store);
        // Help has returned above, so this is the admin command.
        default:
            return admin(options, *store);
        }
    } catch (const std::exception& e) {
        return fail(e.what(), 1);
    }
}
