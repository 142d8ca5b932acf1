#include "app/trace.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/random.h"
#include "app/scene.h"
#include "game/game_scene.h"
#include "game/title_word.h"
#include "scenes/result_scene.h"
#include "scenes/select_scene.h"
#include "scenes/title_scene.h"

namespace {

// The longest line, from the longest piece of each kind. A number is at most 20 characters (a
// uint64_t's digits, or an int64_t's sign and 19 digits), an int16_t at most 6. A field is
// ,"key":number with a key of at most MaxKeyChars; an element of an array counts as a field too,
// and no scene writes more than MaxFields of them besides its slots. The slots are the game's
// shots ,[slot,x,y] and rings ,[slot,x,y,vx,vy,size,type], all live at once.
constexpr size_t NumberChars = 20;
constexpr size_t Int16Chars = 6;
constexpr size_t MaxKeyChars = 24;
constexpr size_t FieldChars = 5 + MaxKeyChars + NumberChars;
constexpr size_t MaxFields = 96;
constexpr size_t ShotChars = 3 + 3 * Int16Chars + 2;
constexpr size_t RingChars = 3 + 7 * Int16Chars + 6;
constexpr size_t MaxTraceLine =
    2 + MaxFields * FieldChars + ShotSlots * ShotChars + RingSlots * RingChars;
static_assert(TitleWordPointCount + 3 <= static_cast<int>(MaxFields), "the title's order fits");
// The writer's buffer goes to the file once it holds this much, so it never outgrows its reserve.
constexpr size_t TraceWriteAt = size_t{128} << 10;
constexpr size_t TraceReserve = TraceWriteAt + MaxTraceLine + 1;

// A line is built in place at the end of the output string, which first grows by MaxTraceLine.
// Every write is checked against that end: a line that would outgrow it stops the program
// rather than write past the buffer, which the bound above rules out.
class LineBuilder {
  public:
    explicit LineBuilder(std::string& out) : out(out) {
        const size_t start = out.size();
        out.resize(start + MaxTraceLine);
        at = out.data() + start;
        end = at + MaxTraceLine;
    }
    LineBuilder(const LineBuilder&) = delete;
    LineBuilder& operator=(const LineBuilder&) = delete;
    ~LineBuilder() { out.resize(static_cast<size_t>(at - out.data())); }

    void put(char c) {
        room(1);
        *at++ = c;
    }
    void put(std::string_view text) {
        room(text.size());
        std::memcpy(at, text.data(), text.size());
        at += text.size();
    }
    void key(std::string_view name) {
        put(",\"");
        put(name);
        put("\":");
    }
    template <typename Int> void number(Int value) {
        static_assert(sizeof(Int) <= 8, "at most 20 characters");
        room(NumberChars);
        at = std::to_chars(at, end, value).ptr;
    }
    template <typename Int> void field(std::string_view name, Int value) {
        key(name);
        number(value);
    }
    void text(std::string_view name, std::string_view value) {
        key(name);
        put('"');
        put(value);
        put('"');
    }
    template <typename Int, size_t N> void array(std::string_view name, const Int (&values)[N]) {
        key(name);
        put('[');
        for (size_t i = 0; i < N; ++i) {
            if (i != 0) {
                put(',');
            }
            number(values[i]);
        }
        put(']');
    }

