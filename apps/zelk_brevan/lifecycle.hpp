// --start and --stop: the platform's service at the supervisor. `self_start`
// and `self_stop` (app.hpp) are these flows with the real waits; the forms
// here let a test build shorten them without a command-line option.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>

#include "zelk_brevan/app.hpp"
#include "zelk_brevan/service_flags.hpp"
#include "zelk_proc_sdk/factory.hpp"

namespace zelk_brevan {

struct FlowSettings {
    std::uint64_t start_limit_secs = 30;  // until the service must run
    std::uint64_t stop_limit_secs = 15;   // until it must have exited
    // Poll interval, the length of a limit's second, and where progress and
    // success lines go (standard output).
    zelk_proc_sdk::factory::WaitSettings wait{};
};

// Connects to the supervisor, builds the definition, registers it, restarts
// the service and waits until it runs; then prints
// "zelk_brevan started successfully". The first failing step's error comes
// back unchanged.
boost::asio::awaitable<RunResult> start_services(ServiceFlags flags, FlowSettings settings);

// Connects to the supervisor, stops the service, then deletes the service,
// the server action and the UI action, and prints
// "zelk_brevan stopped successfully". Only a failed connection fails it: a
// failed stop is shown as a "warning: " line on standard error, and failed
// deletions are ignored, so stopping services that are gone succeeds.
boost::asio::awaitable<RunResult> stop_services(FlowSettings settings);

}  // namespace zelk_brevan
