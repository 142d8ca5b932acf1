/*
 * Wraps event sources so that a script can drive a run and a log can follow it.
 */
#include "app/run_sources.h"

#include "app/input_log.h"
#include "app/script.h"

bool ScriptEvents::nextEvent(SystemEvent& event) {
    ScriptItemKind kind{};
    if (script.takeMessage(kind)) {
        event = kind == ScriptItemKind::Escape ? SystemEvent::EscapeReleased
                                               : SystemEvent::CloseRequested;
        return true;
    }
    if (inner.nextEvent(event)) {
        // The player's own Escape must not disturb the script, so it is passed on as an ordinary
        // event.
        if (event == SystemEvent::EscapeReleased) {
            event = SystemEvent::Other;
        }
        return true;
    }
    if (!script.hasFrame() && !endReported) {
        // Without this flag every later call would report another close and never return false.
        endReported = true;
        event = SystemEvent::CloseRequested;
        return true;
    }
    return false;
}

bool RecordingEvents::nextEvent(SystemEvent& event) {
    if (!inner.nextEvent(event)) {
        return false;
    }
    if (event == SystemEvent::EscapeReleased) {
        log.recordEscape();
    }
    return true;
}
