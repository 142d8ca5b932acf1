/*
 * Turns the command line into an Options value, driven by two tables. parseOptions looks each
 * argument up in optionRows, fetches a value if the row wants one, and hands it to the row's
 * handler, which checks it and fills the fields. Once the whole line is read, combinationRules
 * tests the filled options against each other. The first failure ends the parse and comes back as
 * ExitError with its message set. usageText builds its option list from the same rows, so the help
 * and the parser share one set of names.
 */
#include "app/options.h"

#include <string_view>

#include "app/constants.h"
#include "app/data_paths.h"
#include "app/decimal.h"
#include "app/version.h"
#include "platform/core/quoted.h"

namespace {

// What an option's handler works with: its name as written, its value (empty for an option that
// takes none), the options being filled and the message to leave on an error or an early exit.
struct OptionCall {
    // Views the table row's name, so a message shows --seed even when the argument was --seed=7.
    std::string_view name;
    std::string_view value;
    Options& options;
    std::string& message;
};

using OptionHandler = OptionsOutcome (*)(OptionCall& call);

// A row's index in the table is also its index in parseOptions's seen array, so rows can be moved
// without touching the parser.
struct OptionRow {
    std::string_view name;
    std::string_view valueName; // as --help shows it; empty when the option takes no value
    // When false, parseOptions refuses a second use before the handler runs, so the first value
    // stays.
    bool repeatable;
    std::string_view help;
    OptionHandler handle;
};

// Gives errors about an option one shape, with no newline: "--scale" and "only with --window"
// become "rings: --scale: only with --window".
std::string fail(std::string_view option, std::string_view what) {
    std::string message = "rings: ";
    message += option;
    message += ": ";
    message += what;
    return message;
}

std::string failGot(std::string_view option, std::string_view expected, std::string_view got) {
    return fail(option, std::string(expected) + ", got " + quoted(got));
}

// Sets the message and yields the outcome together, so a handler can refuse with a single return.
OptionsOutcome refuseValue(OptionCall& call, std::string_view expected) {
    call.message = failGot(call.name, expected, call.value);
    return OptionsOutcome::ExitError;
}

// The field is a template argument, so each use is a plain function whose address fits the handler
// pointer in the table.
template <bool Options::*Flag> OptionsOutcome setFlag(OptionCall& call) {
    call.options.*Flag = true;
    return OptionsOutcome::Run;
}

template <std::string Options::*File> OptionsOutcome takeFile(OptionCall& call) {
    // --input= arrives here with an empty value. An empty file name in Options means the option
    // was not given, so it must not be stored.
    if (call.value.empty()) {
        return refuseValue(call, "expected a file name");
    }
    call.options.*File = std::string(call.value);
    return OptionsOutcome::Run;
}

OptionsOutcome takeScale(OptionCall& call) {
    uint64_t number = 0;
    // The limit passed to parseDecimal bounds the number above only; 0 needs its own test.
    if (!parseDecimal(call.value, 8, number) || number < 1) {
        return refuseValue(call, "expected a whole number from 1 to 8");
    }
    call.options.scale = static_cast<int>(number); // 1..8, checked above
    // 2 is also the default, so the number alone cannot show that --scale 2 was given, which the
    // --window rule and makeBackend need to know.
    call.options.scaleGiven = true;
    return OptionsOutcome::Run;
}

OptionsOutcome takeScaling(OptionCall& call) {
    if (!parseScaling(call.value, call.options.scaling)) {
        return refuseValue(call, "expected auto, integer or fit");
    }
    return OptionsOutcome::Run;
}

OptionsOutcome takeSeed(OptionCall& call) {
    uint64_t number = 0;
    if (!parseDecimal(call.value, UINT32_MAX, number)) {
        return refuseValue(call, "expected a whole number from 0 to 4294967295");
    }
    // 0 is a valid seed, so this flag is what tells --seed 0 from no seed at all.
    call.options.hasSeed = true;
    call.options.seed = static_cast<uint32_t>(number); // at most UINT32_MAX, checked above
    return OptionsOutcome::Run;
}

// N:FILE, split at the first colon.
OptionsOutcome takeSnapshot(OptionCall& call) {
    const std::string_view value = call.value;
    // Only the first colon splits, so the file name may hold others: 12:a:b.bmp is frame 12 and
    // the file a:b.bmp.
    const size_t colon = value.find(':');
    uint64_t frame = 0;
    // The npos test matters because npos + 1 wraps to 0: without it, a bare 12 would pass as frame
    // 12 with the file name 12. The second test refuses an empty file name, as in 12: with nothing
    // after it.
    if (colon == std::string_view::npos || colon + 1 == value.size() ||
        !parseDecimal(value.substr(0, colon), UINT64_MAX, frame)) {
        return refuseValue(call, "expected N:FILE with N a frame number from 0");
    }
    call.options.snapshots.push_back(SnapshotRequest{frame, std::string(value.substr(colon + 1))});
    return OptionsOutcome::Run;
}

OptionsOutcome takeVolume(OptionCall& call) {
    uint64_t number = 0;
    if (!parseDecimal(call.value, 100, number)) {
        return refuseValue(call, "expected a whole number from 0 to 100");
    }
    call.options.volume = static_cast<int>(number); // 0..100, checked above
    return OptionsOutcome::Run;
}

OptionsOutcome takeSubmitStage(OptionCall& call) {
    uint64_t number = 0;
    // The limit follows StageCount, but the 19 in the message and in the help line is plain text
    // and has to be changed along with it.
    if (!parseDecimal(call.value, StageCount - 1, number)) {
        return refuseValue(call, "expected a stage from 0 to 19");
    }
    // Stage 0 is valid, so "not given" is the default -1, which the combination rules test for
    // with < 0.
    call.options.submitStage = static_cast<int>(number); // 0..19, checked above
    return OptionsOutcome::Run;
}

OptionsOutcome takeBoard(OptionCall& call) {
    if (call.value.empty()) {
        return refuseValue(call, "expected the board's URL");
    }
    call.options.boardUrl = std::string(call.value);
    call.options.boardGiven = true;
    return OptionsOutcome::Run;
}

// As a board takes names: 1 to 16 letters, digits, spaces, '-' and '_', not all spaces.
OptionsOutcome takeName(OptionCall& call) {
    constexpr size_t MaxNameLength = 16;
    const std::string_view name = call.value;
    // find_first_not_of refuses a name of spaces only; leading and trailing spaces beside other
    // characters are accepted and kept.
    bool good = !name.empty() && name.size() <= MaxNameLength &&
                name.find_first_not_of(' ') != std::string_view::npos;
    for (char c : name) {
        // These ranges are ASCII and do not depend on the locale. The bytes of an accented letter
        // in UTF-8 match none of them, so such a name is refused.
        good = good && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '_');
    }
    if (!good) {
        return refuseValue(call, "expected 1 to 16 letters, digits, spaces, '-' and '_'");
    }
    call.options.playerName = std::string(name);
    call.options.nameGiven = true;
    return OptionsOutcome::Run;
}

