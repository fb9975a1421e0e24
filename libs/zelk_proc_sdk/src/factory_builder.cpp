// `ZelkProcFactoryBuilder::connect`, whose URL target needs the URL
// transport: in a library of its own, so that the program, which connects
// only through the default socket, links neither it nor TLS.
#include <string>
#include <utility>
#include <variant>

#include "connect.hpp"
#include "openrpc/transport.hpp"
#include "zelk_proc_sdk/factory.hpp"

namespace zelk_proc_sdk::factory {

namespace {

Awaitable<Result<ZelkProcFactory>> connect_to(ConnectTarget target) {
    if (std::holds_alternative<DefaultSocket>(target)) co_return co_await detail::connect_default_socket();
    if (auto* socket_path = std::get_if<SocketPath>(&target))
        co_return co_await detail::connect_socket_path(std::move(socket_path->path));
    const std::string& url = std::get<Url>(target).url;
    auto transport = openrpc::OpenRpcTransport::http(url);
    if (!transport)
        co_return std::unexpected(zelk::Error("failed to connect to " + url + ": " + transport.error().text()));
    co_return ZelkProcFactory(ZelkProcRPCAPIClient(std::move(*transport)));
}

}  // namespace

Awaitable<Result<ZelkProcFactory>> ZelkProcFactoryBuilder::connect() && {
    // The target moves into the coroutine's own frame, so the builder may go
    // away before the connection is made.
    return connect_to(std::move(target));
}

}  // namespace zelk_proc_sdk::factory
