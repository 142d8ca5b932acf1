// Reading a small data file whole (a picture, a sound clip): only a regular file, opened without
// blocking, and never more than its reader allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// False with a short reason ("no such file", "not a regular file", "file too large", or the
// system's word for a failed open or read) instead of the bytes; nothing is thrown.
bool readWholeFile(const std::string& fileName, size_t maxBytes, std::vector<uint8_t>& bytes,
                   std::string& error);
