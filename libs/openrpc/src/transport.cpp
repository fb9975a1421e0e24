/*
 * Sends one request and returns the reply body, over either a Unix socket or a URL client, as the
 * transport type chooses. Both paths fail on a status outside 200 to 299. The Unix path then
 * rejects a body that is not valid UTF-8, while the URL path repairs it lossily. Moves carry the
 * type, client, limits, peer check and id counter across.
 */
#include "openrpc/transport.hpp"

#include "http_status.hpp"
#include "json/utf8.hpp"

namespace openrpc {

namespace asio = boost::asio;

OpenRpcTransport::OpenRpcTransport(TransportType type, std::shared_ptr<UrlClient> client)
    : transport_type_(std::move(type)), http_client_(std::move(client)) {}

// The counter is atomic and so cannot be moved; its value is loaded and stored instead, relaxed
// since only the number matters.
OpenRpcTransport::OpenRpcTransport(OpenRpcTransport&& other) noexcept
    : transport_type_(std::move(other.transport_type_)),
      http_client_(std::move(other.http_client_)),
      limits_(other.limits_),
      peer_check_(other.peer_check_),
      next_id_(other.next_id_.load(std::memory_order_relaxed)) {}

OpenRpcTransport& OpenRpcTransport::operator=(OpenRpcTransport&& other) noexcept {
    transport_type_ = std::move(other.transport_type_);
    http_client_ = std::move(other.http_client_);
    limits_ = other.limits_;
    peer_check_ = other.peer_check_;
    next_id_.store(other.next_id_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return *this;
}

OpenRpcTransport::~OpenRpcTransport() = default;

asio::awaitable<Result<ReplyBody>> OpenRpcTransport::exchange(std::string request) const {
    if (const auto* unix_socket = std::get_if<TransportType::UnixSocket>(&transport_type_.kind))
        co_return co_await call_unix_http(unix_socket->socket_path, unix_socket->http_path, request);
    co_return co_await call_http(std::get<TransportType::Http>(transport_type_.kind).url, request);
}

asio::awaitable<Result<ReplyBody>> OpenRpcTransport::call_unix_http(std::string_view socket_path,
                                                                    std::string_view http_path,
                                                                    std::string_view request) const {
    // http_post_unix has already failed any status outside 2xx, so only the text of a successful
    // body is checked here.
    Result<ReplyBody> body = co_await http_post_unix(socket_path, http_path, request, limits_, peer_check_);
    if (!body) co_return body;
    if (auto fault = json::utf8::first_fault(*body))
        co_return std::unexpected(
            OpenRpcError::deserialization("Response is not valid UTF-8: " + json::utf8::describe(*fault)));
    co_return body;
}

asio::awaitable<Result<ReplyBody>> OpenRpcTransport::call_http(std::string_view url, std::string_view request) const {
    // A transport built with a null client fails here rather than calling through it.
    if (!http_client_) co_return std::unexpected(OpenRpcError::transport("HTTP client not initialized"));
    Result<UrlReply> reply = co_await http_client_->post_json(url, request, limits_);
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    // For example, status 404 gives "HTTP error: 404 Not Found", and the body is dropped.
    if (!is_success(reply->status))
        co_return std::unexpected(OpenRpcError::transport("HTTP error: " + status_text(reply->status)));
    // Not an error on this path: bad sequences become U+FFFD and the reply
    // reader reports what it makes of the text.
    if (json::utf8::valid(reply->body)) co_return std::move(reply->body);
    co_return ReplyBody(json::utf8::lossy(reply->body));
}

}  // namespace openrpc
