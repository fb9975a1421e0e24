// The params written for the supervisor's methods and the reading of its
// results.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "json/reader.hpp"
#include "json/record.hpp"
#include "zelk_proc_sdk/openrpc_client/messages.hpp"

namespace {

using namespace zelk_proc_sdk::openrpc_client;

// Checks the JSON exchanged with the supervisor. The tests compare params written in the compact
// layout as exact strings, check each method descriptor's wire name, and read result texts through
// a generic value into typed output records. Each test walks a table of cases whose first member
// is a label streamed on failure, so a failing row names itself while the remaining rows still
// run. The helper below writes both the param records and, after a successful read, the record
// that came back, so both sides are compared as compact text.
template <class T>
std::string compact(const T& record) {
    // Compact layout puts no whitespace between tokens, which lets each expected string be matched
    // byte for byte.
    return json::to_json(record, json::Layout::Compact);
}

// Optional members are left out only when they hold no value, while a present empty string or a
// present false is still written. The cases also pin the key order: name, then context, then
// remove_jobs.
TEST(SupervisorParams, WrittenInFieldOrder) {
    // The records are written when the table is built, so a writer that throws fails the whole
    // test instead of one row.
    const struct {
        const char* guards;
        std::string written;
        std::string expected;
    } cases[] = {
        {"status params without a context hold only the name", compact(ServiceStatusInput{.name = "zelk_brevan"}),
         R"({"name":"zelk_brevan"})"},
        {"a context follows the name", compact(ServiceStatusInput{.name = "zelk_brevan", .context = "core"}),
         R"({"name":"zelk_brevan","context":"core"})"},
        {"restart params", compact(ServiceRestartInput{.name = "s"}), R"({"name":"s"})"},
        {"delete params", compact(ServiceDeleteInput{.name = "s", .context = ""}), R"({"name":"s","context":""})"},
        {"action delete params name the action", compact(ActionDeleteInput{.name = "a"}), R"({"name":"a"})"},
        {"stop params without extras", compact(ServiceStopInput{.name = "s"}), R"({"name":"s"})"},
        {"remove_jobs false is still written", compact(ServiceStopInput{.name = "zelk_brevan", .remove_jobs = false}),
         R"({"name":"zelk_brevan","remove_jobs":false})"},
        {"remove_jobs comes after the context",
         compact(ServiceStopInput{.name = "s", .context = "c", .remove_jobs = true}),
         R"({"name":"s","context":"c","remove_jobs":true})"},
        {"service set wraps the config",
         compact(ServiceSetInput{.config = {.context_name = "core", .service = {.name = "svc"}}}),
         R"({"config":{"context_name":"core","service":{"name":"svc"}}})"},
        {"action set without a context holds only its spec member",
         compact(ActionSetInput{.spec = {.name = "a", .script = "b"}}), R"({"spec":{"name":"a","script":"b"}})"},
        {"action set with a context", compact(ActionSetInput{.spec = {.name = "a", .script = "b"}, .context = "x"}),
         R"({"spec":{"name":"a","script":"b"},"context":"x"})"},
    };
    // The label streamed after EXPECT_EQ tells which row failed, since every row shares this one
    // assertion.
    for (const auto& c : cases) EXPECT_EQ(c.written, c.expected) << c.guards;
}

// These names are the method strings sent on the wire, so a change here breaks calls to the
// supervisor even when the params still match.
TEST(SupervisorMethods, NamesAreTheSupervisorsMethods) {
    EXPECT_EQ(methods::service_status.name, "service.status");
    EXPECT_EQ(methods::service_set.name, "service.set");
    EXPECT_EQ(methods::action_set.name, "action.set");
    EXPECT_EQ(methods::service_restart.name, "service.restart");
    EXPECT_EQ(methods::service_stop.name, "service.stop");
    EXPECT_EQ(methods::service_delete.name, "service.delete");
    EXPECT_EQ(methods::action_delete.name, "action.delete");
}

// Reads a result text the way the transport does (through the generic value)
// and shows the record as its compact JSON, or the reader's message.
template <class T>
std::string read(std::string_view result) {
    // Parsing first into a generic value mirrors the transport, so the typed reader sees exactly
    // what a live reply would give it.
    auto value = json::parse(result);
    // A prefix distinct from "error:" keeps malformed test JSON from passing as an expected reader
    // failure.
    if (!value) return "bad test input: " + value.error().text();
    // The reader takes the value by move, and *value is not used again after this line.
    auto record = json::from_value<T>(std::move(*value));
    // Only the reader's message text is compared, so the cases pin the exact wording of each
    // error, such as "missing field `ok`".
    if (!record) return "error: " + record.error().text();
    // A successful read is shown by writing the record back. Fields absent after the read drop
    // out, so {"pid":null,"state":"running"} comes back as {"state":"running"}.
    return compact(*record);
}

// One row of the read table. The target type is carried by the function pointer rather than by a
// template parameter, so rows for different output records can share one array.
struct ReadCase {
    const char* guards;
    // Takes an instantiation such as read<ServiceStatusOutput>, which converts to a plain function
    // pointer because it captures nothing.
    std::string (*reader)(std::string_view);
    // A view is enough here because every row points at a string literal that outlives the test.
    std::string_view result;
    std::string expected;
};

// Several rows fix the order in which errors are chosen. Fields are checked in declaration order:
// for a status of {"state":5,"pid":"42"}, pid's type error is reported rather than state's. A
// wrong type also wins over a missing field: {"ok":"yes"} reports ok's type, not the missing
// job_id. Arrays are read by position and must hold exactly one element per field, with nulls
// standing for absent optionals. Any other top-level value fails against the struct.
TEST(SupervisorResults, Read) {
    // The integer 9223372036854775808 is one past the largest i64, so it reads as an invalid value
    // rather than an invalid type, while -9223372036854775808 still fits.
    const ReadCase cases[] = {
        // Objects
        {"an empty status has every field absent", read<ServiceStatusOutput>, "{}", "{}"},
        {"a full status", read<ServiceStatusOutput>,
         R"({"state":"running","restarts":2,"pid":4242,"name":"zelk_brevan","current_run_id":9})",
         R"({"current_run_id":9,"name":"zelk_brevan","pid":4242,"restarts":2,"state":"running"})"},
        {"null makes an optional field absent", read<ServiceStatusOutput>, R"({"pid":null,"state":"running"})",
         R"({"state":"running"})"},
        {"an optional of the wrong type fails", read<ServiceStatusOutput>, R"({"pid":"42"})",
         R"(error: invalid type: string "42", expected i64)"},
        {"the wrong field whose key sorts first is reported", read<ServiceStatusOutput>, R"({"state":5,"pid":"42"})",
         R"(error: invalid type: string "42", expected i64)"},
        {"a state of the wrong type", read<ServiceStatusOutput>, R"({"state":true})",
         "error: invalid type: boolean `true`, expected a string"},
        {"an integer beyond i64 is an invalid value", read<ServiceStatusOutput>, R"({"pid":9223372036854775808})",
         "error: invalid value: integer `9223372036854775808`, expected i64"},
        {"a negative integer is fine", read<ServiceStatusOutput>, R"({"pid":-9223372036854775808})",
         R"({"pid":-9223372036854775808})"},
        {"a float is not an integer", read<ServiceStatusOutput>, R"({"pid":1.5})",
         "error: invalid type: floating point `1.5`, expected i64"},
        {"keys compare case-sensitively", read<ServiceStatusOutput>, R"({"State":"running"})", "{}"},
        {"a missing ok", read<ActionSetOutput>, "{}", "error: missing field `ok`"},
        {"unknown members are skipped whatever they hold", read<ActionSetOutput>, R"({"ok":true,"extra":[1,{}]})",
         R"({"ok":true})"},
        {"a repeated key keeps its last value", read<ServiceSetOutput>, R"({"ok":true,"ok":false})", R"({"ok":false})"},
        {"a required field that is null is a wrong type", read<ServiceDeleteOutput>, R"({"ok":null})",
         "error: invalid type: null, expected a boolean"},
        {"a boolean takes only true or false", read<ServiceDeleteOutput>, R"({"ok":1})",
         "error: invalid type: integer `1`, expected a boolean"},
        {"the first missing field in declaration order", read<ServiceRestartOutput>, "{}",
         "error: missing field `job_id`"},
        {"job_id is checked before ok", read<ServiceRestartOutput>, R"({"ok":true})", "error: missing field `job_id`"},
        {"then ok", read<ServiceRestartOutput>, R"({"job_id":7})", "error: missing field `ok`"},
        {"a complete restart reply", read<ServiceRestartOutput>, R"({"ok":false,"job_id":7})",
         R"({"job_id":7,"ok":false})"},
        {"a wrong type beats a missing field", read<ServiceRestartOutput>, R"({"ok":"yes"})",
         R"(error: invalid type: string "yes", expected a boolean)"},
        {"stop needs cancelled", read<ServiceStopOutput>, R"({"ok":true})", "error: missing field `cancelled`"},
        {"a stop reply", read<ServiceStopOutput>, R"({"cancelled":0,"ok":true})", R"({"cancelled":0,"ok":true})"},
        {"action delete counts are optional", read<ActionDeleteOutput>, R"({"ok":true})", R"({"ok":true})"},
        {"action delete needs ok", read<ActionDeleteOutput>, R"({"deleted_jobs":1,"deleted_runs":2})",
         "error: missing field `ok`"},
        // Arrays, read by position
        {"an array fills fields in order", read<ServiceRestartOutput>, "[7,true]", R"({"job_id":7,"ok":true})"},
        {"too short an array", read<ServiceRestartOutput>, "[7]",
         "error: invalid length 1, expected struct ServiceRestartOutput with 2 elements"},
        {"too long an array", read<ServiceRestartOutput>, "[7,true,0]",
         "error: invalid length 3, expected fewer elements in array"},
        {"nulls in an array are absent optionals", read<ServiceStatusOutput>, R"([null,null,null,null,"running"])",
         R"({"state":"running"})"},
        {"optional fields must still be in the array", read<ServiceStatusOutput>, R"([null,"x"])",
         "error: invalid length 2, expected struct ServiceStatusOutput with 5 elements"},
        {"an empty array", read<ServiceStatusOutput>, "[]",
         "error: invalid length 0, expected struct ServiceStatusOutput with 5 elements"},
        {"a wrong element type in an array", read<ServiceRestartOutput>, R"(["7",true])",
         R"(error: invalid type: string "7", expected i64)"},
        {"one element spelled singular", read<ActionSetOutput>, "[]",
         "error: invalid length 0, expected struct ActionSetOutput with 1 element"},
        {"service set shape", read<ServiceSetOutput>, "[]",
         "error: invalid length 0, expected struct ServiceSetOutput with 1 element"},
        {"service delete shape", read<ServiceDeleteOutput>, "[]",
         "error: invalid length 0, expected struct ServiceDeleteOutput with 1 element"},
        {"stop shape", read<ServiceStopOutput>, "[1]",
         "error: invalid length 1, expected struct ServiceStopOutput with 2 elements"},
        {"action delete shape", read<ActionDeleteOutput>, "[null,null]",
         "error: invalid length 2, expected struct ActionDeleteOutput with 3 elements"},
        {"a null required element in an array", read<ActionDeleteOutput>, "[1,2,null]",
         "error: invalid type: null, expected a boolean"},
        // Neither object nor array
        {"a string result", read<ServiceStatusOutput>, R"("running")",
         R"(error: invalid type: string "running", expected struct ServiceStatusOutput)"},
        {"a number result", read<ServiceSetOutput>, "1",
         "error: invalid type: integer `1`, expected struct ServiceSetOutput"},
        {"a boolean result", read<ActionSetOutput>, "true",
         "error: invalid type: boolean `true`, expected struct ActionSetOutput"},
        {"a null result read directly", read<ServiceRestartOutput>, "null",
         "error: invalid type: null, expected struct ServiceRestartOutput"},
        {"stop expecting text", read<ServiceStopOutput>, "0",
         "error: invalid type: integer `0`, expected struct ServiceStopOutput"},
        {"service delete expecting text", read<ServiceDeleteOutput>, "0",
         "error: invalid type: integer `0`, expected struct ServiceDeleteOutput"},
        {"action delete expecting text", read<ActionDeleteOutput>, "0",
         "error: invalid type: integer `0`, expected struct ActionDeleteOutput"},
    };
    // Each row runs its own reader, and a failure reports the row's label without stopping the
    // loop.
    for (const ReadCase& c : cases) EXPECT_EQ(c.reader(c.result), c.expected) << c.guards;
}

}  // namespace
