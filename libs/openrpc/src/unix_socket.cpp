// The Unix-socket side of the transport: the probe connection, and one
// HTTP/1.1 POST per call on a connection of its own.
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <variant>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/basic_stream.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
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
using Stream = beast::basic_stream<Local, asio::any_io_executor, beast::unlimited_rate_policy>;
constexpr auto nothrow = asio::as_tuple(asio::use_awaitable);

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

OpenRpcError connect_failure(std::string_view path, const error_code& ec) {
    return OpenRpcError::connection("Failed to connect to " + std::string(path) + ": " + os_error_text(ec));
}

// The socket address; a path too long for it fails as the system would.
std::optional<Local::endpoint> endpoint_of(std::string_view path) {
    if (path.size() >= sizeof(sockaddr_un::sun_path)) return std::nullopt;
    return Local::endpoint(path);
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

// The body of a reply that declares its length, read straight into one
// string of that size: the parser would copy it through its buffer and
// re-arm the stream's timer for every read, which on a large reply cost more
// than the reading itself. The bytes that came with the head go first; one
// timer holds the rest of the exchange to its deadline.
asio::awaitable<error_code> read_sized_body(Stream& stream, beast::flat_buffer& buffer, std::size_t length,
                                            std::chrono::steady_clock::time_point deadline, std::string& body) {
    using namespace asio::experimental::awaitable_operators;
    body.resize(length);
    std::size_t have = std::min(length, buffer.size());
    asio::buffer_copy(asio::buffer(body.data(), have), buffer.data());
    buffer.consume(have);
    if (have == length) co_return error_code{};
    asio::steady_timer timer(stream.get_executor(), deadline);
    auto rest = asio::buffer(body.data() + have, length - have);
    auto done = co_await (asio::async_read(stream.socket(), rest, nothrow) || timer.async_wait(nothrow));
    if (done.index() == 1) co_return beast::error::timeout;
    co_return std::get<0>(std::get<0>(done));
}

}  // namespace

asio::awaitable<Result<OpenRpcTransport>> OpenRpcTransport::unix_socket(std::string_view path) {
    std::optional<Local::endpoint> endpoint = endpoint_of(path);
    if (!endpoint)
        co_return std::unexpected(connect_failure(path, make_error_code(boost::system::errc::filename_too_long)));
    // Only proves that a server listens: nothing is written, and the socket
    // closes when it goes out of scope.
    Local::socket probe(co_await asio::this_coro::executor);
    auto [ec] = co_await probe.async_connect(*endpoint, nothrow);
    if (ec) co_return std::unexpected(connect_failure(path, ec));
    co_return OpenRpcTransport(TransportType{TransportType::UnixSocket{std::string(path), "/rpc"}}, nullptr);
}

asio::awaitable<Result<std::string>> OpenRpcTransport::http_post_unix(std::string_view socket_path,
                                                                      std::string_view http_path,
                                                                      std::string_view body) {
    co_return co_await http_post_unix(socket_path, http_path, body, Limits{});
}

asio::awaitable<Result<std::string>> OpenRpcTransport::http_post_unix(std::string_view socket_path,
                                                                      std::string_view http_path, std::string_view body,
                                                                      Limits limits) {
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

    std::optional<Local::endpoint> endpoint = endpoint_of(socket_path);
    if (!endpoint)
        co_return std::unexpected(
            connect_failure(socket_path, make_error_code(boost::system::errc::filename_too_long)));

    // One deadline for the whole exchange, set before any I/O. The stream is
    // closed on every return, so the connection never outlives the call.
    Stream stream(co_await asio::this_coro::executor);
    stream.expires_after(limits.total);
    const auto deadline = std::chrono::steady_clock::now() + limits.total;

    // Connect.
    auto [connect_ec] = co_await stream.async_connect(*endpoint, nothrow);
    if (connect_ec == beast::error::timeout) co_return timed_out();
    if (connect_ec) co_return std::unexpected(connect_failure(socket_path, connect_ec));

    // Build the request.
    auto request = request_bytes(http_path, body);
    if (!request) co_return std::unexpected(OpenRpcError::transport("Failed to build request: " + request.error()));

    // Send it.
    auto [write_ec, written] = co_await asio::async_write(stream, asio::buffer(*request), nothrow);
    (void)written;
    if (write_ec == beast::error::timeout) co_return timed_out();
    if (write_ec) co_return broken("Request failed: ", io_failure);

    // Read the reply head, then the body whatever the status.
    beast::flat_buffer buffer;
    std::optional<ReplyParser> parser;
    error_code head_ec = co_await read_final_head(stream, buffer, parser, limits);
    if (head_ec == beast::error::timeout) co_return timed_out();
    if (head_ec == http::error::body_limit) co_return body_too_large();
    if (head_ec) co_return broken("Request failed: ", head_failure(head_ec));
    std::string reply_body;
    error_code body_ec;
    if (auto length = parser->content_length(); length && !parser->is_done())
        body_ec = co_await read_sized_body(stream, buffer, static_cast<std::size_t>(*length), deadline, reply_body);
    else if (body_ec = co_await read_body(stream, buffer, *parser); !body_ec)
        reply_body = std::move(parser->get().body());
    if (body_ec == beast::error::timeout) co_return timed_out();
    if (body_ec == http::error::body_limit) co_return body_too_large();
    if (body_ec) co_return broken("Failed to read response body: ", body_failure);

    // Done with the connection: let the server see it close.
    error_code ignored;
    stream.socket().shutdown(Local::socket::shutdown_both, ignored);
    stream.close();

    // Test the status.
    unsigned status = parser->get().result_int();
    if (!is_success(status))
        co_return std::unexpected(OpenRpcError::transport(
            "HTTP " + status_text(status) + " from " + std::string(http_path) + ": " + json::utf8::lossy(reply_body)));
    co_return reply_body;
}

}  // namespace openrpc
