// The supervisor's description of what it runs: a service groups named
// actions, and an action carries optional retry, health-check, schedule and
// kill-other settings. The client only writes these records (inside the
// params of "action.set" and "service.set"); every present field is written,
// every absent one left out, and no value is judged here - that is the
// supervisor's business.
//
// Every member has a default initialiser, so designated initialisers may
// leave fields out (absent) without tripping -Wmissing-field-initializers.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"

namespace zelk_proc_sdk::openrpc_client {

using Env = std::map<std::string, std::string>;

// Four optional name lists; an engaged but empty vector is a present value, distinct from nullopt,
// so an empty list and a missing one make different records.
struct DependencyDef {
    std::optional<std::vector<std::string>> after{};
    std::optional<std::vector<std::string>> conflicts{};
    // The member takes a trailing underscore because requires is a C++20 keyword; json_fields maps
    // it back to the key "requires".
    std::optional<std::vector<std::string>> requires_{};
    std::optional<std::vector<std::string>> wants{};

    static constexpr std::string_view json_name = "DependencyDef";
    static constexpr auto json_fields() {
        return std::tuple{
            json::field("after", &DependencyDef::after), json::field("conflicts", &DependencyDef::conflicts),
            json::field("requires", &DependencyDef::requires_), json::field("wants", &DependencyDef::wants)};
    }
    // Defaulted == compares all members, which lets ServiceSpec's own defaulted == compare its
    // dependencies, and so on up to ServiceBuildResult.
    friend bool operator==(const DependencyDef&, const DependencyDef&) = default;
};

// The service record that ServiceConfig wraps for "service.set"; it names its actions but does not
// contain them.
struct ServiceSpec {
    // Action names only: the ActionSpecs themselves travel separately through "action.set", which
    // register_service_def sends for each action before "service.set".
    std::optional<std::vector<std::string>> actions{};
    // class is a keyword, hence class_; it is written under the key "class".
    std::optional<std::string> class_{};
    // An optional bool: nullopt leaves the flag out, which is different from an explicit false.
    std::optional<bool> critical{};
    std::optional<DependencyDef> dependencies{};
    std::optional<std::string> description{};
    // The one required member here, a plain string that stays empty unless set.
    std::string name{};
    std::optional<std::string> restart{};
    std::optional<std::string> status{};

    static constexpr std::string_view json_name = "ServiceSpec";
    static constexpr auto json_fields() {
        return std::tuple{json::field("actions", &ServiceSpec::actions),
                          json::field("class", &ServiceSpec::class_),
                          json::field("critical", &ServiceSpec::critical),
                          json::field("dependencies", &ServiceSpec::dependencies),
                          json::field("description", &ServiceSpec::description),
                          json::field("name", &ServiceSpec::name),
                          json::field("restart", &ServiceSpec::restart),
                          json::field("status", &ServiceSpec::status)};
    }
    friend bool operator==(const ServiceSpec&, const ServiceSpec&) = default;
};

// What "service.set" sends inside ServiceSetInput's config field: the context name together with
// the service record.
struct ServiceConfig {
    // Required, like service.name; the params of "service.set" hold only this record, so the
    // context travels here rather than beside it as in ActionSetInput.
    std::string context_name{};
    ServiceSpec service{};

    static constexpr std::string_view json_name = "ServiceConfig";
    static constexpr auto json_fields() {
        return std::tuple{json::field("context_name", &ServiceConfig::context_name),
                          json::field("service", &ServiceConfig::service)};
    }
    friend bool operator==(const ServiceConfig&, const ServiceConfig&) = default;
};

// Optional settings for an action; temperature is a double, so the defaulted == compares it
// exactly.
struct AiConfig {
    std::optional<std::int64_t> max_tokens{};
    std::optional<std::string> model{};
    std::optional<std::string> system_prompt{};
    std::optional<double> temperature{};

    static constexpr std::string_view json_name = "AiConfig";
    static constexpr auto json_fields() {
        return std::tuple{json::field("max_tokens", &AiConfig::max_tokens), json::field("model", &AiConfig::model),
                          json::field("system_prompt", &AiConfig::system_prompt),
                          json::field("temperature", &AiConfig::temperature)};
    }
    friend bool operator==(const AiConfig&, const AiConfig&) = default;
};

// Refers to an action by its name as text, so the record stays a plain value that copies and
// compares member by member.
struct ActionDep {
    std::string action{};
    std::optional<std::string> dep_type{};

