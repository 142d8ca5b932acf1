// The picture as it reaches the window, drawn straight into the window surface and, the other
// way, through SDL's software renderer: placement by the scaling rule, black borders,
// nearest-neighbour scaling, the card, a resized window and a reset device, and the same pixels
// both ways.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sdl/sdl_present.h"

namespace {

constexpr int PictureWidth = 640;
constexpr int PictureHeight = 480;

TEST(SdlFitPictureTest, LargestFourByThreeRectangleCentred) {
    struct Case {
        int outW, outH;
        PictureRect expected;
    };
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}},       {1280, 960, {0, 0, 1280, 960}},
        {1920, 1080, {240, 0, 1440, 1080}}, {1366, 768, {171, 0, 1024, 768}},
        {1280, 1024, {0, 32, 1280, 960}},   {700, 1000, {0, 237, 700, 525}},
    };
    for (const Case& c : cases) {
        const PictureRect r = fitPicture(PictureWidth, PictureHeight, c.outW, c.outH);
        EXPECT_EQ(r.x, c.expected.x) << c.outW << "x" << c.outH;
        EXPECT_EQ(r.y, c.expected.y) << c.outW << "x" << c.outH;
        EXPECT_EQ(r.w, c.expected.w) << c.outW << "x" << c.outH;
        EXPECT_EQ(r.h, c.expected.h) << c.outW << "x" << c.outH;
    }
}

std::vector<uint16_t> detailedPicture() {
    std::vector<uint16_t> picture(PictureWidth * PictureHeight);
    for (int y = 0; y < PictureHeight; ++y) {
        for (int x = 0; x < PictureWidth; ++x) {
            // Every column and row distinct, and all three channels in use.
            picture[y * PictureWidth + x] = static_cast<uint16_t>(x * 37 + y * 2053 + 1);
        }
    }
    return picture;
}

// Windows of the invisible driver; what they show is read from the window surface, which the
// software renderer draws into as well.
class PresentFixture {
  protected:
    void startVideo(bool throughRenderer) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (throughRenderer) {
            SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        } else {
            SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
        }
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }

    void stopVideo() {
        closeWindow();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    }

    void openWindow(int w, int h) {
        window = SDL_CreateWindow("test", 0, 0, w, h, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        std::string error;
        ASSERT_TRUE(presenter.open(window, PictureWidth, PictureHeight, error)) << error;
        ASSERT_TRUE(presenter.scalesItself()) << presenter.rendererName();
    }

    void closeWindow() {
        presenter.close();
        if (window != nullptr) {
            SDL_DestroyWindow(window);
            window = nullptr;
        }
    }

    // The window's pixels as 32-bit XRGB.
    std::vector<uint32_t> shownPixels() {
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        EXPECT_NE(surface, nullptr) << SDL_GetError();
        if (surface == nullptr) {
            return {};
        }
        EXPECT_EQ(surface->format->BytesPerPixel, 4);
        std::vector<uint32_t> out(static_cast<size_t>(surface->w) * surface->h);
        for (int y = 0; y < surface->h; ++y) {
            std::memcpy(out.data() + static_cast<size_t>(y) * surface->w,
                        static_cast<const uint8_t*>(surface->pixels) +
                            static_cast<ptrdiff_t>(y) * surface->pitch,
                        static_cast<size_t>(surface->w) * 4);
        }
        return out;
    }

    // Every pixel of a w x h window: inside `at` the picture's nearest pixel (its top bits, as
    // RGB565 keeps them), black outside.
    void expectShown(const std::vector<uint16_t>& source, int w, int h, const PictureRect& at) {
        const std::vector<uint32_t> shown = shownPixels();
        ASSERT_EQ(shown.size(), static_cast<size_t>(w) * h);
        int wrong = 0;
        for (int y = 0; y < h && wrong < 5; ++y) {
            for (int x = 0; x < w && wrong < 5; ++x) {
                uint16_t expected = 0;
                if (x >= at.x && x < at.x + at.w && y >= at.y && y < at.y + at.h) {
                    const int sx = (x - at.x) * PictureWidth / at.w;
                    const int sy = (y - at.y) * PictureHeight / at.h;
                    expected = source[sy * PictureWidth + sx];
                }
                const uint32_t p = shown[static_cast<size_t>(y) * w + x];
                const auto actual = static_cast<uint16_t>((p >> 19 & 0x1F) << 11 |
                                                          (p >> 10 & 0x3F) << 5 | (p >> 3 & 0x1F));
                if (actual != expected) {
                    ADD_FAILURE() << w << "x" << h << " at (" << x << ", " << y << "): " << actual
                                  << " instead of " << expected;
                    ++wrong;
                }
            }
        }
    }

    SDL_Window* window = nullptr;
    SdlPresenter presenter;
    std::vector<uint16_t> picture = detailedPicture();
};

// Param: through the software renderer rather than into the window surface.
class SdlPresentTest : public PresentFixture, public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override { startVideo(GetParam()); }
    void TearDown() override { stopVideo(); }
    void open(int w, int h) {
        openWindow(w, h);
        EXPECT_EQ(presenter.drawsIntoWindowSurface(), !GetParam()) << presenter.rendererName();
    }
};

