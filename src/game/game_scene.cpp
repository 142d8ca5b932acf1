// The game scene's lifecycle, its state machine and the order of one frame.
#include "game/game_scene.h"

#include "app/constants.h"
#include "app/pacing.h"
#include "app/trace_line.h"
#include "platform/core/input.h"
#include "platform/sound/sound_events.h"
#include "scenes/result_scene.h"
#include "scenes/select_scene.h"

namespace {

// Playfield bitmaps in load order, up to the debris piece; the rings follow.
constexpr const char* BackFile = "bmp/back.bmp";
constexpr const char* PlayerFile = "bmp/player.bmp";
constexpr const char* ShotFile = "bmp/shot.bmp";
constexpr const char* LifeFile = "bmp/count.bmp";
constexpr const char* DigitFile = "bmp/score.bmp";
constexpr const char* ComboFile = "bmp/combo.bmp";
constexpr const char* SecFile = "bmp/sec.bmp";
constexpr const char* ReadyFile = "bmp/ready.bmp";
constexpr const char* GoFile = "bmp/go.bmp";
constexpr const char* OverFile = "bmp/over.bmp";
constexpr const char* ClearFile = "bmp/clear.bmp";
constexpr const char* CrashFile = "bmp/crash.bmp";

} // namespace

// These are set before activate because enter does not reset them, though it runs the stage script
// and picks the music by stage.
void GameScene::startStage(int16_t newStage) {
    stage = newStage;
    stageFrame = 0;
    spawnDone = 0;
    activate();
}

void GameScene::enter() {
    backSurface = loadBitmap(BackFile);
    playerSurface = loadBitmap(PlayerFile);
    shotSurface = loadBitmap(ShotFile);
    lifeSurface = loadBitmap(LifeFile);
    digitSurface = loadBitmap(DigitFile);
    comboSurface = loadBitmap(ComboFile);
    secSurface = loadBitmap(SecFile);
    readySurface = loadBitmap(ReadyFile);
    goSurface = loadBitmap(GoFile);
    overSurface = loadBitmap(OverFile);
    clearSurface = loadBitmap(ClearFile);
    crashSurface = loadBitmap(CrashFile);
    // The order must match ringBitmapFiles, since ringSprite holds indexes into this array: type 0
    // with size 2 gives index 0, which is ring12.
    for (int i = 0; i < RingSurfaceCount; ++i) {
        ringSurfaces[i] = loadBitmap(ringBitmapFiles[i]);
    }

    resetPlayer();
    resetShots();
    // The ring table has to be emptied before the script runs, or the opening rings would be wiped
    // out again.
    resetRings();
    // Frame 0 of the script: the stage's opening rings stand still during Ready.
    runStageScript();
    state = Ready;
    stateTimer = 0;
    raiseSound(SoundEvent::PlayMusic, stage);
    raiseSound(SoundEvent::Ready);
}

// Mirrors enter: a bitmap loaded there needs its release here.
void GameScene::leave() {
    releaseSurface(backSurface);
    releaseSurface(playerSurface);
    releaseSurface(shotSurface);
    releaseSurface(lifeSurface);
    releaseSurface(digitSurface);
    releaseSurface(comboSurface);
    releaseSurface(secSurface);
    for (Surface surface : ringSurfaces) {
        releaseSurface(surface);
    }
    releaseSurface(readySurface);
    releaseSurface(goSurface);
    releaseSurface(overSurface);
    releaseSurface(clearSurface);
    releaseSurface(crashSurface);
}

void GameScene::frame() {
    // Input comes first so that this frame's movement uses it. The wait sits inside draw, so one
    // call of frame also paces the game.
    pollInput();
    update();
    draw();
}

// The attempt is dropped; nothing of it is recorded.
void GameScene::onEscape() {
    selectScene->activate();
}

