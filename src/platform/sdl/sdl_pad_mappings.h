// Game-controller mappings beyond SDL's own: a gamecontrollerdb.txt beside the game's data or
// in the player's configuration directory, read as text and handed to SDL.
#pragma once

#include <string>
#include <vector>

// Where mapping files are looked for, in order: the game's own file (beside its pictures), then
// the player's configuration directory; later files override earlier ones.
std::vector<std::string> padMappingPaths(const std::string& gameFile);

// The file's text when it is a regular file of a sane size; otherwise false and why. A file
// that is not there is not an error (the reason is left empty).
bool readPadMappingFile(const std::string& path, std::string& text, std::string& error);

// Adds every mapping file that is there; SDL_GAMECONTROLLERCONFIG, which SDL reads itself, still
// wins over them. Reports each file it cannot use on one line.
void addPadMappingFiles(const std::string& gameFile);
