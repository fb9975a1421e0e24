// The program's three kinds of run, and the bounds and waits they run with.
#pragma once

#include <chrono>
#include <cstdint>

#include <boost/asio/awaitable.hpp>

#include "openrpc/transport.hpp"
#include "zelk/error.hpp"
#include "zelk_brevan/cli.hpp"
#include "zelk_brevan/service_flags.hpp"

namespace zelk_brevan {

// The waits of --start and --stop.
struct FlowSettings {
    std::uint64_t start_limit_secs = 30;  // until the service must run
    std::uint64_t stop_limit_secs = 15;   // until it must have exited
    std::chrono::milliseconds poll_interval{500};
    // How long one second of a limit lasts; only a build for tests shortens
    // it, so that the limits and their messages stay as they are.
    std::chrono::milliseconds limit_second{std::chrono::seconds(1)};

    bool operator==(const FlowSettings&) const = default;
};

// Everything about a run that is not on its command line. The defaults are
// the product's; the test build of the program makes them small, so that
// tests reach a bound whatever the speed of the machine.
struct Settings {
    FlowSettings flows{};
    // Each exchange with the server or the supervisor.
    openrpc::Limits limits{};
};

// Sends the request of `cli.command` to the server at `cli.socket` and
// prints its result. `cli.command` holds a value.
boost::asio::awaitable<zelk::Result<void>> run_subcommand(Cli& cli, openrpc::Limits limits);

// --start: connects to the supervisor, builds the definition, registers it,
// restarts the service and waits until it runs; then prints
// "zelk_brevan started successfully". The first failing step's error comes
// back unchanged.
boost::asio::awaitable<zelk::Result<void>> self_start(ServiceFlags flags, Settings settings = {});

// --stop: connects to the supervisor, stops the service, then deletes the
// service, the server action and the UI action, and prints
// "zelk_brevan stopped successfully". Only a failed connection fails it: a
// failed stop is shown as a "warning: " line on standard error, and failed
// deletions are ignored, so stopping services that are gone succeeds.
boost::asio::awaitable<zelk::Result<void>> self_stop(Settings settings = {});

// Both flows write their lines through `output::print_line`, so the caller
// learns from `output::lines_printed` whether they were seen.

}  // namespace zelk_brevan
