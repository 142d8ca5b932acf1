/*
 * Takes one kept proof from disk to a verdict in a fixed order: prepare loads and checks
 * everything locally, send posts it, settle polls until the board has decided, and rankOf looks
 * the run up on the stage's board. The Sending struct carries the proof, its summary and the
 * player through these steps, and send fills in the player when the board has just issued one.
 * Local problems end with code 2 before a connection object exists; later failures give 3.
 * Progress and the verdict go to stdout, failures to stderr.
 */
#include "app/submit_run.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <vector>

#include "app/proof.h"
#include "app/proof_files.h"
#include "app/submit_client.h"
#include "app/submit_credentials.h"
#include "platform/core/quoted.h"

namespace {

using nlohmann::json;

// A board verifies a run in at most a minute or so once it gets to it; a queue may come first.
constexpr int WaitSeconds = 600;
// The pause between polls comes on top of the time each request takes.
constexpr int PollMilliseconds = 500;
constexpr int BoardEntries = 100; // the most one board request lists

// Each 3 bytes become 4 digits of 6 bits, and a short last group is filled with zero bits and
// padded with '='. The single byte 0x4D gives group 0x4D0000, digits 19 and 16, so "TQ==". Empty
// input gives an empty string.
std::string encodeBase64(const std::vector<uint8_t>& bytes) {
    static constexpr char Digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        const uint32_t group = (uint32_t{bytes[i]} << 16) |
                               (left > 1 ? uint32_t{bytes[i + 1]} << 8 : 0) |
                               (left > 2 ? uint32_t{bytes[i + 2]} : 0);
        text += Digits[(group >> 18) & 63];
        text += Digits[(group >> 12) & 63];
        text += left > 1 ? Digits[(group >> 6) & 63] : '=';
        text += left > 2 ? Digits[group & 63] : '=';
    }
    return text;
}

// Hands the code back unchanged, so a caller can report and return in one statement.
int refuse(const std::string& line, int code) {
    std::fprintf(stderr, "rings: --submit: %s\n", line.c_str());
    return code;
}

// What is sent: the proof, its claim and the player.
struct Sending {
    KeptProof proof;
    ProofSummary summary;
    std::optional<BoardPlayer> player;
};

// Everything that can be wrong before anything is sent; 0 when all is ready.
int prepare(const SubmitRequest& request, const std::string& boardKey, Sending& sending) {
    bool missing = false;
    std::string error;
    // `missing` tells a stage that has no kept proof from one whose proof could not be read; both
    // end with 2, but with different lines.
    if (!readKeptProof(request.stage, sending.proof, missing, error)) {
        return missing ? refuse("no proof of stage " + std::to_string(request.stage) +
                                    " is kept (" + escaped(proofFile(request.stage, ".txt")) + ")",
                                2)
                       : refuse(error.substr(7), 2);
    }
    // The header must name the requested stage, since the request sends request.stage beside this
    // script and the two have to agree.
    const std::optional<ProofSummary> summary = readProofHeader(sending.proof.script);
    if (!summary.has_value() || summary->stage != request.stage) {
        return refuse(escaped(proofFile(request.stage, ".txt")) + " is not a proof of stage " +
                          std::to_string(request.stage),
                      2);
    }
    sending.summary = *summary;
    // Errors from here begin with "rings: ", which is 7 characters; substr(7) drops them because
    // refuse prints that prefix itself.
    if (!loadBoardPlayer(boardKey, sending.player, error)) {
        return refuse(error.substr(7), 2);
    }
    if (!sending.player.has_value() && request.name.empty()) {
        return refuse("this board does not know you yet: give --name NAME", 2);
    }
    return 0;
}

