// The board's API over HTTP, for --submit: a board named by its URL, JSON in and out. Kept out of
// the game's library, so that the game, its tests and the page never link an HTTP client.
#pragma once

#include <memory>
#include <string>

// "http://HOST[:PORT][/PATH]" or the same with https; the API is under PATH/api/.
struct BoardAddress {
    std::string origin; // scheme, host and port as given
    std::string prefix; // the path before /api, without a trailing slash; may be empty
};
// False, with `why` saying what is wrong, unless the URL has that shape.
bool parseBoardAddress(const std::string& url, BoardAddress& address, std::string& why);

struct BoardReply {
    int status = 0;   // 0: no answer; `failure` says why
    std::string body; // JSON, or the text of an error page
    std::string retryAfter;
    std::string failure;
};

class BoardConnection {
  public:
    explicit BoardConnection(const BoardAddress& address);
    ~BoardConnection();
    BoardConnection(const BoardConnection&) = delete;
    BoardConnection& operator=(const BoardConnection&) = delete;
    BoardReply post(const std::string& path, const std::string& json);
    BoardReply get(const std::string& path);
    // What a player opens in a browser: the origin and prefix, then `path`.
    std::string link(const std::string& path) const;

  private:
    struct Client;
    BoardAddress address;
    std::unique_ptr<Client> client;
};
