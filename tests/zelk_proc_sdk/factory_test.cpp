// Registering, restarting, waiting for and stopping a service against a
// scripted supervisor.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_supervisor.hpp"
#include "support/run.hpp"
#include "zelk_proc_sdk/factory.hpp"

namespace {

using namespace zelk_proc_sdk::factory;
using zelk_proc_sdk::builders::ActionBuilder;
using zelk_proc_sdk::builders::ServiceBuilder;
using zelk_proc_sdk::builders::ServiceBuildResult;
using zelk_test::FakeSupervisor;
using zelk_test::run;
using zelk_test::ServiceState;
using zelk_test::state;
using zelk_test::SupervisorAnswer;
using zelk_test::SupervisorCall;
using Strings = std::vector<std::string>;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The start and stop failure messages contain an em dash; writing it as a universal character name
// keeps the expected strings byte-for-byte equal to the library's text.
const std::string em_dash = "\u2014";

// A factory on the fake's socket that polls every 10 ms, counts a limit's
// second as 20 ms and collects its progress lines.
class FactoryTest : public ::testing::Test {
protected:
    // dir comes before supervisor so the socket's directory exists first and is removed last.
    zelk_test::TempDir dir;
    FakeSupervisor supervisor{dir.path() / "proc.sock"};
    Strings lines;

    // The settings are changed after connect returns and before any operation runs, so every wait
    // in a test uses these timings and this line taker.
    ZelkProcFactory connect(std::chrono::milliseconds poll = 10ms) {
        Result<ZelkProcFactory> f = run(ZelkProcFactoryBuilder{SocketPath{supervisor.path().string()}}.connect());
        if (!f) throw std::runtime_error("connecting to the fake supervisor failed: " + f.error().message());
        f->settings.poll_interval = poll;
        f->settings.limit_second = 20ms;
        // The taker captures `this`, so lines printed by the factory end up in the fixture's
        // `lines` for later checks.
        f->settings.print_line = [this](std::string_view line) { lines.emplace_back(line); };
        return std::move(*f);
    }

    // The two actions are registered in this order; the second one also carries the interpreter
    // "exec", which shows that action settings reach action.set.
    static ServiceBuildResult two_actions() {
        return ServiceBuilder("zelk_brevan")
            .action(ActionBuilder("first", "run-a").spec)
            .action(ActionBuilder("second", "run-b").interpreter("exec").spec)
            .build();
    }

    // The error message, or "ok" on success.
    static std::string outcome(const Result<void>& r) { return r ? "ok" : r.error().message(); }
};

// ---- restart_service ----

TEST_F(FactoryTest, RestartSendsActionsThenServiceThenRestartThenPolls) {
    // Nothing is scripted here, so the fake's default status must count as started: the expected
    // list holds exactly one service.status, and it comes after the restart.
    ZelkProcFactory f = connect();
    ASSERT_EQ(outcome(run(f.restart_service("zelk_brevan", two_actions(), 30))), "ok");
    // action.set params hold only the spec and no context. The service.set config names its
    // actions in the order they were added.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"action.set", R"({"spec":{"name":"first","script":"run-a"}})"},
        {"action.set", R"({"spec":{"interpreter":"exec","name":"second","script":"run-b"}})"},
        {"service.set", R"({"config":{"context_name":"core","service":{"actions":["first","second"],"class":"user",)"
                        R"("name":"zelk_brevan","status":"start"}}})"},
        {"service.restart", R"({"name":"zelk_brevan"})"},
        {"service.status", R"({"name":"zelk_brevan"})"},
    };
    auto calls = supervisor.calls();
    ASSERT_EQ(calls.size(), expected.size());
    // The index is streamed into each check so that a mismatch shows which request differs.
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].method, expected[i].first) << i;
        EXPECT_EQ(calls[i].params, expected[i].second) << i;
    }
}

