// Where the game finds its files: the bitmaps (and sounds) it reads, and the best-score table it
// reads and writes.
//
// A working directory that holds the game's pictures (bmp/back.bmp) keeps the classic layout:
// bmp/ and pref.dat there.
// Otherwise the data root is the first of these that holds bmp/: the executable's directory, the
// installed data directory found relative to the executable (<prefix>/bin/rings gives
// <prefix>/share/rings), the data directory the game was built for. The best scores then live in
// $XDG_DATA_HOME/rings (default ~/.local/share/rings), or in the system's roaming data
// (%APPDATA%\Rings on Windows) where it has such a place. The sounds are the game's own data in
// any layout: the first sound/ of the working directory and the same places, in the same order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/data_root.h" // dataPath(), under the root useDataPlaces sets
#include "platform/core/file_system.h"

// What the lookup depends on, gathered once so that it can be tested without touching a disk.
struct DataEnvironment {
    bool workingDirectoryHasBitmaps = false;
    std::string executableDirectory; // absolute, or empty when the system does not say
    std::string xdgDataHome;         // as set; empty when unset
    std::string home;                // as set; empty when unset
    bool workingDirectoryHasSounds = false;
    std::string roamingData; // the system's roaming data directory, if it has one (Windows)
};

struct DataPlaces {
    std::string root;  // directory holding bmp/; empty means the working directory
    bool found = true; // false: no place holds bmp/ and the game plays without pictures
    std::vector<std::string> searched; // the bmp/ directories looked at, in order
    std::string bestScoresFile;        // "pref.dat", an absolute path, or empty: nowhere to save
    std::string bestScoresDirectory;   // made (mode 0700) before the first save; may be empty
    std::string soundDirectory;        // the sound/ directory in use; empty when none was found
    std::vector<std::string> soundsSearched; // the sound/ directories looked at, in order
};

// Places tried by findDataPlaces after the working directory, in order, without duplicates.
std::vector<std::string> installedRoots(const std::string& executableDirectory);

// isDirectory answers for a path; by default the system's (platform/core/file_system.h).
DataPlaces findDataPlaces(const DataEnvironment& environment,
                          bool (*directoryTest)(const std::string& path) = isDirectory);

// The environment of this process: the working directory, /proc/self/exe, the variables.
DataEnvironment currentEnvironment();

// Points the bitmaps and the best scores at the places found; silent, so that a bad command
// line still prints nothing but its own line.
void useDataPlaces(const DataPlaces& places);
// Says in one line, naming the places looked at, when none holds bitmaps.
void reportDataPlaces();

// The sound/ directory found, or empty when none was; then soundPlaces() lists where the game
// looked ("./sound, /a/sound or /b/sound") for the one line that says the game is silent.
const std::string& soundDirectory();
const std::string& soundPlaces();

// The lines --help shows about the places, in the order they are tried.
std::string dataPlacesHelp();
