// The card drawn over a copy of the picture: where it lies, what it leaves alone, and a few
// pixels of its lettering worked out from the 5 x 7 glyphs.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/core/pause_card.h"

namespace {

constexpr uint16_t Background = 0x1234;
constexpr uint16_t White = 0xFFFF;
constexpr uint16_t Fill = 0x0843;

struct Picture {
    int width;
    int height;
    int pitch;
    std::vector<uint16_t> pixels;

    Picture(int w, int h, int p) : width(w), height(h), pitch(p) {
        pixels.assign(static_cast<size_t>(p) * h, Background);
    }
    uint16_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * pitch + x]; }
};

TEST(PauseCardTest, BoxIsCentredOnThePicture) {
    struct Case {
        int w, h;
        CardBox expected;
    };
    // 360 x 132, centred.
    const Case cases[] = {{640, 480, {140, 174, 500, 306}}, {400, 200, {20, 34, 380, 166}}};
    for (const Case& c : cases) {
        const CardBox b = cardBox(c.w, c.h);
        EXPECT_EQ(b.left, c.expected.left);
        EXPECT_EQ(b.top, c.expected.top);
        EXPECT_EQ(b.right, c.expected.right);
        EXPECT_EQ(b.bottom, c.expected.bottom);
    }
}

TEST(PauseCardTest, NoCardDrawsNothing) {
    Picture p(640, 480, 640);
    drawCard(Card::None, p.pixels.data(), 640, 480, 640);
    for (uint16_t v : p.pixels) {
        ASSERT_EQ(v, Background);
    }
}

TEST(PauseCardTest, DrawsOnlyInsideItsBoxAndHonoursThePitch) {
    for (Card card : {Card::Paused, Card::Inactive}) {
        Picture p(640, 480, 700);
        drawCard(card, p.pixels.data(), 640, 480, 700);
        int inside = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 700; ++x) {
                const bool inBox = x >= 140 && x < 500 && y >= 174 && y < 306;
                if (!inBox) {
                    ASSERT_EQ(p.at(x, y), Background) << x << "," << y;
                } else {
                    inside += p.at(x, y) != Background ? 1 : 0;
                }
            }
        }
        EXPECT_EQ(inside, 360 * 132); // nothing of the picture shows through
        // A 3-pixel white frame around a dark fill.
        EXPECT_EQ(p.at(140, 174), White);
        EXPECT_EQ(p.at(142, 200), White);
        EXPECT_EQ(p.at(499, 305), White);
        EXPECT_EQ(p.at(143, 177), Fill);
        EXPECT_EQ(p.at(496, 302), Fill);
    }
}

TEST(PauseCardTest, TitleLetteringSitsWhereTheGlyphsSay) {
    Picture p(640, 480, 640);
    drawCard(Card::Paused, p.pixels.data(), 640, 480, 640);
    // "PAUSED" at 6 px a glyph cell: 6 x 36 - 6 = 210 px wide, centred on 320, so it starts at
    // x 215; its top is 22 below the card's, y 196. P's top row is ####. and its 5th row #....
    struct Case {
        int x, y;
        uint16_t expected;
    };
    const Case cases[] = {
        {215, 196, White}, {238, 201, White}, {239, 196, Fill}, // P, top row
        {215, 220, White}, {221, 220, Fill},                    // P, 5th row (y 196 + 24)
        {251, 196, Fill},  {257, 196, White},                   // A's top row .###.
        {395, 196, White}, {418, 196, White}, {419, 196, Fill}, // D: x 215 + 5 x 36 = 395
    };
    for (const Case& c : cases) {
        EXPECT_EQ(p.at(c.x, c.y), c.expected) << c.x << "," << c.y;
    }
}

TEST(PauseCardTest, TheTwoCardsSayDifferentHints) {
    Picture paused(640, 480, 640);
    Picture inactive(640, 480, 640);
    drawCard(Card::Paused, paused.pixels.data(), 640, 480, 640);
    drawCard(Card::Inactive, inactive.pixels.data(), 640, 480, 640);
    int differing = 0;
    for (size_t i = 0; i < paused.pixels.size(); ++i) {
        if (paused.pixels[i] != inactive.pixels[i]) {
            const int y = static_cast<int>(i / 640);
            EXPECT_GE(y, 174 + 92); // only the hint line, 14 px tall
            EXPECT_LT(y, 174 + 106);
            ++differing;
        }
    }
    EXPECT_GT(differing, 0);
}

// What a presenter is handed to show: the picture itself while no card is up, else a packed
// copy with the card over it, the game's picture untouched; a change of card asks for the last
// picture again, and only when there is one.
TEST(PauseCardTest, CardedPictureShowsTheLastPictureUnderTheCardNowUp) {
    Picture picture(640, 480, 656);
    CardedPicture carded;
    carded.open(640, 480);
    EXPECT_FALSE(carded.setCard(Card::Paused)) << "no picture yet to show again";

    const ShownPicture paused = carded.present(picture.pixels.data(), 656);
    ASSERT_NE(paused.pixels, picture.pixels.data());
    ASSERT_EQ(paused.pitchPixels, 640);
    EXPECT_EQ(paused.pixels[0], Background);
    EXPECT_EQ(paused.pixels[174 * 640 + 140], White) << "the card's corner (its box above)";
    EXPECT_EQ(picture.at(140, 174), Background) << "drawn on the copy only";

    EXPECT_FALSE(carded.setCard(Card::Paused)) << "the same card";
    ASSERT_TRUE(carded.setCard(Card::None));
    const ShownPicture running = carded.again();
    EXPECT_EQ(running.pixels, picture.pixels.data());
    EXPECT_EQ(running.pitchPixels, 656);

    carded.close();
    EXPECT_FALSE(carded.setCard(Card::Inactive)) << "the picture went with the presentation";
}

} // namespace
