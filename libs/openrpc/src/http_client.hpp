// The HTTP client of the URL form of the transport: one POST per call on a
// fresh connection (TLS for https), within the call's total time limit.
#pragma once

#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "openrpc/error.hpp"
#include "openrpc/transport.hpp"

namespace boost::asio::ssl {
class context;
}

namespace openrpc {

class HttpClient final : public UrlClient {
public:
    using Reply = UrlReply;

    // A failure of the client, by the classes that the transport tells apart.
    struct Failure {
        enum class Kind { Timeout, Connect, Other };
        Kind kind;
        std::string text;  // one line
    };

    HttpClient();
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    boost::asio::awaitable<Result<UrlReply>> post_json(std::string_view url, std::string_view body,
                                                       Limits limits) override;

    // POSTs `body` as application/json to `url`.
    boost::asio::awaitable<std::expected<Reply, Failure>> post(std::string_view url, std::string_view body,
                                                               Limits limits);

private:
    // Built on the first https request, so that runs that never use TLS
    // never initialise it.
    boost::asio::ssl::context& tls_context();

    std::mutex tls_mutex_;
    std::unique_ptr<boost::asio::ssl::context> tls_;
};

// The transport's view of a client failure: a time-out first, then a failed
// connection, else a transport error, always with the client's own text.
OpenRpcError to_openrpc_error(HttpClient::Failure failure);

}  // namespace openrpc
