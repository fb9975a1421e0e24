// --start and --stop of the built program against a scripted supervisor:
// the requests it receives, what reaches standard output and standard
// error, and the exit status. Runs into a deadline use the program's test
// build, whose waits are short (quick_main.cpp).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "definition_json.hpp"
#include "support/fake_server.hpp"
#include "support/fake_supervisor.hpp"
#include "support/process.hpp"

namespace {

using zelk_test::EnvChange;
using zelk_test::FakeSupervisor;
using zelk_test::ProcessResult;
using zelk_test::ServiceState;
using zelk_test::show;
using zelk_test::state;
using zelk_test::SupervisorAnswer;
using zelk_test::SupervisorCall;
using Strings = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

const std::string em_dash = "\u2014";
// Expected texts hold the em dash as a UTF-8 string, because the flows put it between a failure
// and the state that caused it.
const std::string socket_base = "/run/zelk-lifecycle-test";
// The expected action specs are given this path, which is socket_base with the program's own name
// added under it, so it must change whenever socket_base does.
const std::string sockets = socket_base + "/zelk_brevan";

// Each test gets its own temporary directory and a FakeSupervisor listening inside it. Tests that
// loop over cases make a fresh supervisor per case, so one case's requests never count toward
// another's.
class LifecycleTest : public ::testing::Test {
protected:
    // Declared before the supervisor because members are built in declaration order and the
    // supervisor's socket lives in this directory. They are destroyed in the reverse order.
    zelk_test::TempDir dir;
    FakeSupervisor supervisor{dir.path() / "proc.sock"};

    // The program with the supervisor's socket given and every other socket
    // pointed at a place that does not exist.
    ProcessResult run(const std::filesystem::path& program, Strings args, std::string proc_socket,
                      zelk_test::Stdout stdout_to = zelk_test::Stdout::Captured) {
        // Only three variables are set here. HOME names a path that does not exist, and
        // ZELK_SOCKET_DIR is socket_base, which the expected specs rely on.
        zelk_test::Invocation inv;
        inv.program = program;
        inv.args = std::move(args);
        inv.env = {{"ZELK_PROC_SOCKET", std::move(proc_socket)},
                   {"ZELK_SOCKET_DIR", socket_base},
                   {"HOME", "/nonexistent-zelk-test/home"}};
        inv.stdout_to = stdout_to;
        ProcessResult r = zelk_test::run_process(inv);
        // This is a non-fatal check, so a hung run still returns its result and the caller's own
        // expectations report too. The arguments identify the case.
        EXPECT_FALSE(r.timed_out) << show(inv.args);
        return r;
    }
    // The product build, talking to the fixture's supervisor.
    ProcessResult run(Strings args) { return run(ZELK_BREVAN_BIN, std::move(args), supervisor.path().string()); }
    // Only the deadline tests use the test build. Its messages still name the product's seconds,
    // as those tests check.
    ProcessResult run_quick(Strings args) {
        return run(ZELK_BREVAN_QUICK_BIN, std::move(args), supervisor.path().string());
    }

    // A socket path with nobody behind it, and the program's message for it.
    std::string missing_socket() const { return (dir.path() / "absent.sock").string(); }
    // The path appears twice, once from the outer message and once from the inner connection
    // error. The flow is "start" or "stop".
    std::string no_supervisor_error(const std::string& flow) const {
        return "Failed to " + flow + " services: failed to connect to default socket " + missing_socket() +
               ": Connection error: Failed to connect to " + missing_socket() +
               ": No such file or directory (os error 2)\n";
    }

