// The directory the game's data files are read from, one for the whole process: set once the
// places are found (app/data_paths.h), read by whatever loads a picture or a sound.
#pragma once

#include <string>
#include <string_view>

// Empty means the working directory.
void setDataRoot(const std::string& directory);
// RELATIVE ("bmp/back.bmp", "sound") under the data root; an absolute path stays as it is.
std::string dataPath(std::string_view relative);
// NAME under DIRECTORY, with one slash between; an empty DIRECTORY gives NAME.
std::string joinedPath(const std::string& directory, std::string_view name);
