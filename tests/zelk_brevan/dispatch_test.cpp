// Every API subcommand end to end: the request the built program sends for
// its command line, and what it prints for a scripted result.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api_run.hpp"
#include "support/wire.hpp"
#include "zelk_brevan_sdk/methods.hpp"

namespace {

using zelk_api_run::ApiRun;
using zelk_api_run::request;
using zelk_api_run::result;
using zelk_api_run::run_on;
using zelk_api_run::show;

struct Row {
    std::vector<std::string> args;
    std::string method;
    std::string params;  // the exact "params" text of the request
    std::string result;  // the scripted "result"
    std::string out;     // exactly what the program prints
    std::string err{};   // warnings of options that cannot be sent
};

// One row per command, then variants that pin single-row decisions.
const std::vector<Row> rows{
    // --- system commands
    // Unknown members are dropped; the record's own order wins over the reply's.
    {{"health"},
     "rpc.health",
     "{}",
     R"({"uptime_secs":5,"status":"ok","service":"x","extra":true})",
     "{\n  \"service\": \"x\",\n  \"status\": \"ok\",\n  \"uptime_secs\": 5\n}\n"},
    // The one method whose params are an array; its result is printed with keys sorted at every depth.
    {{"discover"},
     "rpc.discover",
     "[]",
     R"({"b":1,"a":{"d":2,"c":3}})",
     "{\n  \"a\": {\n    \"c\": 3,\n    \"d\": 2\n  },\n  \"b\": 1\n}\n"},
    // An integral latency is still a float; the counters stay integers.
    {{"metrics"},
     "system.metrics",
     "{}",
     R"({"users":4,"avg_latency_ms":2,"workspaces":1})",
     "{\n  \"avg_latency_ms\": 2.0,\n  \"users\": 4,\n  \"workspaces\": 1\n}\n"},

    // --- workspace
    // description is sent although not given (its default, ""); a null member prints as absent.
    {{"workspace", "create", "--name", "Ops"},
     "workspace.create",
     R"({"name":"Ops","description":""})",
     R"({"id":1,"name":"Ops","description":"","created_at":"t0","avatar_url":null})",
     "{\n  \"created_at\": \"t0\",\n  \"description\": \"\",\n  \"id\": 1,\n  \"name\": \"Ops\"\n}\n"},
    // A leading plus and zeros are read away; the id goes out as its value.
    {{"workspace", "get", "--id", "+0042"},
     "workspace.get",
     R"({"id":42})",
     R"({"name":"W","id":2})",
     "{\n  \"id\": 2,\n  \"name\": \"W\"\n}\n"},
    // params {} rather than absent or []; an empty record in a list prints {}.
    {{"workspace", "list"},
     "workspace.list",
     "{}",
     R"([{"name":"A","id":1},{}])",
     "[\n  {\n    \"id\": 1,\n    \"name\": \"A\"\n  },\n  {}\n]\n"},
    // An empty --description is sent; the absent --name is not.
    {{"workspace", "update", "--id", "3", "--description", ""},
     "workspace.update",
     R"({"id":3,"description":""})",
     R"({"updated_at":"t1","id":3})",
     "{\n  \"id\": 3,\n  \"updated_at\": \"t1\"\n}\n"},
    {{"workspace", "delete", "--id", "4"},
     "workspace.delete",
     R"({"id":4})",
     R"({"deleted":true})",
     "{\n  \"deleted\": true\n}\n"},

    // --- user
    // alias follows name; email, avatar_url and color stay out.
    {{"user", "create", "--alias", "ann", "--name", "Ann"},
     "user.create",
     R"({"name":"Ann","alias":"ann"})",
     R"({"name":"Ann","alias":"ann","id":7,"status":"online","color":"#fff"})",
     "{\n  \"alias\": \"ann\",\n  \"color\": \"#fff\",\n  \"id\": 7,\n  \"name\": \"Ann\",\n  \"status\": "
     "\"online\"\n}\n"},
    // The largest id goes out as it was typed.
    {{"user", "get", "--id", "9223372036854775807"},
     "user.get",
     R"({"id":9223372036854775807})",
     R"({"id":1,"email":"a@b.c"})",
     "{\n  \"email\": \"a@b.c\",\n  \"id\": 1\n}\n"},
    // --workspace-id has no member to go into: named on standard error, params still {}.
    {{"user", "list", "--workspace-id", "3"},
     "user.list",
     "{}",
     "[]",
     "[]\n",
     "warning: --workspace-id is not sent: the server's user.list takes no workspace filter\n"},
    {{"user", "delete", "--id", "5"},
     "user.delete",
     R"({"id":5})",
     R"({"deleted":false})",
     "{\n  \"deleted\": false\n}\n"},

    // --- channel
    // Every option in the record's order; created_by and peer_ids never sent; false is a value.
    {{"channel", "create", "--is-private", "false", "--kind", "public", "--description", "d", "--name", "general",
      "--workspace-id", "1"},
     "channel.create",
     R"({"workspace_id":1,"name":"general","description":"d","kind":"public","is_private":false})",
     R"({"workspace_id":1,"name":"general","is_private":false,"id":9,"created_by":null,"archived_at":null})",
     "{\n  \"id\": 9,\n  \"is_private\": false,\n  \"name\": \"general\",\n  \"workspace_id\": 1\n}\n"},
    {{"channel", "get", "--id", "7"},
     "channel.get",
     R"({"id":7})",
     R"({"name":"g","id":7})",
     "{\n  \"id\": 7,\n  \"name\": \"g\"\n}\n"},
    {{"channel", "list", "--workspace-id", "2"},
     "channel.list",
     R"({"workspace_id":2})",
     R"([{"workspace_id":2,"id":1}])",
     "[\n  {\n    \"id\": 1,\n    \"workspace_id\": 2\n  }\n]\n"},
    {{"channel", "update", "--id", "3", "--name", "n"},
     "channel.update",
     R"({"id":3,"name":"n"})",
     R"({"name":"n","id":3})",
     "{\n  \"id\": 3,\n  \"name\": \"n\"\n}\n"},
    // All ten channel members, given backwards, print in the record's order.
    {{"channel", "archive", "--id", "4"},
     "channel.archive",
     R"({"id":4})",
     R"({"workspace_id":2,"updated_at":"u","name":"n","kind":"k","is_private":true,"id":4,"description":"d",)"
     R"("created_by":6,"created_at":"c","archived_at":"a"})",
     "{\n  \"archived_at\": \"a\",\n  \"created_at\": \"c\",\n  \"created_by\": 6,\n  \"description\": \"d\",\n"
     "  \"id\": 4,\n  \"is_private\": true,\n  \"kind\": \"k\",\n  \"name\": \"n\",\n  \"updated_at\": \"u\",\n"
     "  \"workspace_id\": 2\n}\n"},
    {{"channel", "delete", "--id", "9223372036854775807"},
     "channel.delete",
     R"({"id":9223372036854775807})",
     "{}",
     "{}\n"},
    // role follows user_id.
    {{"channel", "add-member", "--role", "admin", "--user-id", "5", "--channel-id", "2"},
     "channel.member.add",
     R"({"channel_id":2,"user_id":5,"role":"admin"})",
     R"({"user_id":5,"role":"admin","channel_id":2})",
     "{\n  \"channel_id\": 2,\n  \"role\": \"admin\",\n  \"user_id\": 5\n}\n"},
    {{"channel", "remove-member", "--channel-id", "2", "--user-id", "5"},
     "channel.member.remove",
     R"({"channel_id":2,"user_id":5})",
     R"({"removed":true})",
     "{\n  \"removed\": true\n}\n"},
    // Members are whatever JSON the server sends, objects sorted by key at every depth.
    {{"channel", "members", "--channel-id", "2"},
     "channel.member.list",
     R"({"channel_id":2})",
     R"([{"user_id":5,"role":"admin","joined":{"z":1,"a":2}},"odd",3])",
     "[\n  {\n    \"joined\": {\n      \"a\": 2,\n      \"z\": 1\n    },\n    \"role\": \"admin\",\n    \"user_id\": "
     "5\n"
     "  },\n  \"odd\",\n  3\n]\n"},

    // --- message
    // thread_id is last; attachment_ids never sent.
    {{"message", "send", "--thread-id", "9", "--content", "hi", "--user-id", "4", "--channel-id", "3"},
     "message.send",
     R"({"channel_id":3,"user_id":4,"content":"hi","thread_id":9})",
     R"({"user_id":4,"thread_id":9,"id":11,"edited_at":null,"content":"hi","channel_id":3})",
     "{\n  \"channel_id\": 3,\n  \"content\": \"hi\",\n  \"id\": 11,\n  \"thread_id\": 9,\n  \"user_id\": 4\n}\n"},
    {{"message", "get", "--id", "11"}, "message.get", R"({"id":11})", R"({"id":11})", "{\n  \"id\": 11\n}\n"},
    // The largest 32-bit limit is widened, never negative; before and since_id never sent.
    {{"message", "list", "--channel-id", "4", "--limit", "4294967295"},
     "message.list",
     R"({"channel_id":4,"limit":4294967295})",
     "[]",
     "[]\n"},
    // An empty required text is sent as it is.
    {{"message", "update", "--id", "5", "--content", ""},
     "message.update",
     R"({"id":5,"content":""})",
     R"({"id":5,"edited_at":"e","content":""})",
     "{\n  \"content\": \"\",\n  \"edited_at\": \"e\",\n  \"id\": 5\n}\n"},
    {{"message", "delete", "--id", "5"},
     "message.delete",
     R"({"id":5})",
     R"({"id":5,"deleted":true})",
     "{\n  \"deleted\": true,\n  \"id\": 5\n}\n"},

    // --- document
    // channel_id before content, whatever the order on the command line; created_by never sent.
    {{"document", "create", "--workspace-id", "1", "--title", "Notes", "--content", "body", "--channel-id", "2"},
     "document.create",
     R"({"workspace_id":1,"title":"Notes","channel_id":2,"content":"body"})",
     R"({"workspace_id":1,"title":"Notes","storage_path":"/d/8","id":8,"channel_id":2})",
     "{\n  \"channel_id\": 2,\n  \"id\": 8,\n  \"storage_path\": \"/d/8\",\n  \"title\": \"Notes\",\n"
     "  \"workspace_id\": 1\n}\n"},
    // include_content never sent.
    {{"document", "get", "--id", "7"},
     "document.get",
     R"({"id":7})",
     R"({"id":7,"content":"x"})",
     "{\n  \"content\": \"x\",\n  \"id\": 7\n}\n"},
    {{"document", "list", "--workspace-id", "1"},
     "document.list",
     R"({"workspace_id":1})",
     R"([{"id":1},{"id":2}])",
     "[\n  {\n    \"id\": 1\n  },\n  {\n    \"id\": 2\n  }\n]\n"},
    {{"document", "update", "--id", "3", "--title", "T"},
     "document.update",
     R"({"id":3,"title":"T"})",
     R"({"title":"T","id":3})",
     "{\n  \"id\": 3,\n  \"title\": \"T\"\n}\n"},
    {{"document", "delete", "--id", "3"}, "document.delete", R"({"id":3})", "{}", "{}\n"},

    // --- group
    // Only the first workspace goes out; the others are named on standard error.
    {{"group", "create", "--workspace-ids", "7", "8", "9", "--name", "Ops"},
     "group.create",
     R"({"workspace_id":7,"name":"Ops"})",
     R"({"workspace_id":7,"name":"Ops","id":1,"created_by":null})",
     "{\n  \"id\": 1,\n  \"name\": \"Ops\",\n  \"workspace_id\": 7\n}\n",
     "warning: --workspace-ids values after the first (8, 9) are not sent: the server's group.create takes a "
     "single workspace\n"},
    {{"group", "get", "--id", "1"},
     "group.get",
     R"({"id":1})",
     R"({"id":1,"description":"d"})",
     "{\n  \"description\": \"d\",\n  \"id\": 1\n}\n"},
    {{"group", "list", "--workspace-id", "7"}, "group.list", R"({"workspace_id":7})", "[]", "[]\n"},
    {{"group", "delete", "--id", "1"},
     "group.delete",
     R"({"id":1})",
     R"({"deleted":true})",
     "{\n  \"deleted\": true\n}\n"},
    // member_type's default is sent.
    {{"group", "add-member", "--group-id", "1", "--member-id", "2"},
     "group.member.add",
     R"({"group_id":1,"member_id":2,"member_type":"user"})",
     R"({"member_type":"user","member_name":"Ann","member_id":2,"group_id":1,"added_at":"t"})",
     "{\n  \"added_at\": \"t\",\n  \"group_id\": 1,\n  \"member_id\": 2,\n  \"member_name\": \"Ann\",\n"
     "  \"member_type\": \"user\"\n}\n"},
    {{"group", "remove-member", "--group-id", "1", "--member-id", "2"},
     "group.member.remove",
     R"({"group_id":1,"member_id":2})",
     R"({"removed":false})",
     "{\n  \"removed\": false\n}\n"},
    {{"group", "members", "--group-id", "5"},
     "group.member.list",
     R"({"group_id":5})",
     R"([{"member_id":2,"group_id":5}])",
     "[\n  {\n    \"group_id\": 5,\n    \"member_id\": 2\n  }\n]\n"},

    // --- variants
    // An explicit empty --description is the same request as none.
    {{"workspace", "create", "--name", "Ops", "--description", ""},
     "workspace.create",
     R"({"name":"Ops","description":""})",
     "{}",
     "{}\n"},
    // --id alone: nothing else is sent.
    {{"workspace", "update", "--id", "3"}, "workspace.update", R"({"id":3})", "{}", "{}\n"},
    // Optional texts: absent stays out, empty is sent.
    {{"user", "create", "--name", "Ann"}, "user.create", R"({"name":"Ann"})", "{}", "{}\n"},
    {{"user", "create", "--name", "Ann", "--email", ""}, "user.create", R"({"name":"Ann","email":""})", "{}", "{}\n"},
    // No --workspace-id, no warning.
    {{"user", "list"}, "user.list", "{}", "[]", "[]\n"},
    {{"channel", "create", "--workspace-id", "1", "--name", "general"},
     "channel.create",
     R"({"workspace_id":1,"name":"general"})",
     "{}",
     "{}\n"},
    // No default role.
    {{"channel", "add-member", "--channel-id", "2", "--user-id", "5"},
     "channel.member.add",
     R"({"channel_id":2,"user_id":5})",
     "{}",
     "{}\n"},
    {{"channel", "update", "--id", "3", "--description", ""},
     "channel.update",
     R"({"id":3,"description":""})",
     "{}",
     "{}\n"},
    {{"message", "send", "--channel-id", "3", "--user-id", "4", "--content", ""},
     "message.send",
     R"({"channel_id":3,"user_id":4,"content":""})",
     "{}",
     "{}\n"},
    // --thread-id has no member to go into.
    {{"message", "list", "--channel-id", "4", "--thread-id", "7"},
     "message.list",
     R"({"channel_id":4})",
     "[]",
     "[]\n",
     "warning: --thread-id is not sent: the server's message.list takes no thread filter\n"},
    {{"message", "list", "--channel-id", "4", "--limit", "0"},
     "message.list",
     R"({"channel_id":4,"limit":0})",
     "[]",
     "[]\n"},
    {{"document", "create", "--workspace-id", "1", "--title", ""},
     "document.create",
     R"({"workspace_id":1,"title":""})",
     "{}",
     "{}\n"},
    {{"document", "update", "--id", "3"}, "document.update", R"({"id":3})", "{}", "{}\n"},
    // Without --workspace-ids the workspace is 0, never absent.
    {{"group", "create", "--name", "Ops"}, "group.create", R"({"workspace_id":0,"name":"Ops"})", "{}", "{}\n"},
    // One workspace: nothing to warn about; an empty description is sent.
    {{"group", "create", "--workspace-ids", "9223372036854775807", "--name", "Ops", "--description", ""},
     "group.create",
     R"({"workspace_id":9223372036854775807,"name":"Ops","description":""})",
     "{}",
     "{}\n"},
    {{"group", "add-member", "--group-id", "1", "--member-id", "2", "--member-type", ""},
     "group.member.add",
     R"({"group_id":1,"member_id":2,"member_type":""})",
     "{}",
     "{}\n"},
};

class Dispatch : public ApiRun {};

TEST_F(Dispatch, EveryCommandSendsItsRequestAndPrintsItsResult) {
    for (const Row& row : rows) {
        auto socket = next_socket();
        zelk_test::FakeServer server(socket);
        server.push(result(row.result));

        zelk_test::ProcessResult r = run_on(socket, row.args);

        std::vector<zelk_test::Request> sent = server.requests();
        ASSERT_EQ(sent.size(), 1u) << show(row.args) << "\n" << r.err;
        EXPECT_EQ(sent[0].body, request(row.method, row.params)) << show(row.args);
        EXPECT_EQ(r.out, row.out) << show(row.args);
        EXPECT_EQ(r.err, row.err) << show(row.args);
        EXPECT_EQ(r.status, 0) << show(row.args);
    }
}

// No server: the probe connection fails before the command is looked at, so
// every command, warnings included, ends with the same one line.
TEST_F(Dispatch, EveryCommandFailsTheSameWithoutAServer) {
    auto socket = next_socket();
    const std::string err = "Error: Connection error: Failed to connect to " + socket.string() +
                            ": No such file or directory (os error 2)\n";
    for (const Row& row : rows) {
        zelk_test::ProcessResult r = run_on(socket, row.args);
        EXPECT_EQ(r.out, "") << show(row.args);
        EXPECT_EQ(r.err, err) << show(row.args);
        EXPECT_EQ(r.status, 1) << show(row.args);
    }
}

// An id the wire cannot carry as typed is a usage error of the command line:
// the server is not even connected to, so no other record can be touched.
TEST_F(Dispatch, IdsBeyondTheWireRangeAreRefusedBeforeAnythingIsSent) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases{
        {{"workspace", "get", "--id", "18446744073709551615"},
         "error: invalid value '18446744073709551615' for '--id <ID>': 18446744073709551615 is not in "
         "0..=9223372036854775807\n\nUsage: zelk_brevan workspace get --id <ID>\n\nFor more information, try "
         "'--help'.\n"},
        {{"group", "create", "--workspace-ids", "9223372036854775808", "--name", "Ops"},
         "error: invalid value '9223372036854775808' for '--workspace-ids <WORKSPACE_IDS>...': 9223372036854775808 "
         "is not in 0..=9223372036854775807\n\nUsage: zelk_brevan group create --name <NAME>\n\nFor more "
         "information, try '--help'.\n"},
    };
    for (const Case& c : cases) {
        auto socket = next_socket();
        zelk_test::FakeServer server(socket);
        zelk_test::ProcessResult r = run_on(socket, c.args);
        EXPECT_EQ(r.status, 2) << show(c.args);
        EXPECT_EQ(r.out, "") << show(c.args);
        EXPECT_EQ(r.err, c.err) << show(c.args);
        EXPECT_TRUE(server.connections().empty()) << show(c.args);
    }
}

