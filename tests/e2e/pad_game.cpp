// The real game in a real window with one of SDL's virtual game controllers plugged in, the pad
// worked by commands on standard input, so that a real-window test can play with a pad and the
// keyboard at once. Everything but the pad's hands is the game's own: the SDL backend, the
// shell, the scenes.
//
// Usage: rings_pad_game TRACE_FILE
// Commands, one a line, in SDL's names of buttons and axes:
//   down BUTTON | up BUTTON     e.g. "down dpright", "up a", "down start"
//   axis AXIS VALUE             e.g. "axis leftx -32768"
//   unplug | plug               the pad goes and comes back, as a cable would
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "app/game_run.h"
#include "app/trace.h"
#include "platform/sdl/sdl_backend.h"

namespace {

class VirtualPad {
  public:
    ~VirtualPad() { unplug(); }
    bool plug() {
        if (handle != nullptr) {
            return true;
        }
        const int index =
            SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                      SDL_CONTROLLER_BUTTON_MAX, 0);
        handle = index < 0 ? nullptr : SDL_JoystickOpen(index);
        return handle != nullptr;
    }
    void unplug() {
        if (handle == nullptr) {
            return;
        }
        const SDL_JoystickID id = SDL_JoystickInstanceID(handle);
        SDL_JoystickClose(handle);
        handle = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                SDL_JoystickDetachVirtual(i);
            }
        }
    }
    // One command; false (and a line on stderr) for one it does not know.
    bool apply(const std::string& line) {
        std::istringstream words(line);
        std::string verb;
        std::string name;
        int value = 0;
        words >> verb >> name >> value;
        if (verb == "plug") {
            return plug();
        }
        if (verb == "unplug") {
            unplug();
            return true;
        }
        if (handle != nullptr && (verb == "down" || verb == "up")) {
            const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name.c_str());
            return b != SDL_CONTROLLER_BUTTON_INVALID &&
                   SDL_JoystickSetVirtualButton(handle, b, verb == "down" ? 1 : 0) == 0;
        }
        if (handle != nullptr && verb == "axis") {
            const SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(name.c_str());
            return a != SDL_CONTROLLER_AXIS_INVALID &&
                   SDL_JoystickSetVirtualAxis(handle, a, static_cast<Sint16>(value)) == 0;
        }
        return false;
    }

  private:
    SDL_Joystick* handle = nullptr;
};

// Lines as they arrive on standard input, without ever waiting for one.
class CommandReader {
  public:
    CommandReader() { fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK); }
    template <typename Apply> void poll(Apply apply) {
        char chunk[256];
        ssize_t n = 0;
        while ((n = read(STDIN_FILENO, chunk, sizeof chunk)) > 0) {
            pending.append(chunk, static_cast<size_t>(n));
        }
        size_t end = 0;
        while ((end = pending.find('\n')) != std::string::npos) {
            apply(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }

  private:
    std::string pending;
};

// The window's messages, with the pad's commands applied in every pass of the loop (paused or
// not) before SDL's events are looked at.
class PadDrivenEvents final : public EventSource {
  public:
    PadDrivenEvents(EventSource& sdl, VirtualPad& pad) : sdl(sdl), pad(pad) {}
    bool nextEvent(SystemEvent& event) override {
        commands.poll([this](const std::string& line) {
            if (!line.empty() && !pad.apply(line)) {
                std::fprintf(stderr, "rings_pad_game: cannot do \"%s\"\n", line.c_str());
            }
        });
        return sdl.nextEvent(event);
    }
    void setPausable(bool pausable) override { sdl.setPausable(pausable); }

  private:
    EventSource& sdl;
    VirtualPad& pad;
    CommandReader commands;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: rings_pad_game TRACE_FILE\n");
        return 2;
    }
    TraceWriter trace;
    std::string error;
    if (!trace.open(argv[1], error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    // Plugged in before the game starts, as a player's pad would be.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        std::fprintf(stderr, "rings_pad_game: %s\n", SDL_GetError());
        return 1;
    }
    int exitCode = 1;
    {
        VirtualPad pad;
        if (!pad.plug()) {
            std::fprintf(stderr, "rings_pad_game: no virtual pad: %s\n", SDL_GetError());
            return 1;
        }
        SdlOptions options;
        options.windowed = true;
        options.scale = 1;
        const std::unique_ptr<Backend> sdl = createSdlBackend(options);
        Platform platform = sdl->services();
        PadDrivenEvents events(*platform.events, pad);
        platform.events = &events;
        RunRequest request;
        request.trace = &trace;
        exitCode = runGame(platform, request);
        pad.unplug(); // before the backend shuts SDL down
    }
    return exitCode; // the run has closed the trace
}
