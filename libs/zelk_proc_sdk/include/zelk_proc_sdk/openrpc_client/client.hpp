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

class ZelkProcRPCAPIClient {
public:
    explicit ZelkProcRPCAPIClient(openrpc::OpenRpcTransport transport) : transport_(std::move(transport)) {}

    // Probes the supervisor's socket once; a client exists only when that
    // worked. `peer` applies to the probe and to every call.
    static Awaitable<openrpc::Result<ZelkProcRPCAPIClient>> connect_socket(
        std::string path, openrpc::PeerCheck peer = openrpc::PeerCheck::None);

    // Operations borrow the client; it must outlive their completion.
    Awaitable<openrpc::Result<ServiceStatusOutput>> service_status(ServiceStatusInput input) const;
    Awaitable<openrpc::Result<ServiceSetOutput>> service_set(ServiceSetInput input) const;
    Awaitable<openrpc::Result<ActionSetOutput>> action_set(ActionSetInput input) const;
    Awaitable<openrpc::Result<ServiceRestartOutput>> service_restart(ServiceRestartInput input) const;
    Awaitable<openrpc::Result<ServiceStopOutput>> service_stop(ServiceStopInput input) const;
    Awaitable<openrpc::Result<ServiceDeleteOutput>> service_delete(ServiceDeleteInput input) const;
    Awaitable<openrpc::Result<ActionDeleteOutput>> action_delete(ActionDeleteInput input) const;

    const openrpc::OpenRpcTransport& transport() const noexcept { return transport_; }
    // The bounds of every later call (the transport's defaults until then).
    void set_limits(openrpc::Limits limits) noexcept { transport_.set_limits(limits); }

private:
    template <class In, class Out>
    Awaitable<openrpc::Result<Out>> call(Method<In, Out> method, In input) const {
        return transport_.call<Out>(method.name, std::move(input));
    }

    openrpc::OpenRpcTransport transport_;
};

}  // namespace zelk_proc_sdk::openrpc_client