// The table above covers the whole API: a method added to the client
// without a row here fails this test.
TEST(DispatchTable, EveryApiMethodHasARow) {
    EXPECT_EQ(zelk_brevan_sdk::method_names.size(), 38u);
    for (const zelk_brevan_sdk::MethodName& m : zelk_brevan_sdk::method_names)
        EXPECT_TRUE(std::ranges::any_of(rows, [&](const Row& row) { return row.method == m.rpc; })) << m.rpc;
}

// The whole request on the wire, for one row: the request line, the headers
// in their order, and the body; and the run's two connections, the probe
// (which sends nothing) and the call.
TEST_F(Dispatch, RawRequestAndConnections) {
    auto socket = next_socket();
    zelk_test::FakeServer server(socket);
    server.push(result(R"({"id":7})"));

    zelk_test::ProcessResult r = run_on(socket, {"channel", "get", "--id", "7"});
    ASSERT_EQ(r.status, 0) << r.err;

    std::vector<zelk_test::Request> sent = server.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].raw, zelk_test::channel_get_id_7_request);

    ASSERT_TRUE(server.wait_closed(2));
    std::vector<zelk_test::Connection> connections = server.connections();
    ASSERT_EQ(connections.size(), 2u);
    EXPECT_EQ(connections[0].received, "");
    EXPECT_EQ(connections[1].requests, 1u);
}

