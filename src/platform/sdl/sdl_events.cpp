#include "platform/sdl/sdl_events.h"

#include <cstdio>

#include "platform/sdl/sdl_display_loss.h"
#include "platform/sdl/sdl_screen.h"

SystemEvent SdlEvents::windowEvent(const SDL_WindowEvent& e) {
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
        if (closeReported) {
            return SystemEvent::Other;
        }
        closeReported = true;
        return SystemEvent::CloseRequested;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_RESTORED:
        if (screen.hasFocus()) {
            everActivated = true;
            pause.setFocused(true);
            return SystemEvent::Activated;
        }
        return SystemEvent::Other;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // While no frames run, the last picture is placed for the new size at once.
        screen.presenter().presentAgain();
        return SystemEvent::Other;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
        screen.presenter().markExposed();
        screen.presenter().presentAgain();
        // Showing a window activates it. Without a window manager no focus event may ever
        // come, so the first showing counts; after that only real focus does.
        if (!everActivated || screen.hasFocus()) {
            everActivated = true;
            pause.setFocused(true);
            return SystemEvent::Activated;
        }
        return SystemEvent::Other;
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        pause.setFocused(false);
        return SystemEvent::Deactivated;
    default:
        return SystemEvent::Other;
    }
}

SystemEvent SdlEvents::playerCommand(PlayerCommand command) {
    switch (command) {
    case PlayerCommand::EscapeReleased:
        return SystemEvent::EscapeReleased;
    case PlayerCommand::TogglePause:
        pause.togglePause();
        return pause.changed() ? reportActivity() : SystemEvent::Other;
    case PlayerCommand::ToggleMute:
        if (toggleMute) {
            toggleMute();
        }
        return SystemEvent::Other;
    case PlayerCommand::None:
        return SystemEvent::Other;
    }
    return SystemEvent::Other;
}

void SdlEvents::deviceEvent(const SDL_Event& e) {
    // Controllers come as joysticks too; these two events cover every device.
    if (e.type == SDL_JOYDEVICEADDED) {
        devices.deviceAdded(e.jdevice.which);
    } else if (e.type == SDL_JOYDEVICEREMOVED) {
        devices.deviceRemoved(e.jdevice.which);
    }
}

SystemEvent SdlEvents::reportActivity() {
    return reportFramesRunning(pause, [this](Card card) { screen.presenter().setCard(card); });
}

bool SdlEvents::nextEvent(SystemEvent& event) {
    // The display is gone: the run ends as if the window were closed, saving and writing all.
    if (displayLost() && !lossReported) {
        lossReported = true;
        closeReported = true;
        std::fprintf(stderr, "rings: the display went away; the game ends here\n");
        event = SystemEvent::CloseRequested;
        return true;
    }
    // Focus and pause come and go in any order; the shell hears whenever frames stop or resume,
    // in the pass of the event that made them (a pause that ends with its scene has none).
    if (pause.changed()) {
        event = reportActivity();
        return true;
    }
    SDL_Event e;
    if (SDL_PollEvent(&e) == 0) {
        return false;
    }
    event = playerCommand(commandOf(e));
    switch (e.type) {
    case SDL_QUIT:
        // SDL follows the last window's close with a quit; the shell hears of it once.
        if (!closeReported) {
            closeReported = true;
            event = SystemEvent::CloseRequested;
        }
        break;
    case SDL_WINDOWEVENT:
        event = windowEvent(e.window);
        if (event == SystemEvent::Activated || event == SystemEvent::Deactivated) {
            event = reportActivity();
        }
        break;
    case SDL_KEYDOWN:
        if (e.key.repeat == 0 &&
            (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) &&
            (e.key.keysym.mod & KMOD_ALT) != 0) {
            screen.toggleFullScreen();
        }
        break;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
        deviceEvent(e);
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        screen.presenter().markLost();
        break;
    default:
        break;
    }
    return true;
}