void GameScene::update() {
    // Crash is absent because updateCrash advances the same stateTimer itself; counting here too
    // would halve its length.
    if (state == Ready || state == Over || state == Clear) {
        // Stops at 56: the scene switches away, or Ready turns into Play.
        stateTimer = static_cast<int16_t>(stateTimer + 1);
        // At 29 the sound starts on the very frame in which drawReadyBanner changes to the "go"
        // picture.
        if (state == Ready && stateTimer == LastReadyFrame + 1) {
            raiseSound(SoundEvent::Go);
        }
        if (stateTimer == StateFrames) {
            if (state == Ready) {
                state = Play; // and the game runs in this very update
            } else if (state == Clear) {
                resultScene->showResult(stage, score, maxCombo, stageFrame);
            } else {
                selectScene->activate();
            }
        }
    }
    // Ready, Over and Clear end here, so neither the script nor the rings and shots advance and
    // draw shows a frozen field. The 56th update of Ready has already become Play and passes.
    if (state != Play && state != Crash) {
        return;
    }

    // The script also runs during a crash, so the stage does not pause while the debris flies.
    runStageScript();
    if (state == Play) {
        controlPlayer();
    } else {
        updateCrash();
    }
    // Whatever the crash wait just decided, this frame's motion and hits still happen.
    moveShots();
    moveRings();
    // Shots and rings have both moved by now, so hits are judged at the new positions.
    collideShots();
    updateScore();
    // respawn sets 90, and Ready does not count it down. The next 90 updates that get here skip
    // the ship test, the last of them reaching 0, and collideShip runs from the 91st on. The test
    // for Play keeps a ship that is already crashing from being hit again and losing another life.
    if (invincibleTimer > 0) {
        invincibleTimer = static_cast<int16_t>(invincibleTimer - 1); // 90 at most, never below 0
    } else if (state == Play) {
        collideShip();
    }
    // Rings of types 3 and 4 do not count, so they may still be on screen. spawnDone keeps a
    // moment without targets from ending the stage early, and lives keeps the loss of the last
    // ship from becoming a clear. With ships left, a crash in progress can turn straight into
    // Clear.
    if (targetCount == 0 && spawnDone != 0 && lives != 0) {
        state = Clear;
        stateTimer = 0;
        raiseSound(SoundEvent::StageClear);
    }
}

void GameScene::draw() {
    beginFrame();
    // Later sprites cover earlier ones, so the background goes first and the banners last.
    drawSprite(0, 0, backSurface, false);
    if (state == Crash) {
        // Over draws neither debris nor ship, as no ship is left by then.
        drawDebris();
    } else if (state != Over) {
        drawShip();
    }
    drawShots();
    drawRings();
    drawLives();
    drawScore();
    drawCombo();
    drawTime();
    if (state == Ready) {
        drawReadyBanner();
    } else if (state == Clear) {
        drawClearBanner();
    } else if (state == Over) {
        drawOverBanner();
    }
    waitFrame(FrameMilliseconds);
    flipFrame();
}

namespace {

void addGameState(TraceLine& line, int16_t state) {
    static constexpr std::string_view names[] = {"Ready", "Play", "Crash", "Over", "Clear"};
    // names is indexed by the state's value, so its order must follow GameState; the range test
    // keeps the index inside the array.
    if (state >= Ready && state <= Clear) {
        line.text("state", names[state]);
    } else {
        line.field("state", state); // not a state at all; shown as it is rather than hidden
    }
}

} // namespace

const char* GameScene::traceName() const {
    return "game";
}

void GameScene::writeTraceFields(TraceLine& line) const {
    line.field("stage", stage);
    addGameState(line, state);
    line.field("stateTimer", stateTimer);
    line.field("score", score);
    line.field("shownScore", shownScore);
    line.field("combo", combo);
    line.field("maxCombo", maxCombo);
    line.field("comboTimer", comboTimer);
    line.field("stageFrame", stageFrame);
    line.field("spawnDone", spawnDone);
    line.field("lives", lives);
    line.field("playerX", playerX);
    line.field("playerY", playerY);
    line.field("invincibleTimer", invincibleTimer);
    line.field("fireCooldown", fireCooldown);
    line.field("shotCount", shotCount);
    line.field("ringCount", ringCount);
    line.field("targetCount", targetCount);

    // Free slots are skipped, so each entry carries its slot number. With slots 0 and 3 in use the
    // list reads [[0,x,y],[3,x,y]], and with none in use it is [].
    line.key("shots");
    line.put('[');
    bool first = true;
    for (int slot = 0; slot < ShotSlots; ++slot) {
        if (shotX[slot] == FreeShot) {
            continue;
        }
        line.put(first ? "[" : ",[");
        first = false;
        line.number(slot);
        line.put(',');
        line.number(shotX[slot]);
        line.put(',');
        line.number(shotY[slot]);
        line.put(']');
    }
    line.put(']');

    line.key("rings");
    line.put('[');
    // The rings open a new list, whose first entry again takes no comma.
    first = true;
    for (int slot = 0; slot < RingSlots; ++slot) {
        if (ringSize[slot] == FreeRing) {
            continue;
        }
        line.put(first ? "[" : ",[");
        first = false;
        // Each ring becomes seven numbers: its slot, then these six in this order.
        const int16_t values[] = {ringX[slot],  ringY[slot],    ringVX[slot],
                                  ringVY[slot], ringSize[slot], ringType[slot]};
        line.number(slot);
        for (int16_t value : values) {
            line.put(',');
            line.number(value);
        }
        line.put(']');
    }
    line.put(']');
}
