/*
 * Runs command lines through parseOptions and checks what comes back: the outcome, the filled
 * Options, and the message that carries help, version or error text. The accepted and refused
 * lines stand in two tables, and a loop over each table parses every row into a fresh Options and
 * message. Two further tests cover lines that end in help or version text and what that text has
 * to contain. Limits are tested from both sides: the largest allowed value is in the accepted
 * table and the next one up in the refused table. A changed limit or wording therefore needs an
 * edit in both the parser and the tables.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/options.h"

namespace {

// Puts a program name in front of the words, because parseOptions takes its arguments in the form
// main gets them, with the name at index 0. The vector is taken by value so that this insertion
// does not touch the table row. Its data ends with the last word, with no null pointer after it,
// so the parser has to go by the count.
OptionsOutcome parse(std::vector<const char*> args, Options& options, std::string& message) {
    args.insert(args.begin(), "rings");
    return parseOptions(static_cast<int>(args.size()), args.data(), options, message);
}

// A line that must be accepted, with a function that looks at the resulting options. The words are
// string literals, so the pointers stay valid for as long as the table is in use.
struct GoodCase {
    std::vector<const char*> args;
    // Returns void because an ASSERT macro leaves its function with a plain return; one that fails
    // in here ends only this check, not the test around it.
    std::function<void(const Options&)> check;
};

// A row checks just the fields it is about. Rows with no words at all pin the defaults, and they
// recur so that the defaults of an option group stand beside the rows that change them.
TEST(CommandLine, AcceptsGoodLines) {
    const GoodCase cases[] = {
        {{},
         [](const Options& o) {
             EXPECT_FALSE(o.window);
             // The scale has a default of 2 even without a window, although giving --scale without
             // --window is refused.
             EXPECT_EQ(o.scale, 2);
             EXPECT_FALSE(o.headless);
             EXPECT_FALSE(o.hasSeed);
             EXPECT_TRUE(o.inputFile.empty());
             EXPECT_TRUE(o.recordFile.empty());
             EXPECT_TRUE(o.traceFile.empty());
             EXPECT_TRUE(o.snapshots.empty());
         }},
        {{"--window"},
         [](const Options& o) {
             EXPECT_TRUE(o.window);
             EXPECT_EQ(o.scale, 2);
         }},
        {{"--window", "--scale", "8"}, [](const Options& o) { EXPECT_EQ(o.scale, 8); }},
        {{"--scale=1", "--window"}, [](const Options& o) { EXPECT_EQ(o.scale, 1); }},
        {{}, [](const Options& o) { EXPECT_EQ(o.scaling, Scaling::Auto); }},
        {{"--scaling", "integer"},
         [](const Options& o) { EXPECT_EQ(o.scaling, Scaling::Integer); }},
        {{"--window", "--scaling=fit"},
         [](const Options& o) { EXPECT_EQ(o.scaling, Scaling::Fit); }},
        {{"--scaling=auto", "--window", "--scale", "3"},
         [](const Options& o) {
             EXPECT_EQ(o.scaling, Scaling::Auto);
             EXPECT_EQ(o.scale, 3);
         }},
        {{"--headless", "--input", "run.txt"},
         [](const Options& o) {
             // Headless is accepted here only because --input comes with it; the refused table
             // holds the same option without a script.
             EXPECT_TRUE(o.headless);
             EXPECT_EQ(o.inputFile, "run.txt");
             EXPECT_FALSE(o.hasSeed);
         }},
        {{"--input=demo.txt", "--seed", "4294967295"},
         [](const Options& o) {
             EXPECT_FALSE(o.headless);
             EXPECT_EQ(o.inputFile, "demo.txt");
             EXPECT_TRUE(o.hasSeed);
             // 4294967295 is 2^32 - 1, the largest seed; 4294967296 is refused below rather than
             // wrapped to 0.
             EXPECT_EQ(o.seed, 4294967295u);
         }},
        {{"--seed=0"},
         [](const Options& o) {
             // Zero is a seed like any other, so a given 0 and no seed at all can be told apart
             // only by hasSeed.
             EXPECT_TRUE(o.hasSeed);
             EXPECT_EQ(o.seed, 0u);
         }},
        {{"--record", "out.txt", "--trace=t.jsonl"},
         [](const Options& o) {
             EXPECT_EQ(o.recordFile, "out.txt");
             EXPECT_EQ(o.traceFile, "t.jsonl");
         }},
        {{},
         [](const Options& o) {
             EXPECT_FALSE(o.mute);
             EXPECT_EQ(o.volume, 100);
             EXPECT_EQ(o.soundLogFile, "");
         }},
        {{"--mute", "--volume", "0", "--sound-log", "sound.log"},
         [](const Options& o) {
             // Mute and volume are kept separately: neither one changes or excludes the other,
             // even at volume 0.
             EXPECT_TRUE(o.mute);
             EXPECT_EQ(o.volume, 0);
             EXPECT_EQ(o.soundLogFile, "sound.log");
         }},
        {{"--volume=100", "--headless", "--input", "a", "--sound-log=b"},
         [](const Options& o) {
             EXPECT_EQ(o.volume, 100);
             EXPECT_EQ(o.soundLogFile, "b");
         }},
        {{"--snapshot", "0:a.bmp", "--snapshot=18446744073709551615:d/b.bmp", "--snapshot",
          "5:c:d.bmp", "--snapshot", "0:a.bmp"},
         [](const Options& o) {
             // Asserted, not just expected, because the lines below index the vector and would
             // read past its end if it were shorter. Four entries also show that --snapshot may be
             // repeated, unlike the options refused as given more than once, and that the second
             // 0:a.bmp is kept. The parser does not object to the shared file; that is left to
             // checkOutputPaths.
             ASSERT_EQ(o.snapshots.size(), 4u);
             EXPECT_EQ(o.snapshots[0].frame, 0u);
             EXPECT_EQ(o.snapshots[0].file, "a.bmp");
             // 18446744073709551615 is 2^64 - 1, so the frame number uses the full range of an
             // unsigned 64-bit integer.
             EXPECT_EQ(o.snapshots[1].frame, 18446744073709551615u);
             EXPECT_EQ(o.snapshots[1].file, "d/b.bmp");
             EXPECT_EQ(o.snapshots[2].frame, 5u);
             EXPECT_EQ(o.snapshots[2].file, "c:d.bmp"); // split at the first colon
             EXPECT_EQ(o.snapshots[3].file, "a.bmp");
         }},
        {{}, [](const Options& o) { EXPECT_FALSE(o.listProofs); }},
        {{"--list-proofs"}, [](const Options& o) { EXPECT_TRUE(o.listProofs); }},
        {{}, [](const Options& o) { EXPECT_EQ(o.submitStage, -1); }},
        {{"--submit", "0"},
         [](const Options& o) {
             // Stage 0 is a valid choice, which is why the row before this one expects -1 when
             // --submit is absent.
             EXPECT_EQ(o.submitStage, 0);
             // These flags record whether the option was on the line, so a board or name that was
             // left out can be told from one that was typed.
             EXPECT_FALSE(o.boardGiven);
             EXPECT_FALSE(o.nameGiven);
         }},
        {{"--name=A-b_ 9 cdefghijk", "--board", "https://x.example/b/", "--submit=19"},
         [](const Options& o) {
             // 19 is the last stage accepted; the refused table tries 20.
             EXPECT_EQ(o.submitStage, 19);
             EXPECT_EQ(o.boardUrl, "https://x.example/b/");
             // Exactly 16 characters, the longest name allowed, with a letter, a digit, a space,
             // '-' and '_' all present. The 17 characters of 'seventeen letters' are refused
             // below.
             EXPECT_EQ(o.playerName, "A-b_ 9 cdefghijk");
         }},
    };
    for (const GoodCase& c : cases) {
        std::string line;
        for (const char* arg : c.args) {
            line += std::string(" ") + arg;
        }
        // The trace lasts until the end of this round of the loop, so it also labels failures
        // inside the check function, which could not otherwise say which row they belong to.
        SCOPED_TRACE("rings" + line);
        // Made anew for each row; otherwise a value set by an earlier row would pass for a
        // default.
        Options options;
        std::string message;
        // Stops the whole test when a good line is refused, since the check would then look at
        // options that were filled only in part. The parser's message says why.
        ASSERT_EQ(parse(c.args, options, message), OptionsOutcome::Run) << message;
        c.check(options);
    }
}

// Words are handled from left to right, and help or version ends the parse on the spot: --bogus is
// harmless after --version but an error before --help. Rules about combinations must therefore
// wait for the end of the line, or --scale without --window would fail before --help was reached.
// If the version text had no newline, npos + 1 would wrap to 0 and the comparison would fail on an
// empty string.
TEST(CommandLine, HelpAndVersionWinOnceReached) {
    Options options;
    std::string message;
    EXPECT_EQ(parse({"--help"}, options, message), OptionsOutcome::ExitOk);
    EXPECT_EQ(message, usageText());
    EXPECT_EQ(parse({"--window", "--version", "--bogus"}, options, message),
              OptionsOutcome::ExitOk);
    // The GNU form: name and version, then the copyright and the licence.
    EXPECT_EQ(message.substr(0, message.find('\n') + 1), "rings " RINGS_VERSION "\n");
    EXPECT_NE(message.find("\nCopyright (C) 2026 The Rings developers\nLicense MIT"),
              std::string::npos);
    // A help request does not need the rest of the line to make sense.
    EXPECT_EQ(parse({"--scale", "3", "--help"}, options, message), OptionsOutcome::ExitOk);
    // An error before it is still an error.
    EXPECT_EQ(parse({"--bogus", "--help"}, options, message), OptionsOutcome::ExitError);
}

// Each entry is searched for as a plain substring, wherever it stands in the text. An option's
// placeholder is part of its entry, so renaming N or FILE in the help fails here too. A new option
// is covered only once it is added to this list.
TEST(CommandLine, UsageNamesEveryOptionAndTheControls) {
    const std::string usage = usageText();
    for (const char* word : {"--window",
                             "--scale N",
                             "--scaling RULE",
                             "--headless",
                             "--input FILE",
                             "--seed N",
                             "--record FILE",
                             "--trace FILE",
                             "--snapshot N:FILE",
                             "--mute",
                             "--volume N",
                             "--sound-log FILE",
                             "--list-proofs",
                             "--submit STAGE",
                             "--board URL",
                             "--name NAME",
                             "--help",
                             "--version",
                             "Z",
                             "Escape",
                             "M turns the sound"}) {
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    }
    // Every way to fire and to pause, keyboard and controller.
    for (const char* word :
         {"X, Space and Ctrl", "P or Pause", "D-pad", "A, B, X or Y", "Start pauses"}) {
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    }
    // The help text brings its own final newline, whereas the error messages in the table below
    // have none.
    EXPECT_EQ(usage.back(), '\n');
}

// A line that must be refused, with the complete message expected for it.
struct BadCase {
    std::vector<const char*> args;
    const char* message;
};

// Messages are compared whole, so quoting and punctuation count as well as the option named. A
// word starting with two dashes is not taken as a value, so '--seed --window' lacks one, while
// '-1' is taken and then fails the range. A newline in a value comes back as \x0A, which keeps the
// message on one line. For an unknown option, only the part before '=' is quoted.
TEST(CommandLine, RejectsBadLinesWithOneLineNamingTheOption) {
    const BadCase cases[] = {
        {{"--scale", "9", "--window"},
         "rings: --scale: expected a whole number from 1 to 8, got '9'"},
        {{"--window", "--scale=0"}, "rings: --scale: expected a whole number from 1 to 8, got '0'"},
        {{"--window", "--scale", "2x"},
         "rings: --scale: expected a whole number from 1 to 8, got '2x'"},
        {{"--window", "--scale", "-1"},
         "rings: --scale: expected a whole number from 1 to 8, got '-1'"},
        {{"--window", "--scale="}, "rings: --scale: expected a whole number from 1 to 8, got ''"},
        {{"--scale", "3"}, "rings: --scale: only with --window"},
        {{"--scaling", "Fit"}, "rings: --scaling: expected auto, integer or fit, got 'Fit'"},
        {{"--scaling="}, "rings: --scaling: expected auto, integer or fit, got ''"},
        {{"--scaling"}, "rings: --scaling: missing value; see --help"},
        {{"--scaling", "fit", "--scaling", "fit"}, "rings: --scaling: given more than once"},
        {{"--headless"}, "rings: --headless: needs --input FILE"},
        {{"--headless", "--seed", "1"}, "rings: --headless: needs --input FILE"},
        {{"--headless", "--window", "--input", "s"},
         "rings: --window: cannot be combined with --headless"},
        {{"--seed", "4294967296"},
         "rings: --seed: expected a whole number from 0 to 4294967295, got '4294967296'"},
        {{"--seed", "+5"}, "rings: --seed: expected a whole number from 0 to 4294967295, got '+5'"},
        {{"--seed", " 5"}, "rings: --seed: expected a whole number from 0 to 4294967295, got ' 5'"},
        {{"--seed", "0x10"},
         "rings: --seed: expected a whole number from 0 to 4294967295, got '0x10'"},
        {{"--seed", "1\n2"},
         "rings: --seed: expected a whole number from 0 to 4294967295, got '1\\x0A2'"},
        {{"--seed"}, "rings: --seed: missing value; see --help"},
        {{"--seed", "--window"}, "rings: --seed: missing value; see --help"},
        {{"--input"}, "rings: --input: missing value; see --help"},
        {{"--input="}, "rings: --input: expected a file name, got ''"},
        {{"--trace="}, "rings: --trace: expected a file name, got ''"},
        {{"--window=yes"}, "rings: --window: takes no value, got '--window=yes'"},
        {{"--help=1"}, "rings: --help: takes no value, got '--help=1'"},
        {{"--frobnicate"}, "rings: unknown option '--frobnicate'; see --help"},
        {{"--frobnicate=3"}, "rings: unknown option '--frobnicate'; see --help"},
        {{"--Window"}, "rings: unknown option '--Window'; see --help"},
        {{"-h"}, "rings: unexpected argument '-h'; see --help"},
        {{"--"}, "rings: unexpected argument '--'; see --help"},
        {{"--input", "a.txt", "extra"}, "rings: unexpected argument 'extra'; see --help"},
        {{"--seed", "1", "--seed", "1"}, "rings: --seed: given more than once"},
        {{"--window", "--window"}, "rings: --window: given more than once"},
        {{"--input", "a", "--input=b"}, "rings: --input: given more than once"},
        {{"--list-proofs", "--window"},
         "rings: --list-proofs: cannot be combined with other options"},
        {{"--headless", "--input", "a", "--list-proofs"},
         "rings: --list-proofs: cannot be combined with other options"},
        {{"--list-proofs=yes"}, "rings: --list-proofs: takes no value, got '--list-proofs=yes'"},
        {{"--list-proofs", "--list-proofs"}, "rings: --list-proofs: given more than once"},
        {{"--submit", "20"}, "rings: --submit: expected a stage from 0 to 19, got '20'"},
        {{"--submit", "x"}, "rings: --submit: expected a stage from 0 to 19, got 'x'"},
        {{"--submit"}, "rings: --submit: missing value; see --help"},
        {{"--submit", "1", "--window"}, "rings: --submit: takes only --board and --name"},
        {{"--submit", "1", "--list-proofs"},
         "rings: --list-proofs: cannot be combined with other options"},
        {{"--board", "http://a"}, "rings: --board: only with --submit"},
        {{"--name", "Ann"}, "rings: --name: only with --submit"},
        {{"--submit", "1", "--board="}, "rings: --board: expected the board's URL, got ''"},
        {{"--submit", "1", "--name", "Ann<b>"},
         "rings: --name: expected 1 to 16 letters, digits, spaces, '-' and '_', got 'Ann<b>'"},
        {{"--submit", "1", "--name", "   "},
         "rings: --name: expected 1 to 16 letters, digits, spaces, '-' and '_', got '   '"},
        {{"--submit", "1", "--name", "seventeen letters"},
         "rings: --name: expected 1 to 16 letters, digits, spaces, '-' and '_', got "
         "'seventeen letters'"},
        {{"--submit", "1", "--name="},
         "rings: --name: expected 1 to 16 letters, digits, spaces, '-' and '_', got ''"},
        {{"--snapshot", "x:a.bmp"},
         "rings: --snapshot: expected N:FILE with N a frame number from 0, got 'x:a.bmp'"},
        {{"--snapshot", "5"},
         "rings: --snapshot: expected N:FILE with N a frame number from 0, got '5'"},
        {{"--snapshot", "5:"},
         "rings: --snapshot: expected N:FILE with N a frame number from 0, got '5:'"},
        {{"--snapshot", ":a.bmp"},
         "rings: --snapshot: expected N:FILE with N a frame number from 0, got ':a.bmp'"},
        {{"--snapshot=-1:a.bmp"},
         "rings: --snapshot: expected N:FILE with N a frame number from 0, got '-1:a.bmp'"},
        {{"--snapshot", "18446744073709551616:a.bmp"},
         "rings: --snapshot: expected N:FILE with N a frame number from 0, got "
         "'18446744073709551616:a.bmp'"},
        {{"--volume", "101"}, "rings: --volume: expected a whole number from 0 to 100, got '101'"},
        {{"--volume", "-1"}, "rings: --volume: expected a whole number from 0 to 100, got '-1'"},
        {{"--volume=-1"}, "rings: --volume: expected a whole number from 0 to 100, got '-1'"},
        {{"--volume="}, "rings: --volume: expected a whole number from 0 to 100, got ''"},
        {{"--volume", "loud"},
         "rings: --volume: expected a whole number from 0 to 100, got 'loud'"},
        {{"--volume", "5", "--volume", "5"}, "rings: --volume: given more than once"},
        {{"--mute=1"}, "rings: --mute: takes no value, got '--mute=1'"},
        {{"--mute", "--mute"}, "rings: --mute: given more than once"},
        {{"--sound-log="}, "rings: --sound-log: expected a file name, got ''"},
        {{"--sound-log"}, "rings: --sound-log: missing value; see --help"},
    };
    for (const BadCase& c : cases) {
        std::string line;
        for (const char* arg : c.args) {
            line += std::string(" ") + arg;
        }
        SCOPED_TRACE("rings" + line);
        Options options;
        std::string message;
        // Only expected, so a row that fails still has its message compared and the remaining rows
        // still run.
        EXPECT_EQ(parse(c.args, options, message), OptionsOutcome::ExitError);
        EXPECT_EQ(message, c.message);
    }
}

} // namespace
