// The platform's service definition exactly as the supervisor receives it,
// written out by hand, with the few texts that depend on the run left as
// placeholders.
#pragma once

#include <string>
#include <string_view>

namespace zelk_brevan_test {

// Replaces every occurrence of `from` with `to`, left to right; for example "@S@/rpc.sock and
// @S@/ui.sock" with from "@S@" and to "/run" gives "/run/rpc.sock and /run/ui.sock".
inline std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    // The next search starts just past the inserted text, so a `to` that itself contains `from` is
    // not replaced again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// `sockets` is the socket directory ("<base>/zelk_brevan").
inline std::string server_action_json(std::string_view script, std::string_view sockets) {
    // Keys are written in byte order at every depth, so the expected text matches a supervisor
    // that prints objects sorted; @SOCKETS@ marks the rpc and events socket paths.
    std::string json = R"({"env":{"ZELK_BREVAN_LOG":"info"},)"
                       R"("health_checks":[{"action":"zelk_brevan_server","health_check_policy":)"
                       R"({"interval_ms":2000,"retries":3,"start_period_ms":3000,"timeout_ms":5000},)"
                       R"("openrpc_socket":"@SOCKETS@/rpc.sock"}],)"
                       R"("interpreter":"exec","is_process":true,)"
                       R"("kill_other":{"action":"","port":[],"process_filters":[],)"
                       R"("socket":["@SOCKETS@/rpc.sock","@SOCKETS@/events.sock"]},)"
                       R"("name":"zelk_brevan_server",)"
                       R"("retry_policy":{"backoff":true,"delay_ms":2000,"max_attempts":5,"max_delay_ms":60000,)"
                       R"("start_timeout_ms":30000},)"
                       R"("script":"@SCRIPT@","stop_signal":"SIGTERM","stop_timeout_ms":10000})";
    // Sockets are filled in before the script, so a script path that happens to contain
    // "@SOCKETS@" is left as it is.
    return replace_all(replace_all(std::move(json), "@SOCKETS@", sockets), "@SCRIPT@", script);
}

// Differs from the server action in its auth-mode variable, an HTTP health check, the single
// ui.sock to clear and a shorter retry policy.
inline std::string ui_action_json(std::string_view script, std::string_view auth_mode, std::string_view sockets) {
    std::string json = R"({"env":{"COLLAB_AUTH_MODE":"@AUTH@","ZELK_BREVAN_LOG":"info"},)"
                       R"("health_checks":[{"action":"zelk_brevan_ui","health_check_policy":)"
                       R"({"interval_ms":3000,"retries":3,"start_period_ms":5000,"timeout_ms":5000},)"
                       R"("http_url":"http://localhost/health"}],)"
                       R"("interpreter":"exec","is_process":true,)"
                       R"("kill_other":{"action":"","port":[],"process_filters":[],"socket":["@SOCKETS@/ui.sock"]},)"
                       R"("name":"zelk_brevan_ui",)"
                       R"("retry_policy":{"backoff":true,"delay_ms":2000,"max_attempts":3},)"
                       R"("script":"@SCRIPT@","stop_signal":"SIGTERM","stop_timeout_ms":5000})";
    json = replace_all(std::move(json), "@SOCKETS@", sockets);
    // The auth mode goes in before the script path, and both after the sockets.
    return replace_all(replace_all(std::move(json), "@AUTH@", auth_mode), "@SCRIPT@", script);
}

inline const std::string service_config_json =
    R"({"context_name":"core","service":{"actions":["zelk_brevan_server","zelk_brevan_ui"],"class":"user",)"
    "\"description\":\"Zelk Brevan \u2014 peer-to-peer support and ticketing platform service\","
    R"("name":"zelk_brevan","status":"start"}})";

}  // namespace zelk_brevan_test
