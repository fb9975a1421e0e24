// --start and --stop: the platform's service at the supervisor.
#include "zelk_brevan/app.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "zelk_brevan/output.hpp"
#include "zelk_brevan/service_definition.hpp"
#include "zelk_proc_sdk/factory.hpp"

namespace zelk_brevan {
namespace {

namespace factory = zelk_proc_sdk::factory;
using zelk_proc_sdk::openrpc_client::ActionDeleteInput;
using zelk_proc_sdk::openrpc_client::ServiceDeleteInput;

// The service goes before its actions, so the supervisor is never left
// with a service whose actions are missing.
constexpr std::string_view removed_actions[] = {platform::server, platform::ui};

// The supervisor, reached through the default socket, with the run's bounds
// on its exchanges and its progress lines on standard output.
boost::asio::awaitable<zelk::Result<factory::ZelkProcFactory>> reach_supervisor(const Settings& settings) {
    zelk::Result<factory::ZelkProcFactory> supervisor = co_await factory::zelk_proc_factory();
    if (!supervisor) co_return std::move(supervisor);
    supervisor->client.set_limits(settings.limits);
    supervisor->settings.poll_interval = settings.flows.poll_interval;
    supervisor->settings.limit_second = settings.flows.limit_second;
    supervisor->settings.print_line = output::print_line;
    co_return std::move(supervisor);
}

}  // namespace

boost::asio::awaitable<zelk::Result<void>> self_start(ServiceFlags flags, Settings settings) {
    zelk::Result<factory::ZelkProcFactory> supervisor = co_await reach_supervisor(settings);
    if (!supervisor) co_return std::unexpected(std::move(supervisor.error()));

    // Built only once connected, so an unreachable supervisor is reported
    // before a bad flag value.
    DefinitionResult definition = build_service_definition(flags);
    if (!definition) co_return std::unexpected(std::move(definition.error()));

    const std::string service(platform::service);
    zelk::Result<void> started =
        co_await supervisor->restart_service(service, std::move(*definition), settings.flows.start_limit_secs);
    if (!started) co_return started;

    output::print_line(service + " started successfully");
    co_return zelk::Result<void>{};
}

boost::asio::awaitable<zelk::Result<void>> self_stop(Settings settings) {
    zelk::Result<factory::ZelkProcFactory> supervisor = co_await reach_supervisor(settings);
    if (!supervisor) co_return std::unexpected(std::move(supervisor.error()));
    const std::string service(platform::service);

    // Scripts run --stop to make sure the services are gone, whatever state
    // they are in, so a stop that fails or runs out of time does not fail
    // the run; it is still shown.
    zelk::Result<void> stopped = co_await supervisor->stop_service(service, settings.flows.stop_limit_secs);
    if (!stopped) output::warn(stopped.error().message());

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

    output::print_line(service + " stopped successfully");
    co_return zelk::Result<void>{};
}

}  // namespace zelk_brevan
