// The constructor of the URL form, kept out of the transport's core so that
// only what builds a URL transport links the HTTP client and TLS.
#include "http_client.hpp"
#include "openrpc/transport.hpp"

namespace openrpc {

Result<OpenRpcTransport> OpenRpcTransport::http(std::string_view url) {
    // Building the client touches nothing outside the process, so it cannot
    // fail; the URL itself is first looked at when a call sends.
    return OpenRpcTransport(TransportType{TransportType::Http{std::string(url)}}, std::make_shared<HttpClient>());
}

}  // namespace openrpc
