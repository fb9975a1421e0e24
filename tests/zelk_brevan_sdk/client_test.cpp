// The client against a scripted server: what each method puts on the wire,
// and what it gives back.
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>

#include "json/writer.hpp"
#include "support/fake_server.hpp"
#include "support/run.hpp"
#include "zelk_brevan_sdk/client.hpp"

namespace zb = zelk_brevan_sdk;
using boost::asio::awaitable;
using openrpc::OpenRpcError;
using zb::ZelkBrevanClient;

namespace {

using Ids = std::vector<std::int64_t>;

// Splices the result and id in as raw text, so wrongly shaped results can be served. For example,
// reply_with_result("5", "2") gives {"jsonrpc":"2.0","result":5,"id":2}.
std::string reply_with_result(std::string_view result, std::string_view id = "1") {
    return R"({"jsonrpc":"2.0","result":)" + std::string(result) + R"(,"id":)" + std::string(id) + "}";
}

// The exact body the client must send, keys in the order jsonrpc, method, params, id. Bodies are
// compared as strings, so key order and spacing both matter.
std::string request(std::string_view method, std::string_view params, std::string_view id = "1") {
    return R"({"jsonrpc":"2.0","method":")" + std::string(method) + R"(","params":)" + std::string(params) +
           R"(,"id":)" + std::string(id) + "}";
}

// A call's outcome as one text: the result written compactly, or "error: "
// and the error's text form.
template <class T>
awaitable<std::string> outcome(awaitable<openrpc::Result<T>> call) {
    openrpc::Result<T> result = co_await std::move(call);
    if (!result) co_return "error: " + result.error().text();
    // Compact layout gives the single text form the expectations use; the cases show object keys
    // coming out sorted.
    co_return json::to_json(*result, json::Layout::Compact);
}

// Each test gets a fresh temporary directory and a fake server on rpc.sock inside it. dir_ is
// declared before server_, so it is built first and its path is ready when server_ is constructed.
class ClientTest : public ::testing::Test {
protected:
    // On a runtime of its own; a hang fails the test instead of stalling
    // the suite.
    template <class T>
    static T run(awaitable<T> operation) {
        return zelk_test::run(std::move(operation));
    }

    // Opens a new client on the fake server's socket. It throws rather than returning the error,
    // so a failed connect ends the test with the reason.
    ZelkBrevanClient connect() {
        openrpc::Result<ZelkBrevanClient> client = run(ZelkBrevanClient::connect_socket(server_.path().string()));
        if (!client) throw std::runtime_error("connect_socket failed: " + client.error().text());
        return std::move(*client);
    }

    // The bodies of every request the fake server has received, in the order it recorded them.
    std::vector<std::string> bodies() const {
        std::vector<std::string> out;
        for (const zelk_test::Request& r : server_.requests()) out.push_back(r.body);
        return out;
    }

