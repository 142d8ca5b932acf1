/*
 * Keeps board identities in one JSON object whose keys are the boards' origins and whose values
 * hold id, token and name. Both loading and saving go through readAll, so a missing file counts as
 * an empty object and anything else that cannot be read as an object stops the call. Saving is a
 * read, change and rewrite of the whole file. The path follows that of the best scores.
 */
#include "app/submit_credentials.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "app/atomic_file.h"
#include "app/best_scores.h"
#include "app/data_paths.h"
#include "platform/core/file_system.h"
#include "platform/core/quoted.h"

namespace {

using nlohmann::json;

constexpr const char* CredentialsName = "board.json";
constexpr mode_t PrivateMask = 077;

// The whole file as JSON: an empty object when there is none.
bool readAll(const std::string& path, json& all, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // No file yet is the normal state before the first save, so it is not an error.
        if (errno == ENOENT) {
            all = json::object();
            return true;
        }
        error = "rings: " + escaped(path) + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // With exceptions off, malformed or empty text gives a discarded value, which the is_object
    // test below turns into the error line.
    all = json::parse(text.str(), nullptr, false);
    if (!all.is_object()) {
        error = "rings: " + escaped(path) + ": not the board file this game writes";
        return false;
    }
    return true;
}

} // namespace

std::string credentialsPath() {
    const std::string& scores = bestScoresPath();
    if (scores.empty()) {
        return std::string();
    }
    return splitPath(scores).directory + CredentialsName;
}

bool loadBoardPlayer(const std::string& origin, std::optional<BoardPlayer>& player,
                     std::string& error) {
    // Cleared first, so a failed or empty lookup never leaves an earlier player behind.
    player.reset();
    json all;
    if (!readAll(credentialsPath(), all, error)) {
        return false;
    }
    const auto entry = all.find(origin);
    if (entry == all.end()) {
        return true;
    }
    const json& known = *entry;
    if (!known.is_object() || !known.value("id", json()).is_number_integer() ||
        !known.value("token", json()).is_string()) {
        error = "rings: " + escaped(credentialsPath()) + ": not the board file this game writes";
        return false;
    }
    player = BoardPlayer{known["id"].get<int64_t>(), known["token"].get<std::string>(),
                         known.value("name", std::string())};
    return true;
}

bool saveBoardPlayer(const std::string& origin, const BoardPlayer& player, std::string& error) {
    const std::string path = credentialsPath();
    json all;
    // Reading first preserves the other boards' entries; a damaged file ends the save here instead
    // of being overwritten.
    if (!readAll(path, all, error)) {
        return false;
    }
    all[origin] = json{{"id", player.id}, {"token", player.token}, {"name", player.name}};
    const std::string text = all.dump(2) + "\n";
    // The directory has to exist before the file can be written; a path without a separator needs
    // none made.
    const size_t slash = lastPathSeparator(path);
    if (slash != std::string::npos && !makePrivateDirectories(path.substr(0, slash))) {
        error = "rings: cannot keep the board's token in " + ::quoted(path) + ": " +
                std::strerror(errno);
        return false;
    }
    // A new file is made private at once (an existing one keeps its mode): the token is the
    // player's key to the board. Nothing else of the program runs meanwhile.
    const mode_t mask = ::umask(PrivateMask);
    std::string why;
    const bool saved =
        writeFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end()), why);
    ::umask(mask);
    if (!saved) {
        error = "rings: cannot keep the board's token in " + ::quoted(path) + ": " + why;
    }
    return saved;
}
