// Reading a picture file from disk into RGB565 pixels.
#pragma once

#include <string>

#include "platform/core/bmp_reader.h"

// False with a short reason when the file is missing, not a regular file, too large or not a
// bitmap the game can read.
bool readBitmapFile(const std::string& fileName, DecodedBitmap& out, std::string& error);
