// The API's one write: a run sent for verification, and the player who sent it.
#include <nlohmann/json.hpp>

#include "app/constants.h"
#include "board/api.h"
#include "board/base64.h"
#include "board/credentials.h"
#include "board/json_body.h"

namespace {

using json = nlohmann::ordered_json;

// The size of pref.dat: one 32-bit best score per stage.
constexpr size_t TableBytes = 4 * StageCount;
constexpr int64_t LargestScore = 0xffffffffLL; // scores are 32-bit

// What readPlayer and readRun gather from the request before the store is touched. An id that is
// set marks a known player; otherwise name holds a checked new name.
struct Submission {
    std::string name;          // a new player, or
    std::optional<int64_t> id; // a known one with its token
    std::string token;
    int stage = 0;
    int64_t claimed = 0;
    std::string recording;
    // Stays in the base64 form the request used; empty when the request has no table or a null
    // one.
    std::string table;
};

// Nullopt for a missing key, a fraction such as 1.0, a string or a number out of range. An
// unsigned value above INT64_MAX turns negative in the conversion (18446744073709551615 becomes
// -1), so the test for value >= 0 refuses it too.
std::optional<int64_t> integerField(const json& object, const char* key, int64_t largest) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer()) {
        return std::nullopt;
    }
    const auto value = found->get<int64_t>();
    return value >= 0 && value <= largest ? std::optional<int64_t>(value) : std::nullopt;
}

// Fills the submission or says what is wrong with the request (and whether it is too big).
std::optional<Reply> readPlayer(const json& body, Submission& out) {
    const auto player = body.find("player");
    if (player == body.end() || !player->is_object()) {
        return errorReply(400, "player must be {\"name\": NAME} or {\"id\": ID, \"token\": TOKEN}");
    }
    // A name without an id asks for a new player. When both are present the id decides and the
    // name is ignored.
    if (player->contains("name") && !player->contains("id")) {
        const json& name = (*player)["name"];
        if (!name.is_string() || !validName(name.get<std::string>())) {
            return errorReply(400, "a name is 1 to 16 letters, digits, spaces, '-' and '_', "
                                   "not all spaces");
        }
        out.name = name.get<std::string>();
        return std::nullopt;
    }
    out.id = integerField(*player, "id", INT64_MAX / 10);
    const auto token = player->find("token");
    if (!out.id || token == player->end() || !token->is_string() || token->size() > 128) {
        return errorReply(400, "player must be {\"name\": NAME} or {\"id\": ID, \"token\": TOKEN}");
    }
    out.token = token->get<std::string>();
    return std::nullopt;
}

// Checks stage, score and recording in that order and reports the first that fails. It fills out
// as it goes, so the submission is complete only when nullopt comes back.
std::optional<Reply> readRun(const json& body, Submission& out) {
    const std::optional<int64_t> stage = integerField(body, "stage", StageCount - 1);
    const std::optional<int64_t> score = integerField(body, "score", LargestScore);
    const auto recording = body.find("recording");
    if (!stage) {
        return errorReply(400, "stage must be 0 to " + std::to_string(StageCount - 1));
    }
    if (!score) {
        return errorReply(400, "score must be a whole number from 0 to 4294967295");
    }
    if (recording == body.end() || !recording->is_string()) {
        return errorReply(400, "recording must be the text of an input script");
    }
    // get_ref looks at the string in place, so an oversized recording is refused without being
    // copied first.
    if (recording->get_ref<const std::string&>().size() > MaxRecordingBytes) {
        return errorReply(413, "the recording is larger than 1 MiB");
    }
    out.stage = static_cast<int>(*stage); // 0..19
    out.claimed = *score;
    out.recording = recording->get<std::string>();
    const auto table = body.find("table");
    if (table != body.end() && !table->is_null()) {
        // Decoded just to check it: 20 stages of 4 bytes are 80 bytes, or 108 characters of
        // base64. The text itself is what gets stored. An empty string decodes to 0 bytes and is
        // refused, unlike a table that is left out.
        const std::optional<std::string> bytes =
            table->is_string() ? decodeBase64(table->get<std::string>()) : std::nullopt;
        if (!bytes || bytes->size() != TableBytes) {
            return errorReply(400, "table must be the base64 of the 80 bytes of pref.dat");
        }
        out.table = table->get<std::string>();
    }
    return std::nullopt;
}

