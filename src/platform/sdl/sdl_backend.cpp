/*
 * Joins the SDL screen, the events and the clock into one Backend, which hands out pointers to its
 * own members as services. Input devices start from a callback once the screen is first shown.
 * Teardown keeps a fixed order: display, devices, then the rest of the screen.
 */
#include "platform/sdl/sdl_backend.h"

#include "platform/core/monotonic_clock.h"
#include "platform/sdl/sdl_display_loss.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_screen.h"

namespace {

class MonotonicClock final : public SystemClock {
  public:
    uint32_t milliseconds() override { return monotonicMilliseconds(); }
    void idleUntil(uint32_t deadline) override { sleepUntilShortlyBefore(deadline); }
};

// The window and picture, the messages and devices, and the clock of a real run.
class SdlBackend final : public Backend {
  public:
    explicit SdlBackend(const SdlOptions& options)
        : screen(options), events(screen, options.toggleMute) {
        // The mapping path is captured by value, since the callback may run after options is gone.
        screen.whenFirstShown(
            [this, mappings = options.padMappingFile] { events.startDevices(mappings); });
    }
    ~SdlBackend() override {
        screen.closeDisplay();
        events.stopDevices();
        screen.shutDown();
    }
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    Platform services() override { return Platform{&screen, &screen, &events, &clock, &events}; }
    bool cutShort() const override { return displayLost(); }

  private:
    // Declared before events, which holds a reference to it and so must be destroyed first.
    SdlScreen screen;
    SdlEvents events;
    MonotonicClock clock;
};

} // namespace

std::unique_ptr<Backend> createSdlBackend(const SdlOptions& options) {
    return std::make_unique<SdlBackend>(options);
}
