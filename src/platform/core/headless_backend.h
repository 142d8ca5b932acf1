// No window and no device: presentation does nothing and the clock is virtual.
#pragma once

#include <csignal>

#include "platform/core/backend.h"

class HeadlessBackend : public Backend,
                        public GameWindow,
                        public Presenter,
                        public EventSource,
                        public SystemClock,
                        public InputSource {
  public:
    explicit HeadlessBackend(uint32_t clockStart = 0) : clock(clockStart) {}

    Platform services() override { return Platform{this, this, this, this, this}; }

    bool openWindow(std::string&) override { return true; }
    void destroyWindow() override {}
    void hideCursor() override {}
    bool startsActive() const override { return true; }

    bool openDisplay(int, int, std::string&) override { return true; }
    void closeDisplay() override {}
    void restoreDisplay() override {}
    void present(const uint16_t*, int) override {}

    // A stop signal arrives as the system closing the window, so the run ends normally.
    bool nextEvent(SystemEvent& event) override {
        if (closeRequested != 0) {
            closeRequested = 0;
            event = SystemEvent::CloseRequested;
            return true;
        }
        return false;
    }
    static void requestClose(int) { closeRequested = 1; }

    uint32_t milliseconds() override { return clock; }
    // Jumps the clock straight to the deadline, so frames are exactly 30 ms apart.
    void idleUntil(uint32_t deadline) override {
        if (static_cast<int32_t>(deadline - clock) > 0) {
            clock = deadline;
        }
    }

    void sample(InputFrame& frame) override { frame = InputFrame{}; }

  protected:
    uint32_t clock;

  private:
    static inline volatile std::sig_atomic_t closeRequested = 0;
};
