/*
 * Builds the whole .ico in memory: a header, one directory entry for each picture, then the PNG
 * files end to end. All pictures are encoded first, because the entries ahead of them must state
 * each one's length and offset. Entries and images both follow the order of IcoSizes, which ties
 * an entry to its picture.
 */
#include "icon/ico.h"

#include <cstddef>

#include "icon/png.h"
#include "platform/core/icon.h"

namespace {

constexpr int IcoSizes[] = {16, 24, 32, 48, 64, 256};
constexpr uint32_t HeaderBytes = 6;
constexpr uint32_t EntryBytes = 16;

void putLittle(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

} // namespace

std::vector<uint8_t> encodeIco() {
    std::vector<std::vector<uint8_t>> images;
    for (int size : IcoSizes) {
        images.push_back(encodePng(paintIcon(size), size, size));
    }
    std::vector<uint8_t> out;
    putLittle(out, 0, 2); // reserved
    putLittle(out, 1, 2); // an icon, not a cursor
    putLittle(out, static_cast<uint32_t>(images.size()), 2);
    // The first image starts right after the directory: with six images, at 6 + 16 * 6 = 102. Each
    // entry then moves the offset on by its own image's length.
    uint32_t offset = HeaderBytes + EntryBytes * static_cast<uint32_t>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const int size = IcoSizes[i];
        const auto side = static_cast<uint32_t>(size == 256 ? 0 : size); // 0 stands for 256
        putLittle(out, side, 1);
        putLittle(out, side, 1);
        putLittle(out, 0, 1);  // no palette
        putLittle(out, 0, 1);  // reserved
        putLittle(out, 1, 2);  // colour planes
        putLittle(out, 32, 2); // bits a pixel
        putLittle(out, static_cast<uint32_t>(images[i].size()), 4);
        putLittle(out, offset, 4);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const std::vector<uint8_t>& image : images) {
        out.insert(out.end(), image.begin(), image.end());
    }
    return out;
}