  private:
    void room(size_t size) {
        if (static_cast<size_t>(end - at) < size) {
            std::fputs("rings: a trace line outgrew its buffer\n", stderr);
            std::abort();
        }
    }
    std::string& out;
    char* at;
    char* end;
};

void addTitle(LineBuilder& line, const TitleScene& title) {
    line.field("phase", title.phase);
    line.field("phaseFrame", title.phaseFrame);
    line.array("order", title.order);
}

void addSelect(LineBuilder& line, const SelectScene& select) {
    line.field("cursor", select.cursor);
    line.field("highlightX", select.highlightX);
    line.field("highlightY", select.highlightY);
    line.field("highlightVX", select.highlightVX);
    line.field("highlightVY", select.highlightVY);
    line.field("orbitPhase", select.orbitPhase);
    line.array("bestScores", select.bestScores);
}

void addGameState(LineBuilder& line, int16_t state) {
    static constexpr std::string_view names[] = {"Ready", "Play", "Crash", "Over", "Clear"};
    if (state >= Ready && state <= Clear) {
        line.text("state", names[state]);
    } else {
        line.field("state", state); // not a state at all; shown as it is rather than hidden
    }
}

void addGame(LineBuilder& line, const GameScene& game) {
    line.field("stage", game.stage);
    addGameState(line, game.state);
    line.field("stateTimer", game.stateTimer);
    line.field("score", game.score);
    line.field("shownScore", game.shownScore);
    line.field("combo", game.combo);
    line.field("maxCombo", game.maxCombo);
    line.field("comboTimer", game.comboTimer);
    line.field("stageFrame", game.stageFrame);
    line.field("spawnDone", game.spawnDone);
    line.field("lives", game.lives);
    line.field("playerX", game.playerX);
    line.field("playerY", game.playerY);
    line.field("invincibleTimer", game.invincibleTimer);
    line.field("fireCooldown", game.fireCooldown);
    line.field("shotCount", game.shotCount);
    line.field("ringCount", game.ringCount);
    line.field("targetCount", game.targetCount);

    line.key("shots");
    line.put('[');
    bool first = true;
    for (int slot = 0; slot < ShotSlots; ++slot) {
        if (game.shotX[slot] == FreeShot) {
            continue;
        }
        line.put(first ? "[" : ",[");
        first = false;
        line.number(slot);
        line.put(',');
        line.number(game.shotX[slot]);
        line.put(',');
        line.number(game.shotY[slot]);
        line.put(']');
    }
    line.put(']');

    line.key("rings");
    line.put('[');
    first = true;
    for (int slot = 0; slot < RingSlots; ++slot) {
        if (game.ringSize[slot] == FreeRing) {
            continue;
        }
        line.put(first ? "[" : ",[");
        first = false;
        const int16_t values[] = {game.ringX[slot],  game.ringY[slot],    game.ringVX[slot],
                                  game.ringVY[slot], game.ringSize[slot], game.ringType[slot]};
        line.number(slot);
        for (int16_t value : values) {
            line.put(',');
            line.number(value);
        }
        line.put(']');
    }
    line.put(']');
}

void addResult(LineBuilder& line, const ResultScene& result) {
    line.field("stage", result.stage);
    line.field("step", result.step);
    line.array("finalValues", result.finalValues);
    line.array("shownValues", result.shownValues);
    line.field("shownBest", result.shownBest);
    line.field("newBest", result.newBest);
    line.field("orbitPhase", result.orbitPhase);
}

} // namespace

void appendTraceLine(std::string& out, uint64_t frame, const Scene* scene) {
    LineBuilder line(out);
    line.put("{\"frame\":");
    line.number(frame);

    const TitleScene* title = nullptr;
    const SelectScene* select = nullptr;
    const GameScene* game = nullptr;
    const ResultScene* result = nullptr;
    std::string_view name;
    if (scene == nullptr) {
        // No scene: nothing to tell apart (every global may be null too).
    } else if (scene == static_cast<const Scene*>(titleScene)) {
        title = titleScene;
        name = "title";
    } else if (scene == static_cast<const Scene*>(selectScene)) {
        select = selectScene;
        name = "select";
    } else if (scene == static_cast<const Scene*>(gameScene)) {
        game = gameScene;
        name = "game";
    } else if (scene == static_cast<const Scene*>(resultScene)) {
        result = resultScene;
        name = "result";
    }
    if (name.empty()) {
        line.put(",\"scene\":null");
    } else {
        line.text("scene", name);
    }
    line.field("rng", randomState);

    if (title != nullptr) {
        addTitle(line, *title);
    } else if (select != nullptr) {
        addSelect(line, *select);
    } else if (game != nullptr) {
        addGame(line, *game);
    } else if (result != nullptr) {
        addResult(line, *result);
    }
    line.put('}');
}

size_t maxTraceLineLength() {
    return MaxTraceLine;
}

std::string traceLine(uint64_t frame, const Scene* scene) {
    std::string line;
    appendTraceLine(line, frame, scene);
    return line;
}

bool TraceWriter::open(const std::string& path, std::string& error) {
    close();
    file = OutputFile();
    active = file.prepare("--trace", path, error);
    buffer.clear();
    buffer.reserve(TraceReserve);
    return active;
}

void TraceWriter::writeFrame(uint64_t frame, const Scene* scene) {
    if (!active) {
        return;
    }
    appendTraceLine(buffer, frame, scene);
    buffer += '\n';
    if (buffer.size() >= TraceWriteAt) {
        writeBuffer();
    }
}

bool TraceWriter::close() {
    if (!active) {
        return true;
    }
    writeBuffer();
    active = false;
    return file.finish();
}

void TraceWriter::writeBuffer() {
    file.write(buffer.data(), buffer.size());
    buffer.clear();
}