    zelk_test::TempDir dir_;
    zelk_test::FakeServer server_{dir_.path() / "rpc.sock"};
};

struct WireCase {
    std::string_view method;
    std::string_view params;  // as sent
    // Calls the method with fixed inputs and flattens its outcome, so each row compares plain
    // text.
    std::function<awaitable<std::string>(const ZelkBrevanClient&)> call;
    std::string_view result;  // as the server answers it
    // Differs from result where the output type drops unknown or null fields, reorders keys, reads
    // an array into struct fields by position, or turns an integer into a float (2 becomes 2.0).
    std::string_view read;    // as the client gives it back
    // A result of the wrong shape, and what the output's reader expects
    // instead; this shows which output type the method reads. An empty
    // expectation means the probe is read as it is.
    std::string_view probe;
    // The text after "expected " in the deserialization error. It is empty for rpc.discover and
    // channel.member.list, whose probe comes back unchanged.
    std::string_view expects;
};

// Every method once: its name and params on the wire, and its result read
// into its own output type.
const std::vector<WireCase>& wire_cases() {
    using C = const ZelkBrevanClient&;
    // Static, so the table is built on first use and its lambdas stay alive for every later call.
    static const std::vector<WireCase> all = {
        {"rpc.health", "{}", [](C c) { return outcome(c.rpc_health({})); }, R"({"status":"ok","x":1})",
         R"({"status":"ok"})", R"("x")", "struct RpcHealthOutput"},
        {"rpc.discover", "[]", [](C c) { return outcome(c.rpc_discover()); }, R"({"b":1,"a":2})", R"({"a":2,"b":1})",
         R"("x")", ""},
        {"system.metrics", "{}", [](C c) { return outcome(c.system_metrics({})); }, R"({"avg_latency_ms":2})",
         R"({"avg_latency_ms":2.0})", R"("x")", "struct SystemMetricsOutput"},
        {"workspace.create", R"({"name":"w","avatar_url":"a"})",
         [](C c) { return outcome(c.workspace_create({.name = "w", .avatar_url = "a"})); }, R"({"name":"w","id":1})",
         R"({"id":1,"name":"w"})", R"("x")", "struct WorkspaceCreateOutput"},
        {"workspace.get", R"({"id":7})", [](C c) { return outcome(c.workspace_get({{.id = 7}})); }, R"({"id":7})",
         R"({"id":7})", R"("x")", "struct WorkspaceGetOutput"},
        {"workspace.list", "{}", [](C c) { return outcome(c.workspace_list({})); }, R"([{"id":1},{"id":2}])",
         R"([{"id":1},{"id":2}])", R"(["x"])", "struct Workspace"},
        {"workspace.update", R"({"id":7,"description":""})",
         [](C c) { return outcome(c.workspace_update({.id = 7, .description = ""})); }, R"({"description":""})",
         R"({"description":""})", R"("x")", "struct WorkspaceUpdateOutput"},
        {"workspace.delete", R"({"id":7})", [](C c) { return outcome(c.workspace_delete({{.id = 7}})); },
         R"({"deleted":true})", R"({"deleted":true})", R"("x")", "struct WorkspaceDeleteOutput"},
        {"user.create", R"({"name":"Ann","alias":"an"})",
         [](C c) { return outcome(c.user_create({.name = "Ann", .alias = "an"})); }, R"({"alias":"an","id":3})",
         R"({"alias":"an","id":3})", R"("x")", "struct UserCreateOutput"},
        {"user.get", R"({"id":-3})", [](C c) { return outcome(c.user_get({{.id = -3}})); }, R"({"id":-3,"role":"x"})",
         R"({"id":-3})", R"("x")", "struct UserGetOutput"},
        {"user.list", "{}", [](C c) { return outcome(c.user_list({})); }, "[]", "[]", R"(["x"])", "struct User"},
        {"user.delete", R"({"id":3})", [](C c) { return outcome(c.user_delete({{.id = 3}})); }, "[false]",
         R"({"deleted":false})", R"("x")", "struct UserDeleteOutput"},
        {"channel.create", R"({"workspace_id":3,"name":"ops","is_private":false,"peer_ids":[]})",
         [](C c) {
             return outcome(
                 c.channel_create({.workspace_id = 3, .name = "ops", .is_private = false, .peer_ids = Ids{}}));
         },
         R"({"name":"ops","created_by":null})", R"({"name":"ops"})", R"("x")", "struct ChannelCreateOutput"},
        {"channel.get", R"({"id":7})", [](C c) { return outcome(c.channel_get({{.id = 7}})); },
         R"({"archived_at":"t","id":7})", R"({"archived_at":"t","id":7})", R"("x")", "struct ChannelGetOutput"},
        {"channel.list", R"({"workspace_id":3})", [](C c) { return outcome(c.channel_list({{.workspace_id = 3}})); },
         R"([{"id":1}])", R"([{"id":1}])", R"(["x"])", "struct Channel"},
        {"channel.update", R"({"id":5,"name":"n"})",
         [](C c) { return outcome(c.channel_update({.id = 5, .name = "n"})); }, R"({"name":"n"})", R"({"name":"n"})",
         R"("x")", "struct ChannelUpdateOutput"},
        {"channel.archive", R"({"id":5})", [](C c) { return outcome(c.channel_archive({{.id = 5}})); },
         "[null,null,null,null,5,null,null,null,null,null]", R"({"id":5})", R"("x")", "struct ChannelArchiveOutput"},
        {"channel.delete", R"({"id":5})", [](C c) { return outcome(c.channel_delete({{.id = 5}})); }, "{}", "{}",
         R"("x")", "struct ChannelDeleteOutput"},
        {"channel.member.add", R"({"channel_id":1,"user_id":2,"role":"r"})",
         [](C c) { return outcome(c.channel_member_add({.channel_id = 1, .user_id = 2, .role = "r"})); },
         R"({"user_id":2,"channel_id":1})", R"({"channel_id":1,"user_id":2})", R"("x")",
         "struct ChannelMemberAddOutput"},
        {"channel.member.remove", R"({"channel_id":1,"user_id":2})",
         [](C c) { return outcome(c.channel_member_remove({.channel_id = 1, .user_id = 2})); }, R"({"removed":true})",
         R"({"removed":true})", R"("x")", "struct ChannelMemberRemoveOutput"},
        {"channel.member.list", R"({"channel_id":1})",
         [](C c) { return outcome(c.channel_member_list({.channel_id = 1})); }, R"([{"z":1,"a":2},"u",3])",
         R"([{"a":2,"z":1},"u",3])", R"(["x"])", ""},
        {"message.send", R"({"channel_id":1,"user_id":2,"content":"hi","attachment_ids":[4]})",
         [](C c) {
             return outcome(c.message_send({.channel_id = 1, .user_id = 2, .content = "hi", .attachment_ids = Ids{4}}));
         },
         R"({"content":"hi","thread_id":null})", R"({"content":"hi"})", R"("x")", "struct MessageSendOutput"},
        {"message.get", R"({"id":9})", [](C c) { return outcome(c.message_get({{.id = 9}})); }, R"({"id":9})",
         R"({"id":9})", R"("x")", "struct MessageGetOutput"},
        {"message.list", R"({"channel_id":3,"limit":50})",
         [](C c) { return outcome(c.message_list({.channel_id = 3, .limit = 50})); }, R"([{"id":1}])", R"([{"id":1}])",
         R"(["x"])", "struct Message"},
        {"message.update", R"({"id":4,"content":""})",
         [](C c) { return outcome(c.message_update({.id = 4, .content = ""})); }, R"({"content":""})",
         R"({"content":""})", R"("x")", "struct MessageUpdateOutput"},
        {"message.delete", R"({"id":4})", [](C c) { return outcome(c.message_delete({{.id = 4}})); },
         R"({"id":4,"deleted":true})", R"({"deleted":true,"id":4})", R"("x")", "struct MessageDeleteOutput"},
        {"document.create", R"({"workspace_id":2,"title":"t"})",
         [](C c) { return outcome(c.document_create({.workspace_id = 2, .title = "t"})); }, R"({"title":"t"})",
         R"({"title":"t"})", R"("x")", "struct DocumentCreateOutput"},
        {"document.get", R"({"id":9})", [](C c) { return outcome(c.document_get({.id = 9})); },
         R"({"id":9,"deleted_at":null})", R"({"id":9})", R"("x")", "struct DocumentGetOutput"},
        {"document.list", R"({"workspace_id":2})", [](C c) { return outcome(c.document_list({{.workspace_id = 2}})); },
         "[]", "[]", R"(["x"])", "struct Document"},
        {"document.update", R"({"id":9,"content":"c"})",
         [](C c) { return outcome(c.document_update({.id = 9, .content = "c"})); }, R"({"content":"c"})",
         R"({"content":"c"})", R"("x")", "struct DocumentUpdateOutput"},
        {"document.delete", R"({"id":9})", [](C c) { return outcome(c.document_delete({{.id = 9}})); }, "[true,9]",
         R"({"deleted":true,"id":9})", R"("x")", "struct DocumentDeleteOutput"},
        {"group.create", R"({"workspace_id":1,"name":"a"})",
         [](C c) { return outcome(c.group_create({.workspace_id = 1, .name = "a"})); }, R"({"name":"a","id":3})",
         R"({"id":3,"name":"a"})", R"("x")", "struct GroupCreateOutput"},
        {"group.get", R"({"id":3})", [](C c) { return outcome(c.group_get({{.id = 3}})); },
         R"({"id":3,"created_by":null})", R"({"id":3})", R"("x")", "struct GroupGetOutput"},
        {"group.list", R"({"workspace_id":1})", [](C c) { return outcome(c.group_list({{.workspace_id = 1}})); },
         R"([{"id":3}])", R"([{"id":3}])", R"(["x"])", "struct Group"},
        {"group.delete", R"({"id":3})", [](C c) { return outcome(c.group_delete({{.id = 3}})); }, R"({"deleted":true})",
         R"({"deleted":true})", R"("x")", "struct GroupDeleteOutput"},
        {"group.member.add", R"({"group_id":2,"member_id":5,"member_type":""})",
         [](C c) { return outcome(c.group_member_add({.group_id = 2, .member_id = 5, .member_type = ""})); },
         R"({"member_id":5})", R"({"member_id":5})", R"("x")", "struct GroupMemberAddOutput"},
        {"group.member.remove", R"({"group_id":2,"member_id":5})",
         [](C c) { return outcome(c.group_member_remove({.group_id = 2, .member_id = 5})); }, R"({"removed":null})",
         "{}", R"("x")", "struct GroupMemberRemoveOutput"},
        {"group.member.list", R"({"group_id":2})", [](C c) { return outcome(c.group_member_list({.group_id = 2})); },
         R"([{"member_name":"m"}])", R"([{"member_name":"m"}])", R"(["x"])", "struct GroupMember"},
    };
    return all;
}

TEST_F(ClientTest, EachMethodSendsItsNameAndParamsAndReadsItsOutput) {
    // The count ties the table to the client's methods. A row added or dropped shows up here
    // before any wire check.
    ASSERT_EQ(wire_cases().size(), 38u);
    for (const WireCase& c : wire_cases()) {
        // Two replies are queued per client: the result for the first call, then the probe with id
        // 2 for the second call on the same client.
        server_.push(zelk_test::Reply::json(reply_with_result(c.result)));
        server_.push(zelk_test::Reply::json(reply_with_result(c.probe, "2")));
        // A client per method, so each method's first request has the id 1.
        ZelkBrevanClient client = connect();
        // Checks what the client gives back for the first reply, after reading it into the
        // method's output type.
        EXPECT_EQ(run(c.call(client)), c.read) << c.method;
        ASSERT_FALSE(server_.requests().empty());
        // back() is the request just made. request() defaults its id to "1", which holds because
        // each client is new.
        EXPECT_EQ(server_.requests().back().body, request(c.method, c.params)) << c.method;
        EXPECT_EQ(server_.requests().back().target, "/rpc") << c.method;

        // Methods that read free-form JSON hand the probe "x" (or ["x"]) back as it is. Every
        // other method fails with the standard prefix and the name of its output type.
        std::string refused = c.expects.empty() ? std::string(c.probe)
                                                : R"(error: Deserialization error: Failed to deserialize result: )"
                                                  R"(invalid type: string "x", expected )" +
                                                      std::string(c.expects);
        // The same method on the same client sends id 2 and receives the probe reply queued above.
        EXPECT_EQ(run(c.call(client)), refused) << c.method;
    }
}

TEST_F(ClientTest, OneClientCountsIdsAcrossMethodsAndFailures) {
    // This result cannot be read as WorkspaceGetOutput, but the call still uses id 1.
    server_.push(zelk_test::Reply::json(reply_with_result(R"("not a workspace")")));
    server_.push(zelk_test::Reply::json(reply_with_result(R"({"status":"ok"})", "2")));
    ZelkBrevanClient client = connect();

    EXPECT_EQ(run(outcome(client.workspace_get({{.id = 1}}))),
              R"(error: Deserialization error: Failed to deserialize result: )"
              R"(invalid type: string "not a workspace", expected struct WorkspaceGetOutput)");
    EXPECT_EQ(run(outcome(client.rpc_health({}))), R"({"status":"ok"})");

    // The failed read did not give back its id: the next call on the client takes id 2.
    EXPECT_EQ(bodies(), (std::vector<std::string>{request("workspace.get", R"({"id":1})", "1"),
                                                  request("rpc.health", "{}", "2")}));
}

TEST_F(ClientTest, DiscoverGivesAnyValueBackWithSortedKeys) {
    struct Case {
        std::string_view result;
        std::string_view read;
    };
    // A repeated key keeps its last value. A null result is treated as absent, giving an Invalid
    // response error rather than a null value.
    const Case cases[] = {
        {R"({"b":1,"a":{"d":[true],"c":2.5}})", R"({"a":{"c":2.5,"d":[true]},"b":1})"},
        {"[]", "[]"},
        {"5", "5"},
        {R"("doc")", R"("doc")"},
        {R"({"k":1,"k":2})", R"({"k":2})"},
        {"null", "error: Invalid response: Response contains neither result nor error"},
    };
    ZelkBrevanClient client = connect();
    // One client serves every case, so ids rise by one per call; ++id yields 1, 2 and so on to
    // match each body.
    int id = 0;
    for (const Case& c : cases) {
        server_.push(zelk_test::Reply::json(reply_with_result(c.result)));
        EXPECT_EQ(run(outcome(client.rpc_discover())), c.read) << c.result;
        EXPECT_EQ(server_.requests().back().body, request("rpc.discover", "[]", std::to_string(++id)));
    }
}

TEST_F(ClientTest, AResultThatDoesNotFitNamesItsOutputType) {
    using C = const ZelkBrevanClient&;
    struct Case {
        std::function<awaitable<std::string>(C)> call;
        std::string_view result;
        std::string_view message;  // after "Deserialization error: Failed to deserialize result: "
    };
    // Arrays are read into structs by position and must match the field count (9 fails where
    // ChannelUpdateOutput needs 10). A list element of the wrong type is reported, and 12.0 is
    // refused where an i64 is expected.
    const Case cases[] = {
        {[](C c) { return outcome(c.workspace_get({{.id = 1}})); }, "true",
         "invalid type: boolean `true`, expected struct WorkspaceGetOutput"},
        {[](C c) { return outcome(c.channel_update({.id = 1})); }, "[null,null,null,null,null,null,null,null,null]",
         "invalid length 9, expected struct ChannelUpdateOutput with 10 elements"},
        {[](C c) { return outcome(c.message_delete({{.id = 1}})); }, "[true]",
         "invalid length 1, expected struct MessageDeleteOutput with 2 elements"},
        {[](C c) { return outcome(c.user_list({})); }, R"({"users":[]})", "invalid type: map, expected a sequence"},
        {[](C c) { return outcome(c.group_member_list({.group_id = 1})); }, R"([{"member_id":4},7])",
         "invalid type: integer `7`, expected struct GroupMember"},
        {[](C c) { return outcome(c.rpc_health({})); }, R"({"uptime_secs":12.0})",
         "invalid type: floating point `12.0`, expected i64"},
    };
    for (const Case& c : cases) {
        server_.push(zelk_test::Reply::json(reply_with_result(c.result)));
        // A new client per case, so each call uses id 1, matching the reply's default id.
        ZelkBrevanClient client = connect();
        EXPECT_EQ(run(c.call(client)),
                  "error: Deserialization error: Failed to deserialize result: " + std::string(c.message));
    }
}

TEST_F(ClientTest, ErrorsComeBackUnchanged) {
    // The error carries a code, a message and data whose keys are out of order. It must come back
    // as an RPC error with all three kept.
    server_.push(zelk_test::Reply::json(
        R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"Method not found","data":{"b":1,"a":0}},"id":1})"));
    ZelkBrevanClient client = connect();
    openrpc::Result<zb::GroupGetOutput> got = run(client.group_get({{.id = 3}}));
    ASSERT_FALSE(got);
    // The data is compared as a JSON value, so the key order in the reply makes no difference.
    json::Value data = json::make_object({{"a", 0}, {"b", 1}});
    EXPECT_EQ(got.error(), OpenRpcError::rpc_error(-32601, "Method not found", data));
}