// How a result prints the values that the records and the generic value can
// hold: the float rule, string escapes, non-ASCII text, key order.
TEST_F(Dispatch, Printing) {
    struct Case {
        std::vector<std::string> args;
        std::string result;
        std::string out;
    };
    const std::vector<Case> cases{
        // Floats: shortest round trip, a whole number keeps ".0", exponents outside 1e-5..1e16.
        {{"metrics"}, R"({"avg_latency_ms":0.1})", "{\n  \"avg_latency_ms\": 0.1\n}\n"},
        {{"metrics"}, R"({"avg_latency_ms":12345678.25})", "{\n  \"avg_latency_ms\": 12345678.25\n}\n"},
        {{"metrics"}, R"({"avg_latency_ms":1e-7})", "{\n  \"avg_latency_ms\": 1e-7\n}\n"},
        {{"metrics"}, R"({"avg_latency_ms":1E16})", "{\n  \"avg_latency_ms\": 1e+16\n}\n"},
        {{"metrics"}, R"({"avg_latency_ms":-0.0})", "{\n  \"avg_latency_ms\": -0.0\n}\n"},
        // An integer too large for i64 is still a number for a float field.
        {{"metrics"},
         R"({"avg_latency_ms":18446744073709551615})",
         "{\n  \"avg_latency_ms\": 1.8446744073709552e+19\n}\n"},
        // Every counter at the edge of i64, and null as absent.
        {{"metrics"},
         R"({"channels":-9223372036854775808,"documents":9223372036854775807,"groups":0,"messages":null,)"
         R"("rpc_calls_total":1,"rpc_errors_total":2,"uptime_secs":3,"users":4,"workspaces":5})",
         "{\n  \"channels\": -9223372036854775808,\n  \"documents\": 9223372036854775807,\n  \"groups\": 0,\n"
         "  \"rpc_calls_total\": 1,\n  \"rpc_errors_total\": 2,\n  \"uptime_secs\": 3,\n  \"users\": 4,\n"
         "  \"workspaces\": 5\n}\n"},
        // Escapes: quote, backslash, the five short forms, other controls as \u00XX;
        // "/", DEL and non-ASCII (sent escaped, surrogate pair included) come out as UTF-8.
        {{"workspace", "get", "--id", "1"},
         R"({"name":"q\"b\\s\n\t\b\f\r\u0001\u001f\/é\u00e9\ud83d\ude00\u007f"})",
         "{\n  \"name\": \"q\\\"b\\\\s\\n\\t\\b\\f\\r\\u0001\\u001f/éé\xF0\x9F\x98\x80\x7F\"\n}\n"},
        // Keys sorted byte by byte at every depth, inside arrays too; a repeated key keeps its last value.
        {{"discover"},
         R"({"é":1,"z":[{"y":2,"x":{"b":null,"a":[]}}],"A":{},"z2":true,"A":3})",
         "{\n  \"A\": 3,\n  \"z\": [\n    {\n      \"x\": {\n        \"a\": [],\n        \"b\": null\n      },\n"
         "      \"y\": 2\n    }\n  ],\n  \"z2\": true,\n  \"é\": 1\n}\n"},
        {{"discover"}, "[]", "[]\n"},
        {{"discover"}, "{}", "{}\n"},
        {{"discover"}, R"("a\u0000b")", "\"a\\u0000b\"\n"},
        {{"discover"}, "[1.0,-1,false]", "[\n  1.0,\n  -1,\n  false\n]\n"},
        {{"health"}, "{}", "{}\n"},
        // An array fills a record by position.
        {{"workspace", "get", "--id", "1"},
         R"([null,null,null,7,"n",null])",
         "{\n  \"id\": 7,\n  \"name\": \"n\"\n}\n"},
    };
    for (const Case& c : cases) {
        auto socket = next_socket();
        zelk_test::FakeServer server(socket);
        server.push(result(c.result));
        zelk_test::ProcessResult r = run_on(socket, c.args);
        EXPECT_EQ(r.out, c.out) << c.result;
        EXPECT_EQ(r.err, "") << c.result;
        EXPECT_EQ(r.status, 0) << c.result;
    }
}

