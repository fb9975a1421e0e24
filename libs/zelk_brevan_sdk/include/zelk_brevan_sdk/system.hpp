// The methods that report on the server itself: "rpc.health", "rpc.discover"
// and "system.metrics". "rpc.discover" has no records: it sends [] and gives
// the server's OpenRPC document back as a plain `json::Value`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "zelk_brevan_sdk/shapes.hpp"

namespace zelk_brevan_sdk {

// Sends {} through NoFields. It declares json_name itself because NoFields has none.
struct RpcHealthInput : NoFields {
    static constexpr std::string_view json_name = "RpcHealthInput";
};

// Every member is std::optional; uptime_secs is a whole count of seconds, as in
// SystemMetricsOutput.
struct RpcHealthOutput {
    std::optional<std::string> service{};
    std::optional<std::string> status{};
    std::optional<std::int64_t> uptime_secs{};

    static constexpr std::string_view json_name = "RpcHealthOutput";
    static constexpr auto json_fields() {
        return std::tuple{ZELK_BREVAN_FIELD(RpcHealthOutput, service), ZELK_BREVAN_FIELD(RpcHealthOutput, status),
                          ZELK_BREVAN_FIELD(RpcHealthOutput, uptime_secs)};
    }
};

// Written {} like RpcHealthInput; the two differ only in json_name.
struct SystemMetricsInput : NoFields {
    static constexpr std::string_view json_name = "SystemMetricsInput";
};

// Counters of the server's contents and calls, all 64-bit integers except avg_latency_ms.
struct SystemMetricsOutput {
    // The only floating-point member, so a fractional value is kept as it comes.
    std::optional<double> avg_latency_ms{};
    std::optional<std::int64_t> channels{};
    std::optional<std::int64_t> documents{};
    std::optional<std::int64_t> groups{};
    std::optional<std::int64_t> messages{};
    std::optional<std::int64_t> rpc_calls_total{};
    std::optional<std::int64_t> rpc_errors_total{};
    std::optional<std::int64_t> uptime_secs{};
    std::optional<std::int64_t> users{};
    std::optional<std::int64_t> workspaces{};

    static constexpr std::string_view json_name = "SystemMetricsOutput";
    static constexpr auto json_fields() {
        using T = SystemMetricsOutput;
        return std::tuple{ZELK_BREVAN_FIELD(T, avg_latency_ms),
                          ZELK_BREVAN_FIELD(T, channels),
                          ZELK_BREVAN_FIELD(T, documents),
                          ZELK_BREVAN_FIELD(T, groups),
                          ZELK_BREVAN_FIELD(T, messages),
                          ZELK_BREVAN_FIELD(T, rpc_calls_total),
                          ZELK_BREVAN_FIELD(T, rpc_errors_total),
                          ZELK_BREVAN_FIELD(T, uptime_secs),
                          ZELK_BREVAN_FIELD(T, users),
                          ZELK_BREVAN_FIELD(T, workspaces)};
    }
};

}  // namespace zelk_brevan_sdk
