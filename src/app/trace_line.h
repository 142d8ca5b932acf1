// One line of the trace as it is built: the common keys are written by the trace, each scene's
// own by the scene (Scene::writeTraceFields).
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "game/slot_counts.h"

namespace traceline {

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

} // namespace traceline

// A line is built in place at the end of the output string, which first grows by
// traceline::MaxTraceLine. Every write is checked against that end: a line that would outgrow it
// stops the program rather than write past the buffer, which the bound above rules out.
class TraceLine {
  public:
    explicit TraceLine(std::string& out) : out(out) {
        const size_t start = out.size();
        out.resize(start + traceline::MaxTraceLine);
        at = out.data() + start;
        end = at + traceline::MaxTraceLine;
    }
    TraceLine(const TraceLine&) = delete;
    TraceLine& operator=(const TraceLine&) = delete;
    ~TraceLine() { out.resize(static_cast<size_t>(at - out.data())); }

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
        room(traceline::NumberChars);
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