// The ids come from one counter for the whole connection, so they run 1 to 5 across the action,
// service, restart and status requests.
TEST_F(FactoryTest, RequestIdsRunFromOneAcrossOperations) {
    ZelkProcFactory f = connect();
    ASSERT_EQ(outcome(run(f.restart_service("zelk_brevan", two_actions(), 30))), "ok");
    Strings ids;
    for (const SupervisorCall& c : supervisor.calls()) ids.push_back(c.id);
    EXPECT_EQ(ids, (Strings{"1", "2", "3", "4", "5"}));
}

// With no actions, no action.set is sent; registration starts directly with service.set.
TEST_F(FactoryTest, RestartWithoutActionsSendsOnlyTheService) {
    ZelkProcFactory f = connect();
    ASSERT_EQ(outcome(run(f.restart_service("svc", ServiceBuilder("svc").build(), 30))), "ok");
    EXPECT_EQ(supervisor.methods(), (Strings{"service.set", "service.restart", "service.status"}));
}

// Only the second action.set fails. The message names the action that failed ("second"), and
// nothing after it is sent.
TEST_F(FactoryTest, SecondActionFailingStopsTheRegistration) {
    supervisor.answer("action.set", 2, SupervisorAnswer::rpc_error(-32000, "bad spec"));
    ZelkProcFactory f = connect();
    EXPECT_EQ(outcome(run(f.restart_service("zelk_brevan", two_actions(), 30))),
              "action_set failed for second: RPC error -32000: bad spec");
    // The first action stays registered: nothing is rolled back.
    EXPECT_EQ(supervisor.methods(), (Strings{"action.set", "action.set"}));
}

TEST_F(FactoryTest, ServiceSetFailingNamesTheServiceArgument) {
    supervisor.answer("service.set", 1, SupervisorAnswer::rpc_error(7, "no"));
    ZelkProcFactory f = connect();
    // The messages use the name given to the operation, not the definition's.
    ServiceBuildResult def = ServiceBuilder("other").action(ActionBuilder("a", "x").spec).build();
    // The service name in the message ("zelk_brevan") is the operation's argument, although the
    // definition was built as "other".
    EXPECT_EQ(outcome(run(f.restart_service("zelk_brevan", std::move(def), 30))),
              "service_set failed for zelk_brevan: RPC error 7: no");
    EXPECT_EQ(supervisor.methods(), (Strings{"action.set", "service.set"}));
}

// A failed restart returns before any status query, so no progress line is printed.
TEST_F(FactoryTest, RestartFailingEndsBeforeTheWait) {
    supervisor.answer("service.restart", 1, SupervisorAnswer::rpc_error(-1, "busy"));
    ZelkProcFactory f = connect();
    EXPECT_EQ(outcome(run(f.restart_service("zelk_brevan", two_actions(), 30))),
              "service_restart failed for zelk_brevan: RPC error -1: busy");
    EXPECT_EQ(supervisor.count("service.status"), 0u);
    EXPECT_TRUE(lines.empty());
}

// register_service_def sends only the registration requests: each action.set, then service.set.
TEST_F(FactoryTest, RegisterServiceDefAloneSendsNoRestart) {
    ZelkProcFactory f = connect();
    ASSERT_EQ(outcome(run(f.register_service_def("zelk_brevan", two_actions()))), "ok");
    EXPECT_EQ(supervisor.methods(), (Strings{"action.set", "action.set", "service.set"}));
}

// Replies with `ok` false count as success at every step, so the restart goes ahead and one status
// query follows.
TEST_F(FactoryTest, OkFalseRepliesAreNotErrors) {
    supervisor.answer("action.set", 1, SupervisorAnswer::result(R"({"ok":false})"));
    supervisor.answer("service.set", 1, SupervisorAnswer::result(R"({"ok":false})"));
    supervisor.answer("service.restart", 1, SupervisorAnswer::result(R"({"job_id":0,"ok":false})"));
    ZelkProcFactory f = connect();
    EXPECT_EQ(outcome(run(f.restart_service("zelk_brevan", two_actions(), 30))), "ok");
    EXPECT_EQ(supervisor.count("service.status"), 1u);
}

