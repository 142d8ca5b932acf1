// The API's reads: a run, its recording, a stage's board, a player.
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "app/constants.h"
#include "board/api.h"
#include "board/database.h"

namespace {

using json = nlohmann::ordered_json;

// ordered_json keeps keys in the order they are written, so id precedes name in the body; the
// larger replies below rely on the same thing.
json playerJson(int64_t id, const std::string& name) {
    return json{{"id", id}, {"name", name}};
}

// A missing number becomes an explicit null, so the key stays in the reply: a run without a score
// answers with "score": null.
json optionalNumber(const std::optional<int64_t>& value) {
    return value ? json(*value) : json(nullptr);
}

// Writes the JSON on one line (indent -1). The replace handler turns invalid UTF-8 into U+FFFD;
// the default handler would throw, and one bad byte in a stored text would then cost the whole
// reply.
Reply jsonReply(int status, const json& value) {
    Reply reply;
    reply.status = status;
    reply.body = value.dump(-1, ' ', false, json::error_handler_t::replace);
    return reply;
}

Reply boardReply(Store& store, int stage, int limit, int offset) {
    // Starts as an array so that a page without entries is written as []; a default json value
    // would be written as null.
    json entries = json::array();
    for (const BoardEntry& entry : store.board(stage, limit, offset)) {
        entries.push_back(json{{"rank", entry.rank},
                               {"run", entry.run},
                               {"player", playerJson(entry.player, entry.name)},
                               {"score", entry.score},
                               {"frames", entry.frames},
                               {"verified", isoTime(entry.verified)}});
    }
    return jsonReply(200, json{{"stage", stage}, {"entries", entries}});
}

} // namespace

Reply errorReply(int status, const std::string& message) {
    return jsonReply(status, json{{"error", message}});
}

// Splits the time into whole seconds for gmtime_r and the milliseconds left over, dropping the
// rest. For 1769860800250000 the seconds are 1769860800 and the millis 1769860800250 % 1000 = 250,
// which gives 2026-01-31T12:00:00.250Z. tm counts years from 1900 and months from 0, hence the two
// corrections.
std::string isoTime(int64_t microseconds) {
    const time_t seconds = static_cast<time_t>(microseconds / 1000000);
    tm parts{};
    gmtime_r(&seconds, &parts);
    char text[96];
    const auto millis = static_cast<int>(microseconds / 1000 % 1000);
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  millis);
    return text;
}

std::optional<int64_t> parseId(const std::string& text, int64_t largest) {
    // Eighteen digits are at most 999999999999999999, which fits in int64_t, so the loop below
    // cannot overflow and needs no check at each step.
    if (text.empty() || text.size() > 18) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    // Compared as a number, so leading zeros do no harm: "007" is 7. There is no lower check
    // because a minus sign has already failed the digit test.
    if (value > largest) {
        return std::nullopt;
    }
    return value;
}

// Catches StoreUnavailable alone; any other exception passes through to the caller. Retry-After
// asks the client to wait one second.
Reply BoardApi::guarded(const std::function<Reply()>& call) {
    try {
        return call();
    } catch (const StoreUnavailable&) {
        Reply reply = errorReply(503, "the store is unavailable; try again shortly");
        reply.headers.insert_or_assign("Retry-After", std::string(1, '1'));
        return reply;
    }
}

// Spends one read from the address's budget. Nullopt means go on; otherwise the caller returns the
// 429 as it is, with the limiter's wait as Retry-After. The reads below call this first, so
// requests with bad ids count as well.
std::optional<Reply> BoardApi::readLimited(const std::string& address) {
    const int wait = addressReads.take(address, clock());
    if (wait == 0) {
        return std::nullopt;
    }
    Reply reply = errorReply(429, "too many requests; try again later");
    reply.headers["Retry-After"] = std::to_string(wait);
    return reply;
}