    // canonical resolves symlinks and relative parts, because the expected script paths begin with
    // the directory the program resolves for itself.
    static std::string bin_dir() { return std::filesystem::canonical(ZELK_BREVAN_BIN).parent_path().string(); }
};

// The order --start is expected to send: the server action, the UI action, the service, a restart,
// then status queries. Tests that poll longer append more service.status calls.
const Strings start_requests{"action.set", "action.set", "service.set", "service.restart", "service.status"};
// Every --stop run shown ends with these three: the service is deleted first, then the server
// action, then the UI action (see calls[5] and calls[6] below).
const Strings deletions{"service.delete", "action.delete", "action.delete"};

// a is taken by value, so the shared constants stay untouched and the extended copy is returned.
Strings concat(Strings a, const Strings& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---- --start ----

TEST_F(LifecycleTest, StartRegistersBothActionsThenTheServiceAndWaits) {
    struct Case {
        Strings args;
        std::string server_script;  // after the executables' directory
        std::string ui_script;
        std::string auth_mode;
    };
    // The first case is all defaults: proxy mode is passed to the server as a flag and to the UI
    // spec as its own value. The second shows that --seed-dev-users goes only to the server and
    // --dist only to the UI.
    const std::vector<Case> cases{
        {{"--start"}, "/zelk_brevan_server --auth-mode=proxy", "/zelk_brevan_ui", "proxy"},
        {{"--start", "--auth-mode", "dev", "--seed-dev-users", "--dist", "/srv/ui"},
         "/zelk_brevan_server --auth-mode=dev --seed-dev-users",
         "/zelk_brevan_ui --dist=/srv/ui",
         "dev"},
    };
    for (const Case& c : cases) {
        // Made inside the loop so each case sees only its own requests. It is destroyed at the end
        // of the iteration, before the next one is made at the same path.
        FakeSupervisor fresh{dir.path() / "fresh.sock"};
        ProcessResult r = run(ZELK_BREVAN_BIN, c.args, fresh.path().string());
        EXPECT_EQ(r.status, 0) << show(c.args);
        // The pid is printed as the program formats an optional value. Compare
        // StartPollsUntilRunning, where a state without a pid prints None.
        EXPECT_EQ(r.out, "zelk_brevan started (pid: Some(4242))\nzelk_brevan started successfully\n") << show(c.args);
        EXPECT_EQ(r.err, "") << show(c.args);

        const std::vector<SupervisorCall> calls = fresh.calls();
        // This is fatal, so a wrong count stops the case before calls[0] to calls[4] are indexed.
        ASSERT_EQ(fresh.methods(), start_requests) << show(c.args);
        using namespace zelk_brevan_test;
        // Each action goes out wrapped as {"spec": ...}. Its script is bin_dir() followed by the
        // case's script, for example "<dir>/zelk_brevan_ui --dist=/srv/ui".
        EXPECT_EQ(calls[0].params, "{\"spec\":" + server_action_json(bin_dir() + c.server_script, sockets) + "}");
        EXPECT_EQ(calls[1].params, "{\"spec\":" + ui_action_json(bin_dir() + c.ui_script, c.auth_mode, sockets) + "}");
        EXPECT_EQ(calls[2].params, "{\"config\":" + service_config_json + "}");
        EXPECT_EQ(calls[3].params, R"({"name":"zelk_brevan"})");
        EXPECT_EQ(calls[4].params, R"({"name":"zelk_brevan"})");
        // One transport for the whole flow: its ids count on.
        for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].id, std::to_string(i + 1));
    }
}

