#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/snapshot.h"
#include "platform/core/bmp_reader.h"

namespace {

uint32_t u32(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<uint32_t>(bytes[at + 2]) << 16) |
           (static_cast<uint32_t>(bytes[at + 3]) << 24);
}
uint32_t u16(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8);
}

TEST(Snapshot, WidensEachChannelByRepeatingItsTopBits) {
    struct Case {
        uint16_t pixel;
        int red, green, blue;
    };
    const Case cases[] = {
        {0x0000, 0, 0, 0},   {0xFFFF, 255, 255, 255}, {0xF800, 255, 0, 0},
        {0x07E0, 0, 255, 0}, {0x001F, 0, 0, 255},     {0x0801, 8, 0, 8},
        {0x8000, 132, 0, 0}, {0x0020, 0, 4, 0},       {0x0400, 0, 130, 0},
        {0x0010, 0, 0, 132}, {0x7BEF, 123, 125, 123}, {0x8410, 132, 130, 132},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixel);
        const Rgb888 colour = widenRgb565(c.pixel);
        EXPECT_EQ(colour.red, c.red);
        EXPECT_EQ(colour.green, c.green);
        EXPECT_EQ(colour.blue, c.blue);
    }
}

TEST(Snapshot, BmpIsBottomUp24BitWithPaddedRows) {
    // Three pixels wide (9 bytes, padded to 12) with a pitch of 4: the fourth column is not shown.
    const uint16_t pixels[] = {
        0xFFFF, 0xF800, 0x07E0, 0x1234, // top row
        0x001F, 0x0000, 0x8410, 0x4321, // bottom row
    };
    const std::vector<uint8_t> bytes = encodeSnapshotBmp(PixelView{pixels, 3, 2, 4});
    ASSERT_EQ(bytes.size(), 54u + 24u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(u32(bytes, 2), 78u);  // file size
    EXPECT_EQ(u32(bytes, 6), 0u);   // reserved
    EXPECT_EQ(u32(bytes, 10), 54u); // pixel data offset
    EXPECT_EQ(u32(bytes, 14), 40u); // BITMAPINFOHEADER
    EXPECT_EQ(u32(bytes, 18), 3u);
    EXPECT_EQ(u32(bytes, 22), 2u); // positive height: bottom-up
    EXPECT_EQ(u16(bytes, 26), 1u);
    EXPECT_EQ(u16(bytes, 28), 24u);
    EXPECT_EQ(u32(bytes, 30), 0u); // no compression
    EXPECT_EQ(u32(bytes, 34), 24u);
    EXPECT_EQ(u32(bytes, 46), 0u); // no palette
    const std::vector<uint8_t> data(bytes.begin() + 54, bytes.end());
    const std::vector<uint8_t> expected = {
        255, 0,   0,   0, 0, 0,   132, 130, 132, 0, 0, 0, // bottom row first, blue green red
        255, 255, 255, 0, 0, 255, 0,   255, 0,   0, 0, 0,
    };
    EXPECT_EQ(data, expected);
}

TEST(Snapshot, EncodingReadsBackToTheSamePixels) {
    // 701 * 3 bytes a row need padding, and the view's pitch is wider than the picture.
    const int width = 701, height = 3, pitch = 704;
    std::vector<uint16_t> pixels(static_cast<size_t>(pitch) * height);
    uint32_t state = 1;
    for (uint16_t& pixel : pixels) {
        state = state * 214013u + 2531011u;
        pixel = static_cast<uint16_t>(state >> 16);
    }
    const PixelView view{pixels.data(), width, height, pitch};
    const std::vector<uint8_t> encoded = encodeSnapshotBmp(view);

    // Widening keeps the top bits, so the game's own truncating reader gets every pixel back.
    DecodedBitmap decoded;
    std::string error;
    ASSERT_TRUE(decodeBmp(encoded.data(), encoded.size(), decoded, error)) << error;
    ASSERT_EQ(decoded.width, width);
    ASSERT_EQ(decoded.height, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            ASSERT_EQ(decoded.pixels[static_cast<size_t>(y) * width + x],
                      pixels[static_cast<size_t>(y) * pitch + x])
                << "at " << x << "," << y;
        }
    }
}

} // namespace