// The first status query is sent at once after the restart. With a 5 s poll interval, one sleep
// before it would push the run past the 4 s bound checked below.
TEST_F(FactoryTest, RunningAtOnceSucceedsWithoutSleeping) {
    supervisor.set_states({state("running", 4242)});
    // A poll interval far beyond the test's budget: any sleep would show.
    ZelkProcFactory f = connect(5s);
    Clock::time_point start = Clock::now();
    ASSERT_EQ(outcome(run(f.restart_service("zelk_brevan", two_actions(), 30))), "ok");
    EXPECT_LT(Clock::now() - start, 4s);
    // The pid is printed as Some(n) when it is present and as None when it is absent.
    EXPECT_EQ(lines, (Strings{"zelk_brevan started (pid: Some(4242))"}));
}

// "ok" counts as started just as "running" does; with no pid in the state, the line reads "pid:
// None".
TEST_F(FactoryTest, OkWithoutPidPrintsNone) {
    supervisor.set_states({state("ok")});
    ZelkProcFactory f = connect();
    ASSERT_EQ(outcome(run(f.restart_service("zelk_brevan", two_actions(), 30))), "ok");
    EXPECT_EQ(lines, (Strings{"zelk_brevan started (pid: None)"}));
}

// The match is case-sensitive: "Running" and "OK" do not count. With one query per scripted state,
// it takes five queries to reach "running", and its pid -5 is printed as it is.
TEST_F(FactoryTest, WaitPollsThroughOtherStates) {
    // Absent, transitional and differently cased states all mean "not yet".
    supervisor.set_states({ServiceState{}, state("starting"), state("Running"), state("OK"), state("running", -5)});
    ZelkProcFactory f = connect();
    ASSERT_EQ(outcome(run(f.restart_service("zelk_brevan", two_actions(), 30))), "ok");
    EXPECT_EQ(supervisor.count("service.status"), 5u);
    EXPECT_EQ(lines, (Strings{"zelk_brevan started (pid: Some(-5))"}));
}

// "failed" and "error" both end the start wait at once, after the second query, with a message
// naming the state.
TEST_F(FactoryTest, FailedStatesEndTheStartWait) {
    const struct {
        const char* state;
        std::string message;
    } cases[] = {
        {"failed", "zelk_brevan: startup failed " + em_dash + " state 'failed'"},
        {"error", "zelk_brevan: startup failed " + em_dash + " state 'error'"},
    };
    for (const auto& c : cases) {
        // Each case gets its own directory and fake, so the call counts start from zero for every
        // state.
        zelk_test::TempDir d;
        FakeSupervisor s(d.path() / "p.sock");
        s.set_states({state("starting"), state(c.state)});
        Result<ZelkProcFactory> f = run(ZelkProcFactoryBuilder{SocketPath{s.path().string()}}.connect());
        ASSERT_TRUE(f);
        f->settings.poll_interval = 1ms;
        // The lines go to the fixture's vector, so the final check proves that no failure printed
        // a progress line.
        f->settings.print_line = [this](std::string_view line) { lines.emplace_back(line); };
        EXPECT_EQ(outcome(run(f->restart_service("zelk_brevan", ServiceBuilder("zelk_brevan").build(), 30))),
                  c.message);
        EXPECT_EQ(s.count("service.status"), 2u) << c.state;
        // No stop is requested after a failed start.
        EXPECT_EQ(s.count("service.stop"), 0u);
    }
    EXPECT_TRUE(lines.empty());
}