// ExitOk makes parseOptions return before the combination rules run, so --headless --help shows
// the help although --input is missing.
OptionsOutcome showHelp(OptionCall& call) {
    call.message = usageText();
    return OptionsOutcome::ExitOk;
}

OptionsOutcome showVersion(OptionCall& call) {
    call.message = versionText();
    return OptionsOutcome::ExitOk;
}

// One row per option, in the order --help lists them.
constexpr OptionRow optionRows[] = {
    {"--window", "", false, "play in a window instead of full screen", setFlag<&Options::window>},
    {"--scale", "N", false, "window scale 1 to 8 (default 2 if it fits); --window only", takeScale},
    {"--scaling", "RULE", false, "auto (default), integer or fit: how to scale the picture",
     takeScaling},
    {"--headless", "", false, "no window, frames run back to back; needs --input",
     setFlag<&Options::headless>},
    {"--input", "FILE", false, "take every frame's buttons from the input script FILE",
     takeFile<&Options::inputFile>},
    {"--seed", "N", false, "seed the random generator with N (0 to 4294967295)", takeSeed},
    {"--record", "FILE", false, "write the run as an input script that --input replays",
     takeFile<&Options::recordFile>},
    {"--trace", "FILE", false, "write one JSON line per frame to FILE",
     takeFile<&Options::traceFile>},
    {"--snapshot", "N:FILE", true, "save frame N (counted from 0) as a 24-bit BMP; repeatable",
     takeSnapshot},
    {"--mute", "", false, "start with the sound off (M turns it on and off)",
     setFlag<&Options::mute>},
    {"--volume", "N", false, "sound volume, 0 to 100 (default 100)", takeVolume},
    {"--sound-log", "FILE", false, "write a line 'FRAME NAME' to FILE for each sound played",
     takeFile<&Options::soundLogFile>},
    {"--list-proofs", "", false, "show each stage's best score and whether its proof is kept",
     setFlag<&Options::listProofs>},
    {"--submit", "STAGE", false, "send the kept proof of STAGE (0 to 19) to a board",
     takeSubmitStage},
    {"--board", "URL", false, "the board for --submit (default: $RINGS_BOARD)", takeBoard},
    {"--name", "NAME", false, "your name on a board you have not sent to before", takeName},
    {"--help", "", false, "show this help and exit", showHelp},
    {"--version", "", false, "show the version and exit", showVersion},
};
// Follows the table's size by itself. Being one past the last index, it can also stand for "no
// row" in findRow's result.
constexpr int OptionKinds = sizeof(optionRows) / sizeof(optionRows[0]);

