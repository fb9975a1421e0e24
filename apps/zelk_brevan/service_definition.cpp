/*
 * Builds the supervisor's definition of the platform service: two process actions, server and UI,
 * whose executables sit beside the running binary and whose sockets sit under one directory below
 * the socket base. The one-argument form finds the binary and the base, then hands both to the
 * two-argument form. That form checks both paths, composes each command line from the flags, and
 * fills the shared parts of each action through `process_action`. The first failure comes back as
 * the error and nothing is built: an unreadable link, a missing directory, an unsafe path, or a
 * flag that `push_flag` refuses.
 */
#include "zelk_brevan/service_definition.hpp"

#include <cstdint>
#include <initializer_list>
#include <system_error>
#include <utility>
#include <vector>

#include "json/utf8.hpp"
#include "openrpc/os_error.hpp"
#include "zelk_brevan/socket_dir.hpp"

namespace zelk_brevan {
namespace {

using zelk::Error;
using zelk_proc_sdk::builders::ActionBuilder;
using zelk_proc_sdk::builders::ServiceBuilder;
using zelk_proc_sdk::openrpc_client::ActionSpec;
using zelk_proc_sdk::openrpc_client::HealthCheck;
using zelk_proc_sdk::openrpc_client::HealthCheckPolicy;
using zelk_proc_sdk::openrpc_client::KillOther;
using zelk_proc_sdk::openrpc_client::RetryPolicy;

constexpr std::string_view description = "Zelk Brevan \u2014 peer-to-peer support and ticketing platform service";
// Both services take their log level from this variable.
constexpr std::string_view log_filter_variable = "ZELK_BREVAN_LOG";
constexpr std::string_view log_filter = "info";
// The UI's health check probes this URL over HTTP; the server's health check uses its RPC socket
// instead.
constexpr std::string_view ui_health_url = "http://localhost/health";
constexpr std::string_view socket_dir_name = "zelk_brevan";

// Plain text concatenation on the base, as everywhere else in the program:
// an empty base gives "/zelk_brevan/...", a trailing "/" is kept.
struct Sockets {
    // The server's RPC socket is also what its health check probes; `events` goes only into the
    // server's kill rule, and `ui` only into the UI's.
    std::string server;
    std::string ui;
    std::string events;
};

// Example: base "/tmp/" gives "/tmp//zelk_brevan/rpc.sock", "/tmp//zelk_brevan/ui.sock" and
// "/tmp//zelk_brevan/events.sock".
Sockets sockets_under(const std::string& base) {
    const std::string dir = base + "/" + std::string(socket_dir_name);
    return {dir + "/rpc.sock", dir + "/ui.sock", dir + "/events.sock"};
}

// What sets the two actions apart; everything else they share.
struct ActionFacts {
    // Copied into a std::string at once, so it only has to live through the call.
    std::string_view name;
    std::string script;
    std::int64_t stop_timeout_ms;
    RetryPolicy retry;
    std::vector<std::string> sockets;  // of the kill rule
    HealthCheck health;
};

// Every action made here runs its script through the "exec" interpreter as a process, stops on
// SIGTERM and carries the log filter variable. Each chained setter consumes the builder and
// returns it, so the result is assigned back to `action` before fields are written straight into
// `spec`. Callers take `.spec`, and may first chain more settings, as the UI does.
ActionBuilder process_action(ActionFacts facts) {
    ActionBuilder action = ActionBuilder(std::string(facts.name), std::move(facts.script)).interpreter("exec");
    action.spec.is_process = true;
    action = std::move(action).stop_signal("SIGTERM");
    action.spec.stop_timeout_ms = facts.stop_timeout_ms;
    action = std::move(action).env(std::string(log_filter_variable), std::string(log_filter));
    action.spec.retry_policy = std::move(facts.retry);
    // Only the sockets are given; the other members of the kill rule go
    // out present but empty rather than left out.
    action.spec.kill_other = KillOther{.action = "",
                                       .port = std::vector<std::int64_t>{},
                                       .process_filters = std::vector<std::string>{},
                                       .socket = std::move(facts.sockets)};
    // Exactly one health check per action.
    action.spec.health_checks = std::vector<HealthCheck>{std::move(facts.health)};
    return action;
}

zelk::Result<void> refuse_unsafe_executable(const std::string& path) {
    if (command_safe(path)) return {};
    return std::unexpected(
        Error("executable path must not contain whitespace or shell metacharacters; got " + quoted_form(path)));
}

}  // namespace

// `read_symlink` here takes an error_code and does not throw. A failure comes back as the bare OS
// error text, with no prefix.
DefinitionResult build_service_definition(const ServiceFlags& flags) {
    std::error_code failure;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", failure);
    if (failure) return std::unexpected(Error(openrpc::os_error_text(failure)));
    return build_service_definition(flags, {std::move(executable), socket_base_dir()});
}

DefinitionResult build_service_definition(const ServiceFlags& flags, const DefinitionSite& site) {
    // A bare root (or nothing at all) has no parent directory.
    if (!site.executable.has_relative_path()) return std::unexpected(Error("Cannot determine binary directory"));
    // For a relative "zelk_brevan", `parent_path` is empty, so each executable path is just the
    // action's name.
    const std::filesystem::path bin_dir = site.executable.parent_path();
    // The string checked below is the same one that opens the command line, so what is checked is
    // exactly what the supervisor runs.
    const std::string server_path = json::utf8::lossy((bin_dir / platform::server).native());
    const std::string ui_path = json::utf8::lossy((bin_dir / platform::ui).native());
    // The paths lead their command lines unquoted, so a directory with a
    // space or a metacharacter in its name would have the supervisor run
    // something else.
    for (const std::string* path : {&server_path, &ui_path})
        if (auto safe = refuse_unsafe_executable(*path); !safe) return std::unexpected(std::move(safe.error()));
    Sockets sockets = sockets_under(site.socket_base);

    std::string server_command = server_path;
    // The auth mode always follows the executable. "--seed-dev-users" is appended after it, and
    // only when set.
    if (auto pushed = push_flag(server_command, "--auth-mode", flags.auth_mode); !pushed)
        return std::unexpected(std::move(pushed.error()));
    if (flags.seed_dev_users) server_command += " --seed-dev-users";
    // The server gets up to 5 attempts, with backoff from 2000 ms capped at 60000 ms. Its health
    // is checked on its RPC socket every 2000 ms after a 3000 ms start period, and its kill rule
    // names both the RPC and the events socket.
    ActionSpec server = process_action({.name = platform::server,
                                        .script = std::move(server_command),
                                        .stop_timeout_ms = 10000,
                                        .retry = {.backoff = true,
                                                  .delay_ms = 2000,
                                                  .max_attempts = 5,
                                                  .max_delay_ms = 60000,
                                                  .start_timeout_ms = 30000},
                                        .sockets = {sockets.server, sockets.events},
                                        .health = {.action = std::string(platform::server),
                                                   .health_check_policy = HealthCheckPolicy{.interval_ms = 2000,
                                                                                            .retries = 3,
                                                                                            .start_period_ms = 3000,
                                                                                            .timeout_ms = 5000},
                                                   .openrpc_socket = sockets.server}})
                            .spec;

    std::string ui_command = ui_path;
    // "--dist" is added only when a dist was given; an absent one leaves the UI's command as just
    // its path.
    if (flags.dist)
        if (auto pushed = push_flag(ui_command, "--dist", *flags.dist); !pushed)
            return std::unexpected(std::move(pushed.error()));
    // Retry members not named here keep RetryPolicy's defaults. Unlike the server, the UI gets the
    // auth mode through the COLLAB_AUTH_MODE variable rather than a flag.
    ActionSpec ui = process_action({.name = platform::ui,
                                    .script = std::move(ui_command),
                                    .stop_timeout_ms = 5000,
                                    .retry = {.backoff = true, .delay_ms = 2000, .max_attempts = 3},
                                    .sockets = {sockets.ui},
                                    .health = {.action = std::string(platform::ui),
                                               .health_check_policy = HealthCheckPolicy{.interval_ms = 3000,
                                                                                        .retries = 3,
                                                                                        .start_period_ms = 5000,
                                                                                        .timeout_ms = 5000},
                                               .http_url = std::string(ui_health_url)}})
                        .env("COLLAB_AUTH_MODE", flags.auth_mode)
                        .spec;

    ServiceBuilder service(std::string(platform::service));
    service.description = description;
    // The server action is added before the UI action. Whatever `build` returns, error included,
    // is passed on as the result.
    return std::move(service).action(std::move(server)).action(std::move(ui)).build();
}

}  // namespace zelk_brevan