    static constexpr std::string_view json_name = "ActionDep";
    static constexpr auto json_fields() {
        return std::tuple{json::field("action", &ActionDep::action), json::field("dep_type", &ActionDep::dep_type)};
    }
    friend bool operator==(const ActionDep&, const ActionDep&) = default;
};

struct HealthCheckPolicy {
    std::optional<std::int64_t> interval_ms{};
    std::optional<std::int64_t> retries{};
    std::optional<std::int64_t> start_period_ms{};
    std::optional<std::int64_t> timeout_ms{};

    static constexpr std::string_view json_name = "HealthCheckPolicy";
    static constexpr auto json_fields() {
        return std::tuple{json::field("interval_ms", &HealthCheckPolicy::interval_ms),
                          json::field("retries", &HealthCheckPolicy::retries),
                          json::field("start_period_ms", &HealthCheckPolicy::start_period_ms),
                          json::field("timeout_ms", &HealthCheckPolicy::timeout_ms)};
    }
    friend bool operator==(const HealthCheckPolicy&, const HealthCheckPolicy&) = default;
};

// One check may set several targets at once (an action, URLs, a socket and a TCP port), and this
// record keeps them all; ActionSpec holds a list of these checks.
struct HealthCheck {
    std::optional<std::string> action{};
    // An engaged policy whose four fields are all nullopt is still a present, empty object, while
    // nullopt leaves the key out.
    std::optional<HealthCheckPolicy> health_check_policy{};
    std::optional<std::string> http_url{};
    std::optional<std::string> openrpc_http_url{};
    std::optional<std::string> openrpc_socket{};
    std::optional<std::int64_t> tcp_port{};

    static constexpr std::string_view json_name = "HealthCheck";
    static constexpr auto json_fields() {
        return std::tuple{json::field("action", &HealthCheck::action),
                          json::field("health_check_policy", &HealthCheck::health_check_policy),
                          json::field("http_url", &HealthCheck::http_url),
                          json::field("openrpc_http_url", &HealthCheck::openrpc_http_url),
                          json::field("openrpc_socket", &HealthCheck::openrpc_socket),
                          json::field("tcp_port", &HealthCheck::tcp_port)};
    }
    friend bool operator==(const HealthCheck&, const HealthCheck&) = default;
};

// port holds integers, while socket and process_filters hold text, each as an optional list that
// may be left out entirely.
struct KillOther {
    std::optional<std::string> action{};
    std::optional<std::vector<std::int64_t>> port{};
    std::optional<std::vector<std::string>> process_filters{};
    std::optional<std::vector<std::string>> socket{};

    static constexpr std::string_view json_name = "KillOther";
    static constexpr auto json_fields() {
        return std::tuple{json::field("action", &KillOther::action), json::field("port", &KillOther::port),
                          json::field("process_filters", &KillOther::process_filters),
                          json::field("socket", &KillOther::socket)};
    }
    friend bool operator==(const KillOther&, const KillOther&) = default;
};

// Six optional settings: backoff is an optional bool with three states, and the rest are 64-bit
// integers.
struct RetryPolicy {
    std::optional<bool> backoff{};
    std::optional<std::int64_t> delay_ms{};
    std::optional<std::int64_t> max_attempts{};
    std::optional<std::int64_t> max_delay_ms{};
    std::optional<std::int64_t> stability_period_ms{};
    std::optional<std::int64_t> start_timeout_ms{};

    static constexpr std::string_view json_name = "RetryPolicy";
    static constexpr auto json_fields() {
        return std::tuple{json::field("backoff", &RetryPolicy::backoff),
                          json::field("delay_ms", &RetryPolicy::delay_ms),
                          json::field("max_attempts", &RetryPolicy::max_attempts),
                          json::field("max_delay_ms", &RetryPolicy::max_delay_ms),
                          json::field("stability_period_ms", &RetryPolicy::stability_period_ms),
                          json::field("start_timeout_ms", &RetryPolicy::start_timeout_ms)};
    }
    friend bool operator==(const RetryPolicy&, const RetryPolicy&) = default;
};

// cron is free text and the other four are integers; any combination may be set, since each field
// stands alone.
struct SchedulePolicy {
    std::optional<std::string> cron{};
    std::optional<std::int64_t> end_time{};
    std::optional<std::int64_t> interval_ms{};
    std::optional<std::int64_t> nr_of_instances{};
    std::optional<std::int64_t> start_time{};

