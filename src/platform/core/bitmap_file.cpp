#include "platform/core/bitmap_file.h"

#include <cstdint>
#include <vector>

#include "platform/core/whole_file.h"

namespace {

// Far above the largest picture the game has (640 x 480 at 24 bits is under 1 MB).
constexpr size_t MaxBitmapFileBytes = 64u << 20;

} // namespace

bool readBitmapFile(const std::string& fileName, DecodedBitmap& out, std::string& error) {
    std::vector<uint8_t> bytes;
    return readWholeFile(fileName, MaxBitmapFileBytes, bytes, error) &&
           decodeBmp(bytes.data(), bytes.size(), out, error);
}
