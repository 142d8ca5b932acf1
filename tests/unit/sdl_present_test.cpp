// The picture as it reaches the window: placement, black bars, nearest-neighbour scaling done by
// hand for SDL's software renderer, and a texture restored after the device was reset.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdl_present.h"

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

// A window of the invisible driver, drawn by SDL's software renderer, read back pixel by pixel.
class SdlSoftwarePresentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        picture.resize(PictureWidth * PictureHeight);
        for (int y = 0; y < PictureHeight; ++y) {
            for (int x = 0; x < PictureWidth; ++x) {
                // Every column and row distinct, and all three channels in use.
                picture[y * PictureWidth + x] = static_cast<uint16_t>(x * 37 + y * 2053 + 1);
            }
        }
    }

    void TearDown() override {
        presenter.close();
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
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

    // Every pixel of the window: the picture's nearest pixel inside the fit, black outside.
    void expectShown(int w, int h) { expectShownOf(picture, w, h); }
    void expectShownOf(const std::vector<uint16_t>& source, int w, int h) {
        std::vector<uint16_t> shown(static_cast<size_t>(w) * h);
        ASSERT_EQ(SDL_RenderReadPixels(SDL_GetRenderer(window), nullptr, SDL_PIXELFORMAT_RGB565,
                                       shown.data(), w * 2),
                  0)
            << SDL_GetError();
        const PictureRect fit = fitPicture(PictureWidth, PictureHeight, w, h);
        int wrong = 0;
        for (int y = 0; y < h && wrong < 5; ++y) {
            for (int x = 0; x < w && wrong < 5; ++x) {
                uint16_t expected = 0;
                if (x >= fit.x && x < fit.x + fit.w && y >= fit.y && y < fit.y + fit.h) {
                    const int sx = (x - fit.x) * PictureWidth / fit.w;
                    const int sy = (y - fit.y) * PictureHeight / fit.h;
                    expected = source[sy * PictureWidth + sx];
                }
                const uint16_t actual = shown[static_cast<size_t>(y) * w + x];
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
    std::vector<uint16_t> picture;
};

TEST_F(SdlSoftwarePresentTest, ScalesByHandToEveryWindowShape) {
    const int sizes[][2] = {{1280, 960}, {640, 480},  {1920, 1440},
                            {1000, 600}, {700, 1000}, {1920, 1080}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        openWindow(size[0], size[1]);
        // Twice: the second frame reuses the scaled texture and must not keep stale rows.
        presenter.present(picture.data(), PictureWidth);
        picture[0] ^= 0xFFFF;
        presenter.present(picture.data(), PictureWidth);
        expectShown(size[0], size[1]);
        presenter.close();
        SDL_DestroyWindow(window);
        window = nullptr;
    }
}

TEST_F(SdlSoftwarePresentTest, ResizedWindowAndResetDeviceStillShowThePicture) {
    openWindow(1280, 960);
    presenter.present(picture.data(), PictureWidth);
    SDL_SetWindowSize(window, 1000, 600);
    SDL_PumpEvents(); // the renderer learns the new size from the window's events
    presenter.present(picture.data(), PictureWidth);
    expectShown(1000, 600);

    presenter.markLost();
    presenter.restore();
    picture[PictureWidth * 100 + 300] = 0xF800;
    presenter.present(picture.data(), PictureWidth);
    expectShown(1000, 600);
}

// A pitch wider than the picture (a back buffer with padding) reads each row from its start.
TEST_F(SdlSoftwarePresentTest, HonoursThePitchOfTheBackBuffer) {
    openWindow(1280, 960);
    const int pitch = PictureWidth + 16;
    std::vector<uint16_t> padded(static_cast<size_t>(pitch) * PictureHeight, 0xFFFF);
    for (int y = 0; y < PictureHeight; ++y) {
        for (int x = 0; x < PictureWidth; ++x) {
            padded[static_cast<size_t>(y) * pitch + x] = picture[y * PictureWidth + x];
        }
    }
    presenter.present(padded.data(), pitch);
    expectShown(1280, 960);
}

// The card goes over the shown picture as soon as it is set, with no new frame, and leaves the
// game's picture as it was; taking it away shows the plain picture again.
TEST_F(SdlSoftwarePresentTest, CardIsShownOverTheLastPictureAndTakenAway) {
    openWindow(1280, 960);
    const std::vector<uint16_t> original = picture;
    presenter.present(picture.data(), PictureWidth);
    for (Card card : {Card::Paused, Card::Inactive}) {
        presenter.setCard(card);
        std::vector<uint16_t> withCard = picture;
        drawCard(card, withCard.data(), PictureWidth, PictureHeight, PictureWidth);
        expectShownOf(withCard, 1280, 960);
        EXPECT_EQ(picture, original);
    }
    presenter.presentAgain(); // e.g. the window was exposed
    presenter.setCard(Card::None);
    expectShown(1280, 960);
}

} // namespace
