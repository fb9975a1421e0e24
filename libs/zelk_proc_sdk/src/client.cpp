/*
 * A thin typed client for the supervisor's RPC methods. connect_socket opens a Unix-socket
 * transport, and every other method passes its input, with the matching method name, to the shared
 * call. That call's awaitable is returned untouched.
 */
#include "zelk_proc_sdk/openrpc_client/client.hpp"

namespace zelk_proc_sdk::openrpc_client {

// The transport's error is passed on unchanged, so a caller adds its own context, such as the
// socket path.
Awaitable<openrpc::Result<ZelkProcRPCAPIClient>> ZelkProcRPCAPIClient::connect_socket(std::string path,
                                                                                      openrpc::PeerCheck peer) {
    // peer sets which owner of the listening socket the transport accepts. The default socket uses
    // it to demand this user or root.
    openrpc::Result<openrpc::OpenRpcTransport> transport = co_await openrpc::OpenRpcTransport::unix_socket(path, peer);
    if (!transport) co_return std::unexpected(std::move(transport.error()));
    co_return ZelkProcRPCAPIClient(std::move(*transport));
}

// Like the methods below, this is a plain function returning call's awaitable, not a coroutine.
// The input is moved into call before it returns, so nothing here outlives the call.
Awaitable<openrpc::Result<ServiceStatusOutput>> ZelkProcRPCAPIClient::service_status(ServiceStatusInput input) const {
    return call(methods::service_status, std::move(input));
}

Awaitable<openrpc::Result<ServiceSetOutput>> ZelkProcRPCAPIClient::service_set(ServiceSetInput input) const {
    return call(methods::service_set, std::move(input));
}

Awaitable<openrpc::Result<ActionSetOutput>> ZelkProcRPCAPIClient::action_set(ActionSetInput input) const {
    return call(methods::action_set, std::move(input));
}

Awaitable<openrpc::Result<ServiceRestartOutput>> ZelkProcRPCAPIClient::service_restart(
    ServiceRestartInput input) const {
    return call(methods::service_restart, std::move(input));
}

Awaitable<openrpc::Result<ServiceStopOutput>> ZelkProcRPCAPIClient::service_stop(ServiceStopInput input) const {
    return call(methods::service_stop, std::move(input));
}

Awaitable<openrpc::Result<ServiceDeleteOutput>> ZelkProcRPCAPIClient::service_delete(ServiceDeleteInput input) const {
    return call(methods::service_delete, std::move(input));
}

Awaitable<openrpc::Result<ActionDeleteOutput>> ZelkProcRPCAPIClient::action_delete(ActionDeleteInput input) const {
    return call(methods::action_delete, std::move(input));
}

}  // namespace zelk_proc_sdk::openrpc_client
