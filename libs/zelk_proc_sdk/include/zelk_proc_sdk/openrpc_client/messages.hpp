// The params and results of the seven supervisor methods the client uses, and
// the table that pairs each method name with its two records.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "json/record.hpp"
#include "zelk_proc_sdk/openrpc_client/service_specs.hpp"

namespace zelk_proc_sdk::openrpc_client {

// A record's name as a template argument, so that records sharing a field
// list can share its description and still be distinct types with their own
// name in reader messages.
template <std::size_t N>
struct RecordName {
    // Holds the literal together with its terminating null, so N counts that null:
    // "ActionSetOutput" has 15 letters and gives N = 16.
    char text[N];
    // Implicit and constexpr, so a string literal written as a template argument, as in
    // NamedInput<"ServiceStatusInput">, converts to this structural type.
    constexpr RecordName(const char (&s)[N]) { std::copy_n(s, N, text); }
    // Drops the terminating null: for N = 16 the view has 15 characters. It expects the array to
    // end in that null, as a literal does.
    constexpr std::string_view view() const { return {text, N - 1}; }
};

// ---- Params ----

// Params that name one service (or, for "action.delete", one action).
template <RecordName Name>
struct NamedInput {
    // Always present as a plain string; only context may be absent.
    std::string name{};
    std::optional<std::string> context{};

    // Comes from the template argument, so ServiceStatusInput and ServiceRestartInput have the
    // same fields yet are different types with different json_name values.
    static constexpr std::string_view json_name = Name.view();
    static constexpr auto json_fields() {
        return std::tuple{json::field("name", &NamedInput::name), json::field("context", &NamedInput::context)};
    }
    friend bool operator==(const NamedInput&, const NamedInput&) = default;
};

using ServiceStatusInput = NamedInput<"ServiceStatusInput">;
using ServiceRestartInput = NamedInput<"ServiceRestartInput">;
using ServiceDeleteInput = NamedInput<"ServiceDeleteInput">;
using ActionDeleteInput = NamedInput<"ActionDeleteInput">;

struct ServiceStopInput {
    std::string name{};
    std::optional<std::string> context{};
    // Three states, nullopt, true or false; nullopt is not the same as false.
    std::optional<bool> remove_jobs{};

    static constexpr std::string_view json_name = "ServiceStopInput";
    static constexpr auto json_fields() {
        return std::tuple{json::field("name", &ServiceStopInput::name),
                          json::field("context", &ServiceStopInput::context),
                          json::field("remove_jobs", &ServiceStopInput::remove_jobs)};
    }
    friend bool operator==(const ServiceStopInput&, const ServiceStopInput&) = default;
};

struct ServiceSetInput {
    ServiceConfig config{};

    static constexpr std::string_view json_name = "ServiceSetInput";
    static constexpr auto json_fields() { return std::tuple{json::field("config", &ServiceSetInput::config)}; }
    friend bool operator==(const ServiceSetInput&, const ServiceSetInput&) = default;
};

struct ActionSetInput {
    // context sits beside spec in the params, because ActionSpec has no context field of its own.
    ActionSpec spec{};
    std::optional<std::string> context{};

    static constexpr std::string_view json_name = "ActionSetInput";
    static constexpr auto json_fields() {
        return std::tuple{json::field("spec", &ActionSetInput::spec), json::field("context", &ActionSetInput::context)};
    }
    friend bool operator==(const ActionSetInput&, const ActionSetInput&) = default;
};

// ---- Results ----
// Declaration order matters beyond the object form: it is the order of the
// array form and of the missing-field checks.

struct ServiceStatusOutput {
    // Every field is optional, unlike the acknowledging results below, whose fields are plain
    // values with defaults.
    std::optional<std::int64_t> current_run_id{};
    std::optional<std::string> name{};
    std::optional<std::int64_t> pid{};
    std::optional<std::int64_t> restarts{};
    // wait_running and wait_exited compare this text with fixed words such as "running" or
    // "exited"; any other text keeps them polling until their limit.
    std::optional<std::string> state{};  // the supervisor's run state, free text