// Options that each parse but do not go together, checked in this order once the line is read.
struct CombinationRule {
    // True means the rule is violated. The lambdas capture nothing, so they convert to this
    // pointer and can sit in a constexpr table.
    bool (*broken)(const Options& options);
    std::string_view option;
    std::string_view what;
};

// The first broken rule supplies the only message, so order matters: --scale 3 --headless is
// reported as --scale without --window, not as the missing --input.
constexpr CombinationRule combinationRules[] = {
    {[](const Options& o) { return o.scaleGiven && !o.window; }, "--scale", "only with --window"},
    {[](const Options& o) { return o.window && o.headless; }, "--window",
     "cannot be combined with --headless"},
    {[](const Options& o) { return o.headless && o.inputFile.empty(); }, "--headless",
     "needs --input FILE"},
    {[](const Options& o) { return o.listProofs && o.given > 1; }, "--list-proofs",
     "cannot be combined with other options"},
    {[](const Options& o) { return o.boardGiven && o.submitStage < 0; }, "--board",
     "only with --submit"},
    {[](const Options& o) { return o.nameGiven && o.submitStage < 0; }, "--name",
     "only with --submit"},
    {[](const Options& o) {
         // The 1 is --submit itself. With --board and --name the test is 3 > 3 and passes; adding
         // --mute makes it 4 > 3 and breaks the rule.
         return o.submitStage >= 0 && o.given > 1 + int{o.boardGiven} + int{o.nameGiven};
     },
     "--submit", "takes only --board and --name"},
};

// The row of the option an argument names; OptionKinds with the message set when it names none.
int findRow(std::string_view argument, std::string& message) {
    // Plain words and single-dash arguments such as -h fail the prefix test; the length test stops
    // a bare --, which has no name.
    if (argument.size() < 3 || argument.substr(0, 2) != "--") {
        message = "rings: unexpected argument " + quoted(argument) + "; see --help";
        return OptionKinds;
    }
    // Without an '=', find gives npos and substr keeps the whole argument.
    const std::string_view name = argument.substr(0, argument.find('='));
    for (int row = 0; row < OptionKinds; ++row) {
        // Names must match in full: --vol is unknown, not short for --volume.
        if (optionRows[row].name == name) {
            return row;
        }
    }
    message = "rings: unknown option " + quoted(name) + "; see --help";
    return OptionKinds;
}

// The value of argv[i], after '=' or as the next argument (then i moves on to it).
bool takeValue(const OptionRow& row, int argc, const char* const* argv, int& i,
               std::string_view& value, std::string& message) {
    const std::string_view argument = argv[i];
    const size_t equals = argument.find('=');
    // A flag never looks at the next argument: --mute=1 is refused here, while --mute 1 sets the
    // flag and the 1 then fails in findRow.
    if (row.valueName.empty()) {
        if (equals != std::string_view::npos) {
            message = failGot(row.name, "takes no value", argument);
            return false;
        }
    } else if (equals != std::string_view::npos) {
        // Further equals signs belong to the value, so --input=a=b names the file a=b. The value
        // may be empty; the handler decides whether that will do.
        value = argument.substr(equals + 1);
    } else if (i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 2) != "--") {
        // A following option is taken as a forgotten value; "--input=--odd" still works.
        value = argv[++i];
    } else {
        message = fail(row.name, "missing value; see --help");
        return false;
    }
    return true;
}

} // namespace