// A known player is sent as id and token, and request.name is then ignored; only a new player is
// sent by name. The score is the one the proof's header claims. The table is binary, so it travels
// as base64, and its key is left out when there is none.
json requestBody(const SubmitRequest& request, const Sending& sending) {
    json body;
    body["player"] = sending.player.has_value()
                         ? json{{"id", sending.player->id}, {"token", sending.player->token}}
                         : json{{"name", request.name}};
    body["stage"] = request.stage;
    body["score"] = sending.summary.best;
    body["recording"] = sending.proof.script;
    if (!sending.proof.table.empty()) {
        body["table"] = encodeBase64(sending.proof.table);
    }
    return body;
}

// The board's error for an answer that is not the one hoped for, in one line.
std::string boardSays(const BoardReply& reply) {
    // An error page that is not JSON parses to a discarded value, so a 502 with an HTML body is
    // reported as "HTTP 502".
    const json body = json::parse(reply.body, nullptr, false);
    if (body.is_object() && body.contains("error") && body["error"].is_string()) {
        return ::quoted(body["error"].get<std::string>());
    }
    return "HTTP " + std::to_string(reply.status);
}

// Sends the run; its id, or 0 after saying why not.
int64_t send(BoardConnection& board, const SubmitRequest& request, Sending& sending,
             int& exitCode) {
    const BoardReply reply = board.post("/api/runs", requestBody(request, sending).dump());
    // Set ahead of the checks, so each early return below leaves 3 behind; it becomes 0 only once
    // the run is accepted.
    exitCode = 3;
    if (reply.status == 0) {
        refuse("cannot reach the board at " + board.link("") + ": " + reply.failure, 3);
        return 0;
    }
    if (reply.status == 429) {
        refuse("the board is busy: try again in " +
                   (reply.retryAfter.empty() ? std::string("a minute") : reply.retryAfter + " s"),
               3);
        return 0;
    }
    const json body = json::parse(reply.body, nullptr, false);
    // A missing "run" reads as null, which is not an integer, so it is refused like a wrong
    // status.
    if (reply.status != 202 || !body.is_object() ||
        !body.value("run", json()).is_number_integer()) {
        refuse("the board did not take the run: " + boardSays(reply), 3);
        return 0;
    }
    exitCode = 0;
    const json& player = body.value("player", json::object());
    // Only a player sent by name takes up the id and token in the answer; a known one keeps its
    // stored entry. Setting sending.player also gives rankOf the new id later.
    if (!sending.player.has_value() && player.value("id", json()).is_number_integer() &&
        player.value("token", json()).is_string()) {
        sending.player = BoardPlayer{player["id"].get<int64_t>(),
                                     player["token"].get<std::string>(), request.name};
        std::string error;
        // The key has to equal the boardKey that prepare looks up, or the next submission would
        // not find this player.
        if (!saveBoardPlayer(board.link(""), *sending.player, error)) { // origin and prefix
            std::fprintf(stderr, "%s\n", error.c_str());
            exitCode = 3; // the run is sent all the same
        }
    }
    return body["run"].get<int64_t>();
}

} // namespace

namespace {

// Polls the run until the board has replayed it, with a progress line meanwhile; the run's
// answer, or nothing after saying why.
std::optional<json> settle(BoardConnection& board, int64_t run) {
    const std::string path = "/api/runs/" + std::to_string(run);
    const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    std::printf("Run %lld: pending, the board is replaying it", static_cast<long long>(run));
    std::fflush(stdout);
    // A steady clock keeps the limit right even if the system time is changed during the wait.
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const BoardReply reply = board.get(path);
        const json body = json::parse(reply.body, nullptr, false);
        const auto waited = std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
        // One bad answer ends the wait; nothing is retried. The newline first closes the open
        // progress line.
        if (reply.status != 200 || !body.is_object() || !body.value("state", json()).is_string()) {
            std::printf("\n");
            refuse("cannot follow run " + std::to_string(run) + ": " +
                       (reply.status == 0 ? reply.failure : boardSays(reply)),
                   3);
            return std::nullopt;
        }
        // Any state but "pending" is final here; the caller tells verified from the rest. On a
        // terminal the progress line is erased, elsewhere it stays and is ended.
        if (body["state"] != "pending") {
            std::printf(terminal ? "\r\033[K" : "\n");
            return body;
        }
        // Tested after the answer, so a run decided by the last poll still counts. Giving up does
        // not withdraw the run, hence the link.
        if (waited >= WaitSeconds) {
            std::printf("\n");
            refuse("run " + std::to_string(run) + " is still pending after " +
                       std::to_string(WaitSeconds) + " s; see " + board.link(path),
                   3);
            return std::nullopt;
        }
        if (terminal) {
            std::printf("\rRun %lld: pending, the board is replaying it (%lld s)",
                        static_cast<long long>(run), static_cast<long long>(waited));
            std::fflush(stdout);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(PollMilliseconds));
    }
}

