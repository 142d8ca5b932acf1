// How signals end a run: always through the normal exit, so the best scores are saved.
#pragma once

// SIGPIPE is ignored, so a write to a closed pipe fails and is reported like any other failed
// write. SIGHUP (the terminal going away) ends the run as SIGTERM does. With `requestClose`, SIGINT
// and SIGTERM call it (a run without SDL); without, they are left to SDL, which turns them into
// a quit.
void installStopSignals(void (*requestClose)(int));

// Only SIGPIPE, for the start, before the kind of run is known.
void ignoreBrokenPipes();
