/*
 * Checks the text grammar of input scripts, the packed storage of their items and the playback of
 * those items as button frames and messages. Text goes through parseScript, or through loadScript
 * from a file, into an InputScript, whose items() is compared with a list built by the frame
 * helper and the Esc and Close constants. The playback tests hand such a script to a ScriptPlayer,
 * where each sample or taken message moves the position on, so the order of the calls in those
 * tests is part of what they check. Error messages are compared in full wherever their wording
 * does not depend on the system.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/script.h"

// Found by argument lookup: ScriptItem lives in the global namespace.
static bool operator==(const ScriptItem& a, const ScriptItem& b) {
    // Without this check an Esc would equal a Close, because the line below looks at the other
    // fields for frames alone.
    if (a.kind != b.kind) {
        return false;
    }
    // A message has no buttons or count that matter, so two Escape items are equal whatever those
    // fields hold; a frame record must match in both.
    return a.kind != ScriptItemKind::Frame || (a.buttons == b.buttons && a.count == b.count);
}

// GoogleTest finds this by argument lookup and uses it to print items when a comparison fails, so
// it has to stay in ScriptItem's own namespace, outside the unnamed one below.
[[maybe_unused]] static void PrintTo(const ScriptItem& item, std::ostream* os) {
    switch (item.kind) {
    case ScriptItemKind::Escape:
        *os << "esc";
        break;
    case ScriptItemKind::Close:
        *os << "close";
        break;
    // The mask is widened to int because a stream would write a uint8_t as a character. All five
    // buttons for two frames come out as frame(31 x2).
    case ScriptItemKind::Frame:
        *os << "frame(" << int{item.buttons} << " x" << item.count << ")";
        break;
    }
}

namespace {

// Bit b stands for the button numbered b, the same layout sampledBits builds, so these masks serve
// both as expected record contents and as expected samples.
constexpr uint8_t L = 1 << Left, R = 1 << Right, U = 1 << Up, D = 1 << Down, F = 1 << Fire;

// The count is not checked here, so tests can build records the grammar refuses, such as a count
// of 0 or 4294967295.
ScriptItem frame(uint8_t buttons, uint32_t count = 1) {
    return ScriptItem{ScriptItemKind::Frame, buttons, count};
}
// The 0 and 1 are filler: operator== skips both fields for messages.
const ScriptItem Esc{ScriptItemKind::Escape, 0, 1};
const ScriptItem Close{ScriptItemKind::Close, 0, 1};

// hasSeed is kept apart from seed because 0 is a valid seed: "seed 0" expects true and 0, a text
// with no seed line expects false and 0.
struct GoodCase {
    const char* what;
    std::string text;
    bool hasSeed;
    uint32_t seed;
    std::vector<ScriptItem> items;
};

// Records are compared as written, not frame by frame: "- x2", "F", "- x3" must give three items,
// not six. Letters may come in any order since they end up in one mask, and digits are decimal
// despite leading zeros, so x0010 is 10 and not octal 8.
TEST(ScriptGrammar, AcceptsValidScripts) {
    const GoodCase cases[] = {
        {"empty", "", false, 0, {}},
        {"only comments and blanks", "# nothing\n\n \t \n#\n", false, 0, {}},
        {"a seed, idle frames, one fire, idle again",
         "seed 0\n- x2\nF\n- x3\n",
         true,
         0,
         {frame(0, 2), frame(F), frame(0, 3)}},
        {"seed after comments, largest seed, no final newline",
         "# a run\n\nseed 4294967295",
         true,
         4294967295u,
         {}},
        {"leading zeros are plain digits", "seed 007\nF x0010\n", true, 7, {frame(F, 10)}},
        {"every letter in any order, largest count",
         "FUDRL x1000000\n",
         false,
         0,
         {frame(L | R | U | D | F, 1000000)}},
        {"each letter on its own",
         "L\nR\nU\nD\nF\n",
         false,
         0,
         {frame(L), frame(R), frame(U), frame(D), frame(F)}},
        {"tabs, spaces and a trailing comment",
         "\t RF\t x30   # hold\n",
         false,
         0,
         {frame(R | F, 30)}},
        {"comment right after a word",
         "F#fire\nD x5#down\nesc#quit\n",
         false,
         0,
         {frame(F), frame(D, 5), Esc}},
        {"messages between frames",
         "- x3\nesc\nclose\nesc\n-\n",
         false,
         0,
         {frame(0, 3), Esc, Close, Esc, frame(0)}},
        {"CR LF line ends", "seed 1\r\nL\r\n\r\nesc\r\n", true, 1, {frame(L), Esc}},
        {"lone CR ending the last line", "R\nU x2\r", false, 0, {frame(R), frame(U, 2)}},
        {"a last line that is only a CR", "L\n\r", false, 0, {frame(L)}},
        {"comments may hold any printable text",
         "# seed 1 x0 FF !\"$%&'()*+~\n-\n",
         false,
         0,
         {frame(0)}},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.what);
        InputScript script;
        std::string error;
        // A refused text ends the whole test here, so the rows after it do not run; the trace
        // above names the row.
        ASSERT_TRUE(parseScript(c.text, "s.txt", script, error)) << error;
        EXPECT_EQ(script.hasSeed, c.hasSeed);
        EXPECT_EQ(script.seed, c.seed);
        EXPECT_EQ(script.items(), c.items);
    }
}

// The text is a std::string so that a row can hold a NUL byte: std::string("F\0", 2) keeps both
// bytes, where a plain literal would stop after the F.
struct BadCase {
    std::string text;
    const char* error;
};

// The rows also fix which complaint wins. "Fx3" has no blank to split it, so it is a bad first
// word and not a bad count, while "F X5" gets as far as the count and fails on the capital X.
TEST(ScriptGrammar, RejectsBrokenLinesNamingFileLineAndExpectation) {
    const BadCase cases[] = {
        // Counts.
        {"F x0", "s.txt:1: expected xCOUNT with COUNT from 1 to 1000000, got 'x0'"},
        {"F x1000001", "s.txt:1: expected xCOUNT with COUNT from 1 to 1000000, got 'x1000001'"},
        {"F x99999999999999999999999",
         "s.txt:1: expected xCOUNT with COUNT from 1 to 1000000, got 'x99999999999999999999999'"},
        {"F x", "s.txt:1: expected xCOUNT with COUNT from 1 to 1000000, got 'x'"},
        {"F X5", "s.txt:1: expected xCOUNT with COUNT from 1 to 1000000, got 'X5'"},
        {"F 30", "s.txt:1: expected xCOUNT with COUNT from 1 to 1000000, got '30'"},
        {"F x+3", "s.txt:1: expected xCOUNT with COUNT from 1 to 1000000, got 'x+3'"},
        {"Fx3", "s.txt:1: expected a frame record ('-' or letters of L R U D F), 'esc', 'close' or "
                "'seed', got 'Fx3'"},
        {"F x3 x3", "s.txt:1: expected nothing after the count, got 'x3'"},
        // Button words.
        {"FF", "s.txt:1: expected each button letter at most once, got 'F' twice in 'FF'"},
        {"LRUL x2", "s.txt:1: expected each button letter at most once, got 'L' twice in 'LRUL'"},
        {"l", "s.txt:1: expected a frame record ('-' or letters of L R U D F), 'esc', 'close' or "
              "'seed', got 'l'"},
        {"-F", "s.txt:1: expected a frame record ('-' or letters of L R U D F), 'esc', 'close' or "
               "'seed', got '-F'"},
        {"x30", "s.txt:1: expected a frame record ('-' or letters of L R U D F), 'esc', 'close' or "
                "'seed', got 'x30'"},
        {"ESC", "s.txt:1: expected a frame record ('-' or letters of L R U D F), 'esc', 'close' or "
                "'seed', got 'ESC'"},
        // Messages.
        {"esc now", "s.txt:1: expected nothing after 'esc' (it takes no argument), got 'now'"},
        {"close x1", "s.txt:1: expected nothing after 'close' (it takes no argument), got 'x1'"},
        // The seed.
        {"seed", "s.txt:1: expected a seed from 0 to 4294967295 after 'seed'"},
        {"seed 4294967296", "s.txt:1: expected a seed from 0 to 4294967295, got '4294967296'"},
        {"seed -1", "s.txt:1: expected a seed from 0 to 4294967295, got '-1'"},
        {"seed 0x10", "s.txt:1: expected a seed from 0 to 4294967295, got '0x10'"},
        {"seed 1 2", "s.txt:1: expected nothing after the seed, got '2'"},
        {"seed 1\nseed 1", "s.txt:2: expected at most one 'seed' line, got a second one"},
        {"# ok\nF\nseed 1", "s.txt:3: expected 'seed' before any frame record, 'esc' or 'close'"},
        {"esc\nseed 1", "s.txt:2: expected 'seed' before any frame record, 'esc' or 'close'"},
        // Bytes, comments included, and CRs that do not end a line.
        {"F\r\r\n", "s.txt:1: expected a line end after CR (CR only as part of CR LF)"},
        {"F\rR", "s.txt:1: expected a line end after CR (CR only as part of CR LF)"},
        {"-\n# a\rb\n", "s.txt:2: expected a line end after CR (CR only as part of CR LF)"},
        {"- # caf\xC3\xA9", "s.txt:1: expected printable ASCII or tab, got byte 0xC3"},
        {std::string("F\0", 2), "s.txt:1: expected printable ASCII or tab, got byte 0x00"},
        {"F\x7F", "s.txt:1: expected printable ASCII or tab, got byte 0x7F"},
        {"\fF", "s.txt:1: expected printable ASCII or tab, got byte 0x0C"},
        // Line numbers count every line, blank, commented or CR LF ended.
        {"F\r\n\r\n# c\r\nQ\r\n",
         "s.txt:4: expected a frame record ('-' or letters of L R U D F), 'esc', 'close' or "
         "'seed', got 'Q'"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.text);
        InputScript script;
        std::string error;
        EXPECT_FALSE(parseScript(c.text, "s.txt", script, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(script.empty());
        EXPECT_FALSE(script.hasSeed);
    }
}

TEST(ScriptGrammar, ReportsTheFirstBadLine) {
    InputScript script;
    std::string error;
    EXPECT_FALSE(parseScript("F\nFF\n\x01\n", "dir/run.txt", script, error));
    EXPECT_EQ(error, "dir/run.txt:2: expected each button letter at most once, got 'F' twice in "
                     "'FF'");
}

TEST(ScriptFile, LoadsWholeFileAndNamesItInErrors) {
    const std::string path = ::testing::TempDir() + "script_test_load.txt";
    // Binary mode keeps the line ends exactly as given on systems that translate them in text
    // mode.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("seed 9\nF x2\nesc\nQ\n", file);
    std::fclose(file);

    InputScript script;
    std::string error;
    EXPECT_FALSE(loadScript(path, script, error));
    // Errors in the content start with the path and line; failures to read the file at all start
    // with "rings: " and carry no line number, as the missing file below shows.
    EXPECT_EQ(error, path + ":4: expected a frame record ('-' or letters of L R U D F), 'esc', "
                            "'close' or 'seed', got 'Q'");

    const std::string missing = ::testing::TempDir() + "no_such_script.txt";
    // Clears any leftover from an earlier run; the result is ignored because normally there is
    // nothing to remove.
    std::remove(missing.c_str());
    EXPECT_FALSE(loadScript(missing, script, error));
    EXPECT_EQ(error, "rings: " + missing + ": No such file or directory");

    // A directory must be refused too. Here the reason's wording is left open: the message only
    // has to stay on one line and contain the path.
    EXPECT_FALSE(loadScript(::testing::TempDir(), script, error));
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_NE(error.find(::testing::TempDir()), std::string::npos) << error;
    std::remove(path.c_str());
}

// ASSERT macros need a function returning void, and a failure leaves only this helper, not the
// test that called it. Writing by size instead of up to a NUL puts down every byte of the text.
void writeText(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

// (script_posix_test.cpp has what POSIX alone can put in a script's place.)

// The file is read in pieces: lines cut by a piece's end, and the line numbers after them, come
// out as if it were read whole.
TEST(ScriptFile, LinesLongerThanAPieceOfTheReadParseAsAWhole) {
    const std::string path = ::testing::TempDir() + "script_test_long.txt";
    const std::string comment = "# " + std::string(200000, 'c') + "\n";
    writeText(path, "seed 3\n" + comment + "RF x" + std::string(100000, '0') + "7\n" + comment +
                        "L\r\nbad\n");
    InputScript script;
    std::string error;
    EXPECT_FALSE(loadScript(path, script, error));
    EXPECT_EQ(error, path + ":6: expected a frame record ('-' or letters of L R U D F), 'esc', "
                            "'close' or 'seed', got 'bad'");
    // The same script without the bad line now ends in a lone CR, which is accepted at the very
    // end of the text. It is loaded into the script used for the failed load, and the exact
    // comparison of items would show anything left over.
    writeText(path,
              "seed 3\n" + comment + "RF x" + std::string(100000, '0') + "7\n" + comment + "L\r");
    ASSERT_TRUE(loadScript(path, script, error)) << error;
    EXPECT_EQ(script.seed, 3u);
    EXPECT_EQ(script.items(), (std::vector<ScriptItem>{frame(R | F, 7), frame(L)}));
    std::remove(path.c_str());
}

// Items are kept packed: one byte for a record of one frame or a message, a few more for a count.
TEST(ScriptStorage, ItemsArePackedSmallAndComeBackAsTheyWent) {
    // The sizes fit one byte for the item plus the count at seven bits a byte: 127 needs one more
    // byte, 128 and 16383 two, 16384 and 1000000 three, 4294967295 five. Only a count of 1 is left
    // out, so a count of 0 still takes two bytes.
    struct Case {
        ScriptItem item;
        size_t bytes;
    };
    const Case cases[] = {
        {frame(0), 1},
        {frame(L | R | U | D | F), 1},
        {Esc, 1},
        {Close, 1},
        {frame(F, 0), 2},
        {frame(D, 2), 2},
        {frame(R, 127), 2},
        {frame(R, 128), 3},
        {frame(U, 16383), 3},
        {frame(U, 16384), 4},
        {frame(L | F, 1000000), 4},
        {frame(F, 4294967295u), 6},
    };
    // Holds all the rows back to back, so reading them out works only if the end of each item can
    // be told from its own bytes.
    InputScript all;
    std::vector<ScriptItem> expected;
    for (const Case& c : cases) {
        InputScript one;
        one.add(c.item);
        EXPECT_EQ(one.packed.size(), c.bytes) << c.item.count;
        EXPECT_EQ(one.items(), std::vector<ScriptItem>{c.item});
        all.add(c.item);
        expected.push_back(c.item);
    }
    EXPECT_EQ(all.items(), expected);

    // The densest script there is, a frame a line, takes half a byte per byte of text.
    std::string text;
    for (int i = 0; i < 1000; ++i) {
        text += i % 2 == 0 ? "F\n" : "-\n";
    }
    InputScript dense;
    std::string error;
    ASSERT_TRUE(parseScript(text, "s", dense, error)) << error;
    // The text is 1000 lines of two bytes, a letter or dash and its line end, so 2000 bytes become
    // 1000.
    EXPECT_EQ(dense.packed.size(), 1000u);
}

// Takes one sample from the player and packs its flags into a mask, bit b for button b. A call
// uses up a frame when one is at the head, so two calls in a row read two different frames.
uint8_t sampledBits(ScriptPlayer& player) {
    InputFrame sample;
    for (int b = 0; b < ButtonCount; ++b) {
        sample.down[b] = 7; // every flag must be written
    }
    player.sample(sample);
    uint8_t bits = 0;
    for (int b = 0; b < ButtonCount; ++b) {
        // A flag left at 7 would also spill into its neighbours' bits: 7 shifted by 1 is 0x0E,
        // three buttons instead of one.
        EXPECT_TRUE(sample.down[b] == 0 || sample.down[b] == 1);
        bits = static_cast<uint8_t>(bits | (sample.down[b] << b));
    }
    return bits;
}

TEST(ScriptPlayer, EachLetterHoldsItsOwnButton) {
    InputScript script;
    std::string error;
    ASSERT_TRUE(parseScript("L\nR\nU\nD\nF\n-\nDULFR\n", "s", script, error));
    ScriptPlayer player(script);
    // Shared by all the samples in the loop, so each one must also clear the flag set by the
    // letter before.
    InputFrame sample{};
    const Button order[] = {Left, Right, Up, Down, Fire};
    for (Button button : order) {
        player.sample(sample);
        for (int b = 0; b < ButtonCount; ++b) {
            EXPECT_EQ(sample.down[b], b == button ? 1 : 0) << "letter " << ButtonLetters[button];
        }
    }
    EXPECT_EQ(sampledBits(player), 0);
    // DULFR holds all five buttons, bits 0 to 4, hence 0x1F.
    EXPECT_EQ(sampledBits(player), 0x1F);
}

TEST(ScriptPlayer, MessagesComeOneAtATimeAndBlockFramesUntilTaken) {
    InputScript script;
    std::string error;
    ASSERT_TRUE(parseScript("esc\nF x2\nclose\nesc\nR\n", "s", script, error));
    ScriptPlayer player(script);
    ScriptItemKind kind{};

    ASSERT_TRUE(player.takeMessage(kind));
    EXPECT_EQ(kind, ScriptItemKind::Escape);
    // The head is now the F record, and the close behind it stays out of reach until both of its
    // frames are sampled.
    EXPECT_FALSE(player.takeMessage(kind));
    ASSERT_TRUE(player.hasFrame());
    EXPECT_EQ(sampledBits(player), F);
    EXPECT_FALSE(player.takeMessage(kind)); // the record still has a frame
    ASSERT_TRUE(player.hasFrame());
    EXPECT_EQ(sampledBits(player), F);

    // A message at the head: no frame until it is taken, and sampling consumes nothing.
    EXPECT_FALSE(player.hasFrame());
    EXPECT_EQ(sampledBits(player), 0);
    ASSERT_TRUE(player.takeMessage(kind));
    EXPECT_EQ(kind, ScriptItemKind::Close);
    ASSERT_TRUE(player.takeMessage(kind));
    EXPECT_EQ(kind, ScriptItemKind::Escape);
    ASSERT_TRUE(player.hasFrame());
    EXPECT_EQ(sampledBits(player), R);

    // At the end neither a frame nor a message is left, and a further sample gives all buttons up
    // instead of repeating the last R.
    EXPECT_FALSE(player.hasFrame());
    EXPECT_FALSE(player.takeMessage(kind));
    EXPECT_EQ(sampledBits(player), 0);
}

// A script with no items must look to the caller just like one played to its end.
TEST(ScriptPlayer, EmptyScriptHasNothing) {
    const InputScript script;
    ScriptPlayer player(script);
    ScriptItemKind kind{};
    EXPECT_FALSE(player.takeMessage(kind));
    EXPECT_FALSE(player.hasFrame());
}

// The grammar refuses x0, so such records come only from add. The first F is passed over to reach
// R, and after R the empty L is passed over as well, which puts Esc at the head.
TEST(ScriptPlayer, RecordsOfZeroFramesBuiltInCodeAreSkipped) {
    InputScript script;
    for (const ScriptItem& item : {frame(F, 0), frame(R, 1), frame(L, 0), Esc}) {
        script.add(item);
    }
    ScriptPlayer player(script);
    ASSERT_TRUE(player.hasFrame());
    EXPECT_EQ(sampledBits(player), R);
    ScriptItemKind kind{};
    // False because a message is now at the head, not because the script has ended; the Escape is
    // taken next.
    EXPECT_FALSE(player.hasFrame());
    ASSERT_TRUE(player.takeMessage(kind));
    EXPECT_EQ(kind, ScriptItemKind::Escape);
}

} // namespace