// Where the run stands on its stage's board, in words.
std::string rankOf(BoardConnection& board, int stage, int64_t run, int64_t player) {
    const BoardReply reply = board.get("/api/stages/" + std::to_string(stage) +
                                       "/board?limit=" + std::to_string(BoardEntries));
    const json body = json::parse(reply.body, nullptr, false);
    if (reply.status != 200 || !body.is_object() || !body.value("entries", json()).is_array()) {
        return "rank unknown (" + (reply.status == 0 ? reply.failure : boardSays(reply)) + ")";
    }
    // The run itself is looked for first across the whole list; only when it is absent does the
    // second loop look for another run by the same player.
    for (const json& entry : body["entries"]) {
        if (entry.value("run", int64_t{0}) == run) {
            return "rank " + std::to_string(entry.value("rank", 0)) + " on stage " +
                   std::to_string(stage);
        }
    }
    for (const json& entry : body["entries"]) {
        if (entry.value("player", json::object()).value("id", int64_t{0}) == player) {
            return "your better run " + std::to_string(entry.value("run", int64_t{0})) + " ranks " +
                   std::to_string(entry.value("rank", 0)) + " on stage " + std::to_string(stage);
        }
    }
    return "not among the first " + std::to_string(BoardEntries) + " of stage " +
           std::to_string(stage);
}

} // namespace

int submitProof(const SubmitRequest& request) {
    BoardAddress address;
    std::string why;
    if (!parseBoardAddress(request.board, address, why)) {
        return refuse("the board's URL " + ::quoted(request.board) + ": " + why, 2);
    }
    const std::string boardKey = address.origin + address.prefix;
    Sending sending;
    if (const int code = prepare(request, boardKey, sending); code != 0) {
        return code;
    }
    std::printf("Sending the proof of stage %d (best %u in %llu frames) to %s\n", request.stage,
                sending.summary.best, static_cast<unsigned long long>(sending.summary.frames),
                boardKey.c_str());
    BoardConnection board(address);
    int exitCode = 0;
    const int64_t run = send(board, request, sending, exitCode);
    if (run == 0) {
        return exitCode;
    }
    const std::optional<json> verdict = settle(board, run);
    if (!verdict.has_value()) {
        return 3;
    }
    // Every final state other than "verified" is reported as a rejection, with the board's reason
    // if it is a string.
    if ((*verdict)["state"] != "verified") {
        const json reason = verdict->value("reason", json());
        return refuse("run " + std::to_string(run) + " was rejected: " +
                          (reason.is_string() ? reason.get<std::string>() : "no reason given"),
                      3);
    }
    // rankOf makes its request while the arguments are built, so the line appears only after that
    // answer.
    std::printf("Run %lld: verified, %lld points, %s\nWatch it: %s\n", static_cast<long long>(run),
                static_cast<long long>(verdict->value("score", int64_t{0})),
                rankOf(board, request.stage, run, sending.player ? sending.player->id : 0).c_str(),
                board.link("/watch/" + std::to_string(run)).c_str());
    // exitCode can still be 3 for a verified run, when the new token could not be saved; a failed
    // flush gives 3 as well.
    return std::fflush(stdout) == 0 ? exitCode : 3;
}
