// The compact JSON the supervisor receives for its service and action records.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "zelk_proc_sdk/openrpc_client/service_specs.hpp"

namespace {

using namespace zelk_proc_sdk::openrpc_client;

// Fixes the exact compact JSON written for the service and action spec records. Each case is built
// by filling a record's fields and writing it at once; the (text, expected) pairs are gathered
// into a vector by write_cases, and a single test compares them all. The cases pin that absent
// optionals vanish while present empty or false values stay, and that keys come out in declaration
// order. They also pin the renamed members (requires_, class_), how floats and 64-bit integers are
// formatted, string escaping, and that the lower-level write appends to a caller's buffer.
template <class T>
std::string compact(const T& record) {
    return json::to_json(record, json::Layout::Compact);
}

// The record is written to text while the case is built, so a row stores only strings and outlives
// the record it came from.
struct WriteCase {
    const char* guards;
    std::string written;
    std::string expected;
};

// Name and script are the two fields an action spec always writes, so this builds the smallest
// action, and other cases fill in optional fields on top of it.
ActionSpec action(std::string name, std::string script) {
    ActionSpec a;
    a.name = std::move(name);
    a.script = std::move(script);
    return a;
}

// Uses a function rather than an array literal because most records here are filled field by field
// inside their own scopes before being written.
std::vector<WriteCase> write_cases() {
    std::vector<WriteCase> cases;
    // Captures cases by reference. The written text is moved in, so each record's JSON is produced
    // once.
    auto add = [&](const char* guards, std::string written, std::string expected) {
        cases.push_back({guards, std::move(written), std::move(expected)});
    };

    add("required texts are written even when empty", compact(action("", "")), R"({"name":"","script":""})");
    add("an action with only its required fields", compact(action("a", "b")), R"({"name":"a","script":"b"})");
    {
        ServiceConfig c;
        c.context_name = "core";
        c.service.name = "svc";
        add("a service config nests the service object", compact(c),
            R"({"context_name":"core","service":{"name":"svc"}})");
    }
    {
        KillOther k;
        k.action = "";
        // Assigning an empty vector makes the optional present, so it writes [] rather than being
        // left out.
        k.port = std::vector<std::int64_t>{};
        add("present-but-empty text and list are kept", compact(k), R"({"action":"","port":[]})");
    }
    add("a record with everything absent is {}", compact(DependencyDef{}), "{}");
    {
        DependencyDef d;
        // The trailing underscore exists only in C++, since requires is a keyword there; the JSON
        // key is still "requires".
        d.requires_ = std::vector<std::string>{"db"};
        add("the requires list keeps its JSON name", compact(d), R"({"requires":["db"]})");
    }
    {
        DependencyDef d;
        d.wants = std::vector<std::string>{"w"};
        d.after = std::vector<std::string>{"a1", "a2"};
        d.conflicts = std::vector<std::string>{};
        d.requires_ = std::vector<std::string>{"r"};
        // The fields are set in another order than they are written, which shows that output
        // follows the record's field order and not the order of assignment.
        add("dependency lists in declaration order", compact(d),
            R"({"after":["a1","a2"],"conflicts":[],"requires":["r"],"wants":["w"]})");
    }
    {
        ServiceSpec s;
        s.name = "svc";
        s.critical = false;
        add("a present false is written, not dropped", compact(s), R"({"critical":false,"name":"svc"})");
    }
    {
        ServiceSpec s;
        s.name = "n";
        s.actions = std::vector<std::string>{"x", "y"};
        // Written under the key "class", the same way requires_ drops its underscore.
        s.class_ = "user";
        s.critical = true;
        s.dependencies = DependencyDef{};
        s.description = "d";
        s.restart = "always";
        s.status = "start";
        add("every service field, the class under its JSON name", compact(s),
            R"({"actions":["x","y"],"class":"user","critical":true,"dependencies":{},"description":"d",)"
            R"("name":"n","restart":"always","status":"start"})");
    }
    {
        AiConfig ai;
        ai.temperature = 0.5;
        // Shortest form means 0.5 prints as 0.5, with no trailing digits from the binary value.
        add("a float in its shortest form", compact(ai), R"({"temperature":0.5})");
    }
    {
        AiConfig ai;
        ai.temperature = 0.1;
        ai.max_tokens = 100;
        ai.model = "m";
        ai.system_prompt = "be brief";
        add("ai config in declaration order", compact(ai),
            R"({"max_tokens":100,"model":"m","system_prompt":"be brief","temperature":0.1})");
    }
    {
        AiConfig ai;
        // JSON has no NaN, so a non-finite value becomes null while the key stays present.
        ai.temperature = std::numeric_limits<double>::quiet_NaN();
        add("a float that is not finite is null", compact(ai), R"({"temperature":null})");
    }
    {
        AiConfig ai;
        ai.temperature = 2.0;
        // Keeps the ".0" so the value still reads back as a float rather than as the integer 2.
        add("a whole float keeps its fraction", compact(ai), R"({"temperature":2.0})");
    }
    {
        RetryPolicy r;
        r.delay_ms = -1;
        // The writer does not check ranges; a negative delay is passed through as given.
        add("negative integers are not judged", compact(r), R"({"delay_ms":-1})");
    }
    {
        RetryPolicy r;
        r.backoff = true;
        r.delay_ms = 2000;
        r.max_attempts = 5;
        r.max_delay_ms = 60000;
        // Both ends of int64 are written exactly, with no loss through a double.
        r.stability_period_ms = std::numeric_limits<std::int64_t>::min();
        r.start_timeout_ms = std::numeric_limits<std::int64_t>::max();
        add("retry policy with the 64-bit extremes", compact(r),
            R"({"backoff":true,"delay_ms":2000,"max_attempts":5,"max_delay_ms":60000,)"
            R"("stability_period_ms":-9223372036854775808,"start_timeout_ms":9223372036854775807})");
    }
    {
        ActionSpec a = action("a", "b");
        a.health_checks = std::vector<HealthCheck>{HealthCheck{.tcp_port = 8080}};
        a.env = Env{{"K", "v"}};
        a.input_schema = "s";
        add("a nested list sits between env and input_schema", compact(a),
            R"({"env":{"K":"v"},"health_checks":[{"tcp_port":8080}],"input_schema":"s","name":"a","script":"b"})");
    }
    {
        ActionSpec a = action("a", "b");
        a.env = Env{};
        add("an empty env is an empty object", compact(a), R"({"env":{},"name":"a","script":"b"})");
    }
    {
        ActionSpec a = action("a", "b");
        // Entries inserted as B then A are written as A then B, so the env object's keys come out
        // sorted whatever the insertion order.
        a.env = Env{{"B", "2"}, {"A", "1"}};
        add("env entries are string members", compact(a), R"({"env":{"A":"1","B":"2"},"name":"a","script":"b"})");
    }
    {
        ActionSpec a = action("q\"\\\n\x01", "caf\xC3\xA9 \xE2\x80\x94");
        add("texts get the standard escapes, other characters stay UTF-8", compact(a),
            "{\"name\":\"q\\\"\\\\\\n\\u0001\",\"script\":\"caf\xC3\xA9 \xE2\x80\x94\"}");
    }
    {
        HealthCheck h;
        h.action = "srv";
        h.health_check_policy =
            HealthCheckPolicy{.interval_ms = 2000, .retries = 3, .start_period_ms = 3000, .timeout_ms = 5000};
        h.http_url = "http://localhost/health";
        h.openrpc_http_url = "http://x/rpc";
        h.openrpc_socket = "/s.sock";
        h.tcp_port = 1;
        add("every health check field", compact(h),
            R"({"action":"srv","health_check_policy":{"interval_ms":2000,"retries":3,"start_period_ms":3000,)"
            R"("timeout_ms":5000},"http_url":"http://localhost/health","openrpc_http_url":"http://x/rpc",)"
            R"("openrpc_socket":"/s.sock","tcp_port":1})");
    }
    {
        KillOther k;
        k.action = "";
        k.port = std::vector<std::int64_t>{80, -1};
        k.process_filters = std::vector<std::string>{};
        k.socket = std::vector<std::string>{"/a.sock", "/b.sock"};
        add("kill-other lists in list order", compact(k),
            R"({"action":"","port":[80,-1],"process_filters":[],"socket":["/a.sock","/b.sock"]})");
    }
    {
        SchedulePolicy p;
        p.cron = "* * * * *";
        p.end_time = 2;
        p.interval_ms = 3;
        p.nr_of_instances = 4;
        p.start_time = 1;
        add("every schedule field", compact(p),
            R"({"cron":"* * * * *","end_time":2,"interval_ms":3,"nr_of_instances":4,"start_time":1})");
    }
    {
        ActionDep d;
        d.action = "";
        // The action member is required, so even an empty name is written.
        add("an action dependency always names its action", compact(d), R"({"action":""})");
    }
    {
        ActionSpec a = action("n", "s");
        a.ai_config = AiConfig{};
        a.depends_on = std::vector<ActionDep>{ActionDep{.action = "db", .dep_type = "after"}};
        a.description = "";
        a.dir = "/srv";
        a.env = Env{{"K", "V"}};
        a.health_checks = std::vector<HealthCheck>{};
        a.input_schema = "{}";
        a.interpreter = "exec";
        a.is_process = true;
        a.kill_other = KillOther{};
        a.log_level_max = 3;
        a.retry_policy = RetryPolicy{};
        a.schedule_policy = SchedulePolicy{};
        a.stop_signal = "SIGTERM";
        a.stop_timeout_ms = 10000;
        a.tags = std::vector<std::string>{"t"};
        a.timeout_ms = 0;
        a.tty = false;
        // Every optional holds a value here, including the empty nested records, which write as
        // {}, so the expected text lists all twenty keys.
        add("all twenty action fields in declaration order", compact(a),
            R"({"ai_config":{},"depends_on":[{"action":"db","dep_type":"after"}],"description":"","dir":"/srv",)"
            R"("env":{"K":"V"},"health_checks":[],"input_schema":"{}","interpreter":"exec","is_process":true,)"
            R"("kill_other":{},"log_level_max":3,"name":"n","retry_policy":{},"schedule_policy":{},)"
            R"("script":"s","stop_signal":"SIGTERM","stop_timeout_ms":10000,"tags":["t"],"timeout_ms":0,)"
            R"("tty":false})");
    }
    return cases;
}

TEST(SpecRecords, WriteCompactJson) {
    for (const WriteCase& c : write_cases()) EXPECT_EQ(c.written, c.expected) << c.guards;
}

TEST(SpecRecords, WritingAppendsToTheBuffer) {
    std::string out = "prefix:";
    // Writes onto the end of the existing string instead of replacing it, so a caller can build a
    // larger message in one buffer.
    json::write(action("a", "b"), json::Layout::Compact, out);
    EXPECT_EQ(out, R"(prefix:{"name":"a","script":"b"})");
}

}  // namespace
