// A scripted HTTP/1.1 server on a Unix-domain socket, for tests. It runs on a
// thread of its own, answers each request with the next scripted reply (or a
// handler), and records every connection with the exact bytes it received.
// The same server can listen on a loopback TCP port instead, for clients
// that take a URL.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelk_test {

// A directory under the system temp dir, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

// One request as the server read it.
struct Request {
    std::string raw;                                           // the exact bytes: request line, headers, body
    std::string method;                                        // "POST"
    std::string target;                                        // "/rpc"
    std::vector<std::pair<std::string, std::string>> headers;  // as sent, in order
    std::string body;
};

struct Reply {
    enum class Framing {
        ContentLength,  // a content-length header
        Chunked,        // transfer-encoding: chunked, body in a few chunks
        Close,          // no length; the server closes after the body
    };
    enum class Action {
        Respond,            // send status, headers and body
        CloseWithoutReply,  // read the request, then close without a byte
        Hang,               // read the request, never answer (until the server stops)
        Raw,                // send `body` as the whole raw reply, then close
        RawThenHang,        // send `body` raw, then neither answer nor close
    };

    int status = 200;
    std::string body;
    Framing framing = Framing::ContentLength;
    Action action = Action::Respond;
    std::vector<std::pair<std::string, std::string>> headers;  // extra headers
    std::chrono::milliseconds delay{0};                        // wait before answering
    // Send the reply in pieces of this many bytes with a pause after each,
    // so that the client sees it arrive in parts (0: all at once).
    std::size_t piece_size = 0;
    std::chrono::milliseconds piece_pause{1};
    // A reply too large to hold: after `body` come `filler_bytes` bytes of
    // `filler` repeated, then `body_tail`. The filler is made while it is
    // sent, so the server never holds it; the framing counts it as body (or,
    // for Raw and RawThenHang, it simply follows the raw bytes).
    std::uint64_t filler_bytes = 0;
    std::string filler = "x";
    std::string body_tail;
    // As `filler_bytes`: the filler without end, sent as fast as the client
    // reads until it goes away.
    static constexpr std::uint64_t endless = UINT64_MAX;

    static Reply json(std::string body, int status = 200) {
        Reply r;
        r.status = status;
        r.body = std::move(body);
        r.headers.emplace_back("content-type", "application/json");
        return r;
    }
};

// A connection as the server saw it: everything it read, in order.
struct Connection {
    std::string received;
    std::size_t requests = 0;
    bool closed = false;  // the client has closed its end
};

class FakeServer {
public:
    using Handler = std::function<Reply(const Request&)>;

    // Listens on `socket_path` at once; serves until destroyed.
    explicit FakeServer(std::filesystem::path socket_path);
    // Listens on a free port of 127.0.0.1 instead.
    struct LoopbackTcp {};
    explicit FakeServer(LoopbackTcp);
    // Listens on `socket_path`, with the listening begun by a child process
    // that runs as this user: a client that asks who listens (SO_PEERCRED)
    // is told this user, since that is whom the kernel noted when the
    // listening began. The file and the serving stay this process's. Needs
    // root; throws when the child cannot switch or listen.
    struct ListeningAs {
        unsigned uid;
        unsigned gid;
    };
    FakeServer(std::filesystem::path socket_path, ListeningAs user);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    // Replies are used in the order pushed; once they run out the handler
    // answers, and without a handler the server answers 500.
    void push(Reply reply);
    void set_handler(Handler handler);

    // Snapshots, safe to take while the server runs. A connection that was
    // opened and closed without a byte shows up with an empty `received`.
    std::vector<Request> requests() const;
    std::vector<Connection> connections() const;
    // Waits until `n` connections have been closed by the client or the
    // timeout passes; gives whether they were.
    bool wait_closed(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

    const std::filesystem::path& path() const noexcept;  // empty for TCP
    unsigned short port() const noexcept;                // 0 for a Unix socket
    // "http://127.0.0.1:PORT" followed by `target`, for the TCP form.
    std::string url(std::string_view target = "/rpc") const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zelk_test