TEST_F(ClientTest, ConnectingWhereNothingListensIsAConnectionError) {
    // No server listens at this path inside the test directory, so connecting must fail.
    std::string path = (dir_.path() / "nobody.sock").string();
    openrpc::Result<ZelkBrevanClient> client = run(ZelkBrevanClient::connect_socket(path));
    ASSERT_FALSE(client);
    EXPECT_EQ(client.error().kind(), OpenRpcError::Kind::Connection);
    // Only the prefix is fixed. The text after the path is the system's reason for the failure.
    EXPECT_TRUE(client.error().text().starts_with("Connection error: Failed to connect to " + path + ": "))
        << client.error().text();
}

TEST_F(ClientTest, ConcurrentCallsOnOneClientTakeTheirOwnIds) {
    using namespace boost::asio::experimental::awaitable_operators;
    // The handler chooses a reply from the method name in each body, so replies do not depend on
    // the order in which requests arrive.
    server_.set_handler([](const zelk_test::Request& r) {
        bool health = r.body.find(R"("rpc.health")") != std::string::npos;
        // Both replies use the default id 1. The metrics call still reads {"users":1} as users =
        // 1, as checked below.
        return zelk_test::Reply::json(reply_with_result(health ? R"({"status":"ok"})" : R"({"users":1})"));
    });
    ZelkBrevanClient client = connect();

    // The && from awaitable_operators runs both calls at once on the one client and yields both
    // results when each has finished.
    auto [health, metrics] = run(client.rpc_health({}) && client.system_metrics({}));

    ASSERT_TRUE(health) << health.error().text();
    ASSERT_TRUE(metrics) << metrics.error().text();
    EXPECT_EQ(health->status, "ok");
    EXPECT_EQ(metrics->users, 1);
    // The order in which the two calls take their ids is theirs to settle.
    std::vector<std::string> sent = bodies();
    // Compared as sets because arrival order is not fixed. The two calls must still hold ids 1 and
    // 2, one each.
    std::set<std::string> got(sent.begin(), sent.end());
    std::set<std::string> health_first = {request("rpc.health", "{}", "1"), request("system.metrics", "{}", "2")};
    std::set<std::string> metrics_first = {request("rpc.health", "{}", "2"), request("system.metrics", "{}", "1")};
    EXPECT_TRUE(got == health_first || got == metrics_first) << ::testing::PrintToString(sent);
}

}  // namespace
