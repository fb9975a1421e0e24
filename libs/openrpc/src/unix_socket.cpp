// The Unix-socket side of the transport: the probe connection, and one
// HTTP/1.1 POST per call on a connection of its own.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include <boost/asio/buffer.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>

#include "failure_text.hpp"
#include "http_read.hpp"
#include "http_status.hpp"
#include "json/utf8.hpp"
#include "openrpc/transport.hpp"

namespace openrpc {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using boost::system::error_code;

namespace {

using Local = asio::local::stream_protocol;

// The HTTP client's one-line failure texts: for the connection itself, for a
// body that broke off, and for each fault of a reply head.
constexpr std::string_view io_failure = "connection error";
constexpr std::string_view body_failure = "error reading a body from connection";
constexpr std::string_view bad_header = "invalid HTTP header parsed";

struct HeadFault {
    http::error code;
    std::string_view text;
};

constexpr HeadFault head_faults[] = {
    {http::error::end_of_stream, "connection closed before message completed"},  // nothing came back
    {http::error::partial_message, "connection closed before message completed"},
    {http::error::header_limit, "message head is too large"},
    {http::error::bad_status, "invalid HTTP status-code parsed"},
    {http::error::bad_version, "invalid HTTP version parsed"},
    {http::error::bad_content_length, "invalid content-length parsed"},
    {http::error::bad_transfer_encoding, "invalid transfer-encoding parsed"},
};

// What went wrong while waiting for the reply head: a listed fault, any
// other malformed head, or the socket itself.
std::string_view head_failure(const error_code& ec) {
    for (const HeadFault& fault : head_faults)
        if (ec == fault.code) return fault.text;
    if (ec.category() == http::make_error_code(http::error::bad_field).category()) return bad_header;
    return io_failure;
}

// The one line that a failed connection leaves on standard error.
void report_connection_failure(std::string_view text) {
    std::string line = "OpenRPC transport: connection error: ";
    line += text;
    line += '\n';
    // One write, so that the line is not interleaved with other output.
    if (::write(STDERR_FILENO, line.data(), line.size()) < 0) return;
}

OpenRpcError connect_failure(std::string_view path, std::string_view cause) {
    return OpenRpcError::connection("Failed to connect to " + std::string(path) + ": " + std::string(cause));
}

OpenRpcError connect_failure(std::string_view path, const error_code& ec) {
    return connect_failure(path, os_error_text(ec));
}

error_code last_system_error() { return {errno, boost::system::system_category()}; }

// A Unix-domain connect ends at once: connected, refused, or EAGAIN when the
// listener's queue is full. Asio takes EAGAIN for a connect in progress,
// waits until the socket is writable and then finds no error, so a full
// queue would pass for a connection that every later write fails on. The
// system call is made here, and what it says is the outcome; there is no
// wait for the deadline to bound.
error_code connect_now(Local::socket& socket, const Local::endpoint& endpoint) {
    error_code ec;
    socket.open(endpoint.protocol(), ec);
    if (!ec) socket.non_blocking(true, ec);
    if (ec) return ec;
    if (::connect(socket.native_handle(), endpoint.data(), static_cast<socklen_t>(endpoint.size())) != 0)
        return last_system_error();
    return ec;
}

// Connects to `path` and, when asked, makes sure of whom the listener runs
// as before anything is sent.
std::optional<OpenRpcError> connect_checked(Local::socket& socket, std::string_view path, PeerCheck peer) {
    if (path.size() >= sizeof(sockaddr_un::sun_path))
        return connect_failure(path, make_error_code(boost::system::errc::filename_too_long));
    if (error_code ec = connect_now(socket, Local::endpoint(path))) return connect_failure(path, ec);
    if (peer == PeerCheck::None) return std::nullopt;
    // The credentials the listener had when it began to listen.
    ucred listener{};
    socklen_t size = sizeof listener;
    if (::getsockopt(socket.native_handle(), SOL_SOCKET, SO_PEERCRED, &listener, &size) != 0)
        return connect_failure(path, last_system_error());
    if (listener.uid == ::getuid() || listener.uid == 0) return std::nullopt;
    return connect_failure(
        path, "the listening process runs as uid " + std::to_string(listener.uid) + ", neither this user nor root");
}

// The request exactly as it goes on the wire; header names in lower case.
std::expected<std::string, std::string> request_bytes(std::string_view target, std::string_view body) {
    if (target.empty()) return std::unexpected("empty request target");
    for (char c : target)
        if (c <= ' ' || c == 0x7f) return std::unexpected("invalid character in request target");
    std::string out;
    out.reserve(target.size() + body.size() + 100);
    out += "POST ";
    out += target;
    out += " HTTP/1.1\r\ncontent-type: application/json\r\nhost: localhost\r\ncontent-length: ";
    out += std::to_string(body.size());
    out += "\r\n\r\n";
    out += body;
    return out;
}

}  // namespace

asio::awaitable<Result<OpenRpcTransport>> OpenRpcTransport::unix_socket(std::string_view path, PeerCheck peer) {
    // Only proves that a server listens: nothing is written, and the socket
    // closes when it goes out of scope.
    Local::socket probe(co_await asio::this_coro::executor);
    if (auto failed = connect_checked(probe, path, peer)) co_return std::unexpected(std::move(*failed));
    OpenRpcTransport transport(TransportType{TransportType::UnixSocket{std::string(path), "/rpc"}}, nullptr);
    transport.peer_check_ = peer;
    co_return transport;
}

asio::awaitable<Result<ReplyBody>> OpenRpcTransport::http_post_unix(std::string_view socket_path,
                                                                    std::string_view http_path, std::string_view body) {
    co_return co_await http_post_unix(socket_path, http_path, body, Limits{});
}

asio::awaitable<Result<ReplyBody>> OpenRpcTransport::http_post_unix(std::string_view socket_path,
                                                                    std::string_view http_path, std::string_view body,
                                                                    Limits limits, PeerCheck peer) {
    auto timed_out = [&] { return std::unexpected(OpenRpcError::timeout(timed_out_text(socket_path, limits.total))); };
    auto body_too_large = [&] {
        return std::unexpected(
            OpenRpcError::transport("Failed to read response body: " + body_too_large_text(limits.max_body)));
    };
    // A failure of the connection itself: reported as the call's error and
    // once on standard error.
    auto broken = [](std::string_view step, std::string_view text) {
        report_connection_failure(text);
        return std::unexpected(OpenRpcError::transport(std::string(step) + std::string(text)));
    };

    // One deadline for the whole exchange, set before any I/O. The socket is
    // closed on every return, so the connection never outlives the call.
    auto executor = co_await asio::this_coro::executor;
    Deadline deadline(executor, limits.total);
    Local::socket socket(executor);

    // Connect, and make sure of who listens.
    if (auto failed = connect_checked(socket, socket_path, peer)) co_return std::unexpected(std::move(*failed));

    // Build the request.
    auto request = request_bytes(http_path, body);
    if (!request) co_return std::unexpected(OpenRpcError::transport("Failed to build request: " + request.error()));

    // Send it.
    IoStep sent = co_await deadline.run(asio::async_write(socket, asio::buffer(*request), asio::deferred));
    if (sent.ec == beast::error::timeout) co_return timed_out();
    if (sent.ec) co_return broken("Request failed: ", io_failure);

    // Read the reply head, then the body whatever the status.
    ReplyReader reader(socket, deadline, limits);
    error_code head_ec = co_await reader.read_head();
    if (head_ec == beast::error::timeout) co_return timed_out();
    if (head_ec == http::error::body_limit) co_return body_too_large();
    if (head_ec) co_return broken("Request failed: ", head_failure(head_ec));
    ReplyBody reply_body;
    error_code body_ec = co_await reader.read_body(reply_body);
    if (body_ec == beast::error::timeout) co_return timed_out();
    if (body_ec == http::error::body_limit) co_return body_too_large();
    if (body_ec == http::error::buffer_overflow) co_return broken("Failed to read response body: ", metadata_too_large);
    if (body_ec) co_return broken("Failed to read response body: ", body_failure);

    // Done with the connection: let the server see it close.
    error_code ignored;
    socket.shutdown(Local::socket::shutdown_both, ignored);
    socket.close(ignored);

    // Test the status.
    unsigned status = reader.status_code();
    if (!is_success(status))
        co_return std::unexpected(OpenRpcError::transport(
            "HTTP " + status_text(status) + " from " + std::string(http_path) + ": " + json::utf8::lossy(reply_body)));
    co_return std::move(reply_body);
}

}  // namespace openrpc
