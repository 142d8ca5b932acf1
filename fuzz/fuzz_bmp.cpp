// The bitmap decoder must refuse anything it cannot read without overreading or overallocating.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/core/bmp_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecodedBitmap picture;
    std::string error;
    if (decodeBmp(data, size, picture, error)) {
        const size_t pixels =
            static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
        // Never more pixels than the file could hold at one byte each.
        if (picture.pixels.size() != pixels || pixels > size) {
            std::abort();
        }
    }
    return 0;
}
