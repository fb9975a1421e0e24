// High-level operations on the supervisor: connect, register a service
// definition, restart a service and wait until it runs, stop a service and
// wait until it exits. Each error carries one composed message (the failing
// step, the name it concerns and the transport error's text) and no cause.
// Nothing is rolled back after a failure.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include <boost/asio/awaitable.hpp>

#include "zelk/error.hpp"
#include "zelk_proc_sdk/builders.hpp"
#include "zelk_proc_sdk/openrpc_client/client.hpp"

namespace zelk_proc_sdk::factory {

using openrpc_client::ZelkProcRPCAPIClient;
using zelk::Result;

template <class T>
using Awaitable = boost::asio::awaitable<T>;

// How the waits pace themselves and where progress lines go. The times are
// the real ones; tests shorten them.
struct WaitSettings {
    std::chrono::milliseconds poll_interval{500};
    // How long one second of a wait's limit lasts; only tests change it.
    std::chrono::milliseconds limit_second{std::chrono::seconds(1)};
    // Takes each progress line ("<name> started (pid: Some(42))"), without
    // its newline. The library writes to no stream of the process itself:
    // the program decides where its lines go. Unset, the lines are dropped.
    std::function<void(std::string_view)> print_line{};
};

// Where to reach the supervisor.
struct DefaultSocket {};  // `socket::default_path()`
struct SocketPath {
    std::string path;
};
struct Url {
    std::string url;
};
using ConnectTarget = std::variant<DefaultSocket, SocketPath, Url>;

class ZelkProcFactory {
public:
    // Reachable so callers can use the supervisor's operations directly.
    ZelkProcRPCAPIClient client;
    WaitSettings settings;

    explicit ZelkProcFactory(ZelkProcRPCAPIClient c) : client(std::move(c)) {}

    // "action.set" for each action in order, then "service.set"; stops at
    // the first failure.
    Awaitable<Result<void>> register_service_def(std::string name, builders::ServiceBuildResult definition) const;

    // Registers, sends "service.restart", then waits up to `limit_secs` for
    // the state "running" or "ok", printing "<name> started (pid: ...)".
    Awaitable<Result<void>> restart_service(std::string name, builders::ServiceBuildResult definition,
                                            std::uint64_t limit_secs) const;

    // Does nothing but print "<name> is already stopped" when the service is
    // exited, halted or created; otherwise sends "service.stop" and waits up
    // to `timeout_secs` for it to exit.
    Awaitable<Result<void>> stop_service(std::string name, std::uint64_t timeout_secs) const;
};

struct ZelkProcFactoryBuilder {
    ConnectTarget target;

    // Defined in the zelk_proc_sdk_url library, with the URL transport that
    // its `Url` target needs.
    Awaitable<Result<ZelkProcFactory>> connect() &&;
};

// Connects through the default socket, as a builder with `DefaultSocket`
// does; needs no URL transport.
Awaitable<Result<ZelkProcFactory>> zelk_proc_factory();

// Polls "service.status" until the service runs ("running" or "ok"), fails
// ("error" or "failed") or `limit_secs` pass. The first query goes out at
// once; the deadline is tested before every query.
Awaitable<Result<void>> wait_running(const ZelkProcRPCAPIClient& client, std::string name, std::uint64_t limit_secs,
                                     WaitSettings settings = {});

// The same for a stop: "exited" or "halted" end it well, "failed" or "error"
// badly.
Awaitable<Result<void>> wait_exited(const ZelkProcRPCAPIClient& client, std::string name, std::uint64_t timeout_secs,
                                    WaitSettings settings = {});

}  // namespace zelk_proc_sdk::factory
