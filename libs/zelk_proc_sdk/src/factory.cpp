#include "zelk_proc_sdk/factory.hpp"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "connect.hpp"
#include "json/utf8.hpp"
#include "zelk_proc_sdk/socket.hpp"

namespace zelk_proc_sdk::factory {

using openrpc_client::ActionSetInput;
using openrpc_client::ServiceRestartInput;
using openrpc_client::ServiceSetInput;
using openrpc_client::ServiceStatusInput;
using openrpc_client::ServiceStatusOutput;
using openrpc_client::ServiceStopInput;
using Clock = std::chrono::steady_clock;

namespace {

using Words = std::array<std::string_view, 2>;

// How one kind of wait reads the supervisor's states.
struct WaitRule {
    std::string_view phase;  // names the wait in its messages: "<name>: <phase> timeout (...)"
    Words done;              // states that end the wait well
    Words failed;            // states that end it badly
    std::string (*done_line)(const std::string& name, const ServiceStatusOutput& status);
};

std::string started_line(const std::string& name, const ServiceStatusOutput& status) {
    std::string pid = status.pid ? "Some(" + std::to_string(*status.pid) + ")" : "None";
    return name + " started (pid: " + pid + ")";
}

std::string stopped_line(const std::string& name, const ServiceStatusOutput&) { return name + " stopped"; }

constexpr WaitRule startup_rule{"startup", {"running", "ok"}, {"error", "failed"}, started_line};
constexpr WaitRule stop_rule{"stop", {"exited", "halted"}, {"failed", "error"}, stopped_line};

// Before a stop only: a freshly created service counts as stopped too, but
// during the stop wait "created" is an ordinary not-yet-stopped state.
constexpr std::array<std::string_view, 3> already_stopped{"exited", "halted", "created"};

template <std::size_t N>
bool state_is_one_of(const std::optional<std::string>& state, const std::array<std::string_view, N>& words) {
    if (!state) return false;
    for (std::string_view w : words)
        if (*state == w) return true;
    return false;
}

void show(const WaitSettings& settings, const std::string& line) {
    if (settings.print_line) settings.print_line(line);
}

zelk::Error step_failed(std::string_view step, std::string_view name, const openrpc::OpenRpcError& cause) {
    return zelk::Error(std::string(step) + " failed for " + std::string(name) + ": " + cause.text());
}

// `count` units from now; a deadline beyond the clock's range never passes.
Clock::time_point deadline_after(std::uint64_t count, std::chrono::milliseconds unit) {
    const Clock::time_point now = Clock::now();
    const auto step = std::chrono::duration_cast<Clock::duration>(unit);
    if (step <= Clock::duration::zero()) return now;
    const auto room = (Clock::time_point::max() - now) / step;
    if (count > static_cast<std::uint64_t>(room)) return Clock::time_point::max();
    return now + step * static_cast<Clock::rep>(count);
}

Awaitable<void> sleep_for(std::chrono::milliseconds pause) {
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, pause);
    // A cancelled sleep only ends one pause early; the loop's deadline still holds.
    co_await timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
}

Awaitable<Result<void>> poll_until(const ZelkProcRPCAPIClient& client, std::string name, std::uint64_t limit_secs,
                                   WaitSettings settings, const WaitRule& rule) {
    const Clock::time_point deadline = deadline_after(limit_secs, settings.limit_second);
    for (;;) {
        // Tested before every query, so a query in progress is never cut short.
        if (Clock::now() > deadline)
            co_return std::unexpected(
                zelk::Error(name + ": " + std::string(rule.phase) + " timeout (" + std::to_string(limit_secs) + "s)"));

        ServiceStatusInput query{.name = name};
        openrpc::Result<ServiceStatusOutput> status = co_await client.service_status(std::move(query));
        if (!status) co_return std::unexpected(zelk::Error("service_status failed: " + status.error().text()));

        if (state_is_one_of(status->state, rule.done)) {
            show(settings, rule.done_line(name, *status));
            co_return Result<void>{};
        }
        if (state_is_one_of(status->state, rule.failed))
            co_return std::unexpected(
                zelk::Error(name + ": " + std::string(rule.phase) + " failed \u2014 state '" + *status->state + "'"));

        co_await sleep_for(settings.poll_interval);
    }
}

}  // namespace

