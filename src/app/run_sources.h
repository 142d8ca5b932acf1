// Sources that wrap the platform's own: a script in place of the player, and the recorder
// listening to what the game is given. The shell sees only an EventSource and an InputSource.
#pragma once

#include "platform/core/backend.h"

class InputLog;
class ScriptPlayer;

// The script's Escape and close messages, in their place in the script, then the window's own
// messages; the window's Escape is a key like the others while a script plays. When the script
// has no frame left, the window is closed as the system would close it.
class ScriptEvents final : public EventSource {
  public:
    ScriptEvents(ScriptPlayer& script, EventSource& inner) : script(script), inner(inner) {}
    bool nextEvent(SystemEvent& event) override;
    void setPausable(bool pausable) override { inner.setPausable(pausable); }

  private:
    ScriptPlayer& script;
    EventSource& inner;
    bool endReported = false;
};

// Passes every message on and tells a log of each Escape release the game is given.
class RecordingEvents final : public EventSource {
  public:
    RecordingEvents(EventSource& inner, InputLog& log) : inner(inner), log(log) {}
    bool nextEvent(SystemEvent& event) override;
    void setPausable(bool pausable) override { inner.setPausable(pausable); }

  private:
    EventSource& inner;
    InputLog& log;
};
