// The built zelk_brevan program, run as a child process: what reaches
// standard output and standard error, and the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "root_help.hpp"
#include "support/process.hpp"

namespace {

using zelk_test::EnvChange;
using zelk_test::Invocation;
using zelk_test::ProcessResult;
using zelk_test::show;

// Fixed socket and supervisor locations, so no run depends on the machine
// and none can reach a real server.
const std::vector<EnvChange> quiet_env{
    {"ZELK_SOCKET_DIR", "/nonexistent-zelk-test/sockets"},
    {"HOME", "/nonexistent-zelk-test/home"},
    {"ZELK_PROC_SOCKET", "/nonexistent-zelk-test/zelk_proc.sock"},
};

ProcessResult run(std::vector<std::string> args, std::vector<EnvChange> env = {}) {
    Invocation inv;
    inv.program = ZELK_BREVAN_BIN;
    inv.args = std::move(args);
    inv.env = quiet_env;
    // The caller's changes are appended after quiet_env, so an entry for the same variable takes
    // effect over the quiet one; RootHelpOnStandardOutput relies on this when its ZELK_SOCKET_DIR
    // of /run/z shows up in the help's socket default.
    inv.env.insert(inv.env.end(), env.begin(), env.end());
    ProcessResult r = zelk_test::run_process(inv);
    // A timeout is recorded as a failure, but the result is still returned so the caller's checks
    // run and report what the child did print.
    EXPECT_FALSE(r.timed_out);
    return r;
}

// Counts newline characters only: "a\n" gives 1, "a\nb\n" gives 2, and a message with no final
// newline counts one fewer line than it shows.
std::size_t line_count(const std::string& text) { return static_cast<std::size_t>(std::ranges::count(text, '\n')); }

// The whole root help, compared byte for byte; its socket default reads
// /run/z/zelk_brevan/rpc.sock only because the root help test sets ZELK_SOCKET_DIR to /run/z.
const std::string root_help =
    zelk_brevan_test::root_help_head +
    "      --start             Register and start all Zelk Brevan services via Zelk Proc\n"
    "      --stop              Stop all Zelk Brevan services via Zelk Proc\n"
    "      --socket <SOCKET>   Path to the zelk_brevan_server Unix socket\n"
    "                          [default: /run/z/zelk_brevan/rpc.sock]\n"
    "      --auth-mode <MODE>  Authentication mode forwarded to zelk_brevan_server. `proxy` (default)\n"
    "                          requires X-Zelk-User; `dev` allows unauthenticated [default: proxy]\n"
    "      --seed-dev-users    Dev-only: seed the DB with 4 users (Alice, Bob, Carol, Dave) + one\n"
    "                          \"General\" workspace + `#general` channel on a fresh DB. No-op on non-empty\n"
    "                          DBs. Forwarded to `zelk_brevan_server`. Rejected in proxy mode (seed data\n"
    "                          would clash with zelk_proxy-injected identities)\n"
    "      --dist <PATH>       Directory of the web UI's compiled single-page bundle, forwarded to\n"
    "                          `zelk_brevan_ui` as its own `--dist`. When set, the UI serves the\n"
    "                          single-page app from `index.html` and `assets/` in this directory instead\n"
    "                          of its built-in templates. The UI's distribution build writes this bundle\n"
    "                          to its `dist/` folder\n"
    "  -h, --help              Print help\n";

TEST(Program, RootHelpOnStandardOutput) {
    // The flag spellings and the help subcommand must all print the identical text.
    for (std::vector<std::string> args : {std::vector<std::string>{"-h"}, {"--help"}, {"help"}}) {
        ProcessResult r = run(args, {{"ZELK_SOCKET_DIR", "/run/z"}});
        EXPECT_EQ(r.status, 0) << show(args);
        EXPECT_EQ(r.out, root_help) << show(args);
        EXPECT_EQ(r.err, "") << show(args);
    }
}

TEST(Program, OperationHelpOnStandardOutput) {
    const std::string create_help =
        "Create a workspace\n"
        "\n"
        "Usage: zelk_brevan workspace create [OPTIONS] --name <NAME>\n"
        "\n"
        "Options:\n"
        "      --name <NAME>\n"
        "      --description <DESCRIPTION>  [default: ]\n"
        "  -h, --help                       Print help\n";
    // The nested help subcommand, the top-level help with a path, and --help after the operation
    // are three routes to the same operation help, all on standard output with status 0.
    for (std::vector<std::string> args : {std::vector<std::string>{"workspace", "help", "create"},
                                          {"help", "workspace", "create"},
                                          {"workspace", "create", "--help"}}) {
        ProcessResult r = run(args);
        EXPECT_EQ(r.status, 0) << show(args);
        EXPECT_EQ(r.out, create_help) << show(args);
        EXPECT_EQ(r.err, "") << show(args);
    }
}

TEST(Program, UsageErrorsOnStandardErrorWithStatusTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // Each case is a parse failure, which exits 2 with nothing on standard output. The --limit
    // value 4294967296 is one past 4294967295, the largest the range in the message allows. The
    // socket path carries a byte that is not valid UTF-8 and is rejected while the arguments are
    // parsed.
    const std::vector<Case> cases{
        {{"health", "extra"},
         "error: unexpected argument 'extra' found\n\nUsage: zelk_brevan health\n\n"
         "For more information, try '--help'.\n"},
        {{"workspace", "create"},
         "error: the following required arguments were not provided:\n  --name <NAME>\n\n"
         "Usage: zelk_brevan workspace create --name <NAME>\n\nFor more information, try '--help'.\n"},
        {{"--start", "--start"},
         "error: the argument '--start' cannot be used multiple times\n\nUsage: zelk_brevan [COMMAND]\n\n"
         "For more information, try '--help'.\n"},
        {{"health", "--start"},
         "error: unexpected argument '--start' found\n\nUsage: zelk_brevan health\n\n"
         "For more information, try '--help'.\n"},
        {{"workspace", "frobnicate"},
         "error: unrecognized subcommand 'frobnicate'\n\nUsage: zelk_brevan workspace <COMMAND>\n\n"
         "For more information, try '--help'.\n"},
        {{"--dist"},
         "error: a value is required for '--dist <PATH>' but none was supplied\n\nUsage: zelk_brevan [COMMAND]\n\n"
         "For more information, try '--help'.\n"},
        {{"message", "list", "--channel-id", "1", "--limit=4294967296"},
         "error: invalid value '4294967296' for '--limit <LIMIT>': 4294967296 is not in 0..=4294967295\n\n"
         "Usage: zelk_brevan message list --channel-id <CHANNEL_ID>\n\nFor more information, try '--help'.\n"},
        {{"--socket", "/tmp/\xff.sock", "health"},
         "error: invalid UTF-8 was detected in one or more arguments\n\nUsage: zelk_brevan [COMMAND]\n\n"
         "For more information, try '--help'.\n"},
    };
    for (const Case& c : cases) {
        ProcessResult r = run(c.args);
        EXPECT_EQ(r.status, 2) << show(c.args);
        EXPECT_EQ(r.out, "") << show(c.args);
        EXPECT_EQ(r.err, c.err) << show(c.args);
    }
}

TEST(Program, GroupAlonePrintsItsHelpOnStandardErrorWithStatusTwo) {
    for (std::string group : {"workspace", "user", "channel", "message", "document", "group"}) {
        ProcessResult alone = run({group});
        ProcessResult help = run({group, "--help"});
        EXPECT_EQ(alone.status, 2) << group;
        EXPECT_EQ(alone.out, "") << group;
        // Checked before the full equality so that a mismatch already at the first line reports
        // the standard error text itself.
        EXPECT_TRUE(alone.err.starts_with(help.out.substr(0, help.out.find('\n')))) << alone.err;
        // A group named without an operation prints its help, but on standard error and with
        // status 2, unlike asking for it with --help.
        EXPECT_EQ(alone.err, help.out) << group;
    }
}

TEST(Program, NoCommandIsTheProgramsOwnErrorWithStatusOne) {
    ProcessResult r = run({});
    // Status 1, not the parser's 2: the arguments parse, and it is the program that finds nothing
    // to do.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "No command given. Use --start, --stop, or a subcommand. Try --help.\n");

    // Root options alone are no command either.
    ProcessResult with_options = run({"--auth-mode", "dev", "--socket", "/x"});
    EXPECT_EQ(with_options.status, 1);
    EXPECT_EQ(with_options.err, r.err);
}

// --start wins over --stop, and either over a subcommand; each failure is
// one line with its own prefix and status 1. Nothing here can reach a
// server or a supervisor (see quiet_env).
TEST(Program, StartThenStopThenSubcommand) {
    struct Case {
        std::vector<std::string> args;
        std::string prefix;
    };
    // The first two cases show --start is chosen whatever the order and alongside --stop and a
    // subcommand; the third shows --stop beats a subcommand; the last two reach a subcommand,
    // whose failure is prefixed "Error: ".
    const std::vector<Case> cases{
        {{"--start", "--stop", "--socket", "/nonexistent-zelk-test/rpc.sock", "health"}, "Failed to start services: "},
        {{"--stop", "--start"}, "Failed to start services: "},
        {{"--stop", "--auth-mode", "dev", "health"}, "Failed to stop services: "},
        {{"--socket", "/nonexistent-zelk-test/rpc.sock", "health"}, "Error: "},
        {{"workspace", "list"}, "Error: "},
    };
    for (const Case& c : cases) {
        ProcessResult r = run(c.args);
        EXPECT_EQ(r.status, 1) << show(c.args);
        EXPECT_EQ(r.out, "") << show(c.args);
        EXPECT_TRUE(r.err.starts_with(c.prefix)) << show(c.args) << "\n" << r.err;
        EXPECT_EQ(line_count(r.err), 1u) << show(c.args) << "\n" << r.err;
        EXPECT_TRUE(r.err.ends_with("\n")) << show(c.args);
    }
}

// The --socket default as the help shows it, under each environment rule.
TEST(Program, SocketDefaultFollowsTheEnvironment) {
    struct Case {
        std::vector<EnvChange> env;
        std::string expected;
    };
    // A nullopt entry undoes the variable quiet_env set. The expectations trace the rules: an
    // empty ZELK_SOCKET_DIR is still used and joined as given, giving "/zelk_brevan/rpc.sock"; a
    // trailing slash is kept, giving "//"; without it HOME/zelk/var/sockets is used; without HOME,
    // /tmp. A ZELK_SOCKET_DIR that is not valid UTF-8 is passed over for HOME, and a HOME that is
    // not valid UTF-8 falls to /tmp.
    const std::vector<Case> cases{
        {{{"ZELK_SOCKET_DIR", "/run/z"}, {"HOME", "/home/u"}}, "/run/z/zelk_brevan/rpc.sock"},
        {{{"ZELK_SOCKET_DIR", ""}}, "/zelk_brevan/rpc.sock"},
        {{{"ZELK_SOCKET_DIR", "/run/z/"}}, "/run/z//zelk_brevan/rpc.sock"},
        {{{"ZELK_SOCKET_DIR", std::nullopt}, {"HOME", "/home/u"}}, "/home/u/zelk/var/sockets/zelk_brevan/rpc.sock"},
        {{{"ZELK_SOCKET_DIR", std::nullopt}, {"HOME", std::nullopt}}, "/tmp/zelk/var/sockets/zelk_brevan/rpc.sock"},
        {{{"ZELK_SOCKET_DIR", "/run/\xff"}, {"HOME", "/home/u"}}, "/home/u/zelk/var/sockets/zelk_brevan/rpc.sock"},
        {{{"ZELK_SOCKET_DIR", std::nullopt}, {"HOME", "/home/\xff"}}, "/tmp/zelk/var/sockets/zelk_brevan/rpc.sock"},
    };
    for (const Case& c : cases) {
        ProcessResult r = run({"--help"}, c.env);
        EXPECT_EQ(r.status, 0);
        // Only the bracketed default is searched for, since the rest of the help is checked by
        // RootHelpOnStandardOutput.
        EXPECT_NE(r.out.find("[default: " + c.expected + "]"), std::string::npos) << c.expected << "\n" << r.out;
    }
}

// Usage lines name the program as it was invoked.
TEST(Program, ProgramNameComesFromArgvZero) {
    // Built by hand rather than through run(), since argv0 has to be set; the arguments are a
    // usage error, so the run stops at parsing and never reaches a socket, with or without
    // quiet_env.
    Invocation inv;
    inv.program = ZELK_BREVAN_BIN;
    inv.argv0 = "/opt/zelk/bin/brevan";
    inv.args = {"health", "extra"};
    ProcessResult r = zelk_test::run_process(inv);
    EXPECT_EQ(r.status, 2);
    // Only the last path component of argv0, "brevan", appears in the usage line.
    EXPECT_NE(r.err.find("\nUsage: brevan health\n"), std::string::npos) << r.err;
}

}  // namespace
