// What a browser and an operator see: the pages and their headers, the browser build served
// with --web, the log line of each request, and the command line.
#include <gtest/gtest.h>
#include <unistd.h>

#include "board/board_page.h"
#include "board_client.h"
#include "board_stores.h"

namespace boardtest {
namespace {

// Looks at the board from outside: HTTP requests to a running server, then the exit code and
// standard error of the program under various arguments. Only the escaping function is called
// directly. The page test first submits a real run and waits until it is verified, because the
// board page is then searched for that run's name, score and watch link. The same server goes on
// to serve files, redirect to the game and judge the origin of a submission, and its log is
// checked at the end for those requests.
TEST(Pages, TextIsEscapedForMarkup) {
    const struct {
        const char* text;
        const char* shown;
    } rows[] = {
        {"Ann", "Ann"},
        {"<script>", "&lt;script&gt;"},
        {"a&b", "a&amp;b"},
        {"\"q\" 'r'", "&quot;q&quot; &#39;r&#39;"},
    };
    for (const auto& row : rows) {
        // The ampersand must not be escaped a second time. Were it replaced after the angle
        // brackets, the one that begins a bracket's own entity would be changed too, and the
        // second row would fail.
        EXPECT_EQ(escapeHtml(row.text), row.shown);
    }
}

TEST(Pages, BoardPageWebBuildAndLog) {
    TempDir dir;
    TempDir web;
    writeFile(web / "index.html", "<!DOCTYPE html><title>the game</title>\n");
    // The length is given because the text begins with a zero byte; without it the string would
    // end there and the file would be empty.
    writeFile(web / "rings.wasm", std::string("\0asm", 4));
    Board board({"--db", dir / "board.sqlite", "--web", web.path(), "--workers", "1"});
    BoardClient client(board.port());
    const Recorded clear =
        recordRun(readFile(sourceDirectory() + "/scripts/screenshots/clear-stage-1.txt"), 0);
    const Answer sent = client.submit(newPlayerRun("Eve_2", 0, clear.best, clear.recording));
    ASSERT_EQ(sent.status, 202);
    const int64_t run = sent.body["run"].get<int64_t>();
    ASSERT_EQ(client.settled(run)["state"], "verified");

    // A plain httplib client, which does not follow redirects unless told to, so the 302 further
    // down is seen as sent.
    httplib::Client http("127.0.0.1", board.port());
    const auto page = http.Get("/board");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Security-Policy"), BoardPagePolicy);
    EXPECT_NE(page->body.find("Eve_2 <span class=\"tag\">#"), std::string::npos) << page->body;
    EXPECT_NE(page->body.find("href=\"/watch/" + std::to_string(run) + "\""), std::string::npos);
    EXPECT_NE(page->body.find(std::to_string(clear.best)), std::string::npos);
    // Searching for the bare scheme name catches an absolute address anywhere in the page, in a
    // link, a style or an image.
    EXPECT_EQ(page->body.find("http"), std::string::npos) << "nothing from another host";
    EXPECT_EQ(page->body.find("<script"), std::string::npos);

    // A null type or body is not compared, so the 404 rows check the status and the headers asked
    // of every row.
    const struct {
        const char* path;
        int status;
        const char* type;
        const char* body;
    } files[] = {
        {"/", 200, "text/html", "<!DOCTYPE html><title>the game</title>\n"},
        {"/index.html", 200, "text/html", "<!DOCTYPE html><title>the game</title>\n"},
        {"/rings.wasm", 200, "application/wasm", nullptr},
        {"/board.css", 200, "text/css", nullptr},
        {"/healthz", 200, "text/plain", "ok\n"},
        {"/../board.sqlite", 404, nullptr, nullptr},
        {"/nothing.js", 404, nullptr, nullptr},
    };
    for (const auto& row : files) {
        SCOPED_TRACE(row.path);
        const auto res = http.Get(row.path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, row.status);
        if (row.type != nullptr) {
            // Compares the beginning only, so a charset after the type is allowed.
            EXPECT_EQ(res->get_header_value("Content-Type").rfind(row.type, 0), 0U);
        }
        if (row.body != nullptr) {
            EXPECT_EQ(res->body, row.body);
        }
        // Without this header a browser keeps scripts of other origins from reading the answer.
        EXPECT_FALSE(res->has_header("Access-Control-Allow-Origin"));
        EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
    }
    const auto watch = http.Get("/watch/" + std::to_string(run));
    ASSERT_TRUE(watch);
    EXPECT_EQ(watch->status, 302);
    EXPECT_EQ(watch->get_header_value("Location"), "/index.html?watch=" + std::to_string(run));

    // A page of another site may not send runs here.
    const auto foreign = http.Post("/api/runs", {{"Origin", "http://elsewhere.example"}},
                                   newPlayerRun("X", 0, 1, "").dump(), "application/json");
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->status, 403);
    // The body is the same as in the refused request, so the Origin alone makes the difference
    // between 403 and 202. The empty recording does not matter here, since 202 comes before any
    // replay.
    const auto own =
        http.Post("/api/runs", {{"Origin", "http://127.0.0.1:" + std::to_string(board.port())}},
                  newPlayerRun("X", 0, 1, "").dump(), "application/json");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->status, 202);