    static constexpr std::string_view json_name = "SchedulePolicy";
    static constexpr auto json_fields() {
        return std::tuple{json::field("cron", &SchedulePolicy::cron),
                          json::field("end_time", &SchedulePolicy::end_time),
                          json::field("interval_ms", &SchedulePolicy::interval_ms),
                          json::field("nr_of_instances", &SchedulePolicy::nr_of_instances),
                          json::field("start_time", &SchedulePolicy::start_time)};
    }
    friend bool operator==(const SchedulePolicy&, const SchedulePolicy&) = default;
};

// The record that "action.set" carries; ActionBuilder starts it from a name and a script and fills
// interpreter, stop_signal and env.
struct ActionSpec {
    std::optional<AiConfig> ai_config{};
    std::optional<std::vector<ActionDep>> depends_on{};
    std::optional<std::string> description{};
    std::optional<std::string> dir{};
    // A std::map, so keys iterate in sorted order whatever order they were added in: env("B", ...)
    // then env("A", ...) iterates A first. A repeated key holds one value.
    std::optional<Env> env{};
    // A list, so one action may carry several checks, each its own HealthCheck record.
    std::optional<std::vector<HealthCheck>> health_checks{};
    std::optional<std::string> input_schema{};
    std::optional<std::string> interpreter{};
    std::optional<bool> is_process{};
    std::optional<KillOther> kill_other{};
    std::optional<std::int64_t> log_level_max{};
    // Required together with script: both are plain strings, the only members that are not
    // optional, and ActionBuilder's constructor sets both.
    std::string name{};
    std::optional<RetryPolicy> retry_policy{};
    std::optional<SchedulePolicy> schedule_policy{};
    // Empty only if the caller makes it so; ActionBuilder always moves its script argument here,
    // even an empty one.
    std::string script{};
    std::optional<std::string> stop_signal{};
    std::optional<std::int64_t> stop_timeout_ms{};
    std::optional<std::vector<std::string>> tags{};
    std::optional<std::int64_t> timeout_ms{};
    std::optional<bool> tty{};

    static constexpr std::string_view json_name = "ActionSpec";
    // Each key equals its member's name, unlike ServiceSpec and DependencyDef, where class_ and
    // requires_ are renamed.
    static constexpr auto json_fields() {
        return std::tuple{json::field("ai_config", &ActionSpec::ai_config),
                          json::field("depends_on", &ActionSpec::depends_on),
                          json::field("description", &ActionSpec::description),
                          json::field("dir", &ActionSpec::dir),
                          json::field("env", &ActionSpec::env),
                          json::field("health_checks", &ActionSpec::health_checks),
                          json::field("input_schema", &ActionSpec::input_schema),
                          json::field("interpreter", &ActionSpec::interpreter),
                          json::field("is_process", &ActionSpec::is_process),
                          json::field("kill_other", &ActionSpec::kill_other),
                          json::field("log_level_max", &ActionSpec::log_level_max),
                          json::field("name", &ActionSpec::name),
                          json::field("retry_policy", &ActionSpec::retry_policy),
                          json::field("schedule_policy", &ActionSpec::schedule_policy),
                          json::field("script", &ActionSpec::script),
                          json::field("stop_signal", &ActionSpec::stop_signal),
                          json::field("stop_timeout_ms", &ActionSpec::stop_timeout_ms),
                          json::field("tags", &ActionSpec::tags),
                          json::field("timeout_ms", &ActionSpec::timeout_ms),
                          json::field("tty", &ActionSpec::tty)};
    }
    // Defaulted == walks every nested record, the env map and each list, so two specs compare
    // equal only when all twenty members do.
    friend bool operator==(const ActionSpec&, const ActionSpec&) = default;
};

}  // namespace zelk_proc_sdk::openrpc_client
