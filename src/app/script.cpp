#include "app/script.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/decimal.h"

namespace {

// Far beyond any real script; keeps a mistaken --input /dev/zero from eating the memory.
constexpr size_t MaxScriptBytes = size_t{256} << 20;

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

// The next space- or tab-separated word at or after pos; empty when the line has no more.
std::string_view nextWord(std::string_view line, size_t& pos) {
    while (pos < line.size() && isSpace(line[pos])) {
        ++pos;
    }
    const size_t start = pos;
    while (pos < line.size() && !isSpace(line[pos])) {
        ++pos;
    }
    return line.substr(start, pos - start);
}

class LineParser {
  public:
    LineParser(const std::string& fileName, InputScript& script, std::string& error)
        : fileName(fileName), script(script), error(error) {}

    bool parseLine(std::string_view line, size_t lineNumber);

  private:
    bool fail(size_t lineNumber, const std::string& what) {
        error = fileName + ":" + std::to_string(lineNumber) + ": " + what;
        return false;
    }
    // Appended piece by piece: g++ 12 at -O3 misreads "'" + std::string(word) as an overlapping
    // copy.
    static std::string q(std::string_view word) {
        std::string quoted;
        quoted.reserve(word.size() + 2);
        quoted += '\'';
        quoted += word;
        quoted += '\'';
        return quoted;
    }

    bool checkBytes(std::string_view line, size_t lineNumber);
    bool parseSeed(std::string_view line, size_t pos, size_t lineNumber);
    bool parseFrame(std::string_view word, std::string_view line, size_t pos, size_t lineNumber);

    const std::string& fileName;
    InputScript& script;
    std::string& error;
    bool seedSeen = false;
};

bool LineParser::checkBytes(std::string_view line, size_t lineNumber) {
    for (char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\r') {
            return fail(lineNumber, "expected a line end after CR (CR only as part of CR LF)");
        }
        if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) {
            char what[96];
            std::snprintf(what, sizeof what, "expected printable ASCII or tab, got byte 0x%02X",
                          static_cast<unsigned>(byte));
            return fail(lineNumber, what);
        }
    }
    return true;
}

bool LineParser::parseLine(std::string_view line, size_t lineNumber) {
    if (!checkBytes(line, lineNumber)) {
        return false;
    }
    const size_t hash = line.find('#');
    if (hash != std::string_view::npos) {
        line = line.substr(0, hash);
    }
    size_t pos = 0;
    const std::string_view word = nextWord(line, pos);
    if (word.empty()) {
        return true;
    }
    if (word == "seed") {
        return parseSeed(line, pos, lineNumber);
    }
    if (word == "esc" || word == "close") {
        const std::string_view extra = nextWord(line, pos);
        if (!extra.empty()) {
            return fail(lineNumber, "expected nothing after " + q(word) +
                                        " (it takes no argument), got " + q(extra));
        }
        ScriptItem item;
        item.kind = word == "esc" ? ScriptItemKind::Escape : ScriptItemKind::Close;
        script.items.push_back(item);
        return true;
    }
    return parseFrame(word, line, pos, lineNumber);
}

bool LineParser::parseSeed(std::string_view line, size_t pos, size_t lineNumber) {
    if (seedSeen) {
        return fail(lineNumber, "expected at most one 'seed' line, got a second one");
    }
    if (!script.items.empty()) {
        return fail(lineNumber, "expected 'seed' before any frame record, 'esc' or 'close'");
    }
    const std::string_view value = nextWord(line, pos);
    uint64_t seed = 0;
    if (!parseDecimal(value, UINT32_MAX, seed)) {
        return fail(lineNumber, value.empty()
                                    ? "expected a seed from 0 to 4294967295 after 'seed'"
                                    : "expected a seed from 0 to 4294967295, got " + q(value));
    }
    const std::string_view extra = nextWord(line, pos);
    if (!extra.empty()) {
        return fail(lineNumber, "expected nothing after the seed, got " + q(extra));
    }
    seedSeen = true;
    script.hasSeed = true;
    script.seed = static_cast<uint32_t>(seed); // at most UINT32_MAX, checked above
    return true;
}