    EXPECT_EQ(board.stop(), 0);
    // Read once the server has ended, so nothing more can be added to it.
    const std::string log = board.log();
    for (const char* line : {"GET /board 200 ", "GET /healthz 200 ", "POST /api/runs 202 ",
                             "POST /api/runs 403 ", "GET /nothing.js 404 "}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
    }
}

TEST(Pages, BadCommandLinesAndRoot) {
    TempDir dir;
    // Exit code 2 stands for a command line that cannot be used, such as port 70000, which is
    // above 65535, or an address with no port. Code 1 is for a well-formed command that fails,
    // here hiding 5 in a database where nothing was submitted.
    const struct {
        std::vector<std::string> args;
        int code;
    } rows[] = {
        {{"serve"}, 2},
        {{"serve", "--db"}, 2},
        {{"serve", "--db", dir / "b.sqlite", "--listen", "127.0.0.1"}, 2},
        {{"serve", "--db", dir / "b.sqlite", "--listen", "127.0.0.1:70000"}, 2},
        {{"serve", "--db", dir / "b.sqlite", "--workers", "-1"}, 2},
        {{"serve", "--db", dir / "b.sqlite", "--bogus"}, 2},
        {{"launch", "--db", dir / "b.sqlite"}, 2},
        {{"admin", "--db", dir / "b.sqlite", "hide"}, 2},
        {{"admin", "--db", dir / "b.sqlite", "ban", "x"}, 2},
        {{"admin", "--db", dir / "b.sqlite", "stats"}, 0},
        {{"admin", "--db", dir / "b.sqlite", "hide", "5"}, 1},
        {{"--help"}, 0},
    };
    for (const auto& row : rows) {
        std::vector<std::string> argv = {boardProgram()};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        const std::string err = dir / "err";
        // The rows share one file, so the last row's message is removed before the next is judged.
        unlink(err.c_str());
        EXPECT_EQ(waitFor(spawn(argv, err)), row.code) << argv.back();
        const std::string said = readFile(err);
        // Only a bad command line is held to exactly one line that starts with the program's name.
        if (row.code == 2) {
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
            EXPECT_EQ(said.rfind("rings-board: ", 0), 0U) << said;
        }
    }
    if (geteuid() == 0) {
        // spawn drops root; run it as root itself.
        const pid_t pid = fork();
        if (pid == 0) {
            // execl returns only if it fails. The child must then leave at once, or it would go on
            // running the tests as a second copy; 127 differs from the 2 expected below, so such a
            // failure shows.
            execl(boardProgram().c_str(), "rings-board", "serve", "--db",
                  (dir / "root.sqlite").c_str(), nullptr);
            _exit(127);
        }
        EXPECT_EQ(waitFor(pid), 2);
        EXPECT_NE(access((dir / "root.sqlite").c_str(), F_OK), 0) << "root touches no file";
    }
}

} // namespace
} // namespace boardtest