TEST_P(SdlPresentTest, ScalesByHandToEveryWindowShapeByTheRule) {
    struct Case {
        int w, h;
        Scaling scaling;
        PictureRect at;
    };
    const Case cases[] = {
        {1280, 960, Scaling::Auto, {0, 0, 1280, 960}},
        {640, 480, Scaling::Auto, {0, 0, 640, 480}},
        {1920, 1440, Scaling::Auto, {0, 0, 1920, 1440}},
        {1000, 600, Scaling::Auto, {100, 0, 800, 600}},  // x1 is 80 % of the fit
        {700, 1000, Scaling::Auto, {30, 260, 640, 480}}, // x1 is 91 % of the fit
        {1920, 1080, Scaling::Auto, {320, 60, 1280, 960}},
        {1920, 1080, Scaling::Fit, {240, 0, 1440, 1080}},
        {1366, 768, Scaling::Auto, {171, 0, 1024, 768}},
        {1366, 768, Scaling::Integer, {363, 144, 640, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        open(c.w, c.h);
        presenter.setScaling(c.scaling);
        // Twice: the second frame reuses what the first set up and must not keep stale rows.
        presenter.present(picture.data(), PictureWidth);
        picture[0] ^= 0xFFFF;
        presenter.present(picture.data(), PictureWidth);
        expectShown(picture, c.w, c.h, c.at);
        closeWindow();
    }
}

TEST_P(SdlPresentTest, ChangedRuleOrResizedWindowAndResetDeviceStillShowThePicture) {
    open(1920, 1080);
    presenter.setScaling(Scaling::Fit);
    presenter.present(picture.data(), PictureWidth);
    // The picture shrinks: what it covered at the sides must turn black.
    presenter.setScaling(Scaling::Auto);
    presenter.present(picture.data(), PictureWidth);
    expectShown(picture, 1920, 1080, {320, 60, 1280, 960});

    SDL_SetWindowSize(window, 1000, 600);
    SDL_PumpEvents(); // the window learns its new size from its events
    presenter.present(picture.data(), PictureWidth);
    expectShown(picture, 1000, 600, {100, 0, 800, 600});

    presenter.markLost();
    presenter.restore();
    picture[PictureWidth * 100 + 300] = 0xF800;
    presenter.present(picture.data(), PictureWidth);
    expectShown(picture, 1000, 600, {100, 0, 800, 600});
}

// A pitch wider than the picture (a back buffer with padding) reads each row from its start.
TEST_P(SdlPresentTest, HonoursThePitchOfTheBackBuffer) {
    open(1280, 960);
    const int pitch = PictureWidth + 16;
    std::vector<uint16_t> padded(static_cast<size_t>(pitch) * PictureHeight, 0xFFFF);
    for (int y = 0; y < PictureHeight; ++y) {
        for (int x = 0; x < PictureWidth; ++x) {
            padded[static_cast<size_t>(y) * pitch + x] = picture[y * PictureWidth + x];
        }
    }
    presenter.present(padded.data(), pitch);
    expectShown(picture, 1280, 960, {0, 0, 1280, 960});
}

// The card goes over the shown picture as soon as it is set, with no new frame, and leaves the
// game's picture as it was; taking it away shows the plain picture again.
TEST_P(SdlPresentTest, CardIsShownOverTheLastPictureAndTakenAway) {
    open(1280, 960);
    const std::vector<uint16_t> original = picture;
    presenter.present(picture.data(), PictureWidth);
    for (Card card : {Card::Paused, Card::Inactive}) {
        presenter.setCard(card);
        std::vector<uint16_t> withCard = picture;
        drawCard(card, withCard.data(), PictureWidth, PictureHeight, PictureWidth);
        expectShown(withCard, 1280, 960, {0, 0, 1280, 960});
        EXPECT_EQ(picture, original);
    }
    presenter.presentAgain(); // e.g. the window was exposed
    presenter.setCard(Card::None);
    expectShown(picture, 1280, 960, {0, 0, 1280, 960});
}

// Each 5-6-5 channel widened to 8 bits by repeating its top bits: full stays full.
TEST_P(SdlPresentTest, WidensColoursToEightBitsAChannel) {
    open(640, 480);
    const uint16_t colours[] = {0xFFFF, 0xF800, 0x07E0, 0x001F, 0x8410, 0x0000};
    const uint32_t expected[] = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x848284, 0x000000};
    for (int i = 0; i < 6; ++i) {
        picture[i] = colours[i];
    }
    presenter.present(picture.data(), PictureWidth);
    const std::vector<uint32_t> shown = shownPixels();
    ASSERT_EQ(shown.size(), 640u * 480u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(shown[i] & 0xFFFFFF, expected[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(BothWays, SdlPresentTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "ThroughRenderer" : "IntoWindowSurface";
                         });

// Drawing into the window surface shows exactly what the renderer showed, to the last bit.
class SdlPresentPathsTest : public PresentFixture, public ::testing::Test {};

TEST_F(SdlPresentPathsTest, BothWaysShowIdenticalPixels) {
    const int sizes[][2] = {{1920, 1080}, {1366, 768}, {1280, 1024}, {1000, 600}, {640, 480}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        std::vector<uint32_t> shown[2];
        for (int way = 0; way < 2; ++way) {
            startVideo(way == 1);
            openWindow(size[0], size[1]);
            presenter.present(picture.data(), PictureWidth);
            shown[way] = shownPixels();
            stopVideo();
        }
        ASSERT_EQ(shown[0].size(), shown[1].size());
        size_t differing = 0;
        for (size_t i = 0; i < shown[0].size(); ++i) {
            // The renderer leaves the unused top byte as it likes.
            differing += (shown[0][i] & 0xFFFFFF) != (shown[1][i] & 0xFFFFFF) ? 1 : 0;
        }
        EXPECT_EQ(differing, 0u);
    }
}

} // namespace
