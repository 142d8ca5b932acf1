// The real game records runs, the real board takes them over HTTP, replays them and ranks them.
#include <gtest/gtest.h>

#include "board_client.h"
#include "board_stores.h"
#include "board_test_support.h"

namespace boardtest {
namespace {

using nlohmann::json;

std::string screenshotScript(int stage) {
    return readFile(sourceDirectory() + "/scripts/screenshots/clear-stage-" +
                    std::to_string(stage + 1) + ".txt");
}

// The game's own message for a bad script saved as a file named "script", without "rings: ".
std::string gameMessageFor(const std::string& scriptText) {
    TempDir dir;
    writeFile(dir / "script", scriptText);
    const std::string err = dir / "err";
    const std::vector<std::string> argv = {
        "/bin/sh", "-c", "cd \"$1\" && exec \"$0\" --headless --input script 2>err",
        runDirectory() + "/rings", dir.path()};
    EXPECT_EQ(waitFor(spawn(argv, "")), 2);
    std::string line = readFile(err);
    line = line.substr(0, line.find('\n'));
    return line.rfind("rings: ", 0) == 0 ? line.substr(7) : line;
}

class EndToEnd : public ::testing::TestWithParam<StoreKind> {};

TEST_P(EndToEnd, RecordedRunsAreVerifiedAndRanked) {
    TempDir dir;
    // One verifier, so runs are verified in the order they were sent and ties fall that way.
    Board board({"--db", freshDatabase(GetParam(), dir), "--workers", "1", "--submit-limit", "0"});
    BoardClient client(board.port());

    // The four stage clears, each by a player of its own; then a second player clears stage 1
    // with the same run, verified later, so ranks second on the same score.
    std::vector<Recorded> runs;
    std::vector<int64_t> ids;
    for (int stage = 0; stage < 4; ++stage) {
        runs.push_back(recordRun(screenshotScript(stage), stage));
        ASSERT_GT(runs.back().best, 0) << "the script clears stage " << stage + 1;
        const Answer sent = client.submit(newPlayerRun("Player " + std::to_string(stage), stage,
                                                       runs.back().best, runs.back().recording));
        ASSERT_EQ(sent.status, 202) << sent.text;
        EXPECT_EQ(sent.body["state"], "pending");
        EXPECT_EQ(sent.body["player"]["token"].get<std::string>().size(), 64U);
        ids.push_back(sent.body["run"].get<int64_t>());
    }
    // The stage-1 clear is pinned: 11070 points, combo bonus 13720, time bonus 367197.
    EXPECT_EQ(runs[0].best, 391987);
    const Answer second = client.submit(newPlayerRun("Player 0", 0, 391987, runs[0].recording));
    ASSERT_EQ(second.status, 202);

    for (int stage = 0; stage < 4; ++stage) {
        const json run = client.settled(ids[stage]);
        EXPECT_EQ(run["state"], "verified") << run.dump();
        EXPECT_EQ(run["score"], runs[stage].best);
        EXPECT_EQ(run["claimed"], runs[stage].best);
        EXPECT_EQ(run["frames"], runs[stage].frames);
        EXPECT_EQ(run["stage"], stage);
        EXPECT_TRUE(run["reason"].is_null());
        const Answer recording =
            client.get("/api/runs/" + std::to_string(ids[stage]) + "/recording");
        EXPECT_EQ(recording.text, runs[stage].recording);
    }
    const int64_t secondRun = second.body["run"].get<int64_t>();
    EXPECT_EQ(client.settled(secondRun)["state"], "verified");

    const Answer stage0 = client.get("/api/stages/0/board");
    ASSERT_EQ(stage0.status, 200);
    ASSERT_EQ(stage0.body["entries"].size(), 2U) << stage0.text;
    EXPECT_EQ(stage0.body["entries"][0]["run"], ids[0]);
    EXPECT_EQ(stage0.body["entries"][0]["rank"], 1);
    EXPECT_EQ(stage0.body["entries"][1]["run"], secondRun);
    EXPECT_EQ(stage0.body["entries"][1]["rank"], 2);
    // Equal names, two players: the ids tell them apart.
    EXPECT_EQ(stage0.body["entries"][0]["player"]["name"], "Player 0");
    EXPECT_EQ(stage0.body["entries"][1]["player"]["name"], "Player 0");
    EXPECT_NE(stage0.body["entries"][0]["player"]["id"], stage0.body["entries"][1]["player"]["id"]);
    const Answer stage3 = client.get("/api/stages/3/board?limit=1");
    ASSERT_EQ(stage3.body["entries"].size(), 1U);
    EXPECT_EQ(stage3.body["entries"][0]["score"], runs[3].best);
    EXPECT_EQ(board.stop(), 0);
}

struct Refusal {
    const char* name;
    // The recording sent and the claim, made from the stage-1 clear's recording and score.
    std::string (*recording)(const std::string& clear);
    int64_t claimDelta;
    std::string (*reason)(const std::string& clear, int64_t score);
};

std::string same(const std::string& clear) {
    return clear;
}

std::string firstHalf(const std::string& clear) {
    // Whole lines up to the middle: the run stops long before the tally.
    return clear.substr(0, clear.find('\n', clear.size() / 2) + 1);
}

std::string withBadLine(const std::string& clear) {
    const size_t third = clear.find('\n', clear.find('\n') + 1) + 1;
    return clear.substr(0, third) + "FF x3\n" + clear.substr(third);
}

std::string tooLong(const std::string&) {
    return "seed 0\n- x360001\n";
}

const Refusal Refusals[] = {
    {"OnePointTooHigh", same, 1,
     [](const std::string&, int64_t score) {
         return "claimed " + std::to_string(score + 1) + " but the replay reaches " +
                std::to_string(score);
     }},
    {"Truncated", firstHalf, 0,
     [](const std::string&, int64_t score) {
         return "claimed " + std::to_string(score) +
                " but the replay never reaches the tally of stage 0";
     }},
    {"BadLine", withBadLine, 0,
     [](const std::string& clear, int64_t) { return gameMessageFor(withBadLine(clear)); }},
    {"LongerThanThreeHours", tooLong, 0,
     [](const std::string&, int64_t) { return std::string("longer than 360000 frames"); }},
};

TEST_P(EndToEnd, FaultyRunsAreRejectedWithTheirReason) {
    TempDir dir;
    Board board({"--db", freshDatabase(GetParam(), dir), "--workers", "2", "--submit-limit", "0"});
    BoardClient client(board.port());
    const Recorded clear = recordRun(screenshotScript(0), 0);
    for (const Refusal& refusal : Refusals) {
        SCOPED_TRACE(refusal.name);
        const Answer sent = client.submit(newPlayerRun("Tester", 0, clear.best + refusal.claimDelta,
                                                       refusal.recording(clear.recording)));
        ASSERT_EQ(sent.status, 202) << sent.text;
        const json run = client.settled(sent.body["run"].get<int64_t>());
        EXPECT_EQ(run["state"], "rejected");
        EXPECT_EQ(run["reason"], refusal.reason(clear.recording, clear.best));
    }
    // Nothing rejected reaches the board.
    EXPECT_EQ(client.get("/api/stages/0/board").body["entries"].size(), 0U);

    // Too big to take at all: a 2 MiB body, and a recording over 1 MiB in a body under the cap.
    const Answer body = client.post("/api/runs", std::string(size_t{2} << 20, ' '));
    EXPECT_EQ(body.status, 413);
    const Answer recording =
        client.submit(newPlayerRun("Tester", 0, 1, std::string((size_t{1} << 20) + 1, '-')));
    EXPECT_EQ(recording.status, 413);
    EXPECT_EQ(board.stop(), 0);
}

// A board as the README runs a larger one: two serve processes without verifiers of their own
// and two work processes, all on one PostgreSQL database. Runs sent to either server are each
// verified once, by a work process, and both servers show the same board.
TEST(EndToEndOfPostgres, ServersAndVerifiersShareOneDatabase) {
    TempDir dir;
    const std::string db = freshDatabase(StoreKind::Postgres, dir);
    Board first({"--db", db, "--workers", "0", "--submit-limit", "0"});
    Board second({"--db", db, "--workers", "0", "--submit-limit", "0"});
    Worker a({"--db", db, "--workers", "1"});
    Worker b({"--db", db, "--workers", "1"});
    BoardClient toFirst(first.port());
    BoardClient toSecond(second.port());
    const Recorded clear = recordRun(screenshotScript(0), 0);
    std::vector<int64_t> runs;
    for (int n = 0; n < 6; ++n) {
        BoardClient& client = n % 2 == 0 ? toFirst : toSecond;
        const Answer sent = client.submit(
            newPlayerRun("Shared " + std::to_string(n), 0, clear.best, clear.recording));
        ASSERT_EQ(sent.status, 202) << sent.text;
        runs.push_back(sent.body["run"].get<int64_t>());
    }
    for (size_t n = 0; n < runs.size(); ++n) {
        BoardClient& other = n % 2 == 0 ? toSecond : toFirst;
        EXPECT_EQ(other.settled(runs[n])["state"], "verified") << "seen by the other server";
    }
    const std::string logs = a.log() + b.log();
    for (const int64_t run : runs) {
        const std::string line = "run " + std::to_string(run) + " verified";
        const size_t at = logs.find(line);
        EXPECT_NE(at, std::string::npos) << logs;
        EXPECT_EQ(logs.find(line, at + 1), std::string::npos) << "verified twice: " << line;
    }
    const Answer boardOfFirst = toFirst.get("/api/stages/0/board");
    const Answer boardOfSecond = toSecond.get("/api/stages/0/board");
    EXPECT_EQ(boardOfFirst.body["entries"].size(), runs.size());
    EXPECT_EQ(boardOfFirst.body, boardOfSecond.body);
    EXPECT_EQ(first.stop(), 0);
    EXPECT_EQ(second.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, EndToEnd,
                         ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         [](const auto& info) { return kindName(info.param); });

} // namespace
} // namespace boardtest
