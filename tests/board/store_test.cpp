// The store's rules, the same tables against SQLite and PostgreSQL: who ranks where, ties, bans
// and hidden runs, and how jobs are claimed, leased and settled once.
#include <gtest/gtest.h>

#include "board/database.h"
#include "board/schema.h"
#include "board/store.h"
#include "board_stores.h"

namespace boardtest {
namespace {

// Runs one set of expectations against each database kind, so ranking, hiding, banning and job
// handling must come out the same on both. The fixture opens a store on a fresh database before
// each test. Its helpers then take a run along the real path: a player is added, a run is sent,
// its job is claimed and finished, and the board is read back. Because jobs are handed out oldest
// first, a run can be settled through the helper only while it is the oldest one still open.
class StoreTables : public ::testing::TestWithParam<StoreKind> {
  protected:
    void SetUp() override { store = openStore(freshDatabase(GetParam(), dir)); }

    int64_t player(const std::string& name) { return store->addPlayer(name, "hash-" + name, 1); }
    int64_t run(int64_t who, int stage, int64_t claimed) {
        // An existing player's id goes with an empty name and token hash. Every run gets the same
        // submission time, 10, so that time can never decide a tie.
        return store->addRun(NewRun{who, "", "", stage, claimed, "seed 1\n", "", 10}).second;
    }
    // Takes the run's job and settles it at the given time with the given score.
    void settle(int64_t id, int64_t score, int64_t at, bool verified = true) {
        // The lease reaches 1000 past the claim, so finishing at the same instant falls well
        // inside it.
        const std::optional<Job> job = store->claimJob("w", at, at + 1000);
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_TRUE(job);
        ASSERT_EQ(job->run, id) << "jobs are taken oldest first";
        ASSERT_TRUE(store->finishJob(id, "w", Outcome{verified, score, 100, "", at}));
    }
    std::vector<std::pair<int64_t, int64_t>> ranking(int stage, int limit = 100, int offset = 0) {
        std::vector<std::pair<int64_t, int64_t>> shown;
        for (const BoardEntry& e : store->board(stage, limit, offset)) {
            shown.emplace_back(e.run, e.score);
            // Ranks count from the top of the whole board, not of the page: with offset 1 the
            // first entry must carry rank 2. The entry is appended first so that the size already
            // includes it.
            EXPECT_EQ(e.rank, offset + static_cast<int64_t>(shown.size()));
        }
        return shown;
    }

