// The page's game: the shell started over the browser backend, then run one frame slot at a
// time from the page's timer (web/page.js), never blocking.
#include <emscripten.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/best_scores.h"
#include "app/data_paths.h"
#include "app/game_run.h"
#include "app/proof.h"
#include "app/proof_keeper.h"
#include "app/recorder.h"
#include "app/scene.h"
#include "app/script.h"
#include "app/shell.h"
#include "game/game_scene.h"
#include "platform/core/display.h"
#include "platform/sound/sound_events.h"
#include "platform/web/web_audio.h"
#include "platform/web/web_backend.h"
#include "scenes/result_scene.h"
#include "scenes/select_scene.h"
#include "scenes/title_scene.h"

// clang-format off
EM_JS(void, webStoreScores, (const uint8_t* bytes, int size), {
    Module.page.storeScores(HEAPU8.slice(bytes, bytes + size));
});
EM_JS(void, webStoreProof, (int stage, double best, double frames, const char* script,
                            const uint8_t* table, int tableSize), {
    Module.page.storeProof(stage, best, frames, UTF8ToString(script),
                           HEAPU8.slice(table, table + tableSize));
});
// clang-format on

namespace {

// What a slot did, as web/page.js reads it.
constexpr int SlotIdle = 0;
constexpr int SlotFrame = 1;
constexpr int SlotEnded = 2;
// A slot handles the messages that came in since the last one, then at most one frame.
constexpr int MaxPassesPerSlot = 64;

// Every game played is recorded as `--record` writes it, so that a run on the page replays
// anywhere (window.ringsRecording in web/page.js reads it).
constexpr const char* RecordingPath = "/rings/recording.txt";

// The page keeps each new best's proof beside the best scores, in the browser's storage.
class PageProofs final : public ProofStore {
  public:
    bool keep(const Proof& proof) override {
        webStoreProof(proof.stage, proof.best, static_cast<double>(proof.frames),
                      proof.script.c_str(), proof.table.data(),
                      static_cast<int>(proof.table.size())); // a table is 80 to 160 bytes
        return true;
    }
};

// The player's game, recorded and keeping proofs, or a run being watched: a recording played in
// real time in a directory of its own, which records nothing, keeps no proof and leaves the
// page's stored scores alone.
struct LiveGame {
    LiveGame(bool watching, InputScript watched)
        : watching(watching), script(std::move(watched)), run(backend.services(), request()) {}
    RunRequest request() {
        RunRequest made;
        if (watching) {
            made.script = &script;
        } else {
            made.proofs = &proofs;
            made.recorder = &recorder;
        }
        return made;
    }
    WebBackend backend;
    PageProofs proofStore;
    ProofKeeper proofs{proofStore};
    Recorder recorder;
    bool watching;
    InputScript script;
    GameRun run;
    uint32_t storedScores[BestScoreCount] = {};
};
std::unique_ptr<LiveGame> live;
std::unique_ptr<WebAudio> audio; // from the first key press on, across games

void readScores(uint32_t (&scores)[BestScoreCount]) {
    for (int s = 0; s < BestScoreCount; ++s) {
        scores[s] = selectScene->bestScores[s];
    }
}

// A page has no reliable exit, so the table is kept in the browser whenever it changes.
void keepScoresIfChanged() {
    if (selectScene == nullptr || live->watching) {
        return;
    }
    uint32_t scores[BestScoreCount];
    readScores(scores);
    bool changed = false;
    for (int s = 0; s < BestScoreCount; ++s) {
        changed = changed || scores[s] != live->storedScores[s];
        live->storedScores[s] = scores[s];
    }
    if (changed) {
        const std::vector<uint8_t> bytes = encodeBestScores(scores);
        webStoreScores(bytes.data(), static_cast<int>(bytes.size()));
    }
}

const char* sceneName(const Scene* scene) {
    if (scene == nullptr) {
        return "";
    }
    if (scene == titleScene) {
        return "title";
    }
    if (scene == selectScene) {
        return "select";
    }
    if (scene == gameScene) {
        return "game";
    }
    return scene == resultScene ? "result" : "";
}

// Brings the game up in the working directory `directory` (bitmaps and pref.dat) with the clock
// reading `clock`; false if it cannot start.
int startLive(uint32_t clock, const char* directory, std::unique_ptr<LiveGame> game) {
    ::umask(022); // Emscripten starts with 0777, which would leave saved files unreadable
    if (::chdir(directory) != 0) {
        return 0;
    }
    useDataPlaces(findDataPlaces(currentEnvironment())); // bmp/ here: the classic layout
    reportDataPlaces();
    setDrawingSkipped(false); // the player sees every frame
    live = std::move(game);
    std::string error;
    if (!live->watching && !live->recorder.open(RecordingPath, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        live.reset();
        return 0;
    }
    live->backend.setClock(clock);
    live->backend.onToggleMute(requestMuteToggle); // M reaches the sound with the next frame
    if (!startApplication(live->run.config())) {
        live.reset();
        return 0;
    }
    readScores(live->storedScores);
    return 1;
}

} // namespace

// The player's game in /rings, where the page copies its stored best scores.
extern "C" EMSCRIPTEN_KEEPALIVE int ringsStartGame(uint32_t clock) {
    if (live) {
        return 0;
    }
    return startLive(clock, "/rings", std::make_unique<LiveGame>(false, InputScript{}));
}

// A recording played as it was, in /watch (bitmaps, no pref.dat); its line on stderr and 0 when
// it is not a script.
extern "C" EMSCRIPTEN_KEEPALIVE int ringsStartWatch(uint32_t clock, const char* recording) {
    if (live) {
        return 0;
    }
    InputScript script;
    std::string error;
    if (!parseScript(recording, "recording", script, error)) {
        std::fprintf(stderr, "rings: %s\n", error.c_str());
        return 0;
    }
    return startLive(clock, "/watch", std::make_unique<LiveGame>(true, std::move(script)));
}

// Ends the game or the watched run at once (a watched run is played again from its start).
extern "C" EMSCRIPTEN_KEEPALIVE void ringsStopGame() {
    if (live) {
        finishApplication();
        live.reset();
    }
}

// Runs the passes of one frame slot whose time is `clock`.
extern "C" EMSCRIPTEN_KEEPALIVE int ringsRunSlot(uint32_t clock) {
    if (!live) {
        return SlotEnded;
    }
    live->backend.setClock(clock);
    int outcome = SlotIdle;
    for (int pass = 0; pass < MaxPassesPerSlot; ++pass) {
        const uint64_t frames = framesRun;
        const uint64_t messages = live->backend.messagesTaken();
        if (!runPass()) {
            keepScoresIfChanged();
            finishApplication();
            live.reset();
            return SlotEnded;
        }
        if (framesRun != frames) {
            outcome = SlotFrame;
            break;
        }
        if (live->backend.messagesTaken() == messages) {
            break; // no message waiting and no frame to run: the page is inactive
        }
    }
    keepScoresIfChanged();
    return outcome;
}

extern "C" EMSCRIPTEN_KEEPALIVE double ringsFrameCount() {
    return static_cast<double>(framesRun);
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* ringsSceneName() {
    return sceneName(currentScene);
}

// The page may play sound once the player has pressed a key: rate is its output's.
extern "C" EMSCRIPTEN_KEEPALIVE void ringsStartSound(int rate) {
    if (audio || rate <= 0) {
        return;
    }
    audio = std::make_unique<WebAudio>(rate);
    addSoundListener(audio.get());
}

// One clip rendered by the page's worker.
extern "C" EMSCRIPTEN_KEEPALIVE void ringsSetClip(int clip, const int16_t* samples, int count) {
    if (audio && clip >= 0 && clip < ClipCount && count >= 0) {
        audio->setClip(static_cast<Clip>(clip), samples, count);
    }
}
