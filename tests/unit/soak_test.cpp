// A long headless soak of random play through every scene and stage, checking after every frame
// that the tables agree with their counters and that nothing leaves its range.
// RINGS_SOAK_FRAMES sets the length (CI runs a reduced soak; 1000000 for the full one).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/proof.h"
#include "app/proof_files.h"
#include "app/proof_keeper.h"
#include "app/scene.h"
#include "app/script.h"
#include "app/shell.h"
#include "game/game_scene.h"
#include "platform/core/display.h"
#include "platform/core/headless_backend.h"
#include "proof_replay_support.h"
#include "scenes/result_scene.h"
#include "scenes/select_scene.h"
#include "scenes/title_scene.h"
#include "whole_run_support.h"

namespace {

// A generator of its own, so the soak's input does not disturb the game's draws.
struct SoakRandom {
    uint64_t state;
    uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
    uint32_t below(uint32_t n) { return next() % n; }
};

// Play that a restless player might produce: fire held most of the time, weaving, menu presses,
// now and then an Escape (which ends a run from the menus).
std::string randomScript(SoakRandom& random, uint32_t frames) {
    std::ostringstream script;
    script << "seed " << random.next() << "\n";
    uint32_t written = 0;
    while (written < frames) {
        const uint32_t kind = random.below(100);
        if (kind < 1) {
            script << "esc\n";
            continue;
        }
        std::string word;
        if (kind < 10) {
            word = "F"; // a fresh press to get through the menus
        } else if (kind < 15) {
            word = "-";
        } else {
            const char* letters = "LRUD";
            for (int b = 0; b < 4; ++b) {
                if (random.below(4) == 0) {
                    word += letters[b];
                }
            }
            if (random.below(10) < 8) {
                word += 'F';
            }
            if (word.empty()) {
                word = "-";
            }
        }
        const uint32_t count = 1 + random.below(kind < 10 ? 2 : 40);
        script << word << " x" << count << "\n";
        script << "- x1\n"; // a release, so the next press counts
        written += count + 1;
    }
    return script.str();
}

// Keeps every proof on disk as the program does, and a copy of each for the replays.
class KeptProofs final : public ProofStore {
  public:
    bool keep(const Proof& proof) override {
        all.push_back(proof);
        return files.keep(proof);
    }
    ProofFiles files;
    std::vector<Proof> all;
};

// A stage's best as the table showed it when it rose.
struct Rise {
    int stage;
    uint32_t best;
    bool operator==(const Rise&) const = default;
};

class InvariantChecker final : public FrameObserver {
  public:
    void runStarted(uint32_t) override { firstFrame = true; }
    void frameRan(uint64_t frame, const Scene* scene) override {
        ++frames;
        noteRises();
        checkSurfaces(*scene, frame);
        if (scene == gameScene) {
            checkGame(*gameScene, frame);
            ++gameFrames;
        } else if (scene == selectScene) {
            const SelectScene& s = *selectScene;
            expectIn(s.cursor, 0, 19, "cursor", frame);
            expectIn(s.orbitPhase, 0, 29, "select orbitPhase", frame);
            expectIn(s.highlightX, -2, 514, "highlightX", frame);
            expectIn(s.highlightY, 78, 382, "highlightY", frame);
            if (s.highlightVX % 2 != 0 || s.highlightVY % 2 != 0) {
                fail("odd highlight velocity", frame);
            }
        } else if (scene == titleScene) {
            const TitleScene& t = *titleScene;
            expectIn(t.phase, 0, 6, "phase", frame);
            expectIn(t.phaseFrame, 0, 29, "phaseFrame", frame);
            bool seen[TitleWordPointCount] = {};
            for (int16_t j : t.order) {
                if (j < 0 || j >= TitleWordPointCount || seen[j]) {
                    fail("order is not a permutation", frame);
                    break;
                }
                seen[j] = true;
            }
        } else if (scene == resultScene) {
            const ResultScene& r = *resultScene;
            expectIn(r.step, 0, 6, "step", frame);
            expectIn(r.orbitPhase, 0, 29, "result orbitPhase", frame);
            for (int row = 0; row < ResultRowCount; ++row) {
                if (r.shownValues[row] > r.finalValues[row]) {
                    fail("a shown value passed its final value", frame);
                }
            }
            ++resultFrames;
        }
    }

    void noteRises() {
        for (int stage = 0; stage < StageCount; ++stage) {
            const uint32_t best = selectScene->bestScores[stage];
            if (!firstFrame && best > table[stage]) {
                rises.push_back(Rise{stage, best});
            }
            table[stage] = best;
        }
        firstFrame = false;
    }

