// The client end of a JSON-RPC 2.0 endpoint: a Unix-domain socket carrying
// HTTP/1.1, or an HTTP(S) URL.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include <boost/asio/awaitable.hpp>

#include "json/reader.hpp"
#include "json/record.hpp"
#include "json/text.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "openrpc/error.hpp"
#include "openrpc/reply_body.hpp"

namespace openrpc {

template <class T>
using Result = std::expected<T, OpenRpcError>;

struct TransportType {
    struct Http {
        std::string url;
    };
    struct UnixSocket {
        std::string socket_path;
        std::string http_path;  // always "/rpc"
    };
    std::variant<Http, UnixSocket> kind;
};

// Writes {"jsonrpc":"2.0","method":...,"params":...,"id":...} compactly.
template <class P>
std::string write_request(std::string_view method, const P& params, std::uint64_t id) {
    std::string out;
    json::Writer w(out, json::Layout::Compact);
    w.begin_object();
    w.key("jsonrpc");
    w.string("2.0");
    w.key("method");
    w.string(method);
    w.key("params");
    json::Codec<P>::write(params, w);
    w.key("id");
    w.unsigned_integer(id);
    w.end_object();
    return out;
}

// Bounds on one exchange, so that a server that never answers, or answers
// without end, ends the call instead of hanging it or filling memory.
struct Limits {
    // Connecting, sending and reading the whole reply, together.
    std::chrono::milliseconds total = std::chrono::seconds(30);
    // The largest reply body that is accepted.
    std::size_t max_body = std::size_t{256} * 1024 * 1024;
};

// Whom the process listening on a Unix socket must run as. A socket that
// lies where the user said it does is theirs to trust. One in a default
// place may not be: with HOME unset the place is under /tmp, with HOME empty
// it is relative to the working directory, and any local user who listens
// there first would receive every request.
enum class PeerCheck : std::uint8_t {
    None,           // whoever listens
    OwnUserOrRoot,  // the caller's real user, or root; anyone else is refused before a byte is sent
};

// Reads a reply envelope and, in the same pass, decides whether its result
// reads as the type that `check_result` stands for. Gives where the result
// stands in `body`, or the error the reply stands for: a fault of the
// envelope, an error member, no result at all, or a result of the wrong
// type, in that order of precedence. `utf8` says whether the body is known
// to be UTF-8 already.
Result<std::string_view> find_rpc_result(std::string_view body, json::CheckIn check_result,
                                         json::Utf8 utf8 = json::Utf8::Unchecked);
// The result of a reply as a generic value.
Result<json::Value> parse_rpc_envelope(std::string_view body);

// A reply of the URL form: its status, and its body when the status is from
// 200 to 299.
struct UrlReply {
    unsigned status = 0;
    ReplyBody body;
};

// The URL form's HTTP client, shared between moved copies of a transport. The
// transport holds it through this interface so that what never builds a URL
// transport links neither the client nor TLS: the client, and
// `OpenRpcTransport::http` that makes it, live in the openrpc_url library.
class UrlClient {
public:
    virtual ~UrlClient() = default;
    // POSTs `body` as application/json to `url`; a failure is already the
    // transport's error.
    virtual boost::asio::awaitable<Result<UrlReply>> post_json(std::string_view url, std::string_view body,
                                                               Limits limits) = 0;
};

// A reply whose result was found to read as the called method's type: the
// body, and where the result stands in it.
struct CheckedReply {
    ReplyBody body;
    std::size_t result_at = 0;
    std::size_t result_size = 0;

    std::string_view result() const noexcept { return body.view().substr(result_at, result_size); }
};

class OpenRpcTransport {
public:
    // Proves a server listens at `path` with one connection, closed at once.
    // `peer` applies to that connection and to every call's.
    static boost::asio::awaitable<Result<OpenRpcTransport>> unix_socket(std::string_view path,
                                                                        PeerCheck peer = PeerCheck::None);
    // A URL transport; nothing is checked or connected until a call. Defined
    // in the openrpc_url library.
    static Result<OpenRpcTransport> http(std::string_view url);