    // Declared before the store so that it is destroyed after it.
    TempDir dir;
    std::unique_ptr<Store> store;
};

// Each row: runs sent in order (player index, score reached, verification time), all on stage
// 2 and all verified unless the score is negative (rejected); the board expected, as the
// indices of the runs it shows in rank order.
struct RankCase {
    const char* name;
    std::vector<std::tuple<int, int64_t, int64_t>> runs;
    std::vector<int> board;
};

const RankCase RankCases[] = {
    {"HigherScoreFirst", {{0, 500, 10}, {1, 900, 20}, {2, 700, 30}}, {1, 2, 0}},
    {"TieGoesToTheEarlierVerification", {{0, 800, 50}, {1, 800, 40}}, {1, 0}},
    {"OnlyEachPlayersBest", {{0, 300, 10}, {0, 900, 20}, {0, 600, 30}, {1, 700, 40}}, {1, 3}},
    {"AnEqualScoreLaterKeepsTheFirst", {{0, 400, 10}, {0, 400, 20}}, {0}},
    {"RejectedRunsNeverShow", {{0, -1, 10}, {1, 200, 20}}, {1}},
};

TEST_P(StoreTables, RanksByScoreThenVerification) {
    for (const RankCase& row : RankCases) {
        SCOPED_TRACE(row.name);
        // A new database for each row, or the runs of earlier rows would still stand on stage 2.
        store = openStore(freshDatabase(GetParam(), dir));
        const int64_t players[] = {player("a"), player("b"), player("c")};
        std::vector<int64_t> ids;
        for (const auto& [who, score, at] : row.runs) {
            // A score of -1 only marks a rejection: it is sent and settled as 0, with verified set
            // to false.
            ids.push_back(run(players[who], 2, std::max<int64_t>(score, 0)));
            // Settled before the next run is sent, so this run's job is the only one open.
            settle(ids.back(), std::max<int64_t>(score, 0), at, score >= 0);
        }
        std::vector<std::pair<int64_t, int64_t>> expected;
        for (const int index : row.board) {
            expected.emplace_back(ids[static_cast<size_t>(index)], std::get<1>(row.runs[index]));
        }
        EXPECT_EQ(ranking(2), expected);
        EXPECT_TRUE(ranking(3).empty()) << "other stages stay empty";
    }
}

TEST_P(StoreTables, PagesBansAndHiddenRuns) {
    const int64_t a = player("a");
    const int64_t b = player("b");
    const int64_t c = player("c");
    const int64_t a1 = run(a, 0, 100);
    settle(a1, 100, 1);
    const int64_t a2 = run(a, 0, 300);
    settle(a2, 300, 2);
    const int64_t b1 = run(b, 0, 200);
    settle(b1, 200, 3);
    const int64_t c1 = run(c, 0, 50);
    settle(c1, 50, 4);
    using Shown = std::vector<std::pair<int64_t, int64_t>>;
    EXPECT_EQ(ranking(0), (Shown{{a2, 300}, {b1, 200}, {c1, 50}}));
    // Offsets count the entries shown, one per player, so the second entry is b1 and not a's
    // weaker run.
    EXPECT_EQ(ranking(0, 1, 1), (Shown{{b1, 200}}));
    // Only one of the three entries is left after offset 2, so the page comes back short.
    EXPECT_EQ(ranking(0, 2, 2), (Shown{{c1, 50}}));
    // Hiding a player's best brings back the next best run of theirs.
    ASSERT_TRUE(store->hideRun(a2));
    EXPECT_EQ(ranking(0), (Shown{{b1, 200}, {a1, 100}, {c1, 50}}));
    EXPECT_FALSE(store->run(a2)) << "a hidden run is not shown";
    EXPECT_FALSE(store->recording(a2));
    ASSERT_TRUE(store->banPlayer(b));
    EXPECT_EQ(ranking(0), (Shown{{a1, 100}, {c1, 50}}));
    EXPECT_TRUE(store->player(b)->banned);
    EXPECT_FALSE(store->hideRun(999));
    EXPECT_FALSE(store->banPlayer(999));
    const StoreStats stats = store->stats(100);
    EXPECT_EQ(stats.players, 3);
    EXPECT_EQ(stats.banned, 1);
    // Hiding and banning leave the verdicts alone: a2 and b1 still count among the four verified
    // runs.
    EXPECT_EQ(stats.verified, 4);
    EXPECT_EQ(stats.hidden, 1);
    const std::vector<BoardEntry> bests = store->playerBests(a);
    ASSERT_EQ(bests.size(), 1U);
    EXPECT_EQ(bests[0].run, a1);
}

TEST_P(StoreTables, RunsAreKeptAsSent) {
    // Mixed line endings and a comment line show whether the text is stored byte for byte.
    const std::string recording = "seed 9\n# a comment\nRF x30\r\nesc\n";
    // Player id 0 with a name and token hash creates the player along with the run. The claim is
    // 2^32 - 1, too big for a signed 32-bit column.
    const auto [p, id] = store->addRun(
        NewRun{0, "Ann", "h", 19, 4294967295LL, recording, std::string(108, 'A') + "==", 1234567});
    const std::optional<RunRecord> stored = store->run(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->player, p);
    EXPECT_EQ(stored->playerName, "Ann");
    EXPECT_EQ(stored->stage, 19);
    EXPECT_EQ(stored->claimed, 4294967295LL);
    EXPECT_EQ(stored->state, "pending");
    // Score and verification time are absent, not zero, until the run is settled.
    EXPECT_FALSE(stored->score);
    EXPECT_FALSE(stored->verified);
    EXPECT_EQ(stored->submitted, 1234567);
    EXPECT_EQ(store->recording(id), recording);
    EXPECT_EQ(store->player(p)->tokenHash, "h");
    const std::optional<Job> job = store->claimJob("w", 5, 10);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->table, std::string(108, 'A') + "==");
    EXPECT_EQ(job->recording, recording);
    ASSERT_TRUE(store->finishJob(id, "w", Outcome{false, 17, 99, "claimed 4294967295 but", 8}));
    const std::optional<RunRecord> settled = store->run(id);
    EXPECT_EQ(settled->state, "rejected");
    // A rejected run still keeps the score its replay reached.
    EXPECT_EQ(settled->score, 17);
    EXPECT_EQ(settled->frames, 99);
    EXPECT_EQ(settled->reason, "claimed 4294967295 but");
    EXPECT_EQ(settled->verified, 8);
}

TEST_P(StoreTables, JobsAreLeasedAndSettledOnce) {
    const int64_t p = player("a");
    const int64_t first = run(p, 0, 1);
    const int64_t second = run(p, 0, 2);
    // Oldest first; a held job is not handed out again before its lease ends.
    EXPECT_EQ(store->claimJob("A", 100, 200)->run, first);
    EXPECT_EQ(store->claimJob("B", 150, 250)->run, second);
    // At 199 both leases still hold, A's to 200 and B's to 250. The claim at 200 below succeeds,
    // so a lease is already over at its end time.
    EXPECT_FALSE(store->claimJob("C", 199, 299));
    // A's lease has ended (A died, or stalled): C takes the job over.
    EXPECT_EQ(store->claimJob("C", 200, 300)->run, first);
    // A's late answer is dropped; C's is kept, and a second answer from C is dropped too.
    EXPECT_FALSE(store->finishJob(first, "A", Outcome{true, 1, 10, "", 210}));
    EXPECT_TRUE(store->finishJob(first, "C", Outcome{true, 1, 10, "", 220}));
    EXPECT_FALSE(store->finishJob(first, "C", Outcome{true, 1, 10, "", 230}));
    // 220 is C's first answer; 210 or 230 here would mean a dropped answer had been written.
    EXPECT_EQ(store->run(first)->verified, 220);
    EXPECT_TRUE(store->finishJob(second, "B", Outcome{false, 1, 10, "claimed 2", 240}));
    // The time is far past every lease given out, so only the finished state can keep the jobs
    // back.
    EXPECT_FALSE(store->claimJob("D", 1000000, 2000000)) << "every job is done";
    EXPECT_EQ(store->stats(0).pending, 0);
}

TEST_P(StoreTables, MigratesOnceAndRefusesANewerSchema) {
    const std::string location = freshDatabase(GetParam(), dir);
    int64_t kept = 0;
    {
        // The scope closes this store before the same database is opened again.
        auto first = openStore(location);
        kept = first->addPlayer("kept", "h", 1);
    }
    auto again = openStore(location);
    EXPECT_EQ(again->player(kept)->name, "kept") << "opening again migrates nothing away";
    again.reset();
    auto connection =
        GetParam() == StoreKind::Sqlite ? openSqlite(location) : openPostgres(location);
    // Raises the stored version to one above what this program knows, through a plain connection
    // that bypasses the store.
    connection->query("UPDATE schema_version SET version = $1", {int64_t{schemaVersion() + 1}});
    connection.reset();
    EXPECT_THROW(openStore(location), std::runtime_error);
}

TEST(StoreUnavailableTest, AFileThatCannotBeMadeIsUnavailable) {
    EXPECT_THROW(openStore("/nonexistent-dir/board.sqlite"), StoreUnavailable);
    // A host that starts with a slash is taken as a Unix socket directory, so this fails without
    // any network.
    EXPECT_THROW(openStore("postgresql://nobody@/x?host=/nonexistent-dir"), StoreUnavailable);
}

// Runs each TEST_P once per kind. The kind's name becomes part of the test name, so it must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stores, StoreTables,
                         ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         [](const auto& info) { return kindName(info.param); });

} // namespace
} // namespace boardtest
