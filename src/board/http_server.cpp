/*
 * Puts the board's API and pages on an httplib server. The constructor registers the routes and
 * the server's settings; after that the caller binds, then runs, and stops from another thread. An
 * API route passes pieces of the request to BoardApi and writes the Reply it gets through
 * answer(). Hooks around the routes time each request, fill in missing headers, give errors a body
 * and log the result.
 */
#include "board/http_server.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>

#include "board/board_page.h"

namespace {

// For everything but /board: the game's page runs its own scripts and WebAssembly from this
// origin and talks to nothing else.
constexpr const char* PagePolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
    "img-src 'self' data: blob:; media-src 'self' blob: data:; connect-src 'self'; "
    "worker-src 'self' blob:; object-src 'none'; base-uri 'self'; form-action 'self'; "
    "frame-ancestors 'none'";

// One per thread is enough: a worker handles one request at a time, so the start set before
// routing is the one logRequest reads on the same thread.
thread_local std::chrono::steady_clock::time_point requestStart;

// httplib's set_header adds a second header of the same name rather than replacing the first, so
// the check keeps a route's own value the only one.
void setIfMissing(httplib::Response& res, const char* name, const char* value) {
    if (!res.has_header(name)) {
        res.set_header(name, value);
    }
}

// May run more than once on a response, from several hooks; the later runs add nothing.
void secure(httplib::Response& res) {
    setIfMissing(res, "Content-Security-Policy", PagePolicy);
    setIfMissing(res, "X-Content-Type-Options", "nosniff");
    setIfMissing(res, "Referrer-Policy", "no-referrer");
    setIfMissing(res, "Cross-Origin-Resource-Policy", "same-origin");
}

void answer(httplib::Response& res, const Reply& reply) {
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) {
        res.set_header(name, value);
    }
    res.set_header("Cache-Control", "no-store");
    res.set_content(reply.body, reply.contentType.c_str());
}

// A browser says where a page came from; a request from another site's page is refused, so the
// API is never used across origins.
bool sameOrigin(const httplib::Request& req) {
    // Clients other than browsers usually send no Origin, and they are let through.
    if (!req.has_header("Origin")) {
        return true;
    }
    const std::string origin = req.get_header_value("Origin");
    const std::string host = req.get_header_value("Host");
    return origin == "http://" + host || origin == "https://" + host;
}

void logRequest(const httplib::Request& req, const httplib::Response& res) {
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - requestStart)
            .count();
    std::fprintf(stderr, "%s %s %d %.1f ms %s\n", req.method.c_str(), req.path.c_str(), res.status,
                 ms, req.remote_addr.c_str());
}

} // namespace

// Kept here so that httplib.h stays out of the header. It holds references, so the store and the
// API must outlive the HttpBoard.
struct HttpBoard::Impl {
    httplib::Server server;
    Store& store;
    BoardApi& api;
    ServeSettings settings;
    int port = 0;

    Impl(Store& store, BoardApi& api, ServeSettings settings)
        : store(store), api(api), settings(std::move(settings)) {}
    void routeApi();
    void routePages();
    void configure();
};

void HttpBoard::Impl::routeApi() {
    server.Post("/api/runs", [this](const httplib::Request& req, httplib::Response& res) {
        if (!sameOrigin(req)) {
            answer(res, errorReply(403, "runs are sent from this board's own page only"));
            return;
        }
        answer(res, BoardApi::guarded([&] { return api.submitRun(req.body, req.remote_addr); }));
    });
    // The pattern takes any text without a slash and leaves judging the id to the API. As a slash
    // cannot match, the address ending in /recording does not land here.
    server.Get(R"(/api/runs/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
        answer(res, BoardApi::guarded([&] { return api.getRun(req.matches[1], req.remote_addr); }));
    });
    server.Get(R"(/api/runs/([^/]+)/recording)",
               [this](const httplib::Request& req, httplib::Response& res) {
                   answer(res, BoardApi::guarded([&] {
                              return api.getRecording(req.matches[1], req.remote_addr);
                          }));
               });
    server.Get(R"(/api/stages/([^/]+)/board)",
               [this](const httplib::Request& req, httplib::Response& res) {
                   answer(res, BoardApi::guarded([&] {
                              // A parameter missing from the query arrives as an empty string, not
                              // as an error.
                              return api.getBoard(req.matches[1], req.get_param_value("limit"),
                                                  req.get_param_value("offset"), req.remote_addr);
                          }));
               });
    server.Get(R"(/api/players/([^/]+))", [this](const httplib::Request& req,
                                                 httplib::Response& res) {
        answer(res,
               BoardApi::guarded([&] { return api.getPlayer(req.matches[1], req.remote_addr); }));
    });
}

