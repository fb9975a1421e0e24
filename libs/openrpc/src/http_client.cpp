/*
 * Sends a JSON body by HTTP POST and collects the reply, over plain TCP or TLS. post parses the
 * URL into a Target, resolves the host, connects and, for https, runs the TLS handshake. It then
 * hands the stream to exchange, which writes the request and reads the head and body through
 * ReplyReader. One Deadline, made in post, spans every step, so the total limit covers the whole
 * request. Failures come back as Timeout, Connect or Other, and post_json maps them onto
 * OpenRpcError kinds.
 */
#include "http_client.hpp"

#include <charconv>
#include <chrono>
#include <optional>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include "failure_text.hpp"
#include "http_read.hpp"
#include "http_status.hpp"

namespace openrpc {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using boost::system::error_code;
using Tcp = asio::ip::tcp;

namespace {

using Failure = HttpClient::Failure;
using Outcome = std::expected<HttpClient::Reply, Failure>;

// Where a URL sends its request.
struct Target {
    // Set only for https; it also chooses 443 over 80 as the default port.
    bool tls = false;
    std::string host;         // a name or an address, without brackets
    std::string port;         // digits
    std::string host_header;  // host and port as the URL writes them
    std::string path;         // the request target: path and query
};

std::expected<Target, std::string> parse_target(std::string_view url) {
    auto parsed = boost::urls::parse_uri(url);
    if (!parsed) return std::unexpected("invalid URL `" + std::string(url) + "`: " + parsed.error().message());
    boost::urls::url_view u = *parsed;
    Target t;
    if (u.scheme_id() == boost::urls::scheme::https)
        t.tls = true;
    else if (u.scheme_id() != boost::urls::scheme::http)
        return std::unexpected("unsupported URL scheme `" + std::string(u.scheme()) + "`");
    if (!u.has_authority() || u.encoded_host().empty())
        return std::unexpected("URL `" + std::string(url) + "` has no host");
    t.host = u.host_address();
    t.port = u.has_port() && !u.port().empty() ? std::string(u.port()) : t.tls ? "443" : "80";
    unsigned port_number = 0;
    auto [end, ec] = std::from_chars(t.port.data(), t.port.data() + t.port.size(), port_number);
    // All digits must be consumed and the number must lie in 1..65535, so "0", "70000" and values
    // that overflow unsigned are refused.
    if (ec != std::errc{} || end != t.port.data() + t.port.size() || port_number == 0 || port_number > 65535)
        return std::unexpected("invalid port in URL `" + std::string(url) + "`");
    t.host_header = u.encoded_host_and_port();
    // An HTTP request target cannot be empty, so a bare host is sent as "/".
    t.path = u.encoded_path().empty() ? "/" : std::string(u.encoded_path());
    // encoded_query leaves out the "?", so it is added back here.
    if (u.has_query()) t.path += "?" + std::string(u.encoded_query());
    return t;
}

// Sends the request and reads the reply on a connected stream, plain or TLS,
// within the exchange's deadline.
template <class Stream>
asio::awaitable<Outcome> exchange(Stream& stream, Deadline& deadline, const Target& target, std::string_view url,
                                  std::string_view body, const Limits& limits) {
    auto timed_out = [&] {
        // The message always names the total limit, whatever step ran out of time.
        return std::unexpected(Failure{Failure::Kind::Timeout, timed_out_text(url, limits.total)});
    };
    auto other = [&](std::string_view step, std::string_view reason) {
        return std::unexpected(
            Failure{Failure::Kind::Other, std::string(step) + std::string(url) + ": " + std::string(reason)});
    };
    // The two size limits get their own wording; every other body error is worded from the system
    // error.
    auto body_failed = [&](const error_code& ec) {
        if (ec == http::error::body_limit)
            return other("error reading response body from ", body_too_large_text(limits.max_body));
        if (ec == http::error::buffer_overflow) return other("error reading response body from ", metadata_too_large);
        return other("error reading response body from ", os_error_text(ec));
    };

    // Send the request.
    http::request<http::string_body> request{http::verb::post, target.path, 11};
    request.set(http::field::host, target.host_header);
    request.set(http::field::content_type, "application/json");
    request.body() = std::string(body);
    // Sets Content-Length from the body.
    request.prepare_payload();
    // deadline.run reports an expired limit as beast::error::timeout, which every step checks
    // before any other error.
    IoStep sent = co_await deadline.run(http::async_write(stream, request, asio::deferred));
    if (sent.ec == beast::error::timeout) co_return timed_out();
    if (sent.ec) co_return other("error sending request to ", os_error_text(sent.ec));

    // Read the reply head.
    ReplyReader reader(stream, deadline, limits);
    error_code head_ec = co_await reader.read_head();
    if (head_ec == beast::error::timeout) co_return timed_out();
    // A declared length over the limit is found with the head; for a failed
    // status it does not matter, since that body is left unread.
    bool too_large = head_ec == http::error::body_limit;
    if (head_ec && !too_large) co_return other("error reading response from ", os_error_text(head_ec));
    unsigned status = reader.status_code();
    // A failed status is not an error here: the reply goes back with an empty body, and the caller
    // judges the status.
    if (!is_success(status)) co_return HttpClient::Reply{status, {}};
    // Only a successful reply reports a declared length over the limit.
    if (too_large) co_return body_failed(head_ec);

    // Read the body.
    HttpClient::Reply reply{status, {}};
    error_code body_ec = co_await reader.read_body(reply.body);
    if (body_ec == beast::error::timeout) co_return timed_out();
    if (body_ec) co_return body_failed(body_ec);
    co_return reply;
}

}  // namespace

HttpClient::HttpClient() = default;
HttpClient::~HttpClient() = default;

// Made on first TLS use and shared by later requests under the mutex. If set_default_verify_paths
// throws, tls_ stays empty and the next call tries again.
ssl::context& HttpClient::tls_context() {
    std::lock_guard lock(tls_mutex_);
    if (!tls_) {
        auto context = std::make_unique<ssl::context>(ssl::context::tls_client);
        context->set_default_verify_paths();
        tls_ = std::move(context);
    }
    return *tls_;
}

asio::awaitable<Outcome> HttpClient::post(std::string_view url, std::string_view body, Limits limits) {
    auto executor = co_await asio::this_coro::executor;
    // The limit starts counting here, before the URL is even parsed.
    Deadline deadline(executor, limits.total);
    auto timed_out = [&] {
        return std::unexpected(Failure{Failure::Kind::Timeout, timed_out_text(url, limits.total)});
    };
    auto connect_failed = [&](std::string reason) {
        return std::unexpected(
            Failure{Failure::Kind::Connect, "error connecting to " + std::string(url) + ": " + reason});
    };

    // An unusable URL is found here, when the request is sent.
    auto target = parse_target(url);
    // URL faults are of kind Other, so post_json turns them into transport errors.
    if (!target) co_return std::unexpected(Failure{Failure::Kind::Other, "builder error: " + target.error()});

    // Resolve the host. Name resolution cannot be interrupted; its time
    // still counts against the limit.
    Tcp::resolver resolver(executor);
    // as_tuple returns the error code instead of throwing it.
    auto [resolve_ec, endpoints] =
        co_await resolver.async_resolve(target->host, target->port, asio::as_tuple(asio::use_awaitable));
    // Checked before the resolver's own error, so a resolution that is both slow and failing is
    // reported as a timeout.
    if (deadline.passed()) co_return timed_out();
    if (resolve_ec) co_return connect_failed("failed to resolve `" + target->host + "`: " + resolve_ec.message());

    // Connect.
    Tcp::socket socket(executor);
    // async_connect tries the resolved endpoints in turn until one accepts.
    IoStep connected = co_await deadline.run(asio::async_connect(socket, endpoints, asio::deferred));
    if (connected.ec == beast::error::timeout) co_return timed_out();
    if (connected.ec) co_return connect_failed(os_error_text(connected.ec));
    if (!target->tls) co_return co_await exchange(socket, deadline, *target, url, body, limits);

    ssl::context* context = nullptr;
    try {
        context = &tls_context();
    } catch (const boost::system::system_error& e) {
        co_return connect_failed(std::string("TLS set-up failed: ") + e.what());
    }
    ssl::stream<Tcp::socket> stream(std::move(socket), *context);
    // The server's name goes in the handshake and is checked against its
    // certificate.
    error_code address_ec;
    // The host parses as an address only for IP literals. Server Name Indication carries names
    // only, so it is set just for host names.
    asio::ip::make_address(target->host, address_ec);
    if (address_ec) SSL_set_tlsext_host_name(stream.native_handle(), target->host.c_str());
    stream.set_verify_mode(ssl::verify_peer);
    // Peer verification and the host-name check together make a certificate for another name fail
    // the handshake.
    stream.set_verify_callback(ssl::host_name_verification(target->host));
    IoStep shaken = co_await deadline.run(stream.async_handshake(ssl::stream_base::client, asio::deferred));
    if (shaken.ec == beast::error::timeout) co_return timed_out();
    // Handshake faults are of kind Connect, like resolve and connect faults.
    if (shaken.ec) co_return connect_failed("TLS handshake failed: " + shaken.ec.message());
    co_return co_await exchange(stream, deadline, *target, url, body, limits);
}

asio::awaitable<Result<UrlReply>> HttpClient::post_json(std::string_view url, std::string_view body, Limits limits) {
    Outcome reply = co_await post(url, body, limits);
    if (!reply) co_return std::unexpected(to_openrpc_error(std::move(reply.error())));
    co_return std::move(*reply);
}

OpenRpcError to_openrpc_error(HttpClient::Failure failure) {
    switch (failure.kind) {
    case Failure::Kind::Timeout: return OpenRpcError::timeout(std::move(failure.text));
    case Failure::Kind::Connect: return OpenRpcError::connection(std::move(failure.text));
    case Failure::Kind::Other: break;
    }
    // Other ends here through the break, so it and any kind not listed become a transport error.
    return OpenRpcError::transport(std::move(failure.text));
}

}  // namespace openrpc