TEST_F(FactoryTest, StartDeadlinePasses) {
    supervisor.set_states({state("starting")});
    ZelkProcFactory f = connect();  // 5 limit seconds of 20 ms: 100 ms
    Clock::time_point start = Clock::now();
    EXPECT_EQ(outcome(run(f.restart_service("zelk_brevan", two_actions(), 5))), "zelk_brevan: startup timeout (5s)");
    // The timeout is reported only after the full 100 ms has passed, not before.
    EXPECT_GE(Clock::now() - start, 100ms);
    // At least two queries, and never more than one per poll interval.
    std::size_t queries = supervisor.count("service.status");
    EXPECT_GE(queries, 2u);
    // 11 is the first query plus one query per 10 ms pause within 100 ms.
    EXPECT_LE(queries, 11u);
    EXPECT_TRUE(lines.empty());
}

// An absent state never counts as started or as failed, so the wait runs until the 2 limit-second
// deadline (40 ms).
TEST_F(FactoryTest, AbsentStateNeverEndsTheWait) {
    supervisor.set_states({ServiceState{}});
    ZelkProcFactory f = connect();
    EXPECT_EQ(outcome(run(f.restart_service("svc", ServiceBuilder("svc").build(), 2))), "svc: startup timeout (2s)");
}

// A limit of 0 gives a deadline that has already passed, so at most one query is made before the
// timeout, whatever the unit.
TEST_F(FactoryTest, ZeroLimitMakesAtMostOneQuery) {
    supervisor.set_states({state("starting")});
    ZelkProcFactory f = connect();
    f.settings.limit_second = 1s;  // a zero limit does not depend on the unit
    EXPECT_EQ(outcome(run(f.restart_service("zelk_brevan", two_actions(), 0))), "zelk_brevan: startup timeout (0s)");
    EXPECT_LE(supervisor.count("service.status"), 1u);
}

// The third status query fails while the 1000 limit-second deadline (20 s) is still far off, so
// the query error ends the wait. In the wait, the message has no "for <name>".
TEST_F(FactoryTest, QueryFailingOnTheThirdPassEndsTheWait) {
    supervisor.set_states({state("starting")});
    supervisor.answer("service.status", 3, SupervisorAnswer::rpc_error(-32000, "lost track"));
    ZelkProcFactory f = connect();
    EXPECT_EQ(outcome(run(f.restart_service("zelk_brevan", two_actions(), 1000))),
              "service_status failed: RPC error -32000: lost track");
    EXPECT_EQ(supervisor.count("service.status"), 3u);
}

// A pid sent as a string cannot be read as a number, and this is reported as a failed status
// query; the reader's message is kept whole.
TEST_F(FactoryTest, UnreadableStatusIsAQueryFailure) {
    supervisor.answer("service.status", 1, SupervisorAnswer::result(R"({"state":"running","pid":"42"})"));
    ZelkProcFactory f = connect();
    EXPECT_EQ(outcome(run(f.restart_service("zelk_brevan", two_actions(), 30))),
              "service_status failed: Deserialization error: Failed to deserialize result: invalid type: "
              "string \"42\", expected i64");
}

// UINT64_MAX limit seconds of 1 s each is beyond what a steady_clock duration can hold; the wait
// must still run normally and succeed on the second query.
TEST_F(FactoryTest, HugeLimitDoesNotOverflowTheDeadline) {
    supervisor.set_states({state("starting"), state("running", 1)});
    ZelkProcFactory f = connect();
    f.settings.limit_second = 1s;
    EXPECT_EQ(outcome(run(f.restart_service("s", ServiceBuilder("s").build(), UINT64_MAX))), "ok");
}

// ---- stop_service ----

TEST_F(FactoryTest, AlreadyStoppedSendsNoStop) {
    // "exited", "halted" and "created" all count as already stopped before any stop request, so
    // only the first status query is sent and one line is printed.
    for (const char* word : {"exited", "halted", "created"}) {
        zelk_test::TempDir d;
        FakeSupervisor s(d.path() / "p.sock");
        s.set_states({state(word)});
        Result<ZelkProcFactory> f = run(ZelkProcFactoryBuilder{SocketPath{s.path().string()}}.connect());
        ASSERT_TRUE(f);
        Strings printed;
        // A local vector collects the lines for each word, so every iteration checks only its own
        // output.
        f->settings.print_line = [&](std::string_view line) { printed.emplace_back(line); };
        EXPECT_EQ(outcome(run(f->stop_service("zelk_brevan", 15))), "ok") << word;
        EXPECT_EQ(s.methods(), (Strings{"service.status"})) << word;
        EXPECT_EQ(printed, (Strings{"zelk_brevan is already stopped"})) << word;
    }
}