Reply BoardApi::getRun(const std::string& id, const std::string& address) {
    if (auto limited = readLimited(address)) {
        return *limited;
    }
    const std::optional<int64_t> run = parseId(id, INT64_MAX / 10);
    // An id that does not parse skips the store and ends in the same 404 as an id the store does
    // not know.
    const std::optional<RunRecord> record = run ? store.run(*run) : std::nullopt;
    if (!record) {
        return errorReply(404, "no such run");
    }
    return jsonReply(
        200,
        json{{"run", record->id},
             {"player", playerJson(record->player, record->playerName)},
             {"stage", record->stage},
             {"claimed", record->claimed},
             {"state", record->state},
             {"score", optionalNumber(record->score)},
             {"frames", optionalNumber(record->frames)},
             {"reason", record->reason.empty() ? json(nullptr) : json(record->reason)},
             {"submitted", isoTime(record->submitted)},
             {"verified", record->verified ? json(isoTime(*record->verified)) : json(nullptr)}});
}

Reply BoardApi::getRecording(const std::string& id, const std::string& address) {
    if (auto limited = readLimited(address)) {
        return *limited;
    }
    const std::optional<int64_t> run = parseId(id, INT64_MAX / 10);
    const std::optional<std::string> text = run ? store.recording(*run) : std::nullopt;
    if (!text) {
        return errorReply(404, "no such run");
    }
    Reply reply;
    reply.body = *text;
    // The recording goes out as the stored text itself, not wrapped in JSON, so the default
    // content type has to be replaced.
    reply.contentType = "text/plain; charset=utf-8";
    return reply;
}

Reply BoardApi::getBoard(const std::string& stage, const std::string& limit,
                         const std::string& offset, const std::string& address) {
    if (auto limited = readLimited(address)) {
        return *limited;
    }
    // The three numbers are parsed before any is judged. A bad stage is a 404, as it names
    // something that does not exist; a bad limit or offset is a 400. An empty limit means 100 and
    // an empty offset 0.
    const std::optional<int64_t> s = parseId(stage, StageCount - 1);
    const std::optional<int64_t> l = limit.empty() ? MaxBoardLimit : parseId(limit, MaxBoardLimit);
    const std::optional<int64_t> o = offset.empty() ? 0 : parseId(offset, 100000000);
    if (!s) {
        return errorReply(404, "no such stage; stages are 0 to " + std::to_string(StageCount - 1));
    }
    if (!l || *l < 1 || !o) {
        return errorReply(400, "limit is 1 to 100 and offset a count of entries");
    }
    // Built from the parsed numbers, not the request's text, so different spellings share one
    // cached reply: stage "05" with no limit and stage "5" with limit "100" both give "5 100 0".
    const std::string key =
        std::to_string(*s) + " " + std::to_string(*l) + " " + std::to_string(*o);
    const int64_t now = clock();
    if (std::optional<Reply> kept = boards.find(key, now)) {
        return *kept;
    }
    Reply reply;
    try {
        reply = boardReply(store, static_cast<int>(*s), static_cast<int>(*l),
                           static_cast<int>(*o)); // all bounded above
    } catch (...) {
        // The cache was asked for this key above and must hear that no reply is coming. The
        // exception then goes on its way, so that guarded can still turn a StoreUnavailable into a
        // 503.
        boards.fetchFailed(key);
        throw;
    }
    // Reached after a successful fetch, so errors are not kept. The entry is dated with the time
    // taken before the store was read, not after.
    boards.keepFor(key, now, reply);
    return reply;
}

Reply BoardApi::getPlayer(const std::string& id, const std::string& address) {
    if (auto limited = readLimited(address)) {
        return *limited;
    }
    const std::optional<int64_t> player = parseId(id, INT64_MAX / 10);
    const std::optional<PlayerRecord> record = player ? store.player(*player) : std::nullopt;
    // A banned player gets the same answer as one who does not exist.
    if (!record || record->banned) {
        return errorReply(404, "no such player");
    }
    json bests = json::array();
    for (const BoardEntry& entry : store.playerBests(record->id)) {
        bests.push_back(json{{"stage", entry.stage},
                             {"run", entry.run},
                             {"score", entry.score},
                             {"frames", entry.frames},
                             {"verified", isoTime(entry.verified)}});
    }
    return jsonReply(200, json{{"id", record->id}, {"name", record->name}, {"bests", bests}});
}
