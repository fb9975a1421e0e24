// The typed client of the process supervisor: one operation per supervisor
// method, each one JSON-RPC request through the client's one transport. The
// client adds nothing of its own - no retries, time limits or checks of the
// `ok` flags - and hands back the transport's error unchanged.
#pragma once

#include <string>

#include <boost/asio/awaitable.hpp>

#include "openrpc/transport.hpp"
#include "zelk_proc_sdk/openrpc_client/messages.hpp"

namespace zelk_proc_sdk::openrpc_client {

template <class T>
using Awaitable = boost::asio::awaitable<T>;
template <class T>
using RpcResult = openrpc::Result<T>;

class ZelkProcRPCAPIClient {
public:
    explicit ZelkProcRPCAPIClient(openrpc::OpenRpcTransport transport) : transport_(std::move(transport)) {}

    // Probes the supervisor's socket once; a client exists only when that worked.
    static Awaitable<RpcResult<ZelkProcRPCAPIClient>> connect_socket(std::string path);

    // Operations borrow the client; it must outlive their completion.
    Awaitable<RpcResult<ServiceStatusOutput>> service_status(ServiceStatusInput input) const;
    Awaitable<RpcResult<ServiceSetOutput>> service_set(ServiceSetInput input) const;
    Awaitable<RpcResult<ActionSetOutput>> action_set(ActionSetInput input) const;
    Awaitable<RpcResult<ServiceRestartOutput>> service_restart(ServiceRestartInput input) const;
    Awaitable<RpcResult<ServiceStopOutput>> service_stop(ServiceStopInput input) const;
    Awaitable<RpcResult<ServiceDeleteOutput>> service_delete(ServiceDeleteInput input) const;
    Awaitable<RpcResult<ActionDeleteOutput>> action_delete(ActionDeleteInput input) const;

    const openrpc::OpenRpcTransport& transport() const noexcept { return transport_; }

private:
    template <class In, class Out>
    Awaitable<RpcResult<Out>> call(Method<In, Out> method, In input) const {
        return transport_.call<Out>(method.name, std::move(input));
    }

    openrpc::OpenRpcTransport transport_;
};

}  // namespace zelk_proc_sdk::openrpc_client
