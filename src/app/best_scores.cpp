#include "app/best_scores.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "app/atomic_file.h"
#include "platform/core/quoted.h"

namespace {

std::string bestScoreFile = "pref.dat";
bool (*prepareSave)() = nullptr;
constexpr uint8_t LineFeed = 0x0A;
constexpr uint8_t CarriageReturn = 0x0D;
// 80 logical bytes never take more than twice as many stored ones.
constexpr size_t MaxStoredBytes = 2 * BestScoreBytes;

bool refuseAgain() {
    return false;
}

bool sameTable(const uint32_t (&a)[BestScoreCount], const uint32_t (&b)[BestScoreCount]) {
    return std::equal(std::begin(a), std::end(a), std::begin(b));
}

// What a save stores: stage by stage the higher of this run's table and the one on disk now, so
// a save never takes back another game's newer best. Nothing is written when the file already
// holds exactly that; a file that holds no table, or more than one, is written whole.
bool mergedTable(const uint32_t (&scores)[BestScoreCount], const std::vector<uint8_t>* current,
                 std::vector<uint8_t>& next) {
    uint32_t merged[BestScoreCount];
    std::copy(std::begin(scores), std::end(scores), std::begin(merged));
    uint32_t onDisk[BestScoreCount] = {};
    if (current != nullptr && decodeBestScores(current->data(), current->size(), onDisk)) {
        for (int s = 0; s < BestScoreCount; ++s) {
            merged[s] = std::max(merged[s], onDisk[s]);
        }
    }
    next = encodeBestScores(merged);
    return current == nullptr || *current != next;
}

} // namespace

std::vector<uint8_t> encodeBestScores(const uint32_t (&scores)[BestScoreCount]) {
    std::vector<uint8_t> stored;
    stored.reserve(MaxStoredBytes);
    for (uint32_t score : scores) {
        for (int shift = 0; shift < 32; shift += 8) {
            const auto byte = static_cast<uint8_t>(score >> shift);
            if (byte == LineFeed) {
                stored.push_back(CarriageReturn);
            }
            stored.push_back(byte);
        }
    }
    return stored;
}

bool decodeBestScores(const uint8_t* data, size_t size, uint32_t (&scores)[BestScoreCount]) {
    uint8_t logical[BestScoreBytes];
    size_t count = 0;
    for (size_t i = 0; i < size && count < BestScoreBytes; ++i) {
        if (data[i] == CarriageReturn && i + 1 < size && data[i + 1] == LineFeed) {
            ++i; // the pair stands for the line feed alone
        }
        logical[count++] = data[i];
    }
    if (count < BestScoreBytes) {
        return false; // a short file changes nothing, not even the entries it holds
    }
    for (int s = 0; s < BestScoreCount; ++s) {
        const uint8_t* p = logical + 4 * s;
        scores[s] = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                    (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    return true;
}

void setBestScoresPath(const std::string& path, bool (*prepare)()) {
    bestScoreFile = path;
    prepareSave = prepare;
}

const std::string& bestScoresPath() {
    return bestScoreFile;
}

BestScoreFile::BestScoreFile() : filePath(bestScoreFile), prepare(prepareSave) {}

void BestScoreFile::load(uint32_t (&scores)[BestScoreCount]) {
    std::vector<uint8_t> stored;
    if (readFileHead(filePath, MaxStoredBytes, stored, unreadable) == FileHead::Read &&
        decodeBestScores(stored.data(), stored.size(), scores)) {
        std::copy(std::begin(scores), std::end(scores), std::begin(atStart));
        std::copy(std::begin(scores), std::end(scores), std::begin(saved));
    }
}

bool BestScoreFile::save(const uint32_t (&scores)[BestScoreCount]) {
    std::copy(std::begin(scores), std::end(scores), std::begin(saved));
    if (!unreadable.empty()) {
        report("it could not be read (" + unreadable + "), so it is left as it was", scores);
        return false;
    }
    if (prepare != nullptr && !prepare()) {
        failureReported = true; // it has said why, in its own line
        prepare = refuseAgain;
        return false;
    }
    std::string error;
    // One byte past the longest stored table tells a file with a tail from the table alone.
    const bool written = updateFileAtomically(
        filePath, MaxStoredBytes + 1,
        [&scores](const std::vector<uint8_t>* current, std::vector<uint8_t>& next) {
            return mergedTable(scores, current, next);
        },
        error);
    if (!written) {
        report(error, scores);
    }
    return written;
}

void BestScoreFile::saveIfChanged(const uint32_t (&scores)[BestScoreCount]) {
    if (!sameTable(scores, saved)) {
        save(scores);
    }
}

void BestScoreFile::report(const std::string& reason, const uint32_t (&scores)[BestScoreCount]) {
    if (failureReported) {
        return; // one line for the run, however often the save is tried
    }
    failureReported = true;
    const char* lost = sameTable(scores, atStart) ? "this run set no new best score"
                                                  : "the new best scores of this run are lost";
    std::fprintf(stderr, "rings: cannot save the best scores to %s: %s; %s\n",
                 quoted(filePath).c_str(), reason.c_str(), lost);
}
