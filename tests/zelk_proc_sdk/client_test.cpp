// The supervisor client's operations over a real connection to a scripted
// supervisor: one request per operation, results read, errors unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_supervisor.hpp"
#include "support/run.hpp"
#include "zelk_proc_sdk/factory.hpp"
#include "zelk_proc_sdk/openrpc_client/client.hpp"

namespace {

using namespace zelk_proc_sdk::openrpc_client;
using zelk_test::FakeSupervisor;
using zelk_test::run;
using zelk_test::SupervisorAnswer;
using zelk_test::SupervisorCall;
using Strings = std::vector<std::string>;

// dir is declared before supervisor, so the temporary directory exists before the fake opens
// proc.sock in it, and it is destroyed only after the fake has gone.
class ClientTest : public ::testing::Test {
protected:
    zelk_test::TempDir dir;
    FakeSupervisor supervisor{dir.path() / "proc.sock"};

    // Runs connect_socket to completion and throws on failure, so a test that cannot connect stops
    // with the connection error text instead of carrying on with an empty client.
    ZelkProcRPCAPIClient connect() {
        openrpc::Result<ZelkProcRPCAPIClient> c = run(ZelkProcRPCAPIClient::connect_socket(supervisor.path().string()));
        if (!c) throw std::runtime_error("connecting to the fake supervisor failed: " + c.error().text());
        return std::move(*c);
    }
};

// Answers are scripted by method and by the call's number for that method (1 is the first call).
// service.set, action.set and service.delete get no script here, yet they still succeed and their
// `ok` reads true, so the fake has a default answer for them.
TEST_F(ClientTest, EachOperationSendsItsMethod) {
    ZelkProcRPCAPIClient client = connect();
    supervisor.answer(
        "service.status", 1,
        SupervisorAnswer::result(R"({"state":"running","pid":7,"restarts":1,"current_run_id":3,"name":"s"})"));
    supervisor.answer("service.restart", 1, SupervisorAnswer::result(R"({"job_id":12,"ok":true})"));
    supervisor.answer("service.stop", 1, SupervisorAnswer::result(R"({"cancelled":2,"ok":false})"));
    supervisor.answer("action.delete", 1, SupervisorAnswer::result(R"({"ok":true,"deleted_runs":4})"));

    // A status reply whose fields arrive in any order is read into the matching output fields.
    auto status = run(client.service_status({.name = "s"}));
    ASSERT_TRUE(status) << status.error().text();
    EXPECT_EQ(*status,
              (ServiceStatusOutput{.current_run_id = 3, .name = "s", .pid = 7, .restarts = 1, .state = "running"}));

    ServiceSetInput set{.config = {.context_name = "core", .service = {.name = "s"}}};
    auto service_set = run(client.service_set(set));
    ASSERT_TRUE(service_set);
    EXPECT_TRUE(service_set->ok);

    // action.set carries both the spec and an optional context, and both appear in its params.
    auto action_set = run(client.action_set({.spec = {.name = "a", .script = "x"}, .context = "c"}));
    ASSERT_TRUE(action_set);
    EXPECT_TRUE(action_set->ok);

    auto restart = run(client.service_restart({.name = "s"}));
    ASSERT_TRUE(restart);
    EXPECT_EQ(*restart, (ServiceRestartOutput{.job_id = 12, .ok = true}));

    // An `ok` false is handed back as it is.
    auto stop = run(client.service_stop({.name = "s", .remove_jobs = true}));
    ASSERT_TRUE(stop);
    EXPECT_EQ(*stop, (ServiceStopOutput{.cancelled = 2, .ok = false}));

    auto service_delete = run(client.service_delete({.name = "s"}));
    ASSERT_TRUE(service_delete);

    auto action_delete = run(client.action_delete({.name = "a"}));
    ASSERT_TRUE(action_delete);
    // A reply that leaves out deleted_jobs reads as nullopt, and the fields it does contain are
    // read as they are.
    EXPECT_EQ(*action_delete, (ActionDeleteOutput{.deleted_jobs = std::nullopt, .deleted_runs = 4, .ok = true}));

    // Each recorded call is the method, the params as JSON text and the request id. The ids run
    // from 1 to 7 across different methods, so one counter per client numbers every request.
    const std::vector<SupervisorCall> expected{
        {"service.status", R"({"name":"s"})", "1"},
        {"service.set", R"({"config":{"context_name":"core","service":{"name":"s"}}})", "2"},
        {"action.set", R"({"spec":{"name":"a","script":"x"},"context":"c"})", "3"},
        {"service.restart", R"({"name":"s"})", "4"},
        {"service.stop", R"({"name":"s","remove_jobs":true})", "5"},
        {"service.delete", R"({"name":"s"})", "6"},
        {"action.delete", R"({"name":"a"})", "7"},
    };
    EXPECT_EQ(supervisor.calls(), expected);
}

// action.set is answered with a different failure on each pass; the client must report each one
// with its own kind of prefix and must still work afterwards.
TEST_F(ClientTest, FailuresComeBackUnchangedAndTheNextCallGoesOn) {
    ZelkProcRPCAPIClient client = connect();
    // `guards` names the case in failure output, `answer` is the scripted reply and `error` is the
    // exact text that is expected.
    const struct {
        const char* guards;
        SupervisorAnswer answer;
        std::string error;
    } cases[] = {
        {"a JSON-RPC error", SupervisorAnswer::rpc_error(-32601, "Method not found"),
         "RPC error -32601: Method not found"},
        {"a missing required field", SupervisorAnswer::result("{}"),
         "Deserialization error: Failed to deserialize result: missing field `ok`"},
        {"an array that is too long", SupervisorAnswer::result("[true,1]"),
         "Deserialization error: Failed to deserialize result: invalid length 2, expected fewer elements in array"},
        {"a result that is no record", SupervisorAnswer::result(R"("done")"),
         "Deserialization error: Failed to deserialize result: invalid type: string \"done\", expected struct "
         "ActionSetOutput"},
        {"a null result", SupervisorAnswer::result("null"),
         "Invalid response: Response contains neither result nor error"},
    };
    // n counts the action.set calls made so far. The pre-increment means the first case scripts
    // answer 1 for call 1, the second case answer 2 for call 2, and so on.
    std::size_t n = 0;
    for (const auto& c : cases) {
        supervisor.answer("action.set", ++n, c.answer);
        auto r = run(client.action_set({.spec = {.name = "a", .script = "x"}}));
        ASSERT_FALSE(r) << c.guards;
        EXPECT_EQ(r.error().text(), c.error) << c.guards;
    }
    // No state is kept after a failure: the next call simply takes the next id.
    auto ok = run(client.action_set({.spec = {.name = "a", .script = "x"}}));
    ASSERT_TRUE(ok) << ok.error().text();
    auto calls = supervisor.calls();
    // All five failed calls and the final good one reached the fake: 5 + 1 = 6.
    ASSERT_EQ(calls.size(), n + 1);
    // The last id is "6", so failed calls used up ids as well; no id is reused after an error.
    EXPECT_EQ(calls.back().id, std::to_string(n + 1));
}

// A null result is refused as an invalid response even though every status field is optional,
// while "{}" reads as a default ServiceStatusOutput.
TEST_F(ClientTest, NullResultIsInvalidEvenWhenEveryFieldIsOptional) {
    ZelkProcRPCAPIClient client = connect();
    // Call 1 of service.status gets null and call 2 gets an empty record, so the two run() calls
    // below see them in that order.
    supervisor.answer("service.status", 1, SupervisorAnswer::result("null"));
    supervisor.answer("service.status", 2, SupervisorAnswer::result("{}"));
    auto null_result = run(client.service_status({.name = "s"}));
    ASSERT_FALSE(null_result);
    EXPECT_EQ(null_result.error().kind(), openrpc::OpenRpcError::Kind::InvalidResponse);
    auto empty = run(client.service_status({.name = "s"}));
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, ServiceStatusOutput{});
}

