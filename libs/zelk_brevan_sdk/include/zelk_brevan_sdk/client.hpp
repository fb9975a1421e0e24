// The client of the server's JSON-RPC API: one method per row of
// ZELK_BREVAN_METHODS, each a single call on the client's one transport.
#pragma once

#include <string>

#include <boost/asio/awaitable.hpp>

#include "json/value.hpp"
#include "openrpc/transport.hpp"
#include "zelk_brevan_sdk/methods.hpp"
#include "zelk_brevan_sdk/types.hpp"

namespace zelk_brevan_sdk {

class ZelkBrevanClient {
public:
    // Opens the client's transport, which proves with one connection that a
    // server listens at `socket_path`; `peer` applies to it and every call.
    // The transport's error comes back as is.
    static boost::asio::awaitable<openrpc::Result<ZelkBrevanClient>> connect_socket(
        std::string socket_path, openrpc::PeerCheck peer = openrpc::PeerCheck::None);

    // Each method sends its params as they are and gives the result, or the
    // transport's error unchanged. The client must outlive the call; calls
    // may run at the same time, each on a request id and connection of its own.
#define ZELK_BREVAN_DECLARE_METHOD(name, method, Input, Output) \
    boost::asio::awaitable<openrpc::Result<Output>> name(Input input) const;
    ZELK_BREVAN_METHODS(ZELK_BREVAN_DECLARE_METHOD)
#undef ZELK_BREVAN_DECLARE_METHOD

    // "rpc.discover" has no params of its own; it sends [].
    boost::asio::awaitable<openrpc::Result<json::Value>> rpc_discover() const { return rpc_discover(json::Array{}); }

    // The bounds of every later call (the transport's defaults until then).
    void set_limits(openrpc::Limits limits) noexcept { transport_.set_limits(limits); }

    // The client's one transport, for calls that keep the reply's result as
    // text instead of reading it into the method's result type.
    const openrpc::OpenRpcTransport& transport() const noexcept { return transport_; }

private:
    explicit ZelkBrevanClient(openrpc::OpenRpcTransport transport) : transport_(std::move(transport)) {}

    openrpc::OpenRpcTransport transport_;
};

}  // namespace zelk_brevan_sdk
