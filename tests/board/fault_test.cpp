// Faults on real processes: a verifier killed mid-run, the server killed mid-submission,
// PostgreSQL restarted under load, the disk full under SQLite. Loopback only, bounded in count
// and time.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <map>
#include <mutex>
#include <thread>

#include "board/database.h"
#include "board/store.h"
#include "board_client.h"
#include "board_stores.h"

namespace boardtest {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Starts real server and verifier processes, breaks something under them, and then compares what
// clients were told with what the database holds. The tests open the store themselves, beside the
// server, so rows are judged without going through the program under test. Load keeps requests
// coming from several threads while the fault happens, and waitUntil tells from the answers seen
// so far when to cause it or move on. bulkyRecording derives a recording from a number alone, so a
// stored one can be rebuilt from its first line and compared whole.
std::unique_ptr<Connection> connect(StoreKind kind, const std::string& location) {
    return kind == StoreKind::Sqlite ? openSqlite(location) : openPostgres(location);
}

// Threads that send requests until stopped, counting the answers by status (0: none).
class Load {
  public:
    Load(int threads, const std::function<int(BoardClient&, int)>& request, int port) {
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([this, request, port, t] {
                BoardClient client(port);
                for (int i = 0; !stopping; ++i) {
                    // The number is unique across threads while each sends fewer than a million:
                    // thread 2's fourth request gets 2000003. The lock is taken only after the
                    // answer is in, so requests overlap freely.
                    const int status = request(client, t * 1000000 + i);
                    std::lock_guard<std::mutex> lock(mutex);
                    ++statuses[status];
                }
            });
        }
    }
    // The threads hold this object's address, so a copy would not be the one they count into.
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;
    ~Load() { stop(); }
    // Lets each thread finish the request it is on, then joins it. After that nobody writes the
    // counts, so they are read without the lock. A second call, such as the destructor's after a
    // test has called stop, finds nothing joinable and returns the same counts.
    std::map<int, int> stop() {
        stopping = true;
        for (std::thread& w : workers) {
            if (w.joinable()) {
                w.join();
            }
        }
        return statuses;
    }
    // Returns a copy, so callers may index it with a status not seen yet: that reads 0 and leaves
    // the shared counts alone.
    std::map<int, int> seen() {
        std::lock_guard<std::mutex> lock(mutex);
        return statuses;
    }

  private:
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::map<int, int> statuses;
    std::vector<std::thread> workers;
};

// A recording of its own for each request, some 50 kB, so a body takes a while to send.
std::string bulkyRecording(int n) {
    // The first line carries n and the rest is filler of 15 bytes a line. For n = 7 that is 7 +
    // 3333 * 15 = 50002 bytes, the first size not under 50000.
    std::string text = "seed " + std::to_string(n) + "\n";
    while (text.size() < 50000) {
        text += "- x1 # padding\n";
    }
    return text;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds most) {
    const auto until = std::chrono::steady_clock::now() + most;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    // One last look after the deadline, so a condition that came true during the final sleep still
    // counts.
    return done();
}

class Faults : public ::testing::TestWithParam<StoreKind> {
  protected:
    TempDir dir;
};