// "created" and "starting" keep the program polling. The third answer, built with no pid, ends the
// wait, so exactly three status queries are sent and the pid prints as None.
TEST_F(LifecycleTest, StartPollsUntilRunning) {
    supervisor.set_states({state("created"), state("starting"), {"ok", std::nullopt}});
    ProcessResult r = run({"--start"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "zelk_brevan started (pid: None)\nzelk_brevan started successfully\n");
    EXPECT_EQ(supervisor.count("service.status"), 3u);
}

TEST_F(LifecycleTest, StartRefusesBadFlagValuesBeforeSendingAnything) {
    // Shared by both flags, which shows that the same check guards each of them.
    const std::string refusal = " value must not contain whitespace or shell metacharacters; got ";
    struct Case {
        Strings args;
        std::string err;
    };
    // In the last case both values are bad but only --auth-mode is reported, so the first failing
    // check ends the run.
    const std::vector<Case> cases{
        {{"--start", "--auth-mode", "a b"}, "--auth-mode" + refusal + "\"a b\""},
        {{"--start", "--dist", "/srv/my ui"}, "--dist" + refusal + "\"/srv/my ui\""},
        {{"--start", "--auth-mode", "x;y", "--dist", "a|b"}, "--auth-mode" + refusal + "\"x;y\""},
    };
    for (const Case& c : cases) {
        ProcessResult r = run(c.args);
        EXPECT_EQ(r.status, 1) << show(c.args);
        EXPECT_EQ(r.out, "") << show(c.args);
        EXPECT_EQ(r.err, "Failed to start services: " + c.err + "\n") << show(c.args);
    }
    // The probe connections were made, but not one request.
    EXPECT_EQ(supervisor.calls().size(), 0u);
}

// The program builds its sibling executables' paths from its own resolved location, so a space in
// that directory reaches the server's script.
TEST_F(LifecycleTest, StartRefusesAnExecutableDirectoryThatWouldSplit) {
    // A copy of the program in a directory whose name holds a space.
    const std::filesystem::path spaced = dir.path() / "my dir";
    std::filesystem::create_directory(spaced);
    const std::filesystem::path copy = spaced / "zelk_brevan";
    std::filesystem::copy_file(ZELK_BREVAN_BIN, copy);
    // canonical is needed because the temporary directory may sit under a symlink, and the message
    // names the resolved path.
    const std::filesystem::path resolved = std::filesystem::canonical(spaced);

    ProcessResult r = run(copy, {"--start"}, supervisor.path().string());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // Only the server path is reported; it is the first one checked.
    EXPECT_EQ(r.err,
              "Failed to start services: executable path must not contain whitespace or shell "
              "metacharacters; got \"" +
                  (resolved / "zelk_brevan_server").string() + "\"\n");
    EXPECT_EQ(supervisor.calls().size(), 0u);
}

TEST_F(LifecycleTest, StartWithoutSupervisorReportsTheConnection) {
    // The connection comes first, so a bad flag value is not even looked at.
    for (Strings args : {Strings{"--start"}, Strings{"--start", "--auth-mode", "a b"}}) {
        // The second argument list would be refused at the supervisor, but here the same
        // connection error appears for both, as the comment above says.
        ProcessResult r = run(ZELK_BREVAN_BIN, args, missing_socket());
        EXPECT_EQ(r.status, 1) << show(args);
        EXPECT_EQ(r.out, "") << show(args);
        EXPECT_EQ(r.err, no_supervisor_error("start")) << show(args);
    }
}

TEST_F(LifecycleTest, StartFailsOnAFailedState) {
    // Reaching "failed" ends the wait at once, so exactly one status query beyond start_requests
    // is sent.
    supervisor.set_states({state("starting"), state("failed")});
    ProcessResult r = run({"--start"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Failed to start services: zelk_brevan: startup failed " + em_dash + " state 'failed'\n");
    EXPECT_EQ(supervisor.methods(), concat(start_requests, {"service.status"}));
}

TEST_F(LifecycleTest, StartStopsAtTheFirstFailingStep) {
    struct Case {
        std::string method;
        std::size_t nth;
        Strings requests;
        std::string err;
    };
    // Here nth is which call of the method gets the error. The requests end at the failing call.
    // In --start a failed status query names no service, unlike the set and restart steps.
    const std::vector<Case> cases{
        {"action.set", 1, {"action.set"}, "action_set failed for zelk_brevan_server: RPC error -32000: busy"},
        {"action.set", 2, {"action.set", "action.set"}, "action_set failed for zelk_brevan_ui: RPC error -32000: busy"},
        {"service.set",
         1,
         {"action.set", "action.set", "service.set"},
         "service_set failed for zelk_brevan: RPC error -32000: busy"},
        {"service.restart",
         1,
         {"action.set", "action.set", "service.set", "service.restart"},
         "service_restart failed for zelk_brevan: RPC error -32000: busy"},
        {"service.status", 1, start_requests, "service_status failed: RPC error -32000: busy"},
    };
    for (const Case& c : cases) {
        FakeSupervisor fresh{dir.path() / "fresh.sock"};
        // Only that one call fails; any other call gets the supervisor's normal answer.
        fresh.answer(c.method, c.nth, SupervisorAnswer::rpc_error(-32000, "busy"));
        ProcessResult r = run(ZELK_BREVAN_BIN, {"--start"}, fresh.path().string());
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.out, "") << c.err;
        EXPECT_EQ(r.err, "Failed to start services: " + c.err + "\n");
        EXPECT_EQ(fresh.methods(), c.requests) << c.err;
    }
}

TEST_F(LifecycleTest, StartTimesOutWhenTheServiceNeverRuns) {
    // With one state given, every query sees "starting", since the test counts more than one.
    supervisor.set_states({state("starting")});
    const Clock::time_point began = Clock::now();
    ProcessResult r = run_quick({"--start"});
    const auto took = Clock::now() - began;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Failed to start services: zelk_brevan: startup timeout (30s)\n");
    // 30 quick seconds of 20 ms, polled every 10 ms.
    EXPECT_GE(took, std::chrono::milliseconds(600));
    // The lower bound of two leaves room for a slow machine.
    EXPECT_GE(supervisor.count("service.status"), 2u);
    // 30 × 20 ms = 600 ms of waiting at one poll per 10 ms gives about 60 queries; 62 leaves two
    // of slack.
    EXPECT_LE(supervisor.count("service.status"), 62u);
    EXPECT_EQ(supervisor.count("service.stop"), 0u) << "a timed-out start is left as it is";
}

TEST_F(LifecycleTest, StartOnlyEvenWithStopAndASubcommand) {
    // A server on the --socket path must not hear from the program.
    zelk_test::FakeServer server{dir.path() / "api.sock"};
    // --start wins over both --stop and the subcommand, and the --socket path is never used.
    ProcessResult r = run({"--start", "--stop", "--socket", server.path().string(), "health"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "zelk_brevan started (pid: Some(4242))\nzelk_brevan started successfully\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(supervisor.methods(), start_requests);
    EXPECT_TRUE(server.connections().empty());
}

// ---- --stop ----

TEST_F(LifecycleTest, StopWaitsForExitThenDeletesServiceThenActions) {
    // Seeing "running" makes the program send service.stop. "stopping" keeps it polling and
    // "exited" ends the wait. That gives status, stop, status, status, then the deletions.
    supervisor.set_states({state("running"), state("stopping"), state("exited")});
    ProcessResult r = run({"--stop"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "zelk_brevan stopped\nzelk_brevan stopped successfully\n");
    EXPECT_EQ(r.err, "");
    const std::vector<SupervisorCall> calls = supervisor.calls();
    ASSERT_EQ(supervisor.methods(),
              concat({"service.status", "service.stop", "service.status", "service.status"}, deletions));
    // calls[1] is service.stop and calls[4] is service.delete; both name the service itself.
    EXPECT_EQ(calls[1].params, R"({"name":"zelk_brevan"})");
    EXPECT_EQ(calls[4].params, R"({"name":"zelk_brevan"})");
    EXPECT_EQ(calls[5].params, R"({"name":"zelk_brevan_server"})");
    EXPECT_EQ(calls[6].params, R"({"name":"zelk_brevan_ui"})");
}

TEST_F(LifecycleTest, StopOfAStoppedServiceOnlyDeletes) {
    // Each of these words counts as already stopped: no service.stop is sent, the first line says
    // so, and the deletions follow.
    for (std::string word : {"exited", "halted", "created"}) {
        FakeSupervisor fresh{dir.path() / "fresh.sock"};
        fresh.set_states({state(word)});
        ProcessResult r = run(ZELK_BREVAN_BIN, {"--stop"}, fresh.path().string());
        EXPECT_EQ(r.status, 0) << word;
        EXPECT_EQ(r.out, "zelk_brevan is already stopped\nzelk_brevan stopped successfully\n") << word;
        EXPECT_EQ(r.err, "") << word;
        EXPECT_EQ(fresh.methods(), concat({"service.status"}, deletions)) << word;
    }
}

TEST_F(LifecycleTest, StopSucceedsWithAWarningWhenTheStopStepFails) {
    struct Case {
        const char* what;
        std::vector<ServiceState> states;
        std::string method;  // answered with a JSON-RPC error, when set
        Strings before_deletions;
        std::string warning;
    };
    // All three cases end with a warning on standard error, exit status 0 and the full deletions.
    // When the first status query is refused, no stop is sent at all.
    const std::vector<Case> cases{
        {"first query refused",
         {state("running")},
         "service.status",
         {"service.status"},
         "service_status failed for zelk_brevan: RPC error -32601: no such service"},
        {"stop refused",
         {state("running")},
         "service.stop",
         {"service.status", "service.stop"},
         "service_stop failed for zelk_brevan: RPC error -32601: no such service"},
        {"failed while stopping",
         {state("running"), state("failed")},
         "",
         {"service.status", "service.stop", "service.status"},
         "zelk_brevan: stop failed " + em_dash + " state 'failed'"},
    };
    for (const Case& c : cases) {
        FakeSupervisor fresh{dir.path() / "fresh.sock"};
        fresh.set_states(c.states);
        // An empty method means no error answer; the failure in that case comes from the states
        // alone.
        if (!c.method.empty()) fresh.answer(c.method, 1, SupervisorAnswer::rpc_error(-32601, "no such service"));
        ProcessResult r = run(ZELK_BREVAN_BIN, {"--stop"}, fresh.path().string());
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.out, "zelk_brevan stopped successfully\n") << c.what;
        EXPECT_EQ(r.err, "warning: " + c.warning + "\n") << c.what;
        EXPECT_EQ(fresh.methods(), concat(c.before_deletions, deletions)) << c.what;
    }
}

TEST_F(LifecycleTest, StopIgnoresFailedDeletions) {
    supervisor.set_states({state("exited")});
    // Three different kinds of failure, an RPC error, an HTTP 500 and a result of the wrong shape,
    // print nothing and change no status. The later deletions are still sent.
    supervisor.answer("service.delete", 1, SupervisorAnswer::rpc_error(-32601, "no such service"));
    supervisor.answer("action.delete", 1, SupervisorAnswer::http_error(500, "oops"));
    supervisor.answer("action.delete", 2, SupervisorAnswer::result("\"not a record\""));
    ProcessResult r = run({"--stop"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "zelk_brevan is already stopped\nzelk_brevan stopped successfully\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(supervisor.methods(), concat({"service.status"}, deletions));
}

TEST_F(LifecycleTest, StopPastItsDeadlineStillDeletes) {
    // "running" is the only state given, so the stop never completes and the deadline decides.
    supervisor.set_states({state("running")});
    const Clock::time_point began = Clock::now();
    ProcessResult r = run_quick({"--stop"});
    const auto took = Clock::now() - began;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "zelk_brevan stopped successfully\n");
    EXPECT_EQ(r.err, "warning: zelk_brevan: stop timeout (15s)\n");
    // 15 × 20 ms = 300 ms.
    EXPECT_GE(took, std::chrono::milliseconds(300));  // 15 quick seconds of 20 ms
    EXPECT_EQ(supervisor.count("service.stop"), 1u);
    // At least the first query plus two more while waiting.
    EXPECT_GE(supervisor.count("service.status"), 3u);
    const Strings methods = supervisor.methods();
    // This is fatal, so the iterator arithmetic below never goes before begin().
    ASSERT_GE(methods.size(), deletions.size());
    EXPECT_EQ(Strings(methods.end() - 3, methods.end()), deletions);
}

TEST_F(LifecycleTest, StopWithoutSupervisorFails) {
    // Unlike a refused status query, which only warns, a missing connection fails --stop with
    // status 1.
    ProcessResult r = run(ZELK_BREVAN_BIN, {"--stop"}, missing_socket());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, no_supervisor_error("stop"));
}

TEST_F(LifecycleTest, StopIgnoresTheServiceOptionsAndTheSubcommand) {
    supervisor.set_states({state("halted")});
    zelk_test::FakeServer server{dir.path() / "api.sock"};
    // These values would make --start refuse to run; --stop never checks them, and the --socket
    // server hears nothing.
    ProcessResult r =
        run({"--stop", "--auth-mode", "a b", "--dist", "x;y", "--socket", server.path().string(), "health"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "zelk_brevan is already stopped\nzelk_brevan stopped successfully\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(supervisor.methods(), concat({"service.status"}, deletions));
    EXPECT_TRUE(server.connections().empty());
}

// ---- what reaches the terminal ----

// A supervisor's text reaches standard error with every control character
// but line feed and tab made visible, so it cannot retitle the window, clear
// the screen or draw a line of its own.
TEST_F(LifecycleTest, SupervisorTextCannotDriveTheTerminal) {
    // ESC ] 0 ; ... BEL retitles the window, ESC [ 2 J clears the screen,
    // CR goes back to draw over the line, U+009B is the one-byte CSI, DEL
    // erases; the tab and the accented letter stay as they are.
    const std::string hostile = "busy\x1b]0;owned\x07\x1b[2J\rzelk_brevan started successfully\xc2\x9b\x7f\t\xc3\xa9";
    const std::string shown =
        "busy\\u{1b}]0;owned\\u{7}\\u{1b}[2J\\u{d}zelk_brevan started successfully\\u{9b}\\u{7f}\t\xc3\xa9";
    struct Case {
        const char* what;
        Strings args;
        std::string method;  // answered with `hostile` as its JSON-RPC error message
        int status;
        std::string out, err;
    };
    // The same escaping applies whether the text ends a failed --start (status 1) or only a
    // warning during --stop (status 0).
    const std::vector<Case> cases{
        {"--start, a refused action",
         {"--start"},
         "action.set",
         1,
         "",
         "Failed to start services: action_set failed for zelk_brevan_server: RPC error -32000: " + shown + "\n"},
        {"--stop, a refused status query",
         {"--stop"},
         "service.status",
         0,
         "zelk_brevan stopped successfully\n",
         "warning: service_status failed for zelk_brevan: RPC error -32000: " + shown + "\n"},
    };
    for (const Case& c : cases) {
        FakeSupervisor fresh{dir.path() / "fresh.sock"};
        fresh.answer(c.method, 1, SupervisorAnswer::rpc_error(-32000, hostile));
        ProcessResult r = run(ZELK_BREVAN_BIN, c.args, fresh.path().string());
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
    }
}

// The flows' lines are their output: when standard output cannot take them
// the run fails as a subcommand whose result is lost does, after the flow
// has done its work at the supervisor. A reader that went away wanted no
// more, which is no failure.
TEST_F(LifecycleTest, LinesThatCannotBeWrittenFailTheRun) {
    using zelk_test::Stdout;
    // A full disk: the message carries the system's text and error number.
    const std::string full = "Error: Failed to write to standard output: No space left on device (os error 28)\n";
    const std::string closed = "Error: Failed to write to standard output: Bad file descriptor (os error 9)\n";
    struct Case {
        Strings args;
        Stdout stdout_to;
        int status;
        std::string err;
        Strings requests;
    };
    // With "running" then "exited": status, stop, status, then the deletions.
    const Strings stop_requests = concat({"service.status", "service.stop", "service.status"}, deletions);
    // BrokenPipe is the reader that went away. It gives status 0 and no message, while a full or
    // closed stream fails the run.
    const std::vector<Case> cases{
        {{"--start"}, Stdout::Full, 1, full, start_requests},
        {{"--start"}, Stdout::Closed, 1, closed, start_requests},
        {{"--start"}, Stdout::BrokenPipe, 0, "", start_requests},
        {{"--stop"}, Stdout::Full, 1, full, stop_requests},
        {{"--stop"}, Stdout::Closed, 1, closed, stop_requests},
        {{"--stop"}, Stdout::BrokenPipe, 0, "", stop_requests},
    };
    for (const Case& c : cases) {
        FakeSupervisor fresh{dir.path() / "fresh.sock"};
        // Running at the first query, exited at the next: each flow prints a
        // progress line and a final line.
        fresh.set_states({state("running", 7), state("exited")});
        ProcessResult r = run(ZELK_BREVAN_BIN, c.args, fresh.path().string(), c.stdout_to);
        // The stream setting is named by its integer value in failure messages.
        const std::string what = show(c.args) + " stdout " + std::to_string(static_cast<int>(c.stdout_to));
        EXPECT_EQ(r.status, c.status) << what;
        EXPECT_EQ(r.err, c.err) << what;
        // The work was done all the same.
        EXPECT_EQ(fresh.methods(), c.requests) << what;
    }
}

}  // namespace