bool LineParser::parseFrame(std::string_view word, std::string_view line, size_t pos,
                            size_t lineNumber) {
    ScriptItem item;
    if (word != "-") {
        for (char c : word) {
            const char* letter = std::strchr(ButtonLetters, c);
            if (c == '\0' || letter == nullptr) {
                return fail(lineNumber, "expected a frame record ('-' or letters of L R U D F), "
                                        "'esc', 'close' or 'seed', got " +
                                            q(word));
            }
            const auto bit = static_cast<uint8_t>(1u << (letter - ButtonLetters));
            if (item.buttons & bit) {
                return fail(lineNumber, "expected each button letter at most once, got " +
                                            q(std::string_view(&c, 1)) + " twice in " + q(word));
            }
            item.buttons = static_cast<uint8_t>(item.buttons | bit);
        }
    }
    const std::string_view countWord = nextWord(line, pos);
    if (!countWord.empty()) {
        uint64_t count = 0;
        if (countWord[0] != 'x' || !parseDecimal(countWord.substr(1), MaxRecordCount, count) ||
            count == 0) {
            return fail(lineNumber,
                        "expected xCOUNT with COUNT from 1 to 1000000, got " + q(countWord));
        }
        item.count = static_cast<uint32_t>(count); // 1..MaxRecordCount, checked above
        const std::string_view extra = nextWord(line, pos);
        if (!extra.empty()) {
            return fail(lineNumber, "expected nothing after the count, got " + q(extra));
        }
    }
    script.items.push_back(item);
    return true;
}

} // namespace

bool parseScript(std::string_view text, const std::string& fileName, InputScript& script,
                 std::string& error) {
    script = InputScript{};
    LineParser parser(fileName, script, error);
    size_t pos = 0;
    size_t lineNumber = 1;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(pos, end - pos);
        // CR LF, or a lone CR ending the last line: either way the CR is the line's last byte.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!parser.parseLine(line, lineNumber)) {
            script = InputScript{};
            return false;
        }
        pos = end + 1;
        ++lineNumber;
    }
    return true;
}

bool loadScript(const std::string& path, InputScript& script, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "rings: " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        if (text.size() + got > MaxScriptBytes) {
            std::fclose(file);
            error = "rings: " + path + ": larger than 256 MiB, not an input script";
            return false;
        }
        text.append(buffer, got);
    }
    const bool failed = std::ferror(file) != 0;
    const int readErrno = errno;
    std::fclose(file);
    if (failed) {
        error = "rings: " + path + ": " + std::strerror(readErrno);
        return false;
    }
    return parseScript(text, path, script, error);
}

ScriptPlayer::ScriptPlayer(const InputScript& script) : script(script) {
    skipEmptyRecords();
}

void ScriptPlayer::skipEmptyRecords() {
    // A count of 0 cannot be parsed, but a script built in code might hold one.
    while (next < script.items.size() && script.items[next].kind == ScriptItemKind::Frame &&
           usedOfNext >= script.items[next].count) {
        ++next;
        usedOfNext = 0;
    }
}

bool ScriptPlayer::takeMessage(ScriptItemKind& kind) {
    if (next >= script.items.size() || script.items[next].kind == ScriptItemKind::Frame) {
        return false;
    }
    kind = script.items[next].kind;
    ++next;
    skipEmptyRecords();
    return true;
}

bool ScriptPlayer::hasFrame() const {
    return next < script.items.size() && script.items[next].kind == ScriptItemKind::Frame;
}

void ScriptPlayer::sample(InputFrame& frame) {
    uint8_t buttons = 0;
    if (hasFrame()) {
        buttons = script.items[next].buttons;
        ++usedOfNext;
        skipEmptyRecords();
    }
    for (int b = 0; b < ButtonCount; ++b) {
        frame.down[b] = (buttons >> b) & 1;
    }
}