TEST_P(Faults, AVerifierKilledMidRunLeavesTheRunToAnother) {
    const std::string db = freshDatabase(GetParam(), dir);
    // The server gets no verifier of its own, so the run can be settled only by the Worker
    // processes started below.
    Board board({"--db", db, "--workers", "0", "--submit-limit", "0"});
    BoardClient client(board.port());
    // Three hours on the title: the longest run taken, long enough to be caught mid-replay.
    const Answer sent = client.submit(newPlayerRun("Long", 0, 0, "seed 0\n- x360000\n"));
    ASSERT_EQ(sent.status, 202);
    const int64_t run = sent.body["run"].get<int64_t>();
    // Opens a new connection at each poll and looks for a job that carries a worker's name, the
    // sign that a verifier has taken it.
    auto leased = [&] {
        return !connect(GetParam(), db)
                    ->query("SELECT run FROM jobs WHERE worker IS NOT NULL")
                    .empty();
    };
    Worker first({"--db", db, "--workers", "1", "--lease-seconds", "2"});
    ASSERT_TRUE(waitUntil(leased, 10s)) << first.log();
    first.kill();
    EXPECT_EQ(client.get("/api/runs/" + std::to_string(run)).body["state"], "pending")
        << "killed before it could settle the run";
    // Started after the kill, when the job was last seen under the first verifier's name. The
    // short lease keeps the wait brief, and the 30 given to settled leaves room for the full
    // replay as well.
    Worker second({"--db", db, "--workers", "1", "--lease-seconds", "2"});
    const json settled = client.settled(run, 30);
    EXPECT_EQ(settled["state"], "rejected") << "the title alone reaches no tally";
    EXPECT_EQ(settled["frames"], 360000);
    const auto rows =
        connect(GetParam(), db)->query("SELECT verifier FROM runs WHERE id = $1", {run});
    ASSERT_EQ(rows.size(), 1U);
    // The colons on both sides make the process id match whole: ":123:" is not found in ":1234:".
    EXPECT_NE(rows[0][0]->find(":" + std::to_string(second.processId()) + ":"), std::string::npos)
        << "settled by the second verifier: " << *rows[0][0];
    EXPECT_EQ(first.log().find("run " + std::to_string(run) + " "), std::string::npos);
    second.kill();
    EXPECT_EQ(board.stop(), 0);
}

