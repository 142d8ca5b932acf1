// The scaling rule and the window's size and place, with every expected rectangle worked out by
// hand for a 640 x 480 picture.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/scaling.h"

namespace {

std::string text(const PictureRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
           std::to_string(r.h);
}

TEST(ScalingTest, PlacesThePictureByEachRule) {
    struct Case {
        Scaling scaling;
        int outW, outH;
        PictureRect expected;
    };
    const Case cases[] = {
        // x2 is 89 % of the 1440 x 1080 fit: whole pixels win.
        {Scaling::Auto, 1920, 1080, {320, 60, 1280, 960}},
        {Scaling::Auto, 2560, 1440, {320, 0, 1920, 1440}}, // x3 is the fit
        // x1 would be 62.5 % of 1024 x 768: the fit instead.
        {Scaling::Auto, 1366, 768, {171, 0, 1024, 768}},
        {Scaling::Auto, 1280, 1024, {0, 32, 1280, 960}},
        {Scaling::Auto, 3840, 2160, {640, 120, 2560, 1920}}, // x4, 89 % of 2880
        {Scaling::Auto, 1600, 900, {200, 0, 1200, 900}},     // x1 is 53 % of 1200
        {Scaling::Auto, 1680, 1050, {200, 45, 1280, 960}},   // x2 is 91 % of 1400
        {Scaling::Auto, 640, 480, {0, 0, 640, 480}},
        {Scaling::Auto, 1024, 768, {0, 0, 1024, 768}},
        // Either side of 85 %: 1280 / 1505 = 85.05 %, 1280 / 1506 = 84.99 %.
        {Scaling::Auto, 1505, 1129, {112, 84, 1280, 960}},
        {Scaling::Auto, 1506, 1130, {0, 0, 1506, 1129}},
        // Smaller than the picture: scaled down to fit by every rule.
        {Scaling::Auto, 600, 400, {33, 0, 533, 400}},
        {Scaling::Integer, 600, 400, {33, 0, 533, 400}},
        {Scaling::Integer, 1366, 768, {363, 144, 640, 480}},
        {Scaling::Integer, 1920, 1080, {320, 60, 1280, 960}},
        {Scaling::Integer, 1600, 900, {480, 210, 640, 480}},
        {Scaling::Fit, 1920, 1080, {240, 0, 1440, 1080}},
        {Scaling::Fit, 1280, 1024, {0, 32, 1280, 960}},
        {Scaling::Fit, 2560, 1440, {320, 0, 1920, 1440}},
        {Scaling::Fit, 700, 1000, {0, 237, 700, 525}},
    };
    for (const Case& c : cases) {
        const PictureRect r = placePicture(c.scaling, 640, 480, c.outW, c.outH);
        EXPECT_EQ(text(r), text(c.expected))
            << static_cast<int>(c.scaling) << " on " << c.outW << "x" << c.outH;
    }
}

TEST(ScalingTest, ReadsTheNamesOfTheRules) {
    struct Case {
        const char* text;
        bool ok;
        Scaling expected;
    };
    const Case cases[] = {
        {"auto", true, Scaling::Auto},  {"integer", true, Scaling::Integer},
        {"fit", true, Scaling::Fit},    {"", false, Scaling::Auto},
        {"Auto", false, Scaling::Auto}, {"fit ", false, Scaling::Auto},
        {"int", false, Scaling::Auto},
    };
    for (const Case& c : cases) {
        Scaling s = Scaling::Fit;
        EXPECT_EQ(parseScaling(c.text, s), c.ok) << "'" << c.text << "'";
        if (c.ok) {
            EXPECT_EQ(s, c.expected) << c.text;
        } else {
            EXPECT_EQ(s, Scaling::Fit) << "untouched by '" << c.text << "'";
        }
    }
}

TEST(ScalingTest, WindowScaleIsTheLargestWholeNumberWhoseFramedWindowFits) {
    const WindowFrame framed{24, 1, 1, 1};
    const WindowFrame bare{0, 0, 0, 0};
    struct Case {
        PictureRect usable;
        WindowFrame frame;
        int maxScale;
        int expected;
    };
    const Case cases[] = {
        {{0, 0, 1920, 1080}, framed, 2, 2}, // 1282 x 985
        {{0, 28, 1366, 740}, framed, 2, 1}, // 985 lines do not fit in 740
        {{0, 0, 1280, 1024}, framed, 2, 1}, // 1282 columns do not fit in 1280
        {{0, 0, 1280, 1024}, bare, 2, 2},   // exactly as wide
        {{0, 0, 800, 600}, framed, 2, 1},   {{0, 0, 600, 400}, framed, 2, 1}, // never below x1
        {{0, 0, 3840, 2160}, framed, 2, 2}, {{0, 0, 3840, 2160}, framed, 3, 3},
        {{0, 0, 1920, 1080}, framed, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(windowScale(640, 480, c.usable, c.frame, c.maxScale), c.expected)
            << text(c.usable) << " max " << c.maxScale;
    }
}

TEST(ScalingTest, WindowIsCentredWithItsFrameInTheUsableArea) {
    const WindowFrame framed{24, 1, 1, 1};
    struct Case {
        int w, h;
        PictureRect usable;
        PictureRect expected; // the client area
    };
    const Case cases[] = {
        // 1282 x 985 framed: left edge at 319, top edge at 47.
        {1280, 960, {0, 0, 1920, 1080}, {320, 71, 1280, 960}},
        // Under a 28-line panel: 642 x 505 framed at 362, 28 + 117.
        {640, 480, {0, 28, 1366, 740}, {363, 169, 640, 480}},
        // Too tall: the title bar stays at the top of the usable area.
        {1280, 960, {0, 0, 1366, 768}, {43, 24, 1280, 960}},
        // A second screen to the right.
        {640, 480, {1920, 0, 1280, 1024}, {2240, 283, 640, 480}}, // 642 x 505 at 2239, 259
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(placeWindow(c.w, c.h, c.usable, framed)), text(c.expected))
            << c.w << "x" << c.h << " in " << text(c.usable);
    }
}

} // namespace