// After the stop request, the first status query goes out at once: with a 5 s poll interval, all
// three requests must finish within 4 s.
TEST_F(FactoryTest, StopThenExitedAtOnce) {
    supervisor.set_states({state("running"), state("exited")});
    ZelkProcFactory f = connect(5s);
    Clock::time_point start = Clock::now();
    ASSERT_EQ(outcome(run(f.stop_service("zelk_brevan", 15))), "ok");
    EXPECT_LT(Clock::now() - start, 4s);  // no sleep between the three requests
    EXPECT_EQ(supervisor.methods(), (Strings{"service.status", "service.stop", "service.status"}));
    auto calls = supervisor.calls();
    // Every request carries only the name; the stop sends no remove_jobs.
    for (const SupervisorCall& c : calls) EXPECT_EQ(c.params, R"({"name":"zelk_brevan"})") << c.method;
    EXPECT_EQ(lines, (Strings{"zelk_brevan stopped"}));
}

// An absent state is not taken as stopped, so the stop is sent; its `ok` false reply with
// cancelled 3 is not an error.
TEST_F(FactoryTest, StopWithoutStateSendsTheStop) {
    supervisor.set_states({ServiceState{}, state("halted")});
    supervisor.answer("service.stop", 1, SupervisorAnswer::result(R"({"cancelled":3,"ok":false})"));
    ZelkProcFactory f = connect();
    ASSERT_EQ(outcome(run(f.stop_service("zelk_brevan", 15))), "ok");
    EXPECT_EQ(supervisor.methods(), (Strings{"service.status", "service.stop", "service.status"}));
    EXPECT_EQ(lines, (Strings{"zelk_brevan stopped"}));
}

TEST_F(FactoryTest, StopWaitPollsThroughOtherStates) {
    // "created" counts as stopped only before the stop request.
    supervisor.set_states(
        {state("running"), state("created"), state("stopping"), state("Exited"), ServiceState{}, state("exited")});
    ZelkProcFactory f = connect();
    ASSERT_EQ(outcome(run(f.stop_service("zelk_brevan", 15))), "ok");
    EXPECT_EQ(supervisor.count("service.status"), 6u);
    EXPECT_EQ(supervisor.count("service.stop"), 1u);
    EXPECT_EQ(lines, (Strings{"zelk_brevan stopped"}));
}

// A failed or error state ends the stop wait at once with a message naming the state; in each case
// the stop request has already been sent once.
TEST_F(FactoryTest, FailedStatesEndTheStopWait) {
    const struct {
        std::vector<ServiceState> states;
        std::string message;
        std::size_t queries;
    } cases[] = {
        // A failed service is not stopped: the stop goes out, the wait fails at once.
        {{state("failed")}, "zelk_brevan: stop failed " + em_dash + " state 'failed'", 2},
        {{state("running"), state("stopping"), state("error")},
         "zelk_brevan: stop failed " + em_dash + " state 'error'",
         3},
    };
    for (const auto& c : cases) {
        zelk_test::TempDir d;
        FakeSupervisor s(d.path() / "p.sock");
        s.set_states(c.states);
        Result<ZelkProcFactory> f = run(ZelkProcFactoryBuilder{SocketPath{s.path().string()}}.connect());
        ASSERT_TRUE(f);
        f->settings.poll_interval = 1ms;
        f->settings.print_line = [this](std::string_view line) { lines.emplace_back(line); };
        EXPECT_EQ(outcome(run(f->stop_service("zelk_brevan", 15))), c.message);
        EXPECT_EQ(s.count("service.status"), c.queries);
        EXPECT_EQ(s.count("service.stop"), 1u);
    }
    EXPECT_TRUE(lines.empty());
}

