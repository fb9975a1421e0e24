// The program's three kinds of run, as the entry point calls them.
#pragma once

#include <expected>

#include <boost/asio/awaitable.hpp>

#include "zelk_brevan/cli.hpp"
#include "zelk_brevan/service_flags.hpp"
#include "zelk_proc_sdk/error.hpp"

namespace zelk_brevan {

using RunResult = std::expected<void, zelk_proc_sdk::Error>;

// Sends the request of `cli.command` to the server at `cli.socket` and
// prints its result. `cli.command` holds a value.
boost::asio::awaitable<RunResult> run_subcommand(Cli& cli);

// Registers the platform's services with the supervisor and starts them.
boost::asio::awaitable<RunResult> self_start(ServiceFlags flags);

// Stops the platform's services and removes them from the supervisor.
boost::asio::awaitable<RunResult> self_stop();

}  // namespace zelk_brevan