    static constexpr std::string_view json_name = "ServiceStatusOutput";
    static constexpr auto json_fields() {
        return std::tuple{
            json::field("current_run_id", &ServiceStatusOutput::current_run_id),
            json::field("name", &ServiceStatusOutput::name), json::field("pid", &ServiceStatusOutput::pid),
            json::field("restarts", &ServiceStatusOutput::restarts), json::field("state", &ServiceStatusOutput::state)};
    }
    friend bool operator==(const ServiceStatusOutput&, const ServiceStatusOutput&) = default;
};

// Results that only acknowledge; `ok` false is still a successful reply.
template <RecordName Name>
struct OkOutput {
    // Defaults to false, so an OkOutput built in code rather than read reports false.
    bool ok = false;

    static constexpr std::string_view json_name = Name.view();
    static constexpr auto json_fields() { return std::tuple{json::field("ok", &OkOutput::ok)}; }
    // Defaulted equality compares ok alone, and only between outputs of the same alias, since each
    // alias is its own type.
    friend bool operator==(const OkOutput&, const OkOutput&) = default;
};

using ServiceSetOutput = OkOutput<"ServiceSetOutput">;
using ActionSetOutput = OkOutput<"ActionSetOutput">;
using ServiceDeleteOutput = OkOutput<"ServiceDeleteOutput">;

struct ServiceRestartOutput {
    // A plain integer with a default of 0, not optional, like ok beside it.
    std::int64_t job_id = 0;
    bool ok = false;

    static constexpr std::string_view json_name = "ServiceRestartOutput";
    static constexpr auto json_fields() {
        return std::tuple{json::field("job_id", &ServiceRestartOutput::job_id),
                          json::field("ok", &ServiceRestartOutput::ok)};
    }
    friend bool operator==(const ServiceRestartOutput&, const ServiceRestartOutput&) = default;
};

struct ServiceStopOutput {
    std::int64_t cancelled = 0;
    bool ok = false;

    static constexpr std::string_view json_name = "ServiceStopOutput";
    static constexpr auto json_fields() {
        return std::tuple{json::field("cancelled", &ServiceStopOutput::cancelled),
                          json::field("ok", &ServiceStopOutput::ok)};
    }
    friend bool operator==(const ServiceStopOutput&, const ServiceStopOutput&) = default;
};

struct ActionDeleteOutput {
    // Both counts are optional, while ok beside them is a plain bool.
    std::optional<std::int64_t> deleted_jobs{};
    std::optional<std::int64_t> deleted_runs{};
    bool ok = false;

    static constexpr std::string_view json_name = "ActionDeleteOutput";
    static constexpr auto json_fields() {
        return std::tuple{json::field("deleted_jobs", &ActionDeleteOutput::deleted_jobs),
                          json::field("deleted_runs", &ActionDeleteOutput::deleted_runs),
                          json::field("ok", &ActionDeleteOutput::ok)};
    }
    friend bool operator==(const ActionDeleteOutput&, const ActionDeleteOutput&) = default;
};

// ---- The methods ----

// One supervisor method: its JSON-RPC name with the records it carries.
template <class In, class Out>
struct Method {
    using Input = In;
    using Output = Out;
    // Points at a string literal from the methods table, which lives for the whole program, so the
    // view never dangles when call passes it to the transport.
    std::string_view name;
};

namespace methods {
// Each entry binds a name to its two records: the client's call template deduces In from both the
// method and the input, so a ServiceRestartInput given with service_status fails to compile even
// though the fields match.
inline constexpr Method<ServiceStatusInput, ServiceStatusOutput> service_status{"service.status"};
inline constexpr Method<ServiceSetInput, ServiceSetOutput> service_set{"service.set"};
inline constexpr Method<ActionSetInput, ActionSetOutput> action_set{"action.set"};
inline constexpr Method<ServiceRestartInput, ServiceRestartOutput> service_restart{"service.restart"};
inline constexpr Method<ServiceStopInput, ServiceStopOutput> service_stop{"service.stop"};
inline constexpr Method<ServiceDeleteInput, ServiceDeleteOutput> service_delete{"service.delete"};
inline constexpr Method<ActionDeleteInput, ActionDeleteOutput> action_delete{"action.delete"};
}  // namespace methods

}  // namespace zelk_proc_sdk::openrpc_client
