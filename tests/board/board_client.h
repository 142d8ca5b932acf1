// A small client of the board's API for the tests, over real HTTP on loopback.
#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

namespace boardtest {

struct Answer {
    int status = 0; // 0: no answer at all
    nlohmann::json body;
    std::string text;
    std::string retryAfter;
};

class BoardClient {
  public:
    explicit BoardClient(int port);
    Answer post(const std::string& path, const std::string& body);
    Answer submit(const nlohmann::json& body) { return post("/api/runs", body.dump()); }
    Answer get(const std::string& path);
    // Polls the run until it is no longer pending (at most `seconds`).
    nlohmann::json settled(int64_t run, int seconds = 60);

  private:
    httplib::Client client;
};

// A request body naming a new player.
nlohmann::json newPlayerRun(const std::string& name, int stage, int64_t score,
                            const std::string& recording);

} // namespace boardtest
