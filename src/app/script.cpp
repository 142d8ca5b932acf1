/*
 * Reads input scripts from text into packed items and plays them back frame by frame. loadScript()
 * reads a file in blocks and parseScript() takes text in memory; both feed a ScriptReader, which
 * joins pieces into lines for LineParser to check and add to the script. ScriptCursor decodes the
 * packed bytes in order, and ScriptPlayer keeps one decoded item at its head, giving out messages
 * through takeMessage() and frames through sample(). When parsing or loading reports failure, the
 * script is left empty and the reason is in the error string.
 */
#include "app/script.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/decimal.h"
#include "platform/core/file_system.h"
#include "platform/core/quoted.h"
#include "platform/core/unique_handles.h"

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

// Checks one line at a time and adds at most one item for it. It keeps references to the file
// name, script and error string, so these must outlive it, and it remembers between lines whether
// a seed was seen.
class LineParser {
  public:
    LineParser(const std::string& fileName, InputScript& script, std::string& error)
        : fileName(fileName), script(script), error(error) {}

    bool parseLine(std::string_view line, size_t lineNumber);

  private:
    bool fail(size_t lineNumber, const std::string& what) {
        error = escaped(fileName) + ":" + std::to_string(lineNumber) + ": " + what;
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
        // ScriptReader has already removed a CR that ends the line, so one found here stands
        // inside it.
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
    // Runs before the comment is cut off, so comments too are limited to printable ASCII and tabs.
    if (!checkBytes(line, lineNumber)) {
        return false;
    }
    const size_t hash = line.find('#');
    if (hash != std::string_view::npos) {
        line = line.substr(0, hash);
    }
    size_t pos = 0;
    const std::string_view word = nextWord(line, pos);
    // Blank lines and lines holding just a comment end up here and are accepted without adding an
    // item.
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
        script.add(item);
        return true;
    }
    return parseFrame(word, line, pos, lineNumber);
}

bool LineParser::parseSeed(std::string_view line, size_t pos, size_t lineNumber) {
    // Tested before the check for earlier items, so that a second seed after some frames is
    // reported as a second seed.
    if (seedSeen) {
        return fail(lineNumber, "expected at most one 'seed' line, got a second one");
    }
    if (!script.empty()) {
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
            // strchr also matches the terminating null of the letter list, so a null character has
            // to be ruled out separately.
            if (c == '\0' || letter == nullptr) {
                return fail(lineNumber, "expected a frame record ('-' or letters of L R U D F), "
                                        "'esc', 'close' or 'seed', got " +
                                            q(word));
            }
            // A letter's position is its bit number: the third letter has index 2 and gives the
            // value 4.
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
        // A zero count is refused as well, so a parsed record with a count stands for at least one
        // frame.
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
    script.add(item);
    return true;
}

} // namespace

namespace {

// The first byte of a packed item: the buttons in bits 0-4, the kind in bits 5-6, and bit 7 set
// when the count follows (it is 1 otherwise), seven bits a byte, lowest first, bit 7 meaning more.
constexpr uint8_t ButtonBits = 0x1F;
constexpr int KindShift = 5;
constexpr uint8_t KindBits = 0x03;
constexpr uint8_t MoreFollows = 0x80;

// Lines come in pieces of any size: whole lines are parsed as they arrive, the rest waits.
class ScriptReader {
  public:
    ScriptReader(const std::string& fileName, InputScript& script, std::string& error)
        : parser(fileName, script, error) {}

    // Takes text cut at arbitrary points. "L x" followed by "3\nR\n" is parsed as the lines "L x3"
    // and "R"; text after the last line end waits in partial for the next call or for finish().
    bool feed(std::string_view text) {
        size_t pos = 0;
        while (pos < text.size()) {
            const size_t end = text.find('\n', pos);
            if (end == std::string_view::npos) {
                partial.append(text.substr(pos));
                return true;
            }
            std::string_view line = text.substr(pos, end - pos);
            // Only a line split between pieces is copied; a whole one is parsed straight from the
            // caller's text.
            if (!partial.empty()) {
                partial.append(line);
                line = partial;
            }
            if (!parseLine(line)) {
                return false;
            }
            // Cleared only after parsing, because the line may be a view of this very string.
            partial.clear();
            pos = end + 1;
        }
        return true;
    }
    // The last line, when the text does not end with a line end.
    bool finish() { return partial.empty() || parseLine(partial); }

  private:
    bool parseLine(std::string_view line) {
        // CR LF, or a lone CR ending the last line: either way the CR is the line's last byte.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // Every line is counted, blank and comment lines included, so that error messages match
        // the line numbers of an editor.
        return parser.parseLine(line, lineNumber++);
    }
    LineParser parser;
    std::string partial;
    size_t lineNumber = 1;
};

// Only a regular file is read, opened without waiting: a FIFO with no writer must not hang.
bool openScript(const std::string& path, UniqueFd& fd, std::string& error) {
    fd.reset(openForReading(path));
    FileStatus status;
    if (!fd || !statusOfDescriptor(fd.get(), status)) {
        error = "rings: " + escaped(path) + ": " + std::strerror(errno);
        return false;
    }
    if (status.kind != FileStatus::Kind::Regular) {
        error = "rings: " + escaped(path) + ": " +
                (status.kind == FileStatus::Kind::Directory ? std::strerror(EISDIR)
                                                            : "not a regular file");
        return false;
    }
    return true;
}

bool readScript(int fd, const std::string& path, InputScript& script, std::string& error) {
    ScriptReader reader(path, script, error);
    char buffer[65536];
    size_t total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data came, so it is simply tried again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = "rings: " + escaped(path) + ": " + std::strerror(errno);
            return false;
        }
        if (got == 0) {
            return reader.finish();
        }
        total += static_cast<size_t>(got);
        // The limit applies to the bytes really read, not to a size asked for beforehand, so it
        // also holds for a file that grows meanwhile.
        if (total > MaxScriptBytes) {
            error = "rings: " + escaped(path) + ": larger than 256 MiB, not an input script";
            return false;
        }
        if (!reader.feed(std::string_view(buffer, static_cast<size_t>(got)))) {
            return false;
        }
    }
}

} // namespace

