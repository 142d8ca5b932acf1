// The API's checks of what it is sent, over a real SQLite store, before any HTTP: each row a
// request and the status it must get.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "board/api.h"
#include "board/reply_cache.h"
#include "board/store.h"
#include "board_stores.h"

namespace boardtest {
namespace {

using nlohmann::json;

// An 80-byte table (twenty best scores of 0x01010101) in base64: 80 bytes make 27 groups of
// three, the last of two, so 106 letters "AQEB"... and "AQE=".
std::string tableOf(size_t bytes) {
    // Whole groups come first, then one padded group for what is left. For 80 bytes i runs from 0
    // to 75, which gives 26 groups or 104 characters, and the remainder of 2 adds four more. 79
    // and 81 bytes also come to 108 characters, so their rows differ from the good table in
    // decoded size and not in text length.
    std::string text;
    for (size_t i = 0; i + 3 <= bytes; i += 3) {
        text += "AQEB";
    }
    if (bytes % 3 == 1) {
        text += "AQ==";
    } else if (bytes % 3 == 2) {
        text += "AQE=";
    }
    return text;
}

// Accepted as it stands, with a new player and without the optional table. Rows built from it
// change one key, so a refusal can be put down to that key.
json goodBody() {
    return json{{"player", {{"name", "Ann"}}},
                {"stage", 3},
                {"score", 1200},
                {"recording", "seed 1\n- x5\n"}};
}

// The body is a function pointer so that the large bodies are built when their row runs, not all
// at program start.
struct BodyCase {
    const char* name;
    std::string (*body)();
    int status;
};

// Replaces the key, or adds it when goodBody has none of that name, as for extra and table.
std::string with(const char* key, const json& value) {
    json body = goodBody();
    body[key] = value;
    return body.dump();
}

std::string without(const char* key) {
    json body = goodBody();
    body.erase(key);
    return body.dump();
}

std::string named(const std::string& name) {
    return with("player", json{{"name", name}});
}

// Limits are tried from both sides: names of 16 and 17 letters, stages 19 and 20, scores
// 4294967295 and 4294967296, recordings of 1 MiB and one byte more. Malformed or out-of-range
// values get 400, an oversized recording or body 413. The accented name is three letters in five
// bytes, so its length cannot be why it is refused. When a 202 row is added or removed, the count
// in SubmittedBodies must follow.
const BodyCase BodyCases[] = {
    {"Good", [] { return goodBody().dump(); }, 202},
    {"NotJson", [] { return std::string("{\"player\":"); }, 400},
    {"AnArray", [] { return std::string("[1,2]"); }, 400},
    {"NestedTooDeep", [] { return with("extra", json::parse("[[[[[[[[[1]]]]]]]]]")); }, 400},
    {"NestedWithinLimit", [] { return with("extra", json::parse("[[[[[[1]]]]]]")); }, 202},
    {"NoPlayer", [] { return without("player"); }, 400},
    {"PlayerNotAnObject", [] { return with("player", "Ann"); }, 400},
    {"EmptyName", [] { return named(""); }, 400},
    {"SeventeenLetters", [] { return named("abcdefghijklmnopq"); }, 400},
    {"SixteenOfEveryKind", [] { return named("Az09 -_Az09 -_Az"); }, 202},
    {"OnlySpaces", [] { return named("   "); }, 400},
    {"Markup", [] { return named("<b>x</b>"); }, 400},
    {"NotAscii", [] { return named("\xc3\xa9t\xc3\xa9"); }, 400},
    {"NameNotText",
     [] {
         return with("player", json{{"name", 5}});
     },
     400},
    {"IdWithoutToken",
     [] {
         return with("player", json{{"id", 1}});
     },
     400},
    {"StageBelow", [] { return with("stage", -1); }, 400},
    {"StageAbove", [] { return with("stage", 20); }, 400},
    {"LastStage", [] { return with("stage", 19); }, 202},
    {"StageAsText", [] { return with("stage", "3"); }, 400},
    {"StageFraction", [] { return with("stage", 1.5); }, 400},
    {"NegativeScore", [] { return with("score", -1); }, 400},
    {"ScoreOver32Bits", [] { return with("score", 4294967296LL); }, 400},
    {"LargestScore", [] { return with("score", 4294967295LL); }, 202},
    {"NoScore", [] { return without("score"); }, 400},
    {"NoRecording", [] { return without("recording"); }, 400},
    {"RecordingNotText", [] { return with("recording", 7); }, 400},
    {"RecordingOfOneMiB", [] { return with("recording", std::string(size_t{1} << 20, '-')); }, 202},
    {"RecordingOverOneMiB",
     [] { return with("recording", std::string((size_t{1} << 20) + 1, '-')); }, 413},
    {"TableOf80Bytes", [] { return with("table", tableOf(80)); }, 202},
    {"TableNull", [] { return with("table", nullptr); }, 202},
    {"TableOf79Bytes", [] { return with("table", tableOf(79)); }, 400},
    {"TableOf81Bytes", [] { return with("table", tableOf(81)); }, 400},
    {"TableNotBase64", [] { return with("table", std::string(108, '*')); }, 400},
    {"TableUnpadded", [] { return with("table", tableOf(80).substr(0, 107)); }, 400},
    {"BodyOverTheCap", [] { return std::string(MaxBodyBytes + 1, ' '); }, 413},
};

// Members are built in the order declared: the directory before the store whose file lies in it,
// and the store and clock before the api that uses them. They are destroyed in reverse, so the
// order must stay.
class ApiChecks : public ::testing::Test {
  protected:
    // The clock steps one microsecond at each reading, starting with 1000001, so times are
    // repeatable. The tests send many requests from one address almost at once and count on limits
    // of 0 refusing none.
    ApiChecks()
        : store(openStore(dir / "board.sqlite")),
          api(*store, ApiLimits{0, 0}, [this] { return ++now; }) {}
    TempDir dir;
    std::unique_ptr<Store> store;
    int64_t now = 1000000;
    BoardApi api;
};

// The rows share one store, so a refused body that still left a run behind would show in the final
// count even if its own reply looked right.
TEST_F(ApiChecks, SubmittedBodies) {
    for (const BodyCase& row : BodyCases) {
        SCOPED_TRACE(row.name);
        const Reply reply = api.submitRun(row.body(), "10.0.0.1");
        EXPECT_EQ(reply.status, row.status) << reply.body;
        const json answer = json::parse(reply.body);
        if (row.status == 202) {
            EXPECT_EQ(answer["state"], "pending");
            EXPECT_TRUE(store->run(answer["run"].get<int64_t>()));
        } else {
            EXPECT_TRUE(answer["error"].is_string());
        }
    }
    EXPECT_EQ(store->stats(0).pending, 8) << "every 202 stored a run, and nothing else did";
}

TEST_F(ApiChecks, TokensNameTheirPlayer) {
    const json first = json::parse(api.submitRun(goodBody().dump(), "a").body);
    const int64_t id = first["player"]["id"].get<int64_t>();
    const std::string token = first["player"]["token"];
    EXPECT_NE(store->player(id)->tokenHash, token) << "only the hash is stored";
    // One right pair, then a longer token, an empty one, and an id that belongs to nobody, since
    // this test's fresh store holds one player. The unknown id gets the same 403 as a wrong token,
    // so the status does not tell which ids exist.
    const struct {
        json player;
        int status;
    } rows[] = {
        {{{"id", id}, {"token", token}}, 202},
        {{{"id", id}, {"token", token + "0"}}, 403},
        {{{"id", id}, {"token", ""}}, 403},
        {{{"id", id + 1}, {"token", token}}, 403},
    };
    for (const auto& row : rows) {
        const Reply reply = api.submitRun(with("player", row.player), "a");
        EXPECT_EQ(reply.status, row.status) << row.player.dump();
        if (row.status == 202) {
            const json answer = json::parse(reply.body);
            EXPECT_EQ(answer["player"]["id"], id);
            EXPECT_FALSE(answer["player"].contains("token")) << "a token is given only once";
        }
    }
    // The first row showed this same pair accepted, so the 403 that follows comes from the ban.
    store->banPlayer(id);
    EXPECT_EQ(api.submitRun(with("player", json{{"id", id}, {"token", token}}), "a").status, 403);
}

TEST_F(ApiChecks, ReadsOfBoardsRunsAndPlayers) {
    // A stage that is not a number from 0 to 19 is not found, 404, while a bad limit or offset is
    // a bad request, 400. The limit rows accept 1 and 100 and refuse 0 and 101.
    const struct {
        const char* stage;
        const char* limit;
        const char* offset;
        int status;
    } boards[] = {
        {"0", "", "", 200},    {"19", "100", "0", 200}, {"20", "", "", 404},   {"x", "", "", 404},
        {"-1", "", "", 404},   {"0", "0", "", 400},     {"0", "101", "", 400}, {"0", "1", "", 200},
        {"0", "ten", "", 400}, {"0", "", "-1", 400},    {"0", "", "5", 200},
    };
    for (const auto& row : boards) {
        SCOPED_TRACE(std::string(row.stage) + " " + row.limit + " " + row.offset);
        EXPECT_EQ(api.getBoard(row.stage, row.limit, row.offset, "a").status, row.status);
    }
    // Nothing has been submitted yet, so id 1 is well formed but unknown; the twenty nines are
    // more than 64 bits hold. These reads must stay ahead of the submission below.
    EXPECT_EQ(api.getRun("1", "a").status, 404);
    EXPECT_EQ(api.getRun("1x", "a").status, 404);
    EXPECT_EQ(api.getRun("99999999999999999999", "a").status, 404);
    EXPECT_EQ(api.getRecording("1", "a").status, 404);
    EXPECT_EQ(api.getPlayer("1", "a").status, 404);
    const json sent = json::parse(api.submitRun(goodBody().dump(), "a").body);
    const Reply run = api.getRun(std::to_string(sent["run"].get<int64_t>()), "a");
    ASSERT_EQ(run.status, 200);
    const json shown = json::parse(run.body);
    EXPECT_EQ(shown["state"], "pending");
    // While the run is pending its score is null, and the player's own figure is shown apart as
    // claimed.
    EXPECT_TRUE(shown["score"].is_null());
    EXPECT_TRUE(shown["verified"].is_null());
    EXPECT_EQ(shown["claimed"], 1200);
    EXPECT_EQ(shown["submitted"], "1970-01-01T00:00:01.000Z") << "the clock's 1 000 001 us";
    EXPECT_EQ(api.getRecording(std::to_string(sent["run"].get<int64_t>()), "a").body,
              "seed 1\n- x5\n");
    EXPECT_EQ(json::parse(api.getPlayer("1", "a").body)["name"], "Ann");
}

// The clock stands still until it is moved by hand, so the first two submissions use up the burst
// and the third has the full 60 / 10 = 6 s to wait.
TEST(ApiLimitsTest, RateLimitsAnswer429WithRetryAfter) {
    TempDir dir;
    auto store = openStore(dir / "board.sqlite");
    int64_t now = 0;
    // 10 a minute: a burst of 2, then one every 6 s.
    BoardApi api(*store, ApiLimits{10, 10}, [&now] { return now; });
    EXPECT_EQ(api.submitRun(goodBody().dump(), "a").status, 202);
    EXPECT_EQ(api.submitRun(goodBody().dump(), "a").status, 202);
    const Reply third = api.submitRun(goodBody().dump(), "a");
    EXPECT_EQ(third.status, 429);
    EXPECT_EQ(third.headers.at("Retry-After"), "6");
    EXPECT_EQ(api.submitRun(goodBody().dump(), "b").status, 202) << "another address may";
    now += 6000000;
    EXPECT_EQ(api.submitRun(goodBody().dump(), "a").status, 202) << "6 s later, one more";
    EXPECT_EQ(api.getBoard("0", "", "", "c").status, 200);
    EXPECT_EQ(api.getBoard("0", "", "", "c").status, 200);
    EXPECT_EQ(api.getBoard("0", "", "", "c").status, 429);
}

// A page kept for 1 s (1 000 000 us) from t = 0: fresh until 1 s; then the first reader fetches
// while the others get the old page, until the new one is kept or the old is 2 s old.
TEST(ApiLimitsTest, AKeptPageIsFetchedByOneReaderAtATime) {
    ReplyCache<int> cache(1000000);
    EXPECT_FALSE(cache.find("p", 0)) << "nothing kept yet: every reader fetches";
    EXPECT_FALSE(cache.find("p", 0));
    cache.keepFor("p", 0, 1);
    // The reads depend on their order, because find also changes the cache: the empty answer at
    // 1000000 marks a fetch as under way, and that is why the next reader gets the old page.
    const struct {
        const char* what;
        int64_t now;
        std::optional<int> found;
    } reads[] = {
        {"fresh", 999999, 1},
        {"run out: this reader fetches", 1000000, std::nullopt},
        {"another meanwhile gets the old page", 1000001, 1},
        {"and another", 1999999, 1},
        {"two keeps old: not given out", 2000000, std::nullopt},
    };
    for (const auto& row : reads) {
        EXPECT_EQ(cache.find("p", row.now), row.found) << row.what;
    }
    // Kept at 2 s, this page is fresh until 3 s, so the read at 3000000 finds nothing.
    cache.keepFor("p", 2000000, 2);
    EXPECT_EQ(cache.find("p", 2000001), 2) << "the fetched page";
    EXPECT_FALSE(cache.find("p", 3000000)) << "a reader fetches";
    // Without this call the fetch would still count as under way, and the read at 3000001 would
    // get the old page instead of a turn to fetch.
    cache.fetchFailed("p");
    EXPECT_FALSE(cache.find("p", 3000001)) << "after a failed fetch the next reader tries";
    EXPECT_EQ(cache.find("p", 3000002), 2) << "while that one fetches, the old page";
    EXPECT_FALSE(cache.find("q", 3000002)) << "pages are kept apart";
}

TEST(ApiLimitsTest, TimesAreUtcWithMilliseconds) {
    // Microseconds are cut to milliseconds, not rounded, so 1999999 shows .999. In the last row
    // the seconds come to 1797669015; starting from int64_t keeps the product with 1000000 from
    // overflowing.
    const struct {
        int64_t microseconds;
        const char* shown;
    } rows[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {1999999, "1970-01-01T00:00:01.999Z"},
        // 2026-12-19 is day 20806 after 1970-01-01; 08:30:15.25 into it.
        {(int64_t{20806} * 86400 + 8 * 3600 + 30 * 60 + 15) * 1000000 + 250000,
         "2026-12-19T08:30:15.250Z"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(isoTime(row.microseconds), row.shown);
    }
}

} // namespace
} // namespace boardtest
