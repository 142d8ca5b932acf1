/*
 * Works out where pictures, sounds and best scores live, keeping the decision apart from its
 * effects. currentEnvironment gathers the facts, findDataPlaces turns them into a DataPlaces, and
 * useDataPlaces stores the result in the globals here and passes it on to the data root and the
 * best-score path. reportDataPlaces, soundDirectory, soundPlaces and prepareBestScores read those
 * globals, so useDataPlaces has to run before them.
 */
#include "app/data_paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/best_scores.h"
#include "platform/core/display.h"
#include "platform/core/file_system.h"
#include "platform/core/quoted.h"

// Set by the build: the installed data directory, and the same seen from the binary's directory.
#ifndef RINGS_DATA_DIR
#define RINGS_DATA_DIR "/usr/local/share/rings"
#endif
#ifndef RINGS_BIN_TO_DATA
#define RINGS_BIN_TO_DATA "../share/rings"
#endif

namespace {

constexpr const char* BitmapDirectory = "bmp";
constexpr const char* SoundDirectory = "sound";
// The picture every screen starts from: the working directory keeps the classic layout only when
// it really holds the game's pictures, not merely a folder of that name.
constexpr const char* ClassicMarker = "bmp/back.bmp";
constexpr const char* BestScoreName = "pref.dat";
constexpr const char* OwnDirectory = "rings";
// Under the system's roaming data (%APPDATA% on Windows), given in that system's spelling.
constexpr const char* RoamingScoresDirectory = "\\Rings";
constexpr const char* RoamingScoresFile = "\\pref.dat";
// Empty where the program keeps its data beside itself and has no installed prefix.
constexpr std::string_view BinToData = RINGS_BIN_TO_DATA;
constexpr std::string_view BuiltDataDirectory = RINGS_DATA_DIR;

std::string bestScoresDirectory;
std::string missingBitmapsLine; // empty when the bitmaps were found
std::string sounds;
std::string soundsLooked;

std::string joined(const std::string& directory, std::string_view name) {
    return joinedPath(directory, name);
}

// The base directory for user data, by the XDG rules: a relative value is ignored.
std::string dataHome(const DataEnvironment& environment) {
    // The emptiness test comes first because front() on an empty string is undefined. A relative
    // XDG_DATA_HOME such as "data" falls through to HOME, and a relative HOME gives an empty
    // result.
    if (!environment.xdgDataHome.empty() && environment.xdgDataHome.front() == '/') {
        return environment.xdgDataHome;
    }
    if (!environment.home.empty() && environment.home.front() == '/') {
        return joined(environment.home, ".local/share");
    }
    return std::string();
}

std::string variable(const char* name) {
    // getenv returns null for an unset variable, and a string must not be built from null, so
    // unset and empty look the same to callers.
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Made on the first save, not before: a run that never saves leaves nothing behind.
bool prepareBestScores() {
    // An empty directory means the classic layout, where pref.dat lies in the working directory
    // and there is nothing to make.
    if (bestScoresDirectory.empty()) {
        return true;
    }
    if (!makePrivateDirectories(bestScoresDirectory)) {
        std::fprintf(stderr, "rings: cannot save the best scores: cannot create %s: %s\n",
                     escaped(bestScoresDirectory).c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// Used as the prepare step when no best-score path was found. Returning false ends the save before
// the file is updated, and BestScoreFile then swaps in a silent refusal, so it prints this line
// once.
bool refuseBestScores() {
    std::fprintf(stderr, "rings: best scores not saved: neither XDG_DATA_HOME nor HOME is an "
                         "absolute directory\n");
    return false;
}

// "a, b or c", each escaped.
std::string placeList(const std::vector<std::string>& places) {
    std::string list;
    for (size_t i = 0; i < places.size(); ++i) {
        // The first place gets no separator and the last gets " or ": three places use "", ", "
        // and " or ". Testing i == 0 first keeps a single place from starting with " or ".
        list += i == 0 ? "" : i + 1 == places.size() ? " or " : ", ";
        list += escaped(places[i]);
    }
    return list;
}

void findSounds(const DataEnvironment& environment, bool (*isDirectory)(const std::string& path),
                DataPlaces& places) {
    // Each place is listed before it is tested, so soundsSearched also names the ones that failed.
    places.soundsSearched.push_back(std::string("./") + SoundDirectory);
    if (environment.workingDirectoryHasSounds) {
        places.soundDirectory = SoundDirectory;
        return;
    }
    for (const std::string& candidate : installedRoots(environment.executableDirectory)) {
        const std::string directory = joined(candidate, SoundDirectory);
        places.soundsSearched.push_back(directory);
        if (isDirectory(directory)) {
            places.soundDirectory = directory;
            return;
        }
    }
}

} // namespace

std::vector<std::string> installedRoots(const std::string& executableDirectory) {
    std::vector<std::string> roots;
    if (!executableDirectory.empty()) {
        roots.push_back(executableDirectory);
        if (!BinToData.empty()) {
            // Normalising works on the text alone: /opt/bin with ../share/rings becomes
            // /opt/share/rings. This lets the duplicate check below match it against the built-in
            // directory.
            roots.push_back(std::filesystem::path(joined(executableDirectory, BinToData))
                                .lexically_normal()
                                .string());
        }
    }
    if (!BuiltDataDirectory.empty()) {
        roots.emplace_back(BuiltDataDirectory);
    }
    for (std::string& place : roots) {
        // Without this, /a/ and /a would count as two places. The size test keeps the root
        // directory "/" from becoming empty.
        while (place.size() > 1 && place.back() == '/') {
            place.pop_back();
        }
    }
    std::vector<std::string> unique;
    for (const std::string& place : roots) {
        // The order is the search priority, so the first of two equal places stays. A linear
        // search will do for at most three entries.
        if (std::find(unique.begin(), unique.end(), place) == unique.end()) {
            unique.push_back(place);
        }
    }
    return unique;
}

DataPlaces findDataPlaces(const DataEnvironment& environment,
                          bool (*isDirectory)(const std::string& path)) {
    DataPlaces places;
    // Done before the classic layout returns early, because sounds are looked for separately from
    // pictures.
    findSounds(environment, isDirectory, places);
    places.searched.push_back(std::string("./") + BitmapDirectory);
    // In the classic layout root and bestScoresDirectory stay empty and found keeps its default of
    // true, so no directory is made and no missing-pictures line is built.
    if (environment.workingDirectoryHasBitmaps) {
        places.bestScoresFile = BestScoreName;
        return places;
    }
    places.found = false;
    for (const std::string& candidate : installedRoots(environment.executableDirectory)) {
        const std::string bitmaps = joined(candidate, BitmapDirectory);
        places.searched.push_back(bitmaps);
        if (isDirectory(bitmaps)) {
            places.root = candidate;
            places.found = true;
            break;
        }
    }
    if (!environment.roamingData.empty()) {
        // Plain concatenation, since both constants bring their own backslash: C:\Data gives
        // C:\Data\Rings, then C:\Data\Rings\pref.dat.
        places.bestScoresDirectory = environment.roamingData + RoamingScoresDirectory;
        places.bestScoresFile = places.bestScoresDirectory + RoamingScoresFile;
        return places;
    }
    const std::string base = dataHome(environment);
    // With no usable base, bestScoresFile stays empty, which useDataPlaces takes as the sign to
    // refuse saves.
    if (!base.empty()) {
        places.bestScoresDirectory = joined(base, OwnDirectory);
        places.bestScoresFile = joined(places.bestScoresDirectory, BestScoreName);
    }
    return places;
}

DataEnvironment currentEnvironment() {
    DataEnvironment environment;
    environment.workingDirectoryHasBitmaps = isRegularFile(ClassicMarker);
    environment.executableDirectory = executableDirectory();
    environment.xdgDataHome = variable("XDG_DATA_HOME");
    environment.home = variable("HOME");
    environment.workingDirectoryHasSounds = isDirectory(SoundDirectory);
    environment.roamingData = roamingDataDirectory();
    return environment;
}

void useDataPlaces(const DataPlaces& places) {
    // Kept in a global because prepareBestScores is called through a plain function pointer that
    // takes no arguments.
    bestScoresDirectory = places.bestScoresDirectory;
    setDataRoot(places.root);
    // When no place holds bitmaps, the single line built below covers the case.
    setLoadFailuresReported(places.found);
    setBestScoresPath(places.bestScoresFile,
                      places.bestScoresFile.empty() ? refuseBestScores : prepareBestScores);
    // Cleared first so that a later call which finds the bitmaps drops the line of an earlier one.
    missingBitmapsLine.clear();
    if (!places.found) {
        missingBitmapsLine =
            "rings: no bitmaps in " + placeList(places.searched) + "; playing without pictures";
    }
    sounds = places.soundDirectory;
    soundsLooked = placeList(places.soundsSearched);
}

void reportDataPlaces() {
    if (!missingBitmapsLine.empty()) {
        std::fprintf(stderr, "%s\n", missingBitmapsLine.c_str());
    }
}

const std::string& soundDirectory() {
    return sounds;
}

const std::string& soundPlaces() {
    return soundsLooked;
}

std::string dataPlacesHelp() {
    std::string text = "Files: the pictures are read from bmp/ in the first of these places:\n"
                       "  the working directory, if it holds bmp/back.bmp (then pref.dat too)\n"
                       "  the directory of the rings program\n";
    // The two conditions match those in installedRoots, so the help names just the places that are
    // tried; change them together.
    if (!BinToData.empty()) {
        text += "  " + std::string(BinToData) + " from the directory of the rings program\n";
    }
    if (!BuiltDataDirectory.empty()) {
        text += "  " + std::string(BuiltDataDirectory) + "\n";
    }
    text += bestScoresHelp();
    return text;
}
