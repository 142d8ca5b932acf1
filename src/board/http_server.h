// The board over HTTP: the API, the /board page, the browser build with --web, /healthz.
#pragma once

#include <memory>
#include <string>

#include "board/api.h"
#include "board/store.h"

struct ServeSettings {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string web; // the browser build's folder; empty: none
    int threads = 16;
};

class HttpBoard {
  public:
    HttpBoard(Store& store, BoardApi& api, const ServeSettings& settings);
    HttpBoard(const HttpBoard&) = delete;
    HttpBoard& operator=(const HttpBoard&) = delete;
    ~HttpBoard();
    // Binds the address; false (with errno) when it cannot.
    bool bind();
    // Serves until stop() is called (from another thread); requests in flight are finished.
    void run();
    void stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
