#include "zelk_proc_sdk/openrpc_client/client.hpp"

namespace zelk_proc_sdk::openrpc_client {

Awaitable<RpcResult<ZelkProcRPCAPIClient>> ZelkProcRPCAPIClient::connect_socket(std::string path) {
    RpcResult<openrpc::OpenRpcTransport> transport = co_await openrpc::OpenRpcTransport::unix_socket(path);
    if (!transport) co_return std::unexpected(std::move(transport.error()));
    co_return ZelkProcRPCAPIClient(std::move(*transport));
}

Awaitable<RpcResult<ServiceStatusOutput>> ZelkProcRPCAPIClient::service_status(ServiceStatusInput input) const {
    return call(methods::service_status, std::move(input));
}

Awaitable<RpcResult<ServiceSetOutput>> ZelkProcRPCAPIClient::service_set(ServiceSetInput input) const {
    return call(methods::service_set, std::move(input));
}

Awaitable<RpcResult<ActionSetOutput>> ZelkProcRPCAPIClient::action_set(ActionSetInput input) const {
    return call(methods::action_set, std::move(input));
}

Awaitable<RpcResult<ServiceRestartOutput>> ZelkProcRPCAPIClient::service_restart(ServiceRestartInput input) const {
    return call(methods::service_restart, std::move(input));
}

Awaitable<RpcResult<ServiceStopOutput>> ZelkProcRPCAPIClient::service_stop(ServiceStopInput input) const {
    return call(methods::service_stop, std::move(input));
}

Awaitable<RpcResult<ServiceDeleteOutput>> ZelkProcRPCAPIClient::service_delete(ServiceDeleteInput input) const {
    return call(methods::service_delete, std::move(input));
}

Awaitable<RpcResult<ActionDeleteOutput>> ZelkProcRPCAPIClient::action_delete(ActionDeleteInput input) const {
    return call(methods::action_delete, std::move(input));
}

}  // namespace zelk_proc_sdk::openrpc_client
