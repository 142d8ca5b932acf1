/*
 * Turns the command line into a BoardOptions. parseBoardOptions takes the command from the first
 * argument, then walks the rest against one table of flags, each with a function that checks its
 * value and stores it; words that are not flags are gathered for the admin command and judged by
 * parseAdmin at the end. The first problem ends parsing with false and a message in error, and
 * options may then be partly filled, so callers must not use it.
 */
#include "board/board_options.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// strtol alone would accept leading spaces and a sign, so the text must also consist of digits:
// "+5" and " 5" are refused. errno is cleared first because strtol sets it on overflow but does
// not reset it. value is written even on failure and counts only when the result is true.
bool number(const std::string& text, long low, long high, long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && errno == 0 && value >= low && value <= high &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

bool parseListen(const std::string& text, BoardOptions& options) {
    // The last colon divides host from port, so an IPv6 address can contain colons: "[::1]:8080"
    // gives host "::1" and port 8080. The brackets are removed below.
    const size_t colon = text.rfind(':');
    long port = 0;
    if (colon == std::string::npos || !number(text.substr(colon + 1), 1, 65535, port)) {
        return false;
    }
    std::string host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    options.host = host;
    options.port = static_cast<int>(port); // 1..65535
    // ":8080" has no host and is refused; listening on all interfaces has to be asked for by
    // address.
    return !host.empty();
}

// One option that takes a value. expected completes the error message, and take returns false for
// a value it does not accept.
struct Flag {
    const char* name;
    const char* expected;
    std::function<bool(const std::string&, BoardOptions&)> take;
};

bool intoInt(const std::string& text, long low, long high, int& out) {
    long value = 0;
    if (!number(text, low, high, value)) {
        return false;
    }
    // Assigned only after the check, so a bad value leaves the earlier setting in place.
    out = static_cast<int>(value); // within the int range asked for
    return true;
}

const std::vector<Flag>& flags() {
    // Built once and kept for the life of the program, so a pointer to an entry stays valid after
    // the search loop.
    static const std::vector<Flag> table = {
        {"--db", "a file or a postgresql:// URL",
         [](const std::string& v, BoardOptions& o) {
             o.db = v;
             return !v.empty();
         }},
        {"--listen", "HOST:PORT", parseListen},
        {"--web", "a directory",
         [](const std::string& v, BoardOptions& o) {
             o.web = v;
             return !v.empty();
         }},
        {"--workers", "0 to 256",
         [](const std::string& v, BoardOptions& o) { return intoInt(v, 0, 256, o.workers); }},
        {"--verify-seconds", "1 to 3600",
         [](const std::string& v, BoardOptions& o) {
             int seconds = 0;
             const bool ok = intoInt(v, 1, 3600, seconds);
             // At most 3600 * 1000 = 3600000, well within an int. A refused value stores 0 here,
             // but parsing ends with an error then.
             o.verifyMilliseconds = seconds * 1000;
             return ok;
         }},
        {"--lease-seconds", "1 to 86400",
         [](const std::string& v, BoardOptions& o) {
             // Zero is not accepted, because verifierSettings reads a lease of zero or less as a
             // request for the derived default.
             return intoInt(v, 1, 86400, o.leaseSeconds);
         }},
        {"--submit-limit", "runs a minute, 0 for none",
         [](const std::string& v, BoardOptions& o) {
             return intoInt(v, 0, 1000000, o.submitsPerMinute);
         }},
        {"--read-limit", "requests a minute, 0 for none",
         [](const std::string& v, BoardOptions& o) {
             return intoInt(v, 0, 100000000, o.readsPerMinute);
         }},
    };
    return table;
}

// Judges all the words together, so a missing id, an extra word or an id of 0 gives the same
// message. The largest id has 18 digits and fits a 64-bit long.
bool parseAdmin(const std::vector<std::string>& words, BoardOptions& options, std::string& error) {
    long id = 0;
    if (words.size() == 1 && words[0] == "stats") {
        options.adminAction = "stats";
        return true;
    }
    if (words.size() == 2 && (words[0] == "hide" || words[0] == "ban") &&
        number(words[1], 1, 999999999999999999L, id)) {
        options.adminAction = words[0];
        options.adminId = id;
        return true;
    }
    error = "admin: expected hide RUN_ID, ban PLAYER_ID or stats";
    return false;
}

} // namespace

std::string boardUsage() {
    return "usage: rings-board serve --db FILE_OR_URL [--listen HOST:PORT] [--web DIR] "
           "[--workers N]\n"
           "       rings-board work --db FILE_OR_URL [--workers N]\n"
           "       rings-board admin --db FILE_OR_URL hide RUN_ID | ban PLAYER_ID | stats\n"
           "serve and work also take --verify-seconds N (a replay's limit, default 60),\n"
           "--lease-seconds N (how long a verifier holds a run, default the limit and 60);\n"
           "serve takes --submit-limit N (runs a minute per address and per player, default "
           "30)\nand --read-limit N (requests a minute per address, default none).\n";
}

bool parseBoardOptions(int argc, char** argv, BoardOptions& options, std::string& error) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Running with no arguments counts as asking for help and succeeds, unlike an unknown command,
    // which fails below.
    if (args.empty() || args[0] == "--help") {
        options.command = BoardCommand::Help;
        return true;
    }
    const std::string& command = args[0];
    options.command = command == "serve"   ? BoardCommand::Serve
                      : command == "work"  ? BoardCommand::Work
                      : command == "admin" ? BoardCommand::Admin
                                           : BoardCommand::Help;
    // A plain request for help has already returned, so Help here can only mean that the command
    // matched none of the three names.
    if (options.command == BoardCommand::Help) {
        error = "unknown command '" + command + "'; expected serve, work or admin";
        return false;
    }
    std::vector<std::string> words;
    for (size_t i = 1; i < args.size(); ++i) {
        const Flag* flag = nullptr;
        for (const Flag& f : flags()) {
            // Keeps the current match unless this entry matches. f refers to the entry in the
            // table, not to a copy, so its address outlives the loop.
            flag = args[i] == f.name ? &f : flag;
        }
        if (flag == nullptr) {
            // Words without dashes are allowed for admin, before, between or after the flags; for
            // serve and work they are errors.
            if (args[i].rfind("--", 0) == 0 || options.command != BoardCommand::Admin) {
                error = "unknown option '" + args[i] + "'";
                return false;
            }
            words.push_back(args[i]);
            continue;
        }
        // The next argument is taken as the value whatever it looks like, so "--db --web" sets the
        // database to "--web". A flag given twice keeps its last value. A bad port reads
        // "--listen: expected HOST:PORT, got 'x:0'"; the last part is dropped when there is no
        // value.
        if (i + 1 >= args.size() || !flag->take(args[i + 1], options)) {
            error = std::string(flag->name) + ": expected " + flag->expected +
                    (i + 1 < args.size() ? ", got '" + args[i + 1] + "'" : "");
            return false;
        }
        // Steps over the value just used, so it is not read as an option itself.
        ++i;
    }
    if (options.db.empty()) {
        error = command + ": --db is needed";
        return false;
    }
    // For serve and work this is true at once; admin still has to have its words checked.
    return options.command != BoardCommand::Admin || parseAdmin(words, options, error);
}
