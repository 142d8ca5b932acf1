// Input scripts: a seed, frame records and window messages, read whole before the game starts.
//
// A parsed script keeps its items packed, a byte for most (far less than the line each came
// from), and the file is read in pieces rather than held whole, so a long script costs little.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/input.h"

enum class ScriptItemKind { Frame, Escape, Close };

struct ScriptItem {
    ScriptItemKind kind = ScriptItemKind::Frame;
    uint8_t buttons = 0; // bit b set: Button b held
    uint32_t count = 1;  // consecutive frames with these buttons
};

constexpr uint32_t MaxRecordCount = 1000000; // the largest xCOUNT
// The letter of each Button in a frame record, indexed by Button.
constexpr char ButtonLetters[ButtonCount + 1] = "LRUDF";

struct InputScript {
    bool hasSeed = false;
    uint32_t seed = 0;
    // The items in script order, each line its own item: one byte of kind and buttons, then
    // the count as a base-128 number when it is not 1.
    std::vector<uint8_t> packed;

    void add(const ScriptItem& item);
    bool empty() const { return packed.empty(); }
    // Every item, unpacked (tests and tools).
    std::vector<ScriptItem> items() const;
};

// Reads the items of a script in order.
class ScriptCursor {
  public:
    explicit ScriptCursor(const InputScript& script) : script(&script) {}
    bool atEnd() const { return offset >= script->packed.size(); }
    // The item at the cursor, which must not be at the end; then moves past it.
    ScriptItem take();

  private:
    const InputScript* script;
    size_t offset = 0;
};

// Parses the whole text. On error fills `error` with one line, no newline, in the compiler form
// "FILE:LINE: what was expected" (lines counted from 1), which the program prints after "rings: ".
bool parseScript(std::string_view text, const std::string& fileName, InputScript& script,
                 std::string& error);
// Reads the file and parses it. A file that is not a regular file, cannot be read or does not
// fit in memory gives "rings: FILE: reason"; FILE is escaped as in every message.
bool loadScript(const std::string& path, InputScript& script, std::string& error);

// Plays a parsed script, which must outlive it.
//
// Each main-loop pass first calls takeMessage; only when it returns false may a frame run, and
// then hasFrame tells whether a frame record is left (false: the script is over, close). Nothing
// is skipped: while a message is at the head, hasFrame is false and sample leaves all buttons up
// and consumes nothing.
class ScriptPlayer : public InputSource {
  public:
    explicit ScriptPlayer(const InputScript& script);
    // Takes the message at the head of the script, if one is there.
    bool takeMessage(ScriptItemKind& kind);
    bool hasFrame() const;
    // One frame of the head record.
    void sample(InputFrame& frame) override;

  private:
    void skipEmptyRecords();
    void advance();
    ScriptCursor cursor;
    bool hasHead = false; // head holds the next item
    ScriptItem head;
    uint32_t usedOfHead = 0;
};
