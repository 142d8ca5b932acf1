/*
 * Sends requests over one httplib client and turns each result into an Answer, so tests compare
 * plain values. Both post and get pass through answerOf, and settled repeats get until the run's
 * state changes or time runs out.
 */
#include "board_client.h"

#include <chrono>
#include <thread>

namespace boardtest {

namespace {

Answer answerOf(const httplib::Result& result) {
    Answer answer;
    if (!result) {
        return answer;
    }
    answer.status = result->status;
    answer.text = result->body;
    answer.retryAfter = result->get_header_value("Retry-After");
    // With exceptions turned off, text that is not JSON gives a discarded value instead of a
    // throw.
    answer.body = nlohmann::json::parse(result->body, nullptr, false);
    return answer;
}

} // namespace

BoardClient::BoardClient(int port) : client("127.0.0.1", port) {
    client.set_connection_timeout(2, 0);
    client.set_read_timeout(30, 0);
}

Answer BoardClient::post(const std::string& path, const std::string& body) {
    return answerOf(client.Post(path.c_str(), body, "application/json"));
}

Answer BoardClient::get(const std::string& path) {
    return answerOf(client.Get(path.c_str()));
}

// When the time runs out this returns the last body seen, which may still be pending or an error,
// so callers must check the state themselves.
nlohmann::json BoardClient::settled(int64_t run, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    nlohmann::json last;
    while (std::chrono::steady_clock::now() < until) {
        const Answer answer = get("/api/runs/" + std::to_string(run));
        if (answer.status == 200 && answer.body["state"] != "pending") {
            return answer.body;
        }
        last = answer.body;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return last;
}

nlohmann::json newPlayerRun(const std::string& name, int stage, int64_t score,
                            const std::string& recording) {
    return nlohmann::json{
        {"player", {{"name", name}}}, {"stage", stage}, {"score", score}, {"recording", recording}};
}

} // namespace boardtest
