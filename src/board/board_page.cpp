/*
 * Builds the /board page as one HTML string, with its stylesheet served separately. boardPage goes
 * through the stages in order and appends one section for each, so a page view costs StageCount
 * calls to the store. The player's name is the one piece of free text put in, and it goes through
 * escapeHtml; the other values are numbers.
 */
#include "board/board_page.h"

#include "app/constants.h"

namespace {

// A player is shown with the id as a tag, so that two players of one name stay apart.
std::string shownName(const BoardEntry& entry) {
    // The tag is added after the escaping, since its own markup must reach the browser intact.
    return escapeHtml(entry.name) + " <span class=\"tag\">#" + std::to_string(entry.player) +
           "</span>";
}

std::string stageTable(Store& store, int stage) {
    // Stages count from 0 in the code and from 1 for readers, so stage 0 is headed Stage 1.
    std::string html = "<section><h2>Stage " + std::to_string(stage + 1) + "</h2>\n";
    const auto entries = store.board(stage, BoardPageEntries, 0);
    if (entries.empty()) {
        return html + "<p>No verified run yet.</p></section>\n";
    }
    html += "<table><tr><th>Rank</th><th>Player</th><th>Score</th><th></th></tr>\n";
    for (const BoardEntry& entry : entries) {
        // The run's number ends the link, where the /watch route takes 1 to 18 digits.
        html += "<tr><td>" + std::to_string(entry.rank) + "</td><td>" + shownName(entry) +
                "</td><td>" + std::to_string(entry.score) + "</td><td><a href=\"/watch/" +
                std::to_string(entry.run) + "\">Watch</a></td></tr>\n";
    }
    return html + "</table></section>\n";
}

} // namespace

std::string escapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Each input character is looked at once, so the ampersand of an entity just written is
        // not escaped a second time.
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string boardPage(Store& store) {
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width\">"
                       "<title>Rings: the board</title>"
                       "<link rel=\"stylesheet\" href=\"/board.css\"></head><body>\n"
                       "<h1>Rings: the board</h1>\n<p>Every score here was reached by a replay "
                       "of its run on this server.</p>\n";
    for (int stage = 0; stage < StageCount; ++stage) {
        html += stageTable(store, stage);
    }
    return html + "</body></html>\n";
}

// Kept out of the page itself because BoardPagePolicy allows styles from the page's origin only;
// an inline style block would be ignored.
const char* boardStyle() {
    return "body{font-family:sans-serif;margin:2em;background:#111;color:#eee}"
           "a{color:#8cf}section{display:inline-block;vertical-align:top;margin:0 2em 2em 0}"
           "table{border-collapse:collapse}td,th{padding:.2em .6em;text-align:left}"
           ".tag{color:#999}\n";
}
