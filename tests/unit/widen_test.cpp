// Nearest-neighbour widening of the picture into an output buffer: which source pixel each
// output pixel shows, at whole and other scales, both output formats, and nothing written
// outside the rectangle (the pitch's padding, the row after the last).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/widen.h"

namespace {

// Twenty colours, one a letter, with their 32-bit form worked out by hand: each channel's bits
// repeated from the top (5-bit 16 is 1000 0100 = 0x84, 6-bit 32 is 1000 0010 = 0x82).
struct Colour {
    char letter;
    uint16_t rgb565;
    uint32_t xrgb;
};
constexpr Colour colours[] = {
    {'A', 0x0800, 0xFF080000}, {'B', 0x1000, 0xFF100000}, {'C', 0x2000, 0xFF210000},
    {'D', 0x4000, 0xFF420000}, {'E', 0x8000, 0xFF840000}, {'F', 0xF800, 0xFFFF0000},
    {'G', 0xF000, 0xFFF70000}, {'H', 0x7800, 0xFF7B0000}, {'I', 0x1800, 0xFF180000},
    {'J', 0x3800, 0xFF390000}, {'K', 0x0020, 0xFF000400}, {'L', 0x0040, 0xFF000800},
    {'M', 0x0200, 0xFF004100}, {'N', 0x0400, 0xFF008200}, {'O', 0x07E0, 0xFF00FF00},
    {'P', 0x0001, 0xFF000008}, {'Q', 0x0010, 0xFF000084}, {'R', 0x001F, 0xFF0000FF},
    {'S', 0xFFFF, 0xFFFFFFFF}, {'T', 0x8410, 0xFF848284},
};

const Colour& colourOf(char letter) {
    for (const Colour& c : colours) {
        if (c.letter == letter) {
            return c;
        }
    }
    ADD_FAILURE() << "no colour " << letter;
    return colours[0];
}

// Source pictures as rows of letters: three wide (fewer pixels than the widening takes at a
// time) and ten wide (a full eight and two more).
const std::vector<std::string> narrow = {"ABC", "KLM"};
const std::vector<std::string> wide = {"ABCDEFGHIJ", "KLMNOPQRST"};

struct Case {
    const std::vector<std::string>* source;
    std::vector<std::string> expected; // the output, row by row
};

// Worked out from the rule: output column x shows source column x * width / outWidth, rounded
// down, and likewise for rows.
const Case cases[] = {
    {&narrow, {"ABC", "KLM"}},
    {&narrow, {"AABBCC", "AABBCC", "KKLLMM", "KKLLMM"}},
    {&narrow, {"AAABBBCCC", "AAABBBCCC", "AAABBBCCC", "KKKLLLMMM", "KKKLLLMMM", "KKKLLLMMM"}},
    {&narrow, {"AAAABBBBCCCC", "KKKKLLLLMMMM"}},                        // x4 across
    {&narrow, {"AAABBCC", "AAABBCC", "AAABBCC", "KKKLLMM", "KKKLLMM"}}, // 7 x 5: 3 x 2 rows
    {&narrow, {"AABBC", "AABBC", "KKLLM"}},                             // 5 x 3
    {&narrow, {"AB"}},                                                  // smaller
    {&wide, {"ABCDEFGHIJ", "KLMNOPQRST"}},
    {&wide,
     {"AABBCCDDEEFFGGHHIIJJ", "AABBCCDDEEFFGGHHIIJJ", "KKLLMMNNOOPPQQRRSSTT",
      "KKLLMMNNOOPPQQRRSSTT"}},
    {&wide, {"AAABBBCCCDDDEEEFFFGGGHHHIIIJJJ", "KKKLLLMMMNNNOOOPPPQQQRRRSSSTTT"}}, // x3, 2 rows
    {&wide, {"AABCCDEEFGGHIIJ", "AABCCDEEFGGHIIJ", "KKLMMNOOPQQRSST"}},            // 15 x 3
};

constexpr uint8_t Untouched = 0xA5;

// Widens the case's source into a buffer with a padded pitch and one spare row, all preset to
// Untouched, and returns the buffer.
std::vector<uint8_t> widenCase(const Case& c, OutputPixels format, int& pitch) {
    const std::vector<std::string>& rows = *c.source;
    const int width = static_cast<int>(rows[0].size());
    const int height = static_cast<int>(rows.size());
    const int sourcePitch = width + 3; // the source's padding must not be read as pixels
    std::vector<uint16_t> source(static_cast<size_t>(sourcePitch) * height, 0x5555);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            source[static_cast<size_t>(y) * sourcePitch + x] = colourOf(rows[y][x]).rgb565;
        }
    }
    const int outWidth = static_cast<int>(c.expected[0].size());
    const int outHeight = static_cast<int>(c.expected.size());
    const int bpp = format == OutputPixels::Xrgb32 ? 4 : 2;
    pitch = outWidth * bpp + 12;
    std::vector<uint8_t> out(static_cast<size_t>(pitch) * (outHeight + 1), Untouched);
    widenPicture(source.data(), sourcePitch, width, height, out.data(), pitch, outWidth, outHeight,
                 format);
    return out;
}

