#include "zelk_brevan/lifecycle.hpp"

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "zelk_brevan/service_definition.hpp"

namespace zelk_brevan {
namespace {

namespace factory = zelk_proc_sdk::factory;
using zelk_proc_sdk::openrpc_client::ActionDeleteInput;
using zelk_proc_sdk::openrpc_client::ServiceDeleteInput;

// The service goes before its actions, so the supervisor is never left
// with a service whose actions are missing.
constexpr std::string_view removed_actions[] = {platform::server, platform::ui};

void write_warning(std::string_view message) {
    std::string line = "warning: ";
    line += message;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

boost::asio::awaitable<RunResult> start_services(ServiceFlags flags, FlowSettings settings) {
    factory::Result<factory::ZelkProcFactory> supervisor = co_await factory::zelk_proc_factory();
    if (!supervisor) co_return std::unexpected(std::move(supervisor.error()));
    supervisor->settings = std::move(settings.wait);

    // Built only once connected, so an unreachable supervisor is reported
    // before a bad flag value.
    DefinitionResult definition = build_service_definition(flags);
    if (!definition) co_return std::unexpected(std::move(definition.error()));

    const std::string service(platform::service);
    RunResult started =
        co_await supervisor->restart_service(service, std::move(*definition), settings.start_limit_secs);
    if (!started) co_return started;

    supervisor->settings.print_line(service + " started successfully");
    co_return RunResult{};
}

boost::asio::awaitable<RunResult> stop_services(FlowSettings settings) {
    factory::Result<factory::ZelkProcFactory> supervisor = co_await factory::zelk_proc_factory();
    if (!supervisor) co_return std::unexpected(std::move(supervisor.error()));
    supervisor->settings = std::move(settings.wait);
    const std::string service(platform::service);

    // Scripts run --stop to make sure the services are gone, whatever state
    // they are in, so a stop that fails or runs out of time does not fail
    // the run; it is still shown.
    RunResult stopped = co_await supervisor->stop_service(service, settings.stop_limit_secs);
    if (!stopped) write_warning(stopped.error().message());

    // A service or action that is not there is as good as deleted, so
    // these answers are not looked at.
    // (Inputs and replies are named: g++ 12 mishandles temporaries that
    // live across a co_await.)
    const auto& client = supervisor->client;
    ServiceDeleteInput service_entry{.name = service};
    auto service_deleted = co_await client.service_delete(std::move(service_entry));
    for (std::string_view action : removed_actions) {
        ActionDeleteInput action_entry{.name = std::string(action)};
        auto action_deleted = co_await client.action_delete(std::move(action_entry));
    }

    supervisor->settings.print_line(service + " stopped successfully");
    co_return RunResult{};
}

boost::asio::awaitable<RunResult> self_start(ServiceFlags flags) { return start_services(std::move(flags), {}); }

boost::asio::awaitable<RunResult> self_stop() { return stop_services({}); }

}  // namespace zelk_brevan
