// How the generators put a file on disk: whole, in one go, the stream closing it whatever happens.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>

// False when the file could not be made, written in full or closed (errno tells why).
inline bool writeGeneratedFile(const std::filesystem::path& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    return !out.fail();
}