TEST(Widen, EveryOutputPixelShowsItsNearestSourcePixelInBothFormats) {
    for (OutputPixels format : {OutputPixels::Rgb565, OutputPixels::Xrgb32}) {
        const int bpp = format == OutputPixels::Xrgb32 ? 4 : 2;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.expected[0].size()) + "x" +
                         std::to_string(c.expected.size()) + " from " +
                         std::to_string((*c.source)[0].size()) +
                         (bpp == 4 ? ", 32-bit" : ", 16-bit"));
            int pitch = 0;
            const std::vector<uint8_t> out = widenCase(c, format, pitch);
            for (size_t y = 0; y < c.expected.size(); ++y) {
                const std::string& row = c.expected[y];
                for (size_t x = 0; x < row.size(); ++x) {
                    const uint8_t* at = out.data() + y * pitch + x * bpp;
                    uint32_t actual = 0;
                    uint16_t actual16 = 0;
                    if (bpp == 4) {
                        std::memcpy(&actual, at, 4);
                    } else {
                        std::memcpy(&actual16, at, 2);
                        actual = actual16;
                    }
                    const Colour& expected = colourOf(row[x]);
                    EXPECT_EQ(actual, bpp == 4 ? expected.xrgb : expected.rgb565)
                        << "at (" << x << ", " << y << "), expected " << row[x];
                }
                for (size_t b = row.size() * bpp; b < static_cast<size_t>(pitch); ++b) {
                    EXPECT_EQ(out[y * pitch + b], Untouched) << "padding of row " << y;
                }
            }
            for (size_t b = 0; b < static_cast<size_t>(pitch); ++b) {
                EXPECT_EQ(out[c.expected.size() * pitch + b], Untouched) << "the row after";
            }
        }
    }
}

// Sizes the widening refuses leave the output as it was.
TEST(Widen, RefusedSizesWriteNothing) {
    struct Refused {
        int width, outWidth, outHeight;
    };
    const Refused refused[] = {
        {640, 0, 480},                        // nothing to draw
        {640, 1280, 0},                       //
        {640, MaxWidenedWidth + 1, 480},      // wider than the column table
        {MaxWidenedSourceWidth + 1, 1280, 2}, // a source wider than its scratch row
    };
    std::vector<uint16_t> source(static_cast<size_t>(MaxWidenedSourceWidth + 1) * 2, 0xFFFF);
    std::vector<uint8_t> out(64, Untouched);
    for (const Refused& r : refused) {
        widenPicture(source.data(), r.width, r.width, 2, out.data(), 0, r.outWidth, r.outHeight,
                     OutputPixels::Xrgb32);
        for (uint8_t b : out) {
            ASSERT_EQ(b, Untouched) << r.width << " to " << r.outWidth << "x" << r.outHeight;
        }
    }
}

} // namespace
