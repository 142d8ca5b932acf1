/*
 * Builds one run by stacking layers on the platform, then hands the finished configuration to
 * runApplication. A script replaces the input first, so the recorder and then the proof log wrap,
 * and hear, what it supplies. Observers are added in a fixed order, the request's own last.
 */
#include "app/game_run.h"

#include "app/proof_keeper.h"
#include "app/recorder.h"
#include "platform/core/headless_backend.h"

// Wraps whatever the configuration points to now, so a second call wraps the first. The
// configuration keeps plain pointers to these wrappers, so they live in the GameRun, which cannot
// be copied.
void GameRun::wrapFor(InputLog& log, LogWrappers& wrappers) {
    wrappers.source.emplace(*shellConfig.platform.input, log);
    wrappers.events.emplace(*shellConfig.platform.events, log);
    shellConfig.platform.input = &*wrappers.source;
    shellConfig.platform.events = &*wrappers.events;
}

GameRun::GameRun(const Platform& platform, const RunRequest& request) {
    shellConfig.platform = platform;
    const InputScript* script = request.script;
    shellConfig.hasSeed = request.hasSeed || (script != nullptr && script->hasSeed);
    // The request's seed wins: 7 there and 3 in the script gives 7.
    shellConfig.seed = request.hasSeed ? request.seed : script != nullptr ? script->seed : 0;
    if (script != nullptr) {
        player.emplace(*script);
        scriptEvents.emplace(*player, *platform.events);
        shellConfig.platform.input = &*player;
        shellConfig.platform.events = &*scriptEvents;
    }
    std::vector<FrameObserver*>& observers = shellConfig.observers;
    if (request.recorder != nullptr) {
        wrapFor(*request.recorder, recording);
        recorderObserver.emplace(*request.recorder);
        observers.push_back(&*recorderObserver);
    }
    if (request.proofs != nullptr) {
        wrapFor(request.proofs->log(), proofRecording);
        observers.push_back(request.proofs);
    }
    observers.push_back(&firstFrameReport);
    if (request.trace != nullptr) {
        traceObserver.emplace(*request.trace);
        observers.push_back(&*traceObserver);
    }
    if (request.snapshots != nullptr) {
        snapshotObserver.emplace(*request.snapshots);
        observers.push_back(&*snapshotObserver);
    }
    observers.insert(observers.end(), request.observers.begin(), request.observers.end());
}

int runGame(const Platform& platform, const RunRequest& request) {
    GameRun run(platform, request);
    return runApplication(run.config());
}

int runHeadlessGame(const RunRequest& request) {
    HeadlessBackend backend;
    return runGame(backend.services(), request);
}
