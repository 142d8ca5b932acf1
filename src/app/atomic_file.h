// Reading the start of a small file, and replacing it whole: the old file stays as it was until
// the new one is complete. The system's side of saving the best scores; another system's file of
// the same functions can take this one's place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class FileHead { Missing, Read, Unreadable };

// At most `capacity` bytes from the start of a regular file, opened without blocking (a FIFO
// in its place is refused, never waited on). Unreadable comes with the reason.
FileHead readFileHead(const std::string& path, size_t capacity, std::vector<uint8_t>& bytes,
                      std::string& error);

// Given the file's first bytes (null when there is no file), fills `next` with the new content;
// false leaves the file as it is.
using FileUpdate =
    std::function<bool(const std::vector<uint8_t>* current, std::vector<uint8_t>& next)>;

// Replaces the file at `path` with what `update` makes of its first `capacity` bytes, read
// while no other save of the same directory through this function is under way, so two games
// saving at once see each other's tables.
//
// A link is followed, so the file it names is updated in place: the new content is written to a
// temporary file beside that file (".NAME.rings-tmp.PID.XXXXXX", a name no one else writes),
// flushed to the disk, given the old file's permission bits (a new file gets 0666 less the umask)
// and renamed over it. Refused, with the reason: a file or link that is not the player's, a
// directory that others may write without the sticky bit (anyone there could swap the file
// for a link to another), a file that is there but cannot be read. On failure the old file is
// left as it was and the temporary file is removed. Before writing, temporary files of ours that
// are provably stale are cleared: their process is gone, or they are older than
// StaleTemporarySeconds. A save still under way in another process keeps its file.
bool updateFileAtomically(const std::string& path, size_t capacity, const FileUpdate& update,
                          std::string& error);

// The same, replacing whatever is there with `bytes`, unread.
bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& error);

constexpr int StaleTemporarySeconds = 60;