namespace detail {

Awaitable<Result<ZelkProcFactory>> connect_default_socket() {
    // The environment's texts are UTF-8 already; the lossy form only guards
    // the text handed on and printed.
    std::string path = json::utf8::lossy(socket::default_path().native());
    // Unless the environment named it, the place may be one that another
    // local user could have listened on first (under /tmp with HOME unset),
    // so the listener must be this user or root.
    auto peer = socket::default_path_named() ? openrpc::PeerCheck::None : openrpc::PeerCheck::OwnUserOrRoot;
    auto client = co_await ZelkProcRPCAPIClient::connect_socket(path, peer);
    if (!client)
        co_return std::unexpected(
            zelk::Error("failed to connect to default socket " + path + ": " + client.error().text()));
    co_return ZelkProcFactory(std::move(*client));
}

Awaitable<Result<ZelkProcFactory>> connect_socket_path(std::string path) {
    auto client = co_await ZelkProcRPCAPIClient::connect_socket(path);
    if (!client)
        co_return std::unexpected(zelk::Error("failed to connect to socket " + path + ": " + client.error().text()));
    co_return ZelkProcFactory(std::move(*client));
}

}  // namespace detail

// What a builder with the default target does, without the builder: its
// `connect` also knows the URL target, and would bring the URL transport
// into the program.
Awaitable<Result<ZelkProcFactory>> zelk_proc_factory() { return detail::connect_default_socket(); }

Awaitable<Result<void>> ZelkProcFactory::register_service_def(std::string name,
                                                              builders::ServiceBuildResult definition) const {
    for (const openrpc_client::ActionSpec& spec : definition.actions) {
        ActionSetInput input{.spec = spec};
        auto set = co_await client.action_set(std::move(input));
        if (!set) co_return std::unexpected(step_failed("action_set", spec.name, set.error()));
    }
    ServiceSetInput input{.config = std::move(definition.config)};
    auto set = co_await client.service_set(std::move(input));
    if (!set) co_return std::unexpected(step_failed("service_set", name, set.error()));
    co_return Result<void>{};
}

Awaitable<Result<void>> ZelkProcFactory::restart_service(std::string name, builders::ServiceBuildResult definition,
                                                         std::uint64_t limit_secs) const {
    Result<void> registered = co_await register_service_def(name, std::move(definition));
    if (!registered) co_return registered;

    ServiceRestartInput input{.name = name};
    auto restarted = co_await client.service_restart(std::move(input));
    if (!restarted) co_return std::unexpected(step_failed("service_restart", name, restarted.error()));

    co_return co_await wait_running(client, std::move(name), limit_secs, settings);
}

Awaitable<Result<void>> ZelkProcFactory::stop_service(std::string name, std::uint64_t timeout_secs) const {
    ServiceStatusInput query{.name = name};
    auto status = co_await client.service_status(std::move(query));
    if (!status) co_return std::unexpected(step_failed("service_status", name, status.error()));
    if (state_is_one_of(status->state, already_stopped)) {
        show(settings, name + " is already stopped");
        co_return Result<void>{};
    }

    ServiceStopInput stop{.name = name};
    auto stopped = co_await client.service_stop(std::move(stop));
    if (!stopped) co_return std::unexpected(step_failed("service_stop", name, stopped.error()));

    co_return co_await wait_exited(client, std::move(name), timeout_secs, settings);
}

Awaitable<Result<void>> wait_running(const ZelkProcRPCAPIClient& client, std::string name, std::uint64_t limit_secs,
                                     WaitSettings settings) {
    return poll_until(client, std::move(name), limit_secs, std::move(settings), startup_rule);
}

Awaitable<Result<void>> wait_exited(const ZelkProcRPCAPIClient& client, std::string name, std::uint64_t timeout_secs,
                                    WaitSettings settings) {
    return poll_until(client, std::move(name), timeout_secs, std::move(settings), stop_rule);
}

}  // namespace zelk_proc_sdk::factory
