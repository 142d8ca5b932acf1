#include "app/options.h"

#include <cstdio>
#include <string_view>

#include "app/decimal.h"

namespace {

enum class OptionId {
    Window,
    Scale,
    Headless,
    Input,
    Seed,
    Record,
    Trace,
    Snapshot,
    Help,
    Version
};

struct OptionInfo {
    std::string_view name;
    OptionId id;
    bool takesValue;
};

constexpr OptionInfo optionTable[] = {
    {"--window", OptionId::Window, false},     {"--scale", OptionId::Scale, true},
    {"--headless", OptionId::Headless, false}, {"--input", OptionId::Input, true},
    {"--seed", OptionId::Seed, true},          {"--record", OptionId::Record, true},
    {"--trace", OptionId::Trace, true},        {"--snapshot", OptionId::Snapshot, true},
    {"--help", OptionId::Help, false},         {"--version", OptionId::Version, false},
};
constexpr int OptionKinds = sizeof(optionTable) / sizeof(optionTable[0]);

// Arguments are quoted back in messages; control bytes become \xNN so the message stays one line.
std::string quoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(byte));
            out += hex;
        } else {
            out += c;
        }
    }
    out += "'";
    return out;
}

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

bool parseSnapshot(std::string_view value, SnapshotRequest& request) {
    const size_t colon = value.find(':');
    if (colon == std::string_view::npos || colon + 1 == value.size()) {
        return false;
    }
    uint64_t frame = 0;
    if (!parseDecimal(value.substr(0, colon), UINT64_MAX, frame)) {
        return false;
    }
    request.frame = frame;
    request.file = std::string(value.substr(colon + 1));
    return true;
}

} // namespace

OptionsOutcome parseOptions(int argc, const char* const* argv, Options& options,
                            std::string& message) {
    options = Options{};
    bool seen[OptionKinds] = {};

    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.size() < 3 || argument.substr(0, 2) != "--") {
            message = "rings: unexpected argument " + quoted(argument) + "; see --help";
            return OptionsOutcome::ExitError;
        }
        const size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);

        int kind = 0;
        while (kind < OptionKinds && optionTable[kind].name != name) {
            ++kind;
        }
        if (kind == OptionKinds) {
            message = "rings: unknown option " + quoted(name) + "; see --help";
            return OptionsOutcome::ExitError;
        }
        const OptionInfo& info = optionTable[kind];

        std::string_view value;
        if (!info.takesValue) {
            if (equals != std::string_view::npos) {
                message = failGot(name, "takes no value", argument);
                return OptionsOutcome::ExitError;
            }
        } else if (equals != std::string_view::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 2) != "--") {
            // A following option is taken as a forgotten value; "--input=--odd" still works.
            value = argv[++i];
        } else {
            message = fail(name, "missing value; see --help");
            return OptionsOutcome::ExitError;
        }

        if (seen[kind] && info.id != OptionId::Snapshot) {
            message = fail(name, "given more than once");
            return OptionsOutcome::ExitError;
        }
        seen[kind] = true;

        uint64_t number = 0;
        switch (info.id) {
        case OptionId::Window:
            options.window = true;
            break;
        case OptionId::Scale:
            if (!parseDecimal(value, 8, number) || number < 1) {
                message = failGot(name, "expected a whole number from 1 to 8", value);
                return OptionsOutcome::ExitError;
            }
            options.scale = static_cast<int>(number); // 1..8, checked above
            options.scaleGiven = true;
            break;
        case OptionId::Headless:
            options.headless = true;
            break;
        case OptionId::Seed:
            if (!parseDecimal(value, UINT32_MAX, number)) {
                message = failGot(name, "expected a whole number from 0 to 4294967295", value);
                return OptionsOutcome::ExitError;
            }
            options.hasSeed = true;
            options.seed = static_cast<uint32_t>(number); // at most UINT32_MAX, checked above
            break;
        case OptionId::Input:
        case OptionId::Record:
        case OptionId::Trace: {
            if (value.empty()) {
                message = failGot(name, "expected a file name", value);
                return OptionsOutcome::ExitError;
            }
            std::string& file = info.id == OptionId::Input    ? options.inputFile
                                : info.id == OptionId::Record ? options.recordFile
                                                              : options.traceFile;
            file = std::string(value);
            break;
        }
        case OptionId::Snapshot: {
            SnapshotRequest request;
            if (!parseSnapshot(value, request)) {
                message = failGot(name, "expected N:FILE with N a frame number from 0", value);
                return OptionsOutcome::ExitError;
            }
            options.snapshots.push_back(std::move(request));
            break;
        }
        case OptionId::Help:
            message = usageText();
            return OptionsOutcome::ExitOk;
        case OptionId::Version:
            message = "rings " RINGS_VERSION "\n";
            return OptionsOutcome::ExitOk;
        }
    }

    if (options.scaleGiven && !options.window) {
        message = fail("--scale", "only with --window");
        return OptionsOutcome::ExitError;
    }
    if (options.window && options.headless) {
        message = fail("--window", "cannot be combined with --headless");
        return OptionsOutcome::ExitError;
    }
    if (options.headless && options.inputFile.empty()) {
        message = fail("--headless", "needs --input FILE");
        return OptionsOutcome::ExitError;
    }
    // Two outputs on one file would garble both, and the script is read before either opens.
    if (!options.recordFile.empty() && options.recordFile == options.traceFile) {
        message = fail("--trace", "same file as --record");
        return OptionsOutcome::ExitError;
    }
    if (!options.inputFile.empty() &&
        (options.inputFile == options.recordFile || options.inputFile == options.traceFile)) {
        message = fail(options.inputFile == options.recordFile ? "--record" : "--trace",
                       "same file as --input");
        return OptionsOutcome::ExitError;
    }
    return OptionsOutcome::Run;
}

std::string usageText() {
    return "Usage: rings [OPTION]...\n"
           "Shoot the rings. With no option: full screen, keyboard or joystick.\n"
           "\n"
           "  --window            play in a window instead of full screen\n"
           "  --scale N           window scale, 1 to 8 (default 2); only with --window\n"
           "  --headless          no window, frames run back to back; needs --input\n"
           "  --input FILE        take every frame's buttons from the input script FILE\n"
           "  --seed N            seed the random generator with N (0 to 4294967295)\n"
           "  --record FILE       write the run as an input script that --input replays\n"
           "  --trace FILE        write one JSON line per frame to FILE\n"
           "  --snapshot N:FILE   save frame N (counted from 0) as a 24-bit BMP; repeatable\n"
           "  --help              show this help and exit\n"
           "  --version           show the version and exit\n"
           "\n"
           "A value follows its option as the next argument or after '=' (--seed=7).\n"
           "A bad command line or script prints one line and exits with code 2.\n"
           "\n"
           "Controls: arrow keys or keypad 4 6 8 2 move, Z fires (or joystick 0, buttons\n"
           "1 to 4); Escape leaves a stage, or quits from the other screens; Alt+Enter\n"
           "switches between full screen and a window.\n";
}