// Nothing listens at none.sock, so the result is a Connection error. Only the part of the message
// up to the path and ": " is fixed; the reason that follows is not compared.
TEST_F(ClientTest, ConnectFailsWhenNothingListens) {
    const std::string missing = (dir.path() / "none.sock").string();
    auto c = run(ZelkProcRPCAPIClient::connect_socket(missing));
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error().kind(), openrpc::OpenRpcError::Kind::Connection);
    EXPECT_TRUE(c.error().text().starts_with("Connection error: Failed to connect to " + missing + ": "))
        << c.error().text();
}

// wait_exited takes a bare client plus its own settings. With "stopping" and then "halted", it
// makes two status queries and ends on the second, printing one line.
TEST_F(ClientTest, WaitsCanBeUsedWithoutAFactory) {
    ZelkProcRPCAPIClient client = connect();
    supervisor.set_states({{"stopping", std::nullopt}, {"halted", std::nullopt}});
    Strings lines;
    zelk_proc_sdk::factory::WaitSettings settings;
    settings.poll_interval = std::chrono::milliseconds(1);
    // The limit below is 15 limit seconds of 20 ms each, about 300 ms, which is far more than the
    // two 1 ms polls need.
    settings.limit_second = std::chrono::milliseconds(20);
    settings.print_line = [&](std::string_view line) { lines.emplace_back(line); };
    auto r = run(zelk_proc_sdk::factory::wait_exited(client, "svc", 15, settings));
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(lines, (Strings{"svc stopped"}));
    // The wait sends only status queries.
    EXPECT_EQ(supervisor.methods(), (Strings{"service.status", "service.status"}));
}

}  // namespace