    OpenRpcTransport(OpenRpcTransport&& other) noexcept;
    OpenRpcTransport& operator=(OpenRpcTransport&& other) noexcept;
    ~OpenRpcTransport();

    const TransportType& transport_type() const noexcept { return transport_type_; }

    // The bounds of every later call (by default 30 s and 256 MiB).
    void set_limits(Limits limits) noexcept { limits_ = limits; }
    const Limits& limits() const noexcept { return limits_; }
    PeerCheck peer_check() const noexcept { return peer_check_; }

    // One call: the next id, the envelope around `params`, the exchange, and
    // the reply's result read as R.
    template <class R, class P>
    boost::asio::awaitable<Result<R>> call(std::string_view method, P params) const {
        Result<CheckedReply> reply = co_await call_checked<R>(method, std::move(params));
        if (!reply) co_return std::unexpected(std::move(reply.error()));
        co_return read_result<R>(reply->result());
    }

    // The same call, up to the reply found to hold a result that reads as
    // R; the result is left as text, to be printed or read by the caller.
    template <class R, class P>
    boost::asio::awaitable<Result<CheckedReply>> call_checked(std::string_view method, P params) const {
        std::uint64_t id = next_id_.fetch_add(1, std::memory_order_relaxed);
        std::string request = write_request(method, params, id);
        Result<ReplyBody> body = co_await exchange(std::move(request));
        if (!body) co_return std::unexpected(std::move(body.error()));
        // Both exchanges give UTF-8: checked whole, or repaired.
        Result<std::string_view> result = find_rpc_result(*body, &json::check_in<R>, json::Utf8::Valid);
        if (!result) co_return std::unexpected(std::move(result.error()));
        const auto at = static_cast<std::size_t>(result->data() - body->data());
        const std::size_t size = result->size();
        co_return CheckedReply{std::move(*body), at, size};
    }

    // Reads a reply text into R: the envelope and the result's shape in one
    // pass, then R built from the result's text.
    template <class R>
    static Result<R> parse_rpc_response(std::string_view body) {
        Result<std::string_view> result = find_rpc_result(body, &json::check_in<R>);
        if (!result) return std::unexpected(std::move(result.error()));
        return read_result<R>(*result);
    }

    // The error of a result that does not read as the called method's type.
    static OpenRpcError result_error(const json::Error& e);

    // One HTTP/1.1 POST on a fresh connection; the whole body of a 2xx reply.
    static boost::asio::awaitable<Result<ReplyBody>> http_post_unix(std::string_view socket_path,
                                                                    std::string_view http_path, std::string_view body);
    static boost::asio::awaitable<Result<ReplyBody>> http_post_unix(std::string_view socket_path,
                                                                    std::string_view http_path, std::string_view body,
                                                                    Limits limits, PeerCheck peer = PeerCheck::None);

private:
    OpenRpcTransport(TransportType type, std::shared_ptr<UrlClient> client);

    // Sends a written envelope by the transport's kind and gives the reply
    // text (checked to be UTF-8 on the socket path).
    boost::asio::awaitable<Result<ReplyBody>> exchange(std::string request) const;
    boost::asio::awaitable<Result<ReplyBody>> call_unix_http(std::string_view socket_path, std::string_view http_path,
                                                             std::string_view request) const;
    boost::asio::awaitable<Result<ReplyBody>> call_http(std::string_view url, std::string_view request) const;

    // A result already found to read as R.
    template <class R>
    static Result<R> read_result(std::string_view checked) {
        auto value = json::from_checked_text<R>(checked);
        if (!value) return std::unexpected(result_error(value.error()));
        return std::move(*value);
    }

    TransportType transport_type_;
    std::shared_ptr<UrlClient> http_client_;
    Limits limits_;
    PeerCheck peer_check_ = PeerCheck::None;
    mutable std::atomic<std::uint64_t> next_id_{1};
};

}  // namespace openrpc