    void checkGame(const GameScene& g, uint64_t frame) {
        expectIn(g.state, Ready, Clear, "state", frame);
        expectIn(g.stage, 0, 19, "stage", frame);
        expectIn(g.lives, 0, 3, "lives", frame);
        expectIn(g.playerX, 20, 620, "playerX", frame);
        expectIn(g.playerY, 20, 460, "playerY", frame);
        expectIn(g.invincibleTimer, 0, 90, "invincibleTimer", frame);
        expectIn(g.fireCooldown, 0, 5, "fireCooldown", frame);
        expectIn(g.stateTimer, 0, StateFrames, "stateTimer", frame);
        expectIn(g.comboTimer, 0, ComboFrames, "comboTimer", frame);
        expectIn(g.combo, 0, g.maxCombo, "combo", frame);
        expectIn(g.shotCursor, 0, ShotSlots - 1, "shotCursor", frame);
        expectIn(g.ringCursor, 0, RingSlots - 1, "ringCursor", frame);
        int shots = 0;
        for (int i = 0; i < ShotSlots; ++i) {
            if (g.shotX[i] != FreeShot) {
                ++shots;
                expectIn(g.shotX[i], 20 + 24, 620, "shotX", frame);
                expectIn(g.shotY[i], 20, 460, "shotY", frame);
            }
        }
        int rings = 0, targets = 0;
        for (int i = 0; i < RingSlots; ++i) {
            if (g.ringSize[i] == FreeRing) {
                continue;
            }
            ++rings;
            targets += countsTowardClear(g.ringType[i]) ? 1 : 0;
            expectIn(g.ringSize[i], 1, 5, "ringSize", frame);
            expectIn(g.ringType[i], 0, 5, "ringType", frame);
            expectIn(g.ringVX[i], -6, 6, "ringVX", frame);
            expectIn(g.ringVY[i], -2, 2, "ringVY", frame);
            // Rings fly in from at most a screen beyond the edges and wrap at the sides.
            expectIn(g.ringX[i], -640, 1300, "ringX", frame);
            expectIn(g.ringY[i], -200, 700, "ringY", frame);
        }
        if (shots != g.shotCount) {
            fail("shotCount disagrees with the table", frame);
        }
        if (rings != g.ringCount) {
            fail("ringCount disagrees with the table", frame);
        }
        if (targets != g.targetCount) {
            fail("targetCount disagrees with the table", frame);
        }
        if (g.state == Clear) {
            sawClear = true;
        }
        if (g.state == Over) {
            sawOver = true;
        }
        stagesPlayed[g.stage] = true;
    }

    // Every frame of a scene, in every run, finds as many surfaces live as its first did: a
    // leave that forgot one raises the count of every frame after it.
    void checkSurfaces(const Scene& scene, uint64_t frame) {
        const auto [held, first] = surfacesOf.try_emplace(scene.traceName(), liveSurfaceCount());
        if (!first && held->second != liveSurfaceCount()) {
            fail(std::string(scene.traceName()) + " frame with " +
                     std::to_string(liveSurfaceCount()) + " surfaces live, not " +
                     std::to_string(held->second),
                 frame);
        }
    }
    void expectIn(int value, int low, int high, const char* what, uint64_t frame) {
        if (value < low || value > high) {
            fail(std::string(what) + " = " + std::to_string(value), frame);
        }
    }
    void fail(const std::string& what, uint64_t frame) {
        if (++findings <= 10) {
            ADD_FAILURE() << "frame " << frame << " of run " << run << ": " << what;
        }
    }

    uint64_t frames = 0, gameFrames = 0, resultFrames = 0;
    int findings = 0;
    int run = 0;
    bool sawClear = false, sawOver = false;
    bool stagesPlayed[20] = {};
    std::vector<Rise> rises;
    uint32_t table[StageCount] = {};
    bool firstFrame = true;
    std::map<std::string, int> surfacesOf; // by the scene's trace name
};

} // namespace

TEST(Soak, RandomPlayKeepsEveryTableConsistent) {
    const char* requested = std::getenv("RINGS_SOAK_FRAMES");
    const uint64_t total = requested != nullptr ? std::strtoull(requested, nullptr, 10) : 150000;

    const wholerun::RunDirectory directory("soak");

    SoakRandom random{20261218};
    InvariantChecker checker;
    KeptProofs kept;
    while (checker.frames < total && checker.findings == 0) {
        InputScript script;
        std::string error;
        ASSERT_TRUE(parseScript(randomScript(random, 20000), "soak", script, error)) << error;
        ProofKeeper proofs(kept);
        RunRequest request;
        request.hasSeed = true;
        request.seed = script.seed;
        request.script = &script;
        request.proofs = &proofs;
        request.observers.push_back(&checker);
        ASSERT_EQ(runHeadlessGame(request), 0);
        ++checker.run;
    }

    // Every new best kept a proof, and each one replays from its table to that best.
    std::vector<Rise> proven;
    for (const Proof& proof : kept.all) {
        proven.push_back(Rise{proof.stage, proof.best});
        const wholerun::ProofReplay replay =
            wholerun::replayProof(proof.script, proof.table, proof.stage);
        EXPECT_EQ(replay.exitCode, 0);
        EXPECT_EQ(replay.best, static_cast<int64_t>(proof.best)) << "stage " << proof.stage;
        EXPECT_EQ(replay.frames, proof.frames) << "stage " << proof.stage;
    }
    EXPECT_TRUE(proven == checker.rises)
        << proven.size() << " proofs for " << checker.rises.size() << " new bests";
    EXPECT_FALSE(proven.empty()) << "the soak set no best score";
    // On disk, the last proof of each stage, and it replays the same way.
    EXPECT_EQ(wholerun::checkKeptProofs(checker.table).size(), [&] {
        std::vector<bool> seen(StageCount);
        for (const Rise& rise : proven) {
            seen[rise.stage] = true;
        }
        return static_cast<size_t>(std::count(seen.begin(), seen.end(), true));
    }());

    EXPECT_EQ(checker.findings, 0);
    EXPECT_GT(checker.gameFrames, checker.frames / 4) << "the soak hardly played";
    int stages = 0;
    for (bool played : checker.stagesPlayed) {
        stages += played ? 1 : 0;
    }
    std::printf("soak: %llu frames in %d runs, %llu in stages (%d of 20 played), %llu of tallies,"
                " clear %s, game over %s, %zu proofs replayed\n",
                static_cast<unsigned long long>(checker.frames), checker.run,
                static_cast<unsigned long long>(checker.gameFrames), stages,
                static_cast<unsigned long long>(checker.resultFrames),
                checker.sawClear ? "seen" : "not seen", checker.sawOver ? "seen" : "not seen",
                kept.all.size());
}