void HttpBoard::Impl::routePages() {
    // Does not ask the store, so ok means that the server answers, not that the database does.
    server.Get("/healthz", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        res.set_content("ok\n", "text/plain");
    });
    server.Get("/board", [this](const httplib::Request&, httplib::Response& res) {
        // The page is built in full before the response is touched, so a store that fails at a
        // later stage leaves no half-written page.
        const Reply reply = BoardApi::guarded([&] {
            Reply page;
            page.body = boardPage(store);
            page.contentType = "text/html; charset=utf-8";
            return page;
        });
        answer(res, reply);
        // Set before the post-routing hook runs, so secure() finds a policy in place and does not
        // add PagePolicy.
        res.set_header("Content-Security-Policy", BoardPagePolicy);
    });
    server.Get("/board.css", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(boardStyle(), "text/css");
    });
    // The page plays the run named in its query; it keeps its files' relative addresses.
    server.Get(R"(/watch/(\d{1,18}))", [](const httplib::Request& req, httplib::Response& res) {
        // The pattern allows digits only, so the text can go into the address unescaped, and 18
        // digits fit a signed 64-bit number.
        res.set_redirect("/index.html?watch=" + req.matches[1].str());
    });
}

void HttpBoard::Impl::configure() {
    // httplib owns the pool returned here and deletes it. A connection keeps its worker while it
    // is open, so the thread count bounds how many are served at once.
    server.new_task_queue = [threads = settings.threads] {
        return new httplib::ThreadPool(threads);
    };
    // httplib refuses a larger body with 413, which the error handler below puts into words.
    server.set_payload_max_length(MaxBodyBytes);
    server.set_tcp_nodelay(true); // an answer goes out whole at once, never after a delayed ACK
    server.set_read_timeout(10, 0);
    server.set_write_timeout(10, 0);
    // Seconds an idle connection may keep its worker before it is closed.
    server.set_keep_alive_timeout(5);
    server.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        requestStart = std::chrono::steady_clock::now();
        // Unhandled lets the request go on to its route; Handled would end it here.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_post_routing_handler(
        [](const httplib::Request&, httplib::Response& res) { secure(res); });
    // Runs for statuses of 400 and above. An API reply that already has a body keeps it, except at
    // 413; an unknown /api/ address comes with an empty one and gets its text here.
    server.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        if (res.status == 413) {
            answer(res, errorReply(413, "the request is larger than its limit"));
        } else if (req.path.rfind("/api/", 0) == 0 && res.body.empty()) {
            answer(res, errorReply(res.status, res.status == 404 ? "no such address" : "refused"));
        }
        secure(res);
    });
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
            // Rethrowing is the way to reach the message inside an exception_ptr. It goes to the
            // log only, and the client gets a fixed text.
            try {
                std::rethrow_exception(std::move(error));
            } catch (const std::exception& e) {
                std::fprintf(stderr, "rings-board: %s\n", e.what());
            } catch (...) {
                std::fprintf(stderr, "rings-board: an unknown error\n");
            }
            answer(res, errorReply(500, "the server failed; it has logged why"));
            secure(res);
        });
    server.set_logger(logRequest);
    // Without a folder no files are served, and the redirect from /watch then leads to a 404.
    if (!settings.web.empty()) {
        server.set_mount_point("/", settings.web);
        // Browsers compile WebAssembly while it downloads only if it comes with this type.
        server.set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
        server.set_file_extension_and_mimetype_mapping("webmanifest", "application/manifest+json");
        server.set_file_request_handler(
            [](const httplib::Request&, httplib::Response& res) { secure(res); });
    }
}

HttpBoard::HttpBoard(Store& store, BoardApi& api, const ServeSettings& settings)
    : impl(std::make_unique<Impl>(store, api, settings)) {
    impl->routeApi();
    impl->routePages();
    impl->configure();
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
HttpBoard::~HttpBoard() = default;

// Separate from run() so that the caller learns of a taken port before serving starts.
bool HttpBoard::bind() {
    return impl->server.bind_to_port(impl->settings.host, impl->settings.port);
}

// Needs a bind() that succeeded, and blocks the calling thread until the server stops.
void HttpBoard::run() {
    impl->server.listen_after_bind();
}

void HttpBoard::stop() {
    impl->server.stop();
}
