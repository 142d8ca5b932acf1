// rings --submit against a real board: the game keeps a proof, the program sends it over HTTP,
// waits for the board's replay and says the verdict, the rank and the watch link.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "board_client.h"
#include "board_test_support.h"

namespace boardtest {
namespace {

using nlohmann::json;

// The stage-1 clear of the screenshots: stage 0 (STAGE 1 on the grid), 11070 points, combo
// bonus 13720, time bonus 367197, total 391987 in frame 934 (the tally's first frame).
constexpr int64_t ClearBest = 391987;
const std::string ClearHeader = "# proof of stage 0: best 391987 in 935 frames\n";

struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// The player's data directory, as XDG_DATA_HOME, holding the proof the game kept of a clear.
class Player {
  public:
    Player() {
        const int code = runProgram({runDirectory() + "/rings", "--headless", "--input",
                                     sourceDirectory() + "/scripts/screenshots/clear-stage-1.txt"},
                                    "/dev/null", environment());
        EXPECT_EQ(code, 0);
    }
    std::vector<std::string> environment(const std::string& extra = "") const {
        std::vector<std::string> env = {"XDG_DATA_HOME=" + data.path(), "HOME=" + data.path()};
        if (!extra.empty()) {
            env.push_back(extra);
        }
        return env;
    }
    std::string proof() const { return data / "rings/runs/stage-00.txt"; }
    std::string credentials() const { return data / "rings/board.json"; }
    Outcome submit(const std::vector<std::string>& arguments, const std::string& extra = "") {
        std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >" + data / "out",
                                         runDirectory() + "/rings", "--submit"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::remove((data / "err").c_str());
        Outcome outcome;
        outcome.code = waitFor(spawn(argv, data / "err", environment(extra)));
        outcome.out = readFile(data / "out");
        outcome.err = readFile(data / "err");
        return outcome;
    }

