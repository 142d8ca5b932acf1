// Every bitmap of the game, painted from source, and writing them out as BMP files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ArtFile {
    std::string name; // file name inside bmp/, e.g. "ring12.bmp"
    std::vector<uint8_t> bytes;
};

// The 37 files, always the same bytes.
std::vector<ArtFile> paintAllArt();

// Writes every file into directory (created if missing). False, with a reason, on failure.
bool writeArt(const std::string& directory, std::string& error);