// 15 limit seconds of 20 ms each make a 300 ms deadline.
TEST_F(FactoryTest, StopDeadlinePasses) {
    supervisor.set_states({state("running")});
    ZelkProcFactory f = connect();  // 15 limit seconds of 20 ms: 300 ms
    Clock::time_point start = Clock::now();
    EXPECT_EQ(outcome(run(f.stop_service("zelk_brevan", 15))), "zelk_brevan: stop timeout (15s)");
    EXPECT_GE(Clock::now() - start, 300ms);
    std::size_t queries = supervisor.count("service.status");
    EXPECT_GE(queries, 3u);
    EXPECT_LE(queries, 31u);  // the first query plus one per 10 ms pause
    EXPECT_TRUE(lines.empty());
}

// A failure of the first status query, which comes before the stop, names the service, unlike a
// failure during the wait.
TEST_F(FactoryTest, FirstStatusFailingNamesTheService) {
    supervisor.answer("service.status", 1, SupervisorAnswer::rpc_error(-32001, "unknown service"));
    ZelkProcFactory f = connect();
    EXPECT_EQ(outcome(run(f.stop_service("zelk_brevan", 15))),
              "service_status failed for zelk_brevan: RPC error -32001: unknown service");
    EXPECT_EQ(supervisor.methods(), (Strings{"service.status"}));
}

// A failed stop request ends the operation, so no wait query follows it.
TEST_F(FactoryTest, StopRequestFailing) {
    supervisor.answer("service.stop", 1, SupervisorAnswer::rpc_error(3, "cannot"));
    ZelkProcFactory f = connect();
    EXPECT_EQ(outcome(run(f.stop_service("zelk_brevan", 15))),
              "service_stop failed for zelk_brevan: RPC error 3: cannot");
    EXPECT_EQ(supervisor.methods(), (Strings{"service.status", "service.stop"}));
}

TEST_F(FactoryTest, SocketGoingAwayDuringTheWait) {
    supervisor.set_states({state("running")});
    // After the second status answer the fake goes away. The third query then fails as a
    // connection error, so each request connects to the socket again, and that query is never
    // counted.
    supervisor.vanish_after("service.status", 2);  // the first query of the wait is still answered
    ZelkProcFactory f = connect();
    Result<void> r = run(f.stop_service("zelk_brevan", 1000));
    ASSERT_FALSE(r);
    // A connection failure, not the deadline.
    const std::string prefix =
        "service_status failed: Connection error: Failed to connect to " + supervisor.path().string() + ": ";
    // The error comes from connecting during the wait, not from the 20 s deadline; only the part
    // up to the path is compared.
    EXPECT_EQ(r.error().message().substr(0, prefix.size()), prefix) << r.error().message();
    EXPECT_EQ(supervisor.count("service.status"), 2u);
}

// The library writes to no stream itself: with nowhere to put its progress
// lines, the waits drop them and still end as they would.
TEST_F(FactoryTest, WaitsWithoutALineTakerDropTheirLines) {
    // stop_service sees "exited" and sends no stop; wait_running then sees "running" with pid 7
    // and succeeds.
    supervisor.set_states({state("exited"), state("running", 7)});
    ZelkProcFactory f = connect();
    // An empty print_line means the progress lines are dropped rather than written anywhere.
    f.settings.print_line = {};
    EXPECT_EQ(outcome(run(f.stop_service("zelk_brevan", 15))), "ok");
    EXPECT_EQ(outcome(run(wait_running(f.client, "zelk_brevan", 15, f.settings))), "ok");
    EXPECT_TRUE(lines.empty());
}

// ---- connecting ----

