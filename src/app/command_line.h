// One command line, carried out the same way by the program and by the page's replay: the
// options, the data places, the files of the run checked before any is touched, the sound log,
// then the run on the backend the host makes.
#pragma once

#include <memory>

#include "app/options.h"
#include "platform/core/backend.h"
#include "platform/sound/sound_events.h"

// What the host adds to a run.
struct CommandHost {
    // A host without a window (the page) refuses a command that is not headless.
    bool headlessOnly = false;
    // The backend for the options; called once the command line has been checked.
    std::unique_ptr<Backend> (*makeBackend)(const Options& options) = nullptr;
    // The sound a run with a window plays, or null; it stops before the backend goes.
    std::unique_ptr<SoundListener> (*openAudio)(const Options& options) = nullptr;
    // --submit, which sends a kept proof instead of running; a host without it refuses one.
    int (*submit)(const Options& options) = nullptr;
};

// Returns the exit code: 0, 1 when the run cannot start, 2 for a bad command line or script
// (nothing touched), 3 when an output could not be written.
int runCommandLine(int argc, const char* const* argv, const CommandHost& host);
