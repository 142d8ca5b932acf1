/*
 * Splits a board's URL into an origin and a path prefix, then posts JSON to the board or gets from
 * it through httplib. The connection is built on the parsed origin, and each request puts the
 * prefix before its path. The outcome comes back in a BoardReply: status, body and Retry-After
 * when a response arrived, otherwise a failure text. An origin the library refuses leaves the
 * client pointer empty, so the refusal is reported by the requests, not the constructor.
 */
#include "app/submit_client.h"

#include <httplib.h>

#include <cctype>
#include <stdexcept>

namespace {

// Long enough for a slow board behind a proxy, short enough that a dead one is said soon.
constexpr int ConnectSeconds = 10;
constexpr int ReplySeconds = 30;

bool validHostChar(char c) {
    // The cast matters: isalnum is undefined for the negative values a plain char can hold. Colons
    // and brackets admit a port and an IPv6 literal.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == ':' ||
           c == '[' || c == ']';
}

// What went wrong on the way, in words a player can act on.
std::string failureOf(httplib::Error error) {
    switch (error) {
    case httplib::Error::Connection:
        return "no connection could be made";
    case httplib::Error::ConnectionTimeout:
        return "no answer to the connection in time";
    case httplib::Error::Read:
        return "the answer broke off or came too late";
    case httplib::Error::Write:
        return "the request could not be sent";
    case httplib::Error::SSLConnection:
    case httplib::Error::SSLServerVerification:
        return "no secure connection could be made";
    default:
        return "the connection failed (" + httplib::to_string(error) + ")";
    }
}

template <typename Result> BoardReply replyOf(const Result& result) {
    BoardReply reply;
    // Empty only when no response came. An HTTP error such as 404 is still a reply, with its
    // status set and no failure text.
    if (!result) {
        reply.failure = failureOf(result.error());
        return reply;
    }
    reply.status = result->status;
    reply.body = result->body;
    reply.retryAfter = result->get_header_value("Retry-After");
    return reply;
}

// What a request gets when the library refused the board's origin.
BoardReply refusedReply() {
    BoardReply reply;
    reply.failure = "this build sends only to http:// boards";
    return reply;
}

} // namespace

bool parseBoardAddress(const std::string& url, BoardAddress& address, std::string& why) {
    const size_t scheme = url.find("://");
    const std::string name = scheme == std::string::npos ? "" : url.substr(0, scheme);
    if (name != "http" && name != "https") {
        why = "expected http://HOST[:PORT][/PATH] or https://...";
        return false;
    }
    // A missing "://" has already returned through the empty name, so scheme is a real position
    // here.
    const size_t hostStart = scheme + 3;
    const size_t slash = url.find('/', hostStart);
    // Without a slash the count is huge, and substr clips it to the rest of the text.
    const std::string host = url.substr(hostStart, slash - hostStart);
    bool good = !host.empty() && host.front() != ':';
    for (char c : host) {
        good = good && validHostChar(c);
    }
    std::string prefix = slash == std::string::npos ? "" : url.substr(slash);
    for (char c : prefix) {
        // Request paths are appended to the prefix, so a '?' or '#' in it would turn them into
        // query or fragment.
        good = good && c > ' ' && c < 0x7F && c != '?' && c != '#';
    }
    if (!good) {
        why = "expected http://HOST[:PORT][/PATH] or https://...";
        return false;
    }
    // "/a//" becomes "/a" and "/" becomes empty, so a path with a leading slash joins without
    // doubling it.
    while (!prefix.empty() && prefix.back() == '/') {
        prefix.pop_back();
    }
    address.origin = url.substr(0, hostStart + host.size());
    address.prefix = prefix;
    return true;
}

struct BoardConnection::Client {
    explicit Client(const std::string& origin) {
        try {
            http = std::make_unique<httplib::Client>(origin);
        } catch (const std::invalid_argument&) {
            return; // a build of the library without TLS (the Windows one) and an https origin
        }
        http->set_connection_timeout(ConnectSeconds, 0);
        http->set_read_timeout(ReplySeconds, 0);
        http->set_write_timeout(ReplySeconds, 0);
    }
    std::unique_ptr<httplib::Client> http; // none when the library refused the origin
};

BoardConnection::BoardConnection(const BoardAddress& address)
    : address(address), client(std::make_unique<Client>(address.origin)) {}

// Defined here because unique_ptr can delete Client only where the type is complete.
BoardConnection::~BoardConnection() = default;

BoardReply BoardConnection::post(const std::string& path, const std::string& json) {
    if (!client->http) {
        return refusedReply();
    }
    return replyOf(client->http->Post((address.prefix + path).c_str(), json, "application/json"));
}

BoardReply BoardConnection::get(const std::string& path) {
    if (!client->http) {
        return refusedReply();
    }
    return replyOf(client->http->Get((address.prefix + path).c_str()));
}

std::string BoardConnection::link(const std::string& path) const {
    return address.origin + address.prefix + path;
}
