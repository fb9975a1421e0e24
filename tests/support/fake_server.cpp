/*
 * Runs a scripted HTTP/1.1 server for tests, on a Unix-domain socket or on loopback TCP, driven by
 * its own io_context on a background thread. Each accepted connection runs a serve coroutine. It
 * reads whole requests and records every received byte and each parsed request under a shared
 * mutex. It picks a reply from the pushed script, then the handler, then a plain 500, and writes
 * it with the chosen framing, filler, pacing or misbehaviour. Methods called from the test thread
 * push replies, set the handler and copy the records under the same mutex; wait_closed sleeps on
 * the condition variable that close_connection signals.
 */
#include "support/fake_server.hpp"

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/generic/stream_protocol.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/status.hpp>

namespace zelk_test {

namespace asio = boost::asio;
// Unix-domain and TCP sockets alike.
using Protocol = asio::generic::stream_protocol;
// A completion token that returns (error_code, results...) tuples instead of throwing, so a client
// that has gone away becomes a value the loops check.
constexpr auto nothrow = asio::as_tuple(asio::use_awaitable);

TempDir::TempDir() {
    // mkdtemp replaces the trailing XXXXXX in place and creates the directory with mode 0700; a
    // failure throws with errno.
    std::string pattern = (std::filesystem::temp_directory_path() / "zelk-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
    path_ = pattern;
}

TempDir::~TempDir() {
    // Errors are ignored so the destructor never throws; anything that cannot be removed is left
    // behind.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

namespace {

bool iequals(std::string_view a, std::string_view b) {
    // Case-insensitive comparison. The four-iterator std::equal returns false when the lengths
    // differ, and the unsigned char cast keeps tolower away from negative values.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Strips only spaces and tabs, the whitespace allowed around a header value.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Splits a request head (everything before the blank line) into its parts;
// gives the declared body length (0 without a content-length header).
std::size_t parse_head(std::string_view head, Request& out) {
    // The first line is the request line. For "POST /rpc?v=1 HTTP/1.1", sp1=4 and sp2=13, which
    // gives method "POST" and target "/rpc?v=1" (length 13-4-1=8).
    std::size_t line_end = head.find("\r\n");
    std::string_view line = head.substr(0, line_end);
    std::size_t sp1 = line.find(' ');
    // With no space at all, sp1 is npos and searching from npos yields npos again. method then
    // takes the whole line and target stays empty.
    std::size_t sp2 = line.find(' ', sp1 == std::string_view::npos ? sp1 : sp1 + 1);
    out.method = std::string(line.substr(0, sp1));
    if (sp1 != std::string_view::npos) out.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
    std::size_t length = 0;
    // Walks the header lines, each starting after the previous CRLF. The head excludes the blank
    // line, so the last field has no CRLF and runs to the end.
    while (line_end != std::string_view::npos) {
        std::size_t start = line_end + 2;
        line_end = head.find("\r\n", start);
        std::string_view field =
            head.substr(start, line_end == std::string_view::npos ? std::string_view::npos : line_end - start);
        std::size_t colon = field.find(':');
        // A line with no colon is skipped rather than treated as an error.
        if (colon == std::string_view::npos) continue;
        std::string_view name = field.substr(0, colon);
        std::string_view value = trim(field.substr(colon + 1));
        out.headers.emplace_back(std::string(name), std::string(value));
        // The last content-length header wins. A value that is not a number gives 0 through
        // strtoull, so no body is read.
        if (iequals(name, "content-length")) length = std::strtoull(std::string(value).c_str(), nullptr, 10);
    }
    return length;
}

std::string status_line(int status) {
    // Beast's reason phrase for the code, so a reply carries the usual status line for each
    // status.
    auto reason = boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(status));
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
}

// One piece of a chunked body; an empty piece would end the body, so it
// adds nothing.
void append_chunk(std::string& out, std::string_view chunk) {
    // A zero-size chunk is the terminator of a chunked body.
    if (chunk.empty()) return;
    char size[32];
    // Chunk sizes are written in hex: a 26-byte chunk writes "1a\r\n".
    std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
    out += size;
    out += chunk;
    out += "\r\n";
}

// The reply's bytes as they go on the wire, around the filler: the head with
// `body`, and `body_tail` with the end of the framing.
struct WireBytes {
    // The status line, the headers, the blank line and the body (as chunks when chunked), all sent
    // before the filler.
    std::string before;
    // body_tail, plus the terminating chunk when chunked, sent after the filler.
    std::string after;
};

WireBytes reply_bytes(const Reply& reply) {
    WireBytes out{status_line(reply.status), {}};
    for (const auto& [name, value] : reply.headers) out.before += name + ": " + value + "\r\n";
    switch (reply.framing) {
    case Reply::Framing::ContentLength: {
        // The length counts filler and tail as well, though they are sent later, so the client
        // reads all three as one body. A 10-byte body, 100 filler bytes and a 5-byte tail declare
        // 115.
        std::uint64_t length = reply.body.size() + reply.filler_bytes + reply.body_tail.size();
        out.before += "content-length: " + std::to_string(length) + "\r\n\r\n" + reply.body;
        out.after = reply.body_tail;
        break;
    }
    case Reply::Framing::Chunked: {
        out.before += "transfer-encoding: chunked\r\n\r\n";
        // Three chunks, so a client has to put the body together.
        std::size_t step = std::max<std::size_t>(1, (reply.body.size() + 2) / 3);
        for (std::size_t at = 0; at < reply.body.size(); at += step)
            append_chunk(out.before, std::string_view(reply.body).substr(at, step));
        // The tail becomes its own chunk after the filler's chunks, then "0\r\n\r\n" ends the
        // body.
        append_chunk(out.after, reply.body_tail);
        out.after += "0\r\n\r\n";
        break;
    }
    case Reply::Framing::Close:
        // No length is declared: the body ends when serve shuts down the sending side of the
        // socket.
        out.before += "\r\n" + reply.body;
        out.after = reply.body_tail;
        break;
    }
    return out;
}

// The filler in blocks of this size: large enough to keep a fast client busy,
// small enough that the server holds next to nothing.
constexpr std::size_t filler_block = 64 * 1024;

// One block of `filler` repeated whole, at least `size` long, so that
// blocks sent one after the other repeat the filler without a seam.
std::string filler_text(std::string_view filler, std::size_t size) {
    std::string out;
    if (filler.empty()) return out;
    // Reserves one extra filler's length because the last append can overshoot. For filler "abc"
    // and size 7, the block is "abcabcabc".
    out.reserve(size + filler.size());
    while (out.size() < size) out += filler;
    return out;
}

}  // namespace

// Holds the state shared by the test thread and the server thread. script, handler, requests and
// connections are guarded by `mutex`, while the coroutines all run on the one context thread.
struct FakeServer::Impl {
    explicit Impl(std::filesystem::path p) : path(std::move(p)) {}

    std::filesystem::path path;
    // Set only by the loopback TCP constructor; it stays 0 for a Unix-socket server.
    unsigned short port = 0;
    // Concurrency hint 1: a single thread runs every coroutine, so per-connection state such as
    // `pending` needs no lock.
    asio::io_context context{1};
    asio::basic_socket_acceptor<Protocol> acceptor{context};
    std::thread thread;

    // mutable so const accessors such as requests() and wait_closed can lock.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::deque<Reply> script;
    Handler handler;
    std::vector<Request> requests;
    // Entries are only appended and never removed, so the index serve holds for its connection
    // stays valid after a reallocation.
    std::vector<Connection> connections;

    std::size_t open_connection() {
        std::lock_guard lock(mutex);
        connections.emplace_back();
        return connections.size() - 1;
    }

    void record_bytes(std::size_t index, std::string_view bytes) {
        std::lock_guard lock(mutex);
        connections[index].received.append(bytes);
    }

    // Notifies after the lock is released, waking any wait_closed caller so it can recount closed
    // connections.
    void close_connection(std::size_t index) {
        {
            std::lock_guard lock(mutex);
            connections[index].closed = true;
        }
        changed.notify_all();
    }

    // Records the request and picks its reply: the script first, then the
    // handler, then a plain 500.
    Reply answer(std::size_t index, const Request& request) {
        // The handler is copied under the lock and called outside it. Each script entry is used
        // once, in FIFO order across all connections, and the request is recorded before any reply
        // is chosen.
        Handler h;
        {
            std::lock_guard lock(mutex);
            requests.push_back(request);
            ++connections[index].requests;
            if (!script.empty()) {
                Reply r = std::move(script.front());
                script.pop_front();
                return r;
            }
            h = handler;
        }
        // Outside the lock: a handler may look at the server's records.
        if (h) return h(request);
        Reply r;
        r.status = 500;
        r.body = "no scripted reply";
        return r;
    }

    // Reads one whole request; nullopt when the client closed (or broke off)
    // first. Every byte read is recorded as it arrives.
    asio::awaitable<std::optional<Request>> read_request(Protocol::socket& socket, std::size_t index,
                                                         std::string& pending) {
        std::array<char, 16 * 1024> chunk;
        auto read_more = [&]() -> asio::awaitable<bool> {
            // A read can return data and an error together. The data is recorded and kept before
            // the error is checked, so bytes sent just before a close still count.
            auto [ec, n] = co_await socket.async_read_some(asio::buffer(chunk), nothrow);
            if (n > 0) {
                record_bytes(index, std::string_view(chunk.data(), n));
                pending.append(chunk.data(), n);
            }
            co_return !ec;
        };
        std::size_t head_end;
        // `pending` can already hold bytes of a request that followed the previous one. Reading
        // goes on until the head's blank line is present.
        while ((head_end = pending.find("\r\n\r\n")) == std::string::npos)
            if (!co_await read_more()) co_return std::nullopt;
        Request request;
        std::size_t length = parse_head(std::string_view(pending).substr(0, head_end), request);
        // The head, the 4-byte blank line and the declared body: head_end 40 with length 10 gives
        // 54. Any bytes after that stay in `pending` for the next request.
        std::size_t total = head_end + 4 + length;
        while (pending.size() < total)
            if (!co_await read_more()) co_return std::nullopt;
        request.raw = pending.substr(0, total);
        request.body = pending.substr(head_end + 4, length);
        pending.erase(0, total);
        co_return request;
    }

    // Reads and records until the client closes its end.
    asio::awaitable<void> drain(Protocol::socket& socket, std::size_t index) {
        // Used after Hang and after a shutdown, so the connection stays open until the client
        // closes it and its bytes still land in the connection's record.
        std::array<char, 4096> chunk;
        for (;;) {
            auto [ec, n] = co_await socket.async_read_some(asio::buffer(chunk), nothrow);
            if (n > 0) record_bytes(index, std::string_view(chunk.data(), n));
            if (ec) co_return;
        }
    }

    // Writes the bytes, in pieces when asked; false when the client is gone.
    static asio::awaitable<bool> send(Protocol::socket& socket, std::string_view bytes, std::size_t piece_size,
                                      std::chrono::milliseconds piece_pause = std::chrono::milliseconds(1)) {
        // A piece_size of 0 means one write of everything.
        if (piece_size == 0) piece_size = bytes.size();
        for (std::size_t at = 0; at < bytes.size(); at += piece_size) {
            std::string_view piece = bytes.substr(at, piece_size);
            auto [ec, n] = co_await asio::async_write(socket, asio::buffer(piece.data(), piece.size()), nothrow);
            (void)n;
            if (ec) co_return false;
            // Once the bytes are split, a pause follows each piece, including the last one.
            if (piece.size() < bytes.size()) {
                asio::steady_timer pause(socket.get_executor(), piece_pause);
                co_await pause.async_wait(nothrow);
            }
        }
        co_return true;
    }

    // Sends the reply's filler block by block, as chunks when the body is
    // chunked; false when the client is gone.
    static asio::awaitable<bool> send_filler(Protocol::socket& socket, const Reply& reply, bool chunked) {
        // The block is at least 64 KiB of whole repeats. An empty filler sends nothing even when
        // filler_bytes is above 0.
        const std::string block = filler_text(reply.filler, filler_block);
        if (block.empty()) co_return true;
        std::string framed;
        for (std::uint64_t left = reply.filler_bytes; left > 0;) {
            // The last block is cut to the bytes left. With endless filler_bytes, the loop ends
            // only when a write fails.
            std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
            std::string_view piece = std::string_view(block).substr(0, size);
            framed.clear();
            if (chunked)
                append_chunk(framed, piece);
            else
                framed = piece;
            if (!co_await send(socket, framed, reply.piece_size, reply.piece_pause)) co_return false;
            left -= size;
        }
        co_return true;
    }

    asio::awaitable<void> serve(Protocol::socket socket) {
        // The record index and the unread bytes belong to this one connection and live for as long
        // as it does.
        std::size_t index = open_connection();
        std::string pending;
        for (;;) {
            std::optional<Request> request = co_await read_request(socket, index, pending);
            if (!request) break;
            Reply reply = answer(index, *request);
            // The delay comes after the request is recorded and before any byte of the reply is
            // sent.
            if (reply.delay.count() > 0) {
                asio::steady_timer timer(socket.get_executor(), reply.delay);
                co_await timer.async_wait(nothrow);
            }
            if (reply.action == Reply::Action::Hang) {
                co_await drain(socket, index);
                break;
            }
            // The raw actions send body and body_tail verbatim with no head. Respond replaces them
            // with the framed bytes, and CloseWithoutReply replaces them with nothing.
            WireBytes bytes{reply.body, reply.body_tail};
            if (reply.action == Reply::Action::Respond) bytes = reply_bytes(reply);
            if (reply.action == Reply::Action::CloseWithoutReply) bytes = {};
            // Only a Respond reply can be chunked, so raw filler is never wrapped in chunks.
            const bool chunked = reply.action == Reply::Action::Respond && reply.framing == Reply::Framing::Chunked;
            if (!co_await send(socket, bytes.before, reply.piece_size, reply.piece_pause)) break;
            if (reply.filler_bytes > 0 && !co_await send_filler(socket, reply, chunked)) break;
            if (!co_await send(socket, bytes.after, reply.piece_size, reply.piece_pause)) break;
            if (reply.action == Reply::Action::RawThenHang) {
                co_await drain(socket, index);
                break;
            }
            // Only a Respond reply framed by content-length or by chunks goes back to read the
            // next request on the same connection. Every other reply ends the connection.
            bool keeps_connection = reply.action == Reply::Action::Respond && reply.framing != Reply::Framing::Close;
            if (!keeps_connection) {
                // End our side (which ends a close-delimited body), then wait
                // for the client to close its own.
                boost::system::error_code ignored;
                socket.shutdown(Protocol::socket::shutdown_send, ignored);
                co_await drain(socket, index);
                break;
            }
        }
        // Marks the connection closed, whichever way the loop ended.
        close_connection(index);
    }

    // Listens at once; connections are served on the server's own thread.
    void start(const Protocol::endpoint& endpoint) {
        // The acceptor is already listening when the constructor returns, so a client can connect
        // at once.
        acceptor.open(endpoint.protocol());
        acceptor.bind(endpoint);
        acceptor.listen();
        serve_in_background();
    }

    void serve_in_background() {
        // The accept loop is spawned before run, so the context has work and run() returns only
        // once the context is stopped.
        asio::co_spawn(context, accept_loop(), asio::detached);
        thread = std::thread([this] { context.run(); });
    }

    asio::awaitable<void> accept_loop() {
        for (;;) {
            auto [ec, socket] = co_await acceptor.async_accept(nothrow);
            // The loop ends when the acceptor is aborted or closed. Other accept errors are
            // skipped and accepting goes on.
            if (ec == asio::error::operation_aborted || !acceptor.is_open()) co_return;
            if (ec) continue;
            // Each connection runs as its own coroutine, interleaved with the others on the one
            // thread.
            asio::co_spawn(context, serve(std::move(socket)), asio::detached);
        }
    }
};

namespace {

// A socket file left behind by an earlier run would make bind fail.
void remove_stale_socket(const std::filesystem::path& path) {
    // lstat does not follow a symlink, and only a socket is removed, so any other file there still
    // makes bind fail.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) std::filesystem::remove(path);
}

}  // namespace

FakeServer::FakeServer(std::filesystem::path socket_path) : impl_(std::make_unique<Impl>(std::move(socket_path))) {
    remove_stale_socket(impl_->path);
    impl_->start(asio::local::stream_protocol::endpoint(impl_->path.string()));
}

FakeServer::FakeServer(std::filesystem::path socket_path, ListeningAs user)
    : impl_(std::make_unique<Impl>(std::move(socket_path))) {
    // Binds in this process, then a forked child drops supplementary groups, gid and uid before
    // calling listen on the shared descriptor. On Linux, the peer credentials a client reads for
    // such a socket are the ones in effect at listen(). setgid comes before setuid, because after
    // setuid the child may no longer have the right to change its gid.
    remove_stale_socket(impl_->path);
    asio::local::stream_protocol::endpoint endpoint(impl_->path.string());
    impl_->acceptor.open(endpoint.protocol());
    impl_->acceptor.bind(endpoint);
    const int fd = impl_->acceptor.native_handle();
    const pid_t child = ::fork();
    if (child == 0) {
        // This process may have threads, so the child makes system calls
        // only, and ends without running anything of the parent's.
        bool listening = ::setgroups(0, nullptr) == 0 && ::setgid(user.gid) == 0 && ::setuid(user.uid) == 0 &&
                         ::listen(fd, SOMAXCONN) == 0;
        ::_exit(listening ? 0 : 1);
    }
    if (child < 0) throw std::system_error(errno, std::generic_category(), "fork");
    int status = 0;
    // waitpid is retried when a signal interrupts it; exit status 0 means the child's listen
    // succeeded.
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("could not listen as uid " + std::to_string(user.uid));
    // The acceptor already listens through the child's call, so start() is skipped and only
    // serving begins.
    impl_->serve_in_background();
}

FakeServer::FakeServer(LoopbackTcp) : impl_(std::make_unique<Impl>(std::filesystem::path())) {
    // Port 0 lets the system choose the port. The chosen number is read back from the bound
    // address and converted from network byte order.
    impl_->start(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    Protocol::endpoint bound = impl_->acceptor.local_endpoint();
    impl_->port = ntohs(reinterpret_cast<const sockaddr_in*>(bound.data())->sin_port);
}

FakeServer::~FakeServer() {
    // Stopping the context ends every coroutine's progress, so the thread can be joined. The
    // acceptor is closed only afterwards, and a Unix socket file is removed.
    impl_->context.stop();
    impl_->thread.join();
    boost::system::error_code ignored;
    impl_->acceptor.close(ignored);
    if (!impl_->path.empty()) {
        std::error_code also_ignored;
        std::filesystem::remove(impl_->path, also_ignored);
    }
}

// Pushed replies queue at the back and are used one per request before the handler is consulted.
void FakeServer::push(Reply reply) {
    std::lock_guard lock(impl_->mutex);
    impl_->script.push_back(std::move(reply));
}

void FakeServer::set_handler(Handler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->handler = std::move(handler);
}

// Returns a copy, so the caller can read it while the server keeps recording.
std::vector<Request> FakeServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

std::vector<Connection> FakeServer::connections() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->connections;
}

// Counts every connection closed so far, not only new ones. Returns false if fewer than n have
// closed when the timeout ends.
bool FakeServer::wait_closed(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] {
        return static_cast<std::size_t>(std::count_if(impl_->connections.begin(), impl_->connections.end(),
                                                      [](const Connection& c) { return c.closed; })) >= n;
    });
}

const std::filesystem::path& FakeServer::path() const noexcept { return impl_->path; }

unsigned short FakeServer::port() const noexcept { return impl_->port; }

// Always an http URL on 127.0.0.1. For a Unix-socket server, port is 0.
std::string FakeServer::url(std::string_view target) const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + std::string(target);
}

}  // namespace zelk_test