// A reply of several megabytes: its text goes out in pieces, which must join
// to exactly the text printed whole; and a refused element at its very end
// still leaves standard output empty, since nothing is printed before every
// element has been read.
TEST_F(Dispatch, LargeResultIsPrintedWholeOrNotAtAll) {
    std::string messages = "[";
    for (int i = 1; i <= 20000; ++i) {
        if (i > 1) messages += ',';
        messages += R"({"channel_id":1,"content":"line \")" + std::to_string(i) +
                    R"(\"\nsecond line caf\u00e9 日本 🎉 with some more words to make it long",)"
                    R"("created_at":"2026-01-01T00:00:00Z","deleted_at":null,"id":)" +
                    std::to_string(i) + R"(,"thread_id":null,"user_id":7})";
    }
    const std::string good = messages + "]";
    auto records = json::parse(good);
    ASSERT_TRUE(records);
    auto list = json::from_value<zelk_brevan_sdk::MessageListOutput>(std::move(*records));
    ASSERT_TRUE(list);
    const std::string expected = json::to_json(*list, json::Layout::Pretty) + "\n";
    ASSERT_GT(expected.size(), std::size_t{3} << 20);

    auto socket = next_socket();
    zelk_test::FakeServer server(socket);
    server.push(result(good));
    server.push(result(messages + R"(,{"id":"last"}])"));

    zelk_test::ProcessResult whole = run_on(socket, {"message", "list", "--channel-id", "1"});
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.err, "");
    EXPECT_TRUE(whole.out == expected) << "printed " << whole.out.size() << " bytes, expected " << expected.size();

    zelk_test::ProcessResult refused = run_on(socket, {"message", "list", "--channel-id", "1"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(
        refused.err,
        "Error: Deserialization error: Failed to deserialize result: invalid type: string \"last\", expected i64\n");
}

}  // namespace
