#include "platform/sdl/sdl_pad_mappings.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "platform/core/quoted.h"
#include "platform/core/whole_file.h"

namespace {

constexpr const char* MappingFileName = "gamecontrollerdb.txt";
// The largest collections in circulation are well under a megabyte.
constexpr size_t MaxMappingFileBytes = 4 * 1024 * 1024;

// Only an absolute directory is taken from the environment; a relative one would depend on
// where the game happens to be started.
std::string absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

std::string configDirectory() {
    const std::string config = absoluteFromEnvironment("XDG_CONFIG_HOME");
    if (!config.empty()) {
        return config + "/rings";
    }
    const std::string home = absoluteFromEnvironment("HOME");
    return home.empty() ? std::string() : home + "/.config/rings";
}

void addMappingText(const std::string& text, const char* where) {
    if (text.empty()) {
        return; // nothing to add, and nothing wrong with that
    }
    SDL_RWops* rw = SDL_RWFromConstMem(text.data(), static_cast<int>(text.size()));
    if (rw == nullptr || SDL_GameControllerAddMappingsFromRW(rw, 1) < 0) {
        std::fprintf(stderr,
                     "rings: ignoring the controller mappings in %s: SDL could not take "
                     "them in\n",
                     escaped(where).c_str());
    }
}

} // namespace

std::vector<std::string> padMappingPaths(const std::string& gameFile) {
    std::vector<std::string> paths{gameFile};
    const std::string config = configDirectory();
    if (!config.empty()) {
        paths.push_back(config + "/" + MappingFileName);
    }
    return paths;
}

bool readPadMappingFile(const std::string& path, std::string& text, std::string& error) {
    error.clear();
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, MaxMappingFileBytes, bytes, error)) {
        if (error == "no such file") {
            error.clear(); // a file the player never made is no fault
        }
        return false;
    }
    text.assign(bytes.begin(), bytes.end());
    return true;
}

void addPadMappingFiles(const std::string& gameFile) {
    std::string text;
    std::string error;
    for (const std::string& path : padMappingPaths(gameFile)) {
        if (readPadMappingFile(path, text, error)) {
            addMappingText(text, path.c_str());
        } else if (!error.empty()) {
            std::fprintf(stderr, "rings: ignoring %s: %s\n", escaped(path).c_str(), error.c_str());
        }
    }
}
