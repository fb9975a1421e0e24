#include "zelk_brevan/program.hpp"

#include <exception>
#include <new>
#include <optional>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

namespace zelk_brevan {
namespace {

using output::Outcome;

constexpr std::string_view start_failed = "Failed to start services: ";
constexpr std::string_view stop_failed = "Failed to stop services: ";
constexpr std::string_view no_command = "No command given. Use --start, --stop, or a subcommand. Try --help.";

boost::asio::awaitable<Outcome> main_body(std::span<const std::string_view> args, Settings settings) {
    std::expected<Cli, cmdline::Stop> parsed = Cli::parse(args);
    if (!parsed) co_return Outcome::stopped(parsed.error());
    Cli& cli = *parsed;

    // --start wins over --stop, and either over a subcommand. A flow that
    // did its work but lost its lines on standard output fails as a
    // subcommand that lost its result does, with "Error: ": the services
    // did start or stop.
    if (cli.start) {
        ServiceFlags flags{std::move(cli.auth_mode), std::move(cli.dist), cli.seed_dev_users};
        zelk::Result<void> started = co_await self_start(std::move(flags), settings);
        if (!started) co_return Outcome::failed(start_failed, started.error());
        co_return Outcome::of(output::lines_printed());
    }
    if (cli.stop) {
        zelk::Result<void> stopped = co_await self_stop(settings);
        if (!stopped) co_return Outcome::failed(stop_failed, stopped.error());
        co_return Outcome::of(output::lines_printed());
    }
    if (!cli.command) co_return Outcome::own_line(no_command);
    zelk::Result<void> ran = co_await run_subcommand(cli, settings.limits);
    co_return Outcome::of(ran);
}

}  // namespace

Outcome run_program(std::span<const std::string_view> args, const Settings& settings) {
    // An allocation can fail anywhere - a reply too large for the memory
    // left, a result to print - and the run then ends with one line, not an
    // abort. The frames and buffers that were in the way are gone by the
    // time the handler runs, so the line itself finds the memory it needs.
    try {
        output::prepare_standard_streams();
        std::optional<boost::asio::io_context> runtime;
        try {
            runtime.emplace(1);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            return Outcome::runtime_failure(e.what());
        }

        std::optional<Outcome> outcome;
        std::exception_ptr thrown;
        boost::asio::co_spawn(*runtime, main_body(args, settings), [&](std::exception_ptr e, Outcome o) {
            if (e)
                thrown = std::move(e);
            else
                outcome = std::move(o);
        });
        runtime->run();
        // Whatever the body left running goes with the runtime, before the
        // outcome is written.
        runtime.reset();
        if (thrown) std::rethrow_exception(thrown);
        if (!outcome) return Outcome::error(zelk::Error("the main task ended without a result"));
        return std::move(*outcome);
    } catch (const std::bad_alloc&) {
        return Outcome::out_of_memory();
    }
}

}  // namespace zelk_brevan
