// board.json beside pref.dat: for each board the player has sent to, the player's id and the token
// that proves it (the board keeps only the token's hash). Private to the player: mode 0600.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct BoardPlayer {
    int64_t id = 0;
    std::string token;
    std::string name;
};

// The file's path; empty when the best scores have no place either.
std::string credentialsPath();
// The player known to the board at `origin`; nothing when there is none. A file that is there
// but unreadable or damaged gives `error` one line and false.
bool loadBoardPlayer(const std::string& origin, std::optional<BoardPlayer>& player,
                     std::string& error);
// Adds or replaces the board's entry, keeping the others; written whole, mode 0600.
bool saveBoardPlayer(const std::string& origin, const BoardPlayer& player, std::string& error);
