// The browser: the page's canvas, keyboard and gamepads, and a clock the page's driver sets.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/pause_card.h"
#include "platform/core/pause_state.h"

// What web/page.js reports, one message at a time.
enum class PageMessage {
    EscapeReleased = 0, // Escape, or a pad's Back, let go
    Shown = 1,          // the page is visible and has the focus
    Hidden = 2,         // the page lost the focus or went out of sight
    TogglePause = 3,    // P, Pause or a pad's Start
    ToggleMute = 4,     // M
};

class WebBackend : public Backend,
                   public GameWindow,
                   public Presenter,
                   public EventSource,
                   public SystemClock,
                   public InputSource {
  public:
    WebBackend();
    ~WebBackend() override;
    WebBackend(const WebBackend&) = delete;
    WebBackend& operator=(const WebBackend&) = delete;

    Platform services() override { return Platform{this, this, this, this, this}; }

    bool openWindow(std::string& error) override;
    bool openDisplay(int width, int height, std::string& error) override;
    void closeDisplay() override;
    void destroyWindow() override;
    void hideCursor() override;
    bool nextEvent(SystemEvent& event) override;
    // As a desktop window, the page is inactive until it is first shown.
    bool startsActive() const override { return false; }
    void setPausable(bool can) override { pause.setPausable(can); }
    void restoreDisplay() override {}
    void present(const uint16_t* pixels, int pitchPixels) override;
    uint32_t milliseconds() override { return clock; }
    // The page never blocks: a wait only moves the clock on (the driver calls passes when due).
    void idleUntil(uint32_t deadline) override;
    void sample(InputFrame& frame) override;

    // The driver sets the clock to the time of the frame slot it is about to run.
    void setClock(uint32_t milliseconds) { clock = milliseconds; }
    // Told when M is pressed.
    void onToggleMute(void (*toggle)()) { toggleMute = toggle; }
    // Messages taken from the page so far: a pass that took none and ran no frame found
    // nothing to do.
    uint64_t messagesTaken() const { return taken; }

  private:
    SystemEvent handle(PageMessage message);
    SystemEvent reportActivity();
    // The card over the picture from now on, shown at once over the last picture.
    void setCard(Card shown);
    void show(ShownPicture picture);
    // For a page without WebGL: the picture widened to RGBA here.
    void showWidened(const uint16_t* pixels, int pitchPixels);

    uint32_t clock = 0;
    uint64_t taken = 0;
    PauseState pause;
    void (*toggleMute)() = nullptr;
    int width = 0;
    int height = 0;
    std::unique_ptr<uint32_t[]> rgba; // the picture widened, when the page takes RGBA
    CardedPicture carded;
};