void InputScript::add(const ScriptItem& item) {
    const auto kind =
        static_cast<uint8_t>((static_cast<unsigned>(item.kind) & KindBits) << KindShift);
    const auto buttons = static_cast<uint8_t>(item.buttons & ButtonBits);
    // A count of 1 needs no count bytes, so the whole item fits in one byte. A count of 0 takes
    // the longer form below and is stored as a single zero byte.
    if (item.count == 1) {
        packed.push_back(static_cast<uint8_t>(kind | buttons));
        return;
    }
    packed.push_back(static_cast<uint8_t>(MoreFollows | kind | buttons));
    uint32_t count = item.count;
    // Writes seven bits at a time, lowest first. For 300 the low bits are 44, stored as 0xAC with
    // the continuation bit, and then 300 >> 7 leaves 2 as the last byte.
    while (count >= MoreFollows) {
        packed.push_back(static_cast<uint8_t>(MoreFollows | (count & 0x7F)));
        count >>= 7;
    }
    packed.push_back(static_cast<uint8_t>(count));
}

std::vector<ScriptItem> InputScript::items() const {
    std::vector<ScriptItem> all;
    for (ScriptCursor cursor(*this); !cursor.atEnd();) {
        all.push_back(cursor.take());
    }
    return all;
}

// Decodes the item at the offset and moves past it. The first byte is read without a bounds test,
// so callers must check atEnd() first.
ScriptItem ScriptCursor::take() {
    const uint8_t first = script->packed[offset++];
    ScriptItem item;
    item.kind = static_cast<ScriptItemKind>((first >> KindShift) & KindBits);
    item.buttons = first & ButtonBits;
    item.count = 1;
    if ((first & MoreFollows) != 0) {
        item.count = 0;
        // Reverses the loop in InputScript::add(): 0xAC, 0x02 gives 44 | (2 << 7) = 300. The
        // offset test ends the loop if the bytes stop in the middle of a count.
        for (int shift = 0; offset < script->packed.size(); shift += 7) {
            const uint8_t byte = script->packed[offset++];
            item.count |= static_cast<uint32_t>(byte & 0x7F) << shift;
            if ((byte & MoreFollows) == 0) {
                break;
            }
        }
    }
    return item;
}

bool parseScript(std::string_view text, const std::string& fileName, InputScript& script,
                 std::string& error) {
    // Items or a seed left from earlier use would otherwise mix with the new text, and earlier
    // items would make its seed line fail.
    script = InputScript{};
    ScriptReader reader(fileName, script, error);
    if (!reader.feed(text) || !reader.finish()) {
        // Lines before the bad one have already added items; they are dropped so that no half-read
        // script can be played.
        script = InputScript{};
        return false;
    }
    return true;
}

bool loadScript(const std::string& path, InputScript& script, std::string& error) {
    script = InputScript{};
    UniqueFd fd;
    bool ok = false;
    // The script grows while it is read, so running out of memory is reported like any other load
    // error. ok is still false then, and the cleanup below frees the part already read.
    try {
        ok = openScript(path, fd, error) && readScript(fd.get(), path, script, error);
    } catch (const std::bad_alloc&) {
        error = "rings: " + escaped(path) + ": too large for the memory left to read it";
    }
    if (!ok) {
        script = InputScript{};
    }
    return ok;
}

// The cursor reads from the given script, which must outlive the player and stay unchanged. From
// here on, between public calls, the head is a message, a frame record with frames left, or
// absent; hasFrame() relies on this.
ScriptPlayer::ScriptPlayer(const InputScript& script) : cursor(script) {
    advance();
    skipEmptyRecords();
}

void ScriptPlayer::advance() {
    hasHead = !cursor.atEnd();
    if (hasHead) {
        head = cursor.take();
    }
    usedOfHead = 0;
}

void ScriptPlayer::skipEmptyRecords() {
    // A count of 0 cannot be parsed, but a script built in code might hold one.
    while (hasHead && head.kind == ScriptItemKind::Frame && usedOfHead >= head.count) {
        advance();
    }
}

bool ScriptPlayer::takeMessage(ScriptItemKind& kind) {
    // A frame record at the head holds back the messages behind it until its frames are used up,
    // which keeps the script's order.
    if (!hasHead || head.kind == ScriptItemKind::Frame) {
        return false;
    }
    kind = head.kind;
    advance();
    // Restores the rule that a frame record at the head has frames left.
    skipEmptyRecords();
    return true;
}

bool ScriptPlayer::hasFrame() const {
    return hasHead && head.kind == ScriptItemKind::Frame;
}

void ScriptPlayer::sample(InputFrame& frame) {
    uint8_t buttons = 0;
    // With a message at the head, or past the end, the frame has no buttons down and nothing is
    // consumed.
    if (hasFrame()) {
        buttons = head.buttons;
        ++usedOfHead;
        // Moves on as soon as the last frame of a record is given out, so a message behind it can
        // be taken before the next sample.
        skipEmptyRecords();
    }
    // Sets each button to 0 or 1, so nothing stays from the frame's earlier contents. The bits 5
    // give buttons 0 and 2 down.
    for (int b = 0; b < ButtonCount; ++b) {
        frame.down[b] = (buttons >> b) & 1;
    }
}
