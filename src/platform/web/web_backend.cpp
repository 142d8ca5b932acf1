#include "platform/web/web_backend.h"

#include <emscripten.h>

#include <array>
#include <cstring>

// The page's side lives in web/page.js; these are its entry points.
// clang-format off
EM_JS(int, webOpenDisplay, (int width, int height), {
    return Module.page.openDisplay(width, height) ? 1 : 0;
});
EM_JS(void, webCloseDisplay, (), { Module.page.closeDisplay(); });
EM_JS(void, webWindowClosed, (), { Module.page.windowClosed(); });
EM_JS(void, webHideCursor, (), { Module.page.hideCursor(); });
EM_JS(int, webNextEvent, (), { return Module.page.nextEvent(); });
EM_JS(int, webTakesRgb565, (), { return Module.page.takesRgb565 ? 1 : 0; });
EM_JS(void, webShow565, (const uint16_t* pixels, int pitch, int width, int height), {
    const at = pixels >> 1;
    Module.page.show565(HEAPU16.subarray(at, at + pitch * height), pitch, width, height);
});
EM_JS(void, webShow, (const uint32_t* rgba, int width, int height), {
    Module.page.show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, webSample, (int32_t* down, int count), {
    const held = Module.page.sample();
    for (let b = 0; b < count; ++b) {
        HEAP32[(down >> 2) + b] = held[b] ? 1 : 0;
    }
});
// clang-format on

namespace {

// Every RGB565 value as the canvas's bytes R, G, B, A in memory order. Each channel is widened
// by repeating its top bits, as the window and the snapshots do, so white stays white.
const std::array<uint32_t, 65536>& rgbaTable() {
    static const std::array<uint32_t, 65536> table = [] {
        std::array<uint32_t, 65536> t{};
        for (uint32_t p = 0; p < t.size(); ++p) {
            const uint32_t r = (p >> 11) & 0x1Fu;
            const uint32_t g = (p >> 5) & 0x3Fu;
            const uint32_t b = p & 0x1Fu;
            t[p] = 0xFF000000u | ((b << 3 | b >> 2) << 16) | ((g << 2 | g >> 4) << 8) |
                   (r << 3 | r >> 2);
        }
        return t;
    }();
    return table;
}

} // namespace

WebBackend::WebBackend() = default;
WebBackend::~WebBackend() = default;

bool WebBackend::openWindow(std::string&) {
    return true;
}

bool WebBackend::openDisplay(int w, int h, std::string& error) {
    if (webOpenDisplay(w, h) == 0) {
        error = "the page has no canvas to draw on";
        return false;
    }
    width = w;
    height = h;
    carded.open(w, h);
    if (webTakesRgb565() != 0) {
        rgba.reset(); // the page takes the back buffer as it is
        return true;
    }
    rgba = std::make_unique<uint32_t[]>(static_cast<size_t>(w) * static_cast<size_t>(h));
    rgbaTable(); // built now rather than in the first frame
    return true;
}

void WebBackend::closeDisplay() {
    webCloseDisplay();
    width = 0;
    height = 0;
    rgba.reset();
    carded.close();
}

void WebBackend::destroyWindow() {
    webWindowClosed();
}

void WebBackend::hideCursor() {
    webHideCursor();
}

bool WebBackend::nextEvent(SystemEvent& event) {
    // Focus and pause come and go in any order; the shell hears whenever frames stop or resume,
    // in the pass of the message that made them (a pause that ends with its scene has none).
    if (pause.changed()) {
        event = reportActivity();
        ++taken;
        return true;
    }
    const int code = webNextEvent();
    if (code < 0) {
        return false;
    }
    event = handle(static_cast<PageMessage>(code));
    ++taken;
    return true;
}

SystemEvent WebBackend::handle(PageMessage message) {
    switch (message) {
    case PageMessage::EscapeReleased:
        return SystemEvent::EscapeReleased;
    case PageMessage::Shown:
    case PageMessage::Hidden:
        pause.setFocused(message == PageMessage::Shown);
        break;
    case PageMessage::TogglePause:
        pause.togglePause();
        break;
    case PageMessage::ToggleMute:
        if (toggleMute != nullptr) {
            toggleMute();
        }
        return SystemEvent::Other;
    }
    return pause.changed() ? reportActivity() : SystemEvent::Other;
}

SystemEvent WebBackend::reportActivity() {
    return reportFramesRunning(pause, [this](Card card) { setCard(card); });
}

void WebBackend::present(const uint16_t* pixels, int pitchPixels) {
    show(carded.present(pixels, pitchPixels));
}

void WebBackend::setCard(Card shown) {
    if (carded.setCard(shown)) {
        show(carded.again());
    }
}

void WebBackend::show(ShownPicture picture) {
    if (width == 0) {
        return; // no display open
    }
    if (!rgba) {
        webShow565(picture.pixels, picture.pitchPixels, width, height);
        return;
    }
    showWidened(picture.pixels, picture.pitchPixels);
}

void WebBackend::showWidened(const uint16_t* pixels, int pitchPixels) {
    const auto& table = rgbaTable();
    uint32_t* out = rgba.get();
    for (int y = 0; y < height; ++y) {
        const uint16_t* row = pixels + static_cast<ptrdiff_t>(y) * pitchPixels;
        for (int x = 0; x < width; ++x) {
            *out++ = table[row[x]];
        }
    }
    webShow(rgba.get(), width, height);
}

void WebBackend::idleUntil(uint32_t deadline) {
    if (static_cast<int32_t>(deadline - clock) > 0) {
        clock = deadline;
    }
}

void WebBackend::sample(InputFrame& frame) {
    frame = InputFrame{};
    webSample(frame.down, ButtonCount);
}