  private:
    TempDir data;
};

std::string url(const Board& board) {
    return "http://127.0.0.1:" + std::to_string(board.port());
}

// Whether text is the pattern, each '*' in it standing for any run of characters.
bool matches(std::string_view text, std::string_view pattern) {
    const size_t star = pattern.find('*');
    if (star == std::string_view::npos) {
        return text == pattern;
    }
    if (text.substr(0, star) != pattern.substr(0, star)) {
        return false;
    }
    for (size_t at = star; at <= text.size(); ++at) {
        if (matches(text.substr(at), pattern.substr(star + 1))) {
            return true;
        }
    }
    return false;
}

// One line on stderr, as every failure is.
void expectOneLine(const Outcome& outcome, const std::string& pattern) {
    EXPECT_TRUE(matches(outcome.err, pattern + "\n")) << outcome.err;
}

// The run's id in "Run N: verified", or "" when the words are not there.
std::string verifiedRun(const std::string& out) {
    const size_t end = out.find(": verified");
    const size_t start = out.rfind("Run ", end);
    return end == std::string::npos || start == std::string::npos
               ? std::string()
               : out.substr(start + 4, end - start - 4);
}

TEST(Submit, AProofIsVerifiedRankedAndTheTokenKeptForTheNextOne) {
    TempDir dir;
    Board board({"--db", dir / "board.sqlite", "--workers", "1", "--submit-limit", "0"});
    Player player;
    ASSERT_EQ(readFile(player.proof()).rfind(ClearHeader, 0), 0u);

    const Outcome first = player.submit({"0", "--board", url(board), "--name", "Tester <b>"});
    ASSERT_EQ(first.code, 2) << "a name with markup is refused before anything is sent";
    expectOneLine(first, "rings: --name: expected 1 to 16 letters, digits, spaces, '-' and '_', "
                         "got 'Tester <b>'");

    const Outcome sent = player.submit({"0", "--board", url(board), "--name", "Tester"});
    ASSERT_EQ(sent.code, 0) << sent.out << sent.err;
    EXPECT_EQ(sent.err, "");
    const std::string run = verifiedRun(sent.out);
    ASSERT_FALSE(run.empty()) << sent.out;
    EXPECT_TRUE(matches(sent.out, "Sending the proof of stage 0 (best 391987 in 935 frames) to " +
                                      url(board) + "\nRun " + run + ": pending*Run " + run +
                                      ": verified, 391987 points, rank 1 on stage 0\nWatch it: " +
                                      url(board) + "/watch/" + run + "\n"))
        << sent.out;

    // The board took the proof's own recording and the table it started from.
    BoardClient client(board.port());
    const json verified = client.settled(std::stoll(run));
    EXPECT_EQ(verified["state"], "verified");
    EXPECT_EQ(verified["score"], ClearBest);
    EXPECT_EQ(verified["player"]["name"], "Tester");
    EXPECT_EQ(client.get("/api/runs/" + run + "/recording").text, readFile(player.proof()));

    struct stat info {};
    ASSERT_EQ(stat(player.credentials().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const json kept = json::parse(readFile(player.credentials()));
    EXPECT_EQ(kept[url(board)]["id"], verified["player"]["id"]);
    EXPECT_EQ(kept[url(board)]["token"].get<std::string>().size(), 64u);

    // Again, the board from the environment, no name: the same player, by the kept token.
    const Outcome again = player.submit({"0"}, "RINGS_BOARD=" + url(board));
    ASSERT_EQ(again.code, 0) << again.out << again.err;
    const std::string second = verifiedRun(again.out);
    ASSERT_FALSE(second.empty()) << again.out;
    EXPECT_EQ(client.settled(std::stoll(second))["player"]["id"], verified["player"]["id"]);
    EXPECT_EQ(board.stop(), 0);
}

// What goes wrong, each in one line on stderr: 3 once something was tried, 2 before.
struct Failure {
    const char* name;
    std::vector<std::string> (*arguments)(const std::string& board);
    void (*edit)(Player& player); // done to the player's files before sending
    int code;
    const char* line; // each '*' stands for any run of characters
};

// A failing case is named, not dumped byte by byte.
void PrintTo(const Failure& failure, std::ostream* out) {
    *out << failure.name;
}

std::vector<std::string> toBoard(const std::string& board) {
    return {"0", "--board", board, "--name", "Tester"};
}

void keepAsIs(Player&) {}

const Failure failures[] = {
    // The claim is the header's: one point more than the recording reaches.
    {"AnEditedProofIsRejected", toBoard,
     [](Player& player) {
         std::string text = readFile(player.proof());
         text.replace(0, ClearHeader.size(), "# proof of stage 0: best 391988 in 935 frames\n");
         writeFile(player.proof(), text);
     },
     3, "rings: --submit: run * was rejected: claimed 391988 but the replay reaches 391987"},
    {"NoBoardListening", [](const std::string&) { return toBoard("http://127.0.0.1:1"); }, keepAsIs,
     3,
     "rings: --submit: cannot reach the board at http://127.0.0.1:1: no connection could be "
     "made"},
    {"NoProofOfThatStage",
     [](const std::string& board) {
         return std::vector<std::string>{"1", "--board", board, "--name", "Tester"};
     },
     keepAsIs, 2, "rings: --submit: no proof of stage 1 is kept (/*/rings/runs/stage-01.txt)"},
    {"NoBoardNamed", [](const std::string&) { return std::vector<std::string>{"0"}; }, keepAsIs, 2,
     "rings: --submit: no board to send to: give --board URL or set RINGS_BOARD"},
    {"NotAUrl", [](const std::string&) { return toBoard("127.0.0.1:8080"); }, keepAsIs, 2,
     "rings: --submit: the board's URL '127.0.0.1:8080': expected http://HOST[:PORT][/PATH] or "
     "https://..."},
    {"NoNameForANewPlayer",
     [](const std::string& board) {
         return std::vector<std::string>{"0", "--board", board};
     },
     keepAsIs, 2, "rings: --submit: this board does not know you yet: give --name NAME"},
};

class SubmitFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(SubmitFailure, IsOneLine) {
    const Failure& failure = GetParam();
    TempDir dir;
    Board board({"--db", dir / "board.sqlite", "--workers", "1", "--submit-limit", "0"});
    Player player;
    failure.edit(player);
    const Outcome outcome = player.submit(failure.arguments(url(board)));
    EXPECT_EQ(outcome.code, failure.code) << outcome.out << outcome.err;
    expectOneLine(outcome, failure.line);
}

INSTANTIATE_TEST_SUITE_P(Cases, SubmitFailure, ::testing::ValuesIn(failures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Submit, ABusyBoardIsOneLineWithTheWait) {
    TempDir dir;
    // One run a minute for each address and player: the second is turned away.
    Board board({"--db", dir / "board.sqlite", "--workers", "1", "--submit-limit", "1"});
    Player player;
    ASSERT_EQ(player.submit(toBoard(url(board))).code, 0);
    const Outcome busy = player.submit({"0", "--board", url(board)});
    EXPECT_EQ(busy.code, 3) << busy.out;
    expectOneLine(busy, "rings: --submit: the board is busy: try again in * s");
    EXPECT_EQ(board.stop(), 0);
}

} // namespace
} // namespace boardtest