// Reads left to right and stops at the first outcome other than Run. The options then hold
// whatever was filled so far, so they are complete only on Run.
OptionsOutcome parseOptions(int argc, const char* const* argv, Options& options,
                            std::string& message) {
    // Clears a reused object, so that snapshots and the count in given do not add up across calls.
    options = Options{};
    bool seen[OptionKinds] = {};
    for (int i = 1; i < argc; ++i) {
        const int kind = findRow(argv[i], message);
        if (kind == OptionKinds) {
            return OptionsOutcome::ExitError;
        }
        const OptionRow& row = optionRows[kind];
        std::string_view value;
        // This may move i on to the value, and the loop's own step then goes past it.
        if (!takeValue(row, argc, argv, i, value, message)) {
            return OptionsOutcome::ExitError;
        }
        // Checked after the value is taken, so --seed 1 --seed reports a missing value rather than
        // the repeat.
        if (seen[kind] && !row.repeatable) {
            message = fail(row.name, "given more than once");
            return OptionsOutcome::ExitError;
        }
        seen[kind] = true;
        // Counts each use, so two --snapshot options count as 2.
        ++options.given;
        // The value is a view into argv, so handlers that keep text copy it into a std::string.
        OptionCall call{row.name, value, options, message};
        const OptionsOutcome outcome = row.handle(call);
        if (outcome != OptionsOutcome::Run) {
            return outcome;
        }
    }
    // Waiting until the line is read lets options come in any order: --scale 3 --window is as good
    // as --window --scale 3.
    for (const CombinationRule& rule : combinationRules) {
        if (rule.broken(options)) {
            message = fail(rule.option, rule.what);
            return OptionsOutcome::ExitError;
        }
    }
    return OptionsOutcome::Run;
}

std::string usageText() {
    // Each option's line: its name and value in a column of this width, then what it does.
    constexpr size_t NameColumn = 20;
    std::string text = "Usage: rings [OPTION]...\n"
                       "Shoot the rings. With no option: full screen, keyboard or joystick.\n"
                       "\n";
    for (const OptionRow& row : optionRows) {
        std::string name(row.name);
        if (!row.valueName.empty()) {
            name += ' ';
            name += row.valueName;
        }
        // Pads to the column but keeps at least two spaces before the help: "--scale N" grows from
        // 9 characters to 20, while an entry of 19 would become 21 and shift its own help text.
        name.resize(name.size() + 2 > NameColumn ? name.size() + 2 : NameColumn, ' ');
        text += "  " + name;
        text += row.help;
        text += '\n';
    }
    text += "\n"
            "A value follows its option as the next argument or after '=' (--seed=7).\n"
            "A bad command line or script prints one line and exits with code 2.\n"
            "A file the run could not write, or best scores it could not save, are named in\n"
            "one line each, and the run exits with code 3.\n"
            "--submit counts stages from 0 (STAGE 1 on the grid is 0); it sends nothing\n"
            "unless asked, and exits with code 3 when the board cannot be reached, is busy\n"
            "or rejects the run.\n"
            "\n"
            "Controls: arrow keys or keypad 4 6 8 2 move; Z fires (the key labelled Z and\n"
            "the key in Z's place), and so do X, Space and Ctrl; P or Pause pauses a stage;\n"
            "Escape leaves a stage, or quits from the other screens; Alt+Enter switches\n"
            "between full screen and a window; M turns the sound off and on.\n"
            "Game controllers: left stick or D-pad moves, A, B, X or Y fires, Start pauses,\n"
            "Back leaves a stage or quits. Other joysticks: stick or hat moves, buttons 1 to\n"
            "4 fire. Controllers SDL does not know can be described in gamecontrollerdb.txt\n"
            "beside the pictures or in ~/.config/rings, or in SDL_GAMECONTROLLERCONFIG.\n";
    // Appended piece by piece: g++ 12 at -O3 misreads "literal" + temporary as an overlapping copy.
    text += '\n';
    text += dataPlacesHelp();
    return text;
}
