/*
 * Encodes a view of RGB565 pixels as BMP bytes, widening each pixel when the encoder asks for it.
 */
#include "app/snapshot.h"

#include <cstddef>

#include "platform/core/bmp_writer.h"

namespace {

const uint16_t* rowAt(const PixelView& view, int y) {
    // The pitch counts pixels, not bytes, since it moves a uint16_t pointer.
    return view.pixels + static_cast<ptrdiff_t>(y) * view.pitch;
}

BmpColour colourOf(uint16_t pixel) {
    const Rgb888 colour = widenRgb565(pixel);
    return BmpColour{colour.red, colour.green, colour.blue};
}

} // namespace

std::vector<uint8_t> encodeSnapshotBmp(const PixelView& view) {
    return encodeBmp24(view.width, view.height,
                       [&view](int x, int y) { return colourOf(rowAt(view, y)[x]); });
}
