#include "zelk_brevan_sdk/client.hpp"

#include <utility>

namespace zelk_brevan_sdk {

boost::asio::awaitable<openrpc::Result<ZelkBrevanClient>> ZelkBrevanClient::connect_socket(std::string socket_path,
                                                                                           openrpc::PeerCheck peer) {
    // The path lives in this frame, so the caller's text may be gone by the time we run.
    openrpc::Result<openrpc::OpenRpcTransport> transport =
        co_await openrpc::OpenRpcTransport::unix_socket(socket_path, peer);
    if (!transport) co_return std::unexpected(std::move(transport.error()));
    co_return ZelkBrevanClient(std::move(*transport));
}

// The method name is a literal and the params move into the call's frame, so
// the call owns everything it needs except the transport.
#define ZELK_BREVAN_DEFINE_METHOD(name, method, Input, Output)                                  \
    boost::asio::awaitable<openrpc::Result<Output>> ZelkBrevanClient::name(Input input) const { \
        return transport_.call<Output>(method, std::move(input));                               \
    }
ZELK_BREVAN_METHODS(ZELK_BREVAN_DEFINE_METHOD)
#undef ZELK_BREVAN_DEFINE_METHOD

}  // namespace zelk_brevan_sdk
