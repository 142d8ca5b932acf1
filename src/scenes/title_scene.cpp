#include "scenes/title_scene.h"

#include "app/constants.h"
#include "app/pacing.h"
#include "app/random.h"
#include "app/trace_line.h"
#include "platform/core/input.h"
#include "platform/sound/sound_events.h"
#include "scenes/select_scene.h"

namespace {

// While the prompt is shown in each 30-frame phase.
constexpr int16_t PromptFrames = 15;
constexpr int PromptX = 162;
constexpr int PromptY = 380;

} // namespace

void TitleScene::enter() {
    phase = 0;
    backSurface = loadBitmap("bmp/back.bmp");
    ringSurface = loadBitmap("bmp/ring12.bmp");
    pressSurface = loadBitmap("bmp/press.bmp");
    phaseFrame = 0;
    for (int i = 0; i < TitleWordPointCount; ++i) {
        order[i] = static_cast<int16_t>(i); // 0..66 fits
    }
    shuffleOrder();
    raiseSound(SoundEvent::MenuMusic);
}

void TitleScene::leave() {
    releaseSurface(backSurface);
    releaseSurface(ringSurface);
    releaseSurface(pressSurface);
}

void TitleScene::frame() {
    pollInput();
    update();
    draw();
}

void TitleScene::update() {
    if (wasPressed(Fire)) {
        // The switch happens after this frame; the animation still runs and draws once more.
        selectScene->activate();
        raiseSound(SoundEvent::Confirm);
    }
    phaseFrame = static_cast<int16_t>(phaseFrame + 1); // at most 30
    if (phaseFrame == PhaseFrames) {
        phaseFrame = 0;
        // 0 -> 3 -> 1 -> 4 -> 2 -> 5 -> 6: each standing word is followed by a flight with a
        // fresh assignment of rings to starting points.
        switch (phase) {
        case 0:
        case 1:
        case 2:
            phase = static_cast<int16_t>(phase + 3);
            shuffleOrder();
            break;
        case 3:
        case 4:
            phase = static_cast<int16_t>(phase - 2);
            break;
        case 5:
            phase = 6;
            break;
        default:
            break;
        }
    }
}

void TitleScene::draw() {
    beginFrame();
    drawSprite(0, 0, backSurface, false);
    switch (phase) {
    case 0:
    case 2:
        drawWord(PlaceA);
        break;
    case 1:
        drawWord(PlaceB);
        break;
    case 3:
        drawWordFlight(PlaceA, PlaceB);
        break;
    case 4:
        drawWordFlight(PlaceB, PlaceA);
        break;
    case 5:
        drawWord(PlaceA);
        drawWordFlight(PlaceA, PlaceB);
        break;
    default:
        drawWord(PlaceA);
        drawWord(PlaceB);
        break;
    }
    drawPrompt();
    waitFrame(FrameMilliseconds);
    flipFrame();
}

void TitleScene::shuffleOrder() {
    // Each position swaps with any of the 67, visited or not: a deliberately simple shuffle whose
    // outcomes are not all equally likely. It goes on from the order the last shuffle left.
    for (int16_t& slot : order) {
        const int r = nextRandom() % TitleWordPointCount;
        const int16_t held = slot;
        slot = order[r];
        order[r] = held;
    }
}

void TitleScene::drawWord(WordPlace place) {
    for (const WordPoint& p : TitleWordPoints) {
        drawSprite(p.x + place.x, p.y + place.y, ringSurface, true);
    }
}

void TitleScene::drawWordFlight(WordPlace from, WordPlace to) {
    const int t = phaseFrame;
    for (int j = 0; j < TitleWordPointCount; ++j) {
        const WordPoint& start = TitleWordPoints[order[j]];
        const WordPoint& end = TitleWordPoints[j];
        const int sx = start.x + from.x;
        const int sy = start.y + from.y;
        const int ex = end.x + to.x;
        const int ey = end.y + to.y;
        // In int, not int16: (ex - sx) * t can exceed 16 bits. Division truncates toward zero,
        // so rings moving left or up lag toward their start just as the others do.
        const int x = sx + (ex - sx) * t / PhaseFrames;
        const int y = sy + (ey - sy) * t / PhaseFrames;
        drawSprite(x, y, ringSurface, true);
    }
}

void TitleScene::drawPrompt() {
    if (phaseFrame < PromptFrames) {
        drawSprite(PromptX, PromptY, pressSurface, true);
    }
}

static_assert(TitleWordPointCount + 3 <= static_cast<int>(traceline::MaxFields),
              "the title's order fits in a trace line");

const char* TitleScene::traceName() const {
    return "title";
}

void TitleScene::writeTraceFields(TraceLine& line) const {
    line.field("phase", phase);
    line.field("phaseFrame", phaseFrame);
    line.array("order", order);
}