TEST_P(Faults, AServerKilledMidSubmissionAnsweredOnlyWhatItStored) {
    const std::string db = freshDatabase(GetParam(), dir);
    // Guards the map below, which eight threads fill; Load's own mutex covers just its counts.
    // Both are declared outside the block, so they outlive the threads that use them.
    std::mutex mutex;
    std::map<int64_t, std::string> answered; // run -> the recording sent
    {
        Board board({"--db", db, "--workers", "0", "--submit-limit", "0"});
        // Declared after the board, so on an early return its threads are joined before the board
        // is destroyed.
        Load load(
            8,
            [&](BoardClient& client, int n) {
                const std::string recording = bulkyRecording(n);
                const Answer a = client.submit(newPlayerRun("K", 0, 1, recording));
                if (a.status == 202) {
                    std::lock_guard<std::mutex> lock(mutex);
                    answered[a.body["run"].get<int64_t>()] = recording;
                }
                return a.status;
            },
            board.port());
        ASSERT_TRUE(waitUntil([&] { return load.seen()[202] >= 20; }, 20s));
        // The threads are still sending at this point, so the kill falls among live submissions.
        // From then on requests get no answer and count under status 0.
        board.kill();
        const std::map<int, int> statuses = load.stop();
        EXPECT_GT(statuses.at(0), 0) << "some requests were cut off";
    }
    // Every 202 has its run whole; every stored run is one that was sent, whole.
    auto connection = connect(GetParam(), db);
    for (const auto& [run, recording] : answered) {
        const auto rows = connection->query("SELECT recording FROM runs WHERE id = $1", {run});
        ASSERT_EQ(rows.size(), 1U) << "run " << run << " was answered 202 but is not stored";
        EXPECT_EQ(*rows[0][0], recording);
    }
    const auto stored = connection->query(
        "SELECT r.recording, (SELECT COUNT(*) FROM jobs j WHERE j.run = r.id) FROM runs r");
    // There may be more rows than answers: a run can be stored and the server killed before its
    // 202 gets out. Fewer rows would mean a lost run.
    EXPECT_GE(stored.size(), answered.size());
    for (const SqlRow& row : stored) {
        const std::string& text = *row[0];
        // Takes the number back out of the first line: in "seed 12" the line break is at 7, so two
        // characters are read from position 5.
        const int n = std::stoi(text.substr(5, text.find('\n') - 5));
        EXPECT_EQ(text, bulkyRecording(n)) << "a stored run is whole";
        // No verifier runs in this test, so no job can have been worked off before the count.
        EXPECT_EQ(*row[1], "1") << "with its job";
    }
    if (GetParam() == StoreKind::Sqlite) {
        EXPECT_EQ(*connection->query("PRAGMA integrity_check").at(0).at(0), "ok");
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, Faults, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         [](const auto& info) { return kindName(info.param); });

TEST(FaultsOfOneStore, PostgresRestartedUnderLoadAnswers503ThenRecovers) {
    TempDir dir;
    const std::string db = freshDatabase(StoreKind::Postgres, dir);
    Board board({"--db", db, "--workers", "1", "--submit-limit", "0"});
    const Recorded clear =
        recordRun(readFile(sourceDirectory() + "/scripts/screenshots/clear-stage-1.txt"), 0);
    Load load(
        4,
        [&](BoardClient& client, int n) {
            // One request in four is a submission. Thread numbers start at multiples of a million,
            // which 4 divides, so every thread sends both kinds, beginning with a submission.
            if (n % 4 == 0) {
                return client.submit(newPlayerRun("R", 0, clear.best, clear.recording)).status;
            }
            return client.get("/api/stages/0/board").status;
        },
        board.port());
    ASSERT_TRUE(waitUntil([&] { return load.seen()[200] >= 50; }, 10s));
    sharedPostgres().stop();
    ASSERT_TRUE(waitUntil([&] { return load.seen()[503] >= 20; }, 10s)) << board.log();
    sharedPostgres().start();
    // The count so far includes reads from before the stop, so recovery is measured from here:
    // with 120 seen, it takes 170.
    const int before = load.seen()[200];
    EXPECT_TRUE(waitUntil([&] { return load.seen()[200] >= before + 50; }, 15s))
        << "the same server answers again once PostgreSQL is back";
    const std::map<int, int> statuses = load.stop();
    // A request left without an answer, status 0, fails here too: the server has to stay up and
    // say 503 while its database is away.
    for (const auto& [status, count] : statuses) {
        EXPECT_TRUE(status == 200 || status == 202 || status == 503)
            << count << " answers of " << status;
    }
    // A run sent after the restart is verified by the same server's verifier.
    BoardClient client(board.port());
    const Answer sent = client.submit(newPlayerRun("After", 0, clear.best, clear.recording));
    ASSERT_EQ(sent.status, 202);
    EXPECT_EQ(client.settled(sent.body["run"].get<int64_t>())["state"], "verified");
    EXPECT_EQ(board.stop(), 0);
}

TEST(FaultsOfOneStore, SqliteWithTheDiskFullAnswers503AndKeepsItsFile) {
    TempDir dir;
    const std::string db = dir / "board.sqlite";
    std::map<int64_t, std::string> answered;
    int refused = 0;
    {
        // No file of the server's may grow past 1 MiB: the database fills up after a few runs.
        Board board({"--db", db, "--workers", "0", "--submit-limit", "0"}, uint64_t{1} << 20);
        BoardClient client(board.port());
        // At some 50 kB a recording, no more than about 20 fit in 1 MiB, so five refusals come
        // long before 200 tries. Going on after the first shows that the server keeps refusing in
        // the same way.
        for (int n = 0; n < 200 && refused < 5; ++n) {
            const std::string recording = bulkyRecording(n);
            const Answer a = client.submit(newPlayerRun("F", 0, 1, recording));
            ASSERT_TRUE(a.status == 202 || a.status == 503) << a.status << " " << a.text;
            if (a.status == 202) {
                answered[a.body["run"].get<int64_t>()] = recording;
            } else {
                ++refused;
                EXPECT_EQ(a.retryAfter, "1");
            }
        }
        EXPECT_EQ(refused, 5) << "the disk filled up";
        EXPECT_GT(answered.size(), 3U);
        EXPECT_EQ(client.get("/api/stages/0/board").status, 200) << "reads go on";
        EXPECT_EQ(client.get("/healthz").status, 200);
        EXPECT_EQ(board.stop(), 0);
    }
    auto connection = openSqlite(db);
    EXPECT_EQ(*connection->query("PRAGMA integrity_check").at(0).at(0), "ok");
    // Equal here, unlike after a kill: the server lived to answer each request, so a refused run
    // must have left no row.
    EXPECT_EQ(connection->query("SELECT id FROM runs").size(), answered.size());
    for (const auto& [run, recording] : answered) {
        const auto rows = connection->query("SELECT recording FROM runs WHERE id = $1", {run});
        ASSERT_EQ(rows.size(), 1U);
        EXPECT_EQ(*rows[0][0], recording);
    }
}

} // namespace
} // namespace boardtest
