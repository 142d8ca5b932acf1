// decodeBmp against crafted files: every depth and layout the art may come in, and headers that
// lie about the picture. The decoder must refuse a lie before it allocates anything for it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/core/bmp_reader.h"

// The largest single allocation made while `watching` is set. Replacing the global operator new
// is the one way to see what the decoder asks for before it refuses.
namespace {
bool watching = false;
size_t largestRequest = 0;
} // namespace

// Out of line, so the compiler never sees free() meet a pointer that came from new.
[[gnu::noinline]] void* operator new(size_t size) {
    if (watching && size > largestRequest) {
        largestRequest = size;
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// A file as a writer of BMPs lays it out; every field can be made to lie.
struct Layout {
    int32_t width = 2;
    int32_t height = 2; // negative: top-down
    uint16_t bitsPerPixel = 24;
    uint32_t compression = 0;
    uint32_t headerSize = 40;
    uint32_t coloursUsed = 0;
    std::vector<uint32_t> masks;   // after a 40-byte header, or inside a larger one
    std::vector<uint32_t> palette; // 0x00RRGGBB each, stored B G R 0
    Bytes pixels;                  // the rows as stored, padding included
    int64_t pixelOffsetShift = 0;  // moves the declared offset away from the real one
};

Bytes build(const Layout& l) {
    const size_t maskBytes = l.headerSize == 40 ? l.masks.size() * 4 : 0;
    const size_t offset = 14 + l.headerSize + maskBytes + l.palette.size() * 4;
    Bytes b(offset + l.pixels.size(), 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, static_cast<uint32_t>(b.size()));
    put32(b, 10, static_cast<uint32_t>(static_cast<int64_t>(offset) + l.pixelOffsetShift));
    put32(b, 14, l.headerSize);
    put32(b, 18, static_cast<uint32_t>(l.width));
    put32(b, 22, static_cast<uint32_t>(l.height));
    put16(b, 26, 1);
    put16(b, 28, l.bitsPerPixel);
    put32(b, 30, l.compression);
    put32(b, 46, l.coloursUsed);
    for (size_t i = 0; i < l.masks.size(); ++i) {
        put32(b, 54 + 4 * i, l.masks[i]); // the same offset for both header sizes
    }
    size_t at = 14 + l.headerSize + maskBytes;
    for (uint32_t colour : l.palette) {
        put32(b, at, colour & 0x00FFFFFFu);
        at += 4;
    }
    std::copy(l.pixels.begin(), l.pixels.end(), b.begin() + static_cast<std::ptrdiff_t>(offset));
    return b;
}

// Stored rows of 24-bit pixels (0x00RRGGBB), each padded to four bytes, in file order.
Bytes rows24(const std::vector<std::vector<uint32_t>>& rows) {
    Bytes out;
    for (const auto& row : rows) {
        for (uint32_t c : row) {
            out.push_back(static_cast<uint8_t>(c));
            out.push_back(static_cast<uint8_t>(c >> 8));
            out.push_back(static_cast<uint8_t>(c >> 16));
        }
        while (out.size() % 4 != 0) {
            out.push_back(0);
        }
    }
    return out;
}

uint16_t rgb(uint32_t c) {
    return toRgb565(static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                    static_cast<uint8_t>(c));
}

struct Decoded {
    bool ok;
    DecodedBitmap bitmap;
    std::string error;
    size_t largest; // bytes of the largest allocation made while decoding
};

Decoded decode(const Bytes& file) {
    Decoded d{};
    largestRequest = 0;
    watching = true;
    d.ok = decodeBmp(file.data(), file.size(), d.bitmap, d.error);
    watching = false;
    d.largest = largestRequest;
    return d;
}

constexpr uint32_t Red = 0xFF0000, Green = 0x00FF00, Blue = 0x0000FF, White = 0xFFFFFF,
                   Grey = 0x808080, Teal = 0x008080;

// A 3 x 2 picture, top row red green blue, bottom row white grey teal. Three 24-bit pixels
// leave three bytes of padding in every row.
Layout picture24(bool topDown) {
    Layout l;
    l.width = 3;
    l.height = topDown ? -2 : 2;
    const std::vector<uint32_t> top{Red, Green, Blue}, bottom{White, Grey, Teal};
    l.pixels = topDown ? rows24({top, bottom}) : rows24({bottom, top});
    return l;
}
const std::vector<uint16_t> picture24Pixels{rgb(Red),   rgb(Green), rgb(Blue),
                                            rgb(White), rgb(Grey),  rgb(Teal)};

struct Good {
    const char* name;
    Layout layout;
    int width, height;
    std::vector<uint16_t> pixels; // top row first
};

std::vector<Good> goodFiles() {
    std::vector<Good> cases;
    cases.push_back({"Rgb24BottomUp", picture24(false), 3, 2, picture24Pixels});
    cases.push_back({"Rgb24TopDown", picture24(true), 3, 2, picture24Pixels});
    {
        // 256 entries implied by a count of 0; the indices are one row, padded to 4.
        Layout l;
        l.width = 3;
        l.height = 1;
        l.bitsPerPixel = 8;
        l.palette.assign(256, 0);
        l.palette[0] = Red;
        l.palette[7] = Teal;
        l.palette[255] = White;
        l.pixels = {255, 7, 0, 0};
        cases.push_back({"Palette8Full", l, 3, 1, {rgb(White), rgb(Teal), rgb(Red)}});
    }
    {
        // Two colours in use; an index past them reads as black.
        Layout l;
        l.width = 3;
        l.height = -1;
        l.bitsPerPixel = 8;
        l.coloursUsed = 2;
        l.palette = {Blue, Green};
        l.pixels = {1, 0, 9, 0};
        cases.push_back({"Palette8ShortIndexBeyond", l, 3, 1, {rgb(Green), rgb(Blue), 0}});
    }
    {
        Layout l;
        l.width = 2;
        l.height = 1;
        l.bitsPerPixel = 32;
        l.pixels = {0xFF, 0x00, 0x00, 0xAA, 0x80, 0x80, 0x00, 0x00}; // B G R X
        cases.push_back({"Rgb32", l, 2, 1, {rgb(Blue), rgb(Teal)}});
    }
    {
        // Masks in an unusual order prove they are read, not assumed: red in the low byte.
        Layout l;
        l.width = 2;
        l.height = 1;
        l.bitsPerPixel = 32;
        l.compression = 3;
        l.masks = {0x000000FF, 0x0000FF00, 0x00FF0000};
        l.pixels = {0xFF, 0x00, 0x00, 0x00, 0x00, 0x80, 0x80, 0x00};
        cases.push_back({"Bitfields32AfterHeader", l, 2, 1, {rgb(Red), rgb(Teal)}});
        Layout v4 = l;
        v4.headerSize = 108; // the masks sit inside the header
        cases.push_back({"Bitfields32InV4Header", v4, 2, 1, {rgb(Red), rgb(Teal)}});
    }
    {
        Layout l;
        l.width = 2;
        l.height = 1;
        l.bitsPerPixel = 16;
        l.pixels = {0x00, 0x7C, 0x1F, 0x00}; // 5-5-5: full red, full blue
        cases.push_back({"Rgb16Is555", l, 2, 1, {rgb(Red), rgb(Blue)}});
        Layout b565 = l;
        b565.compression = 3;
        b565.masks = {0xF800, 0x07E0, 0x001F};
        b565.pixels = {0xE0, 0x07, 0x1F, 0x00}; // 5-6-5: full green, full blue
        cases.push_back({"Bitfields16Is565", b565, 2, 1, {rgb(Green), rgb(Blue)}});
    }
    return cases;
}

// Cases print as their names, not as raw bytes.
void PrintTo(const Good& c, std::ostream* out) {
    *out << c.name;
}

class DecodeGoodBmp : public ::testing::TestWithParam<Good> {};

struct Bad {
    const char* name;
    Bytes file;
    const char* error; // part of the message
};
void PrintTo(const Bad& c, std::ostream* out) {
    *out << c.name;
}

Layout withPixels(Layout l, size_t bytes) {
    l.pixels.assign(bytes, 0x55);
    return l;
}

Layout sized(int32_t width, int32_t height, uint16_t depth = 24) {
    Layout l;
    l.width = width;
    l.height = height;
    l.bitsPerPixel = depth;
    return l;
}

std::vector<Bad> badFiles() {
    std::vector<Bad> cases;
    const Bytes good = build(picture24(false));
    cases.push_back({"Empty", Bytes{}, "not a BMP"});
    cases.push_back({"OnlyTheFileHeader", Bytes(good.begin(), good.begin() + 14), "not a BMP"});
    Bytes text(200, 'x');
    std::memcpy(text.data(), "P6 640 480 255\n", 15);
    cases.push_back({"NotABmp", text, "not a BMP"});

    Layout core = withPixels(sized(2, 2), 64);
    core.headerSize = 12; // the old core header: fields elsewhere, not supported
    cases.push_back({"CoreHeader", build(core), "header"});
    Bytes hugeHeader = build(picture24(false));
    put32(hugeHeader, 14, 0xFFFFFFF0u);
    cases.push_back({"HeaderLongerThanTheFile", hugeHeader, "header"});

    // Sizes the file cannot hold: refused before a pixel is allocated.
    cases.push_back({"Declares100000Square", build(withPixels(sized(100000, 100000), 1200)), ""});
    cases.push_back(
        {"Declares100000SquareTopDown", build(withPixels(sized(100000, -100000), 1200)), ""});
    cases.push_back(
        {"MaxSideButTenRows", build(withPixels(sized(16384, 16384), 16384 * 3 * 10)), "truncated"});
    cases.push_back({"MostNegativeHeight", build(withPixels(sized(4, INT32_MIN), 64)), ""});
    cases.push_back({"ZeroWidth", build(withPixels(sized(0, 4), 64)), "size"});
    cases.push_back({"ZeroHeight", build(withPixels(sized(4, 0), 64)), "size"});
    cases.push_back({"NegativeWidth", build(withPixels(sized(-4, 4), 64)), "size"});

    // Pixel data that stops short: by one byte of the last row's padding, by half, or entirely.
    Bytes oneShort = good;
    oneShort.pop_back();
    cases.push_back({"OneBytePaddingShort", oneShort, "truncated"});
    Bytes half(good.begin(), good.begin() + 54 + 12);
    cases.push_back({"HalfThePixels", half, "truncated"});
    Layout beyond = picture24(false);
    beyond.pixelOffsetShift = 1000;
    cases.push_back({"PixelOffsetBeyondTheEnd", build(beyond), "truncated"});

    const struct {
        uint16_t depth;
        const char* name;
    } depths[] = {{0, "Depth0"}, {1, "Depth1"}, {4, "Depth4"}, {15, "Depth15"}, {48, "Depth48"}};
    for (const auto& d : depths) {
        cases.push_back({d.name, build(withPixels(sized(2, 2, d.depth), 64)), "depth"});
    }
    Layout rle = withPixels(sized(2, 2, 8), 64);
    rle.compression = 1;
    rle.palette.assign(256, 0);
    cases.push_back({"Rle8", build(rle), "compressed"});
    Layout fields24 = withPixels(sized(2, 2), 64);
    fields24.compression = 3;
    fields24.masks = {0xFF0000, 0xFF00, 0xFF};
    cases.push_back({"Bitfields24", build(fields24), ""});
    Layout masksMissing = sized(1, 1, 32);
    masksMissing.compression = 3;
    Bytes noMasks = build(masksMissing); // exactly the two headers, nothing after them
    cases.push_back({"BitfieldsWithoutMasks", noMasks, "truncated"});

    Layout shortPalette = withPixels(sized(4, 1, 8), 4);
    shortPalette.palette.assign(16, Red); // a count of 0 means 256 entries
    Bytes palette16 = build(shortPalette);
    palette16.resize(14 + 40 + 16 * 4); // the file ends inside the palette
    cases.push_back({"PaletteCutShort", palette16, "palette"});
    return cases;
}

class DecodeBadBmp : public ::testing::TestWithParam<Bad> {};

} // namespace

TEST_P(DecodeGoodBmp, DecodesTopRowFirstWithinWhatTheFileHolds) {
    const Good& c = GetParam();
    const Bytes file = build(c.layout);
    const Decoded d = decode(file);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.bitmap.width, c.width);
    EXPECT_EQ(d.bitmap.height, c.height);
    EXPECT_EQ(d.bitmap.pixels, c.pixels);
    // The pixels themselves were seen, so the watch is live; they fit what the file holds.
    EXPECT_GE(d.largest, c.pixels.size() * 2);
    EXPECT_LE(d.largest, 2 * file.size());
}

INSTANTIATE_TEST_SUITE_P(Crafted, DecodeGoodBmp, ::testing::ValuesIn(goodFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(DecodeBadBmp, RefusesBeforeAllocatingAndSaysWhy) {
    const Bad& c = GetParam();
    const Decoded d = decode(c.file);
    EXPECT_FALSE(d.ok);
    EXPECT_TRUE(d.bitmap.pixels.empty());
    EXPECT_FALSE(d.error.empty());
    EXPECT_NE(d.error.find(c.error), std::string::npos) << d.error;
    // Nothing beyond what a message needs, whatever the header claims.
    EXPECT_LE(d.largest, 256u) << d.largest << " bytes requested";
}

INSTANTIATE_TEST_SUITE_P(Crafted, DecodeBadBmp, ::testing::ValuesIn(badFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeBmp, EveryPrefixOfAGoodFileIsRefusedUntilTheLastByte) {
    // Catches a bound checked against the wrong end: no prefix may read past its own size.
    const Bytes good = build(picture24(false));
    for (size_t size = 0; size < good.size(); ++size) {
        Bytes prefix(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        const Decoded d = decode(prefix);
        EXPECT_FALSE(d.ok) << size;
    }
    EXPECT_TRUE(decode(good).ok);
}