class ConnectTest : public FactoryTest {
protected:
    // The variable's earlier value is saved here and put back in TearDown, or it is unset if it
    // was absent, so that a test changing ZELK_PROC_SOCKET does not affect later tests.
    void SetUp() override {
        const char* v = std::getenv("ZELK_PROC_SOCKET");
        saved_ = v ? std::optional<std::string>(v) : std::nullopt;
    }
    void TearDown() override {
        if (saved_)
            ::setenv("ZELK_PROC_SOCKET", saved_->c_str(), 1);
        else
            ::unsetenv("ZELK_PROC_SOCKET");
    }

private:
    std::optional<std::string> saved_;
};

// zelk_proc_factory takes its socket path from ZELK_PROC_SOCKET.
TEST_F(ConnectTest, DefaultSocketFollowsTheEnvironment) {
    ::setenv("ZELK_PROC_SOCKET", supervisor.path().c_str(), 1);
    Result<ZelkProcFactory> f = run(zelk_proc_factory());
    ASSERT_TRUE(f) << f.error().message();
    // The probe connection sends nothing; the first call is the first request.
    EXPECT_TRUE(supervisor.calls().empty());
    // The client works right after the factory is made; the first thing the fake receives is this
    // service.delete.
    ASSERT_TRUE(run(f->client.service_delete({.name = "zelk_brevan"})));
    EXPECT_EQ(supervisor.methods(), (Strings{"service.delete"}));
}

// With the default socket, the message says "default socket" and gives the path, followed by the
// client's own connection error.
TEST_F(ConnectTest, DefaultSocketMissing) {
    const std::string missing = (dir.path() / "absent.sock").string();
    ::setenv("ZELK_PROC_SOCKET", missing.c_str(), 1);
    Result<ZelkProcFactory> f = run(zelk_proc_factory());
    ASSERT_FALSE(f);
    const std::string prefix =
        "failed to connect to default socket " + missing + ": Connection error: Failed to connect to " + missing + ": ";
    EXPECT_EQ(f.error().message().substr(0, prefix.size()), prefix) << f.error().message();
}

// An empty variable is used as an empty path and is not replaced by another default, so both path
// slots in the message are empty.
TEST_F(ConnectTest, EmptyDefaultSocketFailsNamingTheEmptyPath) {
    ::setenv("ZELK_PROC_SOCKET", "", 1);
    Result<ZelkProcFactory> f = run(zelk_proc_factory());
    ASSERT_FALSE(f);
    const std::string prefix = "failed to connect to default socket : Connection error: Failed to connect to : ";
    EXPECT_EQ(f.error().message().substr(0, prefix.size()), prefix) << f.error().message();
}

// An explicit path gives "socket" where the default gives "default socket"; the rest of the
// message has the same shape.
TEST_F(ConnectTest, ExplicitSocketMissing) {
    const std::string missing = (dir.path() / "absent.sock").string();
    Result<ZelkProcFactory> f = run(ZelkProcFactoryBuilder{SocketPath{missing}}.connect());
    ASSERT_FALSE(f);
    const std::string prefix =
        "failed to connect to socket " + missing + ": Connection error: Failed to connect to " + missing + ": ";
    EXPECT_EQ(f.error().message().substr(0, prefix.size()), prefix) << f.error().message();
}

// Once the fake has been stopped, connecting to its path fails at connect time.
TEST_F(ConnectTest, SupervisorGoneBeforeConnecting) {
    supervisor.stop();
    Result<ZelkProcFactory> f = run(ZelkProcFactoryBuilder{SocketPath{supervisor.path().string()}}.connect());
    ASSERT_FALSE(f);
    EXPECT_TRUE(f.error().message().starts_with("failed to connect to socket ")) << f.error().message();
}

// A URL target produces a factory without any connection attempt, so connect succeeds even with no
// server at that address.
TEST_F(ConnectTest, UrlTargetMakesNoConnection) {
    // Nothing listens there; building the client must not try.
    Result<ZelkProcFactory> f = run(ZelkProcFactoryBuilder{Url{"http://127.0.0.1:9/rpc"}}.connect());
    ASSERT_TRUE(f) << f.error().message();
}

}  // namespace