Reply tooMany(int wait) {
    Reply reply = errorReply(429, "too many runs sent; try again later");
    reply.headers["Retry-After"] = std::to_string(wait);
    return reply;
}

} // namespace

// The size counts bytes, which here equals characters: the bytes of a non-ASCII letter fall
// outside the allowed ranges, so such a name fails in the loop.
bool validName(const std::string& name) {
    if (name.empty() || name.size() > 16) {
        return false;
    }
    bool onlySpaces = true;
    for (const char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '_';
        if (!allowed) {
            return false;
        }
        onlySpaces = onlySpaces && c == ' ';
    }
    return !onlySpaces;
}

BoardApi::BoardApi(Store& store, const ApiLimits& limits, std::function<int64_t()> clock)
    : store(store), addressSubmits(limits.submitsPerMinute), playerSubmits(limits.submitsPerMinute),
      addressReads(limits.readsPerMinute), clock(std::move(clock)) {}

// Goes from cheap to costly: size, JSON, fields, the address's budget, then the store. A malformed
// request is answered before it spends any budget or reaches the store.
Reply BoardApi::submitRun(const std::string& body, const std::string& address) {
    if (body.size() > MaxBodyBytes) {
        return errorReply(413, "the request is larger than its limit");
    }
    const std::optional<json> parsed = parseJsonBody(body);
    if (!parsed || !parsed->is_object()) {
        return errorReply(400, "the body must be a JSON object");
    }
    Submission submission;
    if (auto bad = readPlayer(*parsed, submission)) {
        return *bad;
    }
    if (auto bad = readRun(*parsed, submission)) {
        return *bad;
    }
    // Taken before the player is looked up, so attempts with a wrong token count against the
    // address.
    if (const int wait = addressSubmits.take(address, clock())) {
        return tooMany(wait);
    }
    // Who sent the run is filled in below: a known player sets run.player, a new one sets newName
    // and newTokenHash.
    NewRun run{0,
               "",
               "",
               submission.stage,
               submission.claimed,
               submission.recording,
               submission.table,
               clock()};
    std::string token;
    std::string name = submission.name;
    if (submission.id) {
        const std::optional<PlayerRecord> known = store.player(*submission.id);
        // An unknown id and a wrong token share one answer. The ban is mentioned only once the
        // token has matched, and the player's budget is spent after that too, so requests with a
        // wrong token do not use up someone else's runs.
        if (!known || !sameHash(known->tokenHash, tokenHash(submission.token))) {
            return errorReply(403, "unknown player or wrong token");
        }
        if (known->banned) {
            return errorReply(403, "this player may not send runs");
        }
        if (const int wait = playerSubmits.take("player " + std::to_string(known->id), clock())) {
            return tooMany(wait);
        }
        run.player = known->id;
        name = known->name;
    } else {
        // The store is handed the hash, while the token itself goes out in this one reply; the
        // client has to keep it to send further runs as this player. For a known player token
        // stays empty, which is how the code below tells the two cases apart.
        token = newToken();
        run.newName = submission.name;
        run.newTokenHash = tokenHash(token);
    }
    const auto [playerId, runId] = store.addRun(run);
    json player{{"id", playerId}, {"name", name}};
    if (!token.empty()) {
        player["token"] = token;
        // The id exists only after addRun, so a new player's first run is charged here. The result
        // is ignored because the run is already stored.
        playerSubmits.take("player " + std::to_string(playerId), clock());
    }
    // Called after addRun so that a verifier woken by it can find the run. The callback is empty
    // until onSubmitted has been called.
    if (submitted) {
        submitted();
    }
    Reply reply;
    reply.status = 202;
    reply.body = json{{"run", runId}, {"state", "pending"}, {"player", player}}.dump();
    return reply;
}
