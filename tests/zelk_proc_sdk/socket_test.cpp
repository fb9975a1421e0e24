// Finding the supervisor's socket from the environment.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "zelk_proc_sdk/socket.hpp"

namespace {

namespace sock = zelk_proc_sdk::socket;
using Var = std::optional<std::string>;  // nullopt: unset

// SetUp and TearDown index saved_ by position, so saved_[i] always belongs to variables[i] and the
// two arrays must keep the same order.
constexpr std::array<const char*, 3> variables{"ZELK_PROC_SOCKET", "ZELK_SOCKET_DIR", "HOME"};

// Each test changes the three variables; the fixture puts them back.
class SocketDiscovery : public ::testing::Test {
protected:
    // Records each variable before the test changes it. A null from getenv is kept as nullopt, so
    // TearDown unsets that variable rather than setting it to an empty value, which the cases
    // treat differently.
    void SetUp() override {
        for (std::size_t i = 0; i < variables.size(); ++i) {
            const char* v = std::getenv(variables[i]);
            saved_[i] = v ? Var(v) : std::nullopt;
        }
    }
    // Puts every saved value back and removes the variables that were unset at SetUp, so later
    // tests see the environment as it was.
    void TearDown() override {
        for (std::size_t i = 0; i < variables.size(); ++i) assign(variables[i], saved_[i]);
    }

    // A present value, even an empty string, is set with overwrite on, and nullopt removes the
    // variable. This is how a case tells an empty variable from an unset one.
    static void assign(const char* name, const Var& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    // Sets all three variables on every call, so no case in the loop inherits a value left by the
    // case before it.
    static void environment(const Var& proc_socket, const Var& socket_dir, const Var& home) {
        assign("ZELK_PROC_SOCKET", proc_socket);
        assign("ZELK_SOCKET_DIR", socket_dir);
        assign("HOME", home);
    }

private:
    // Filled in SetUp and read in TearDown, in the order of variables.
    std::array<Var, 3> saved_;
};

const Var unset = std::nullopt;
// Ends in two bytes that can never occur in UTF-8, so any variable holding this text counts as
// unset.
const std::string not_utf8 = "/home/\xff\xfe";

// One row of expectations. guards names the rule the row checks and is printed on failure, and the
// last three fields are the exact native strings expected from socket_base_dir, rpc_path and
// default_path.
struct Case {
    const char* guards;
    Var proc_socket, socket_dir, home;
    std::string base_dir, rpc_path, default_path;
};

TEST_F(SocketDiscovery, PathsFromTheEnvironment) {
    // The rows form a chain of precedence. base_dir is ZELK_SOCKET_DIR when it is set and valid,
    // else HOME joined with zelk/var/sockets, else the same under /tmp. rpc_path appends
    // zelk_proc/rpc.sock to base_dir, and default_path is ZELK_PROC_SOCKET when it is set and
    // valid, else rpc_path. For example, "/run/z/" gives the base "/run/z/" and
    // "/run/z/zelk_proc/rpc.sock".
    const Case cases[] = {
        {"home joined with the fixed components", unset, unset, "/home/u", "/home/u/zelk/var/sockets",
         "/home/u/zelk/var/sockets/zelk_proc/rpc.sock", "/home/u/zelk/var/sockets/zelk_proc/rpc.sock"},
        {"a trailing slash in HOME is not doubled", unset, unset, "/home/u/", "/home/u/zelk/var/sockets",
         "/home/u/zelk/var/sockets/zelk_proc/rpc.sock", "/home/u/zelk/var/sockets/zelk_proc/rpc.sock"},
        {"an empty HOME gives a relative path", unset, unset, "", "zelk/var/sockets",
         "zelk/var/sockets/zelk_proc/rpc.sock", "zelk/var/sockets/zelk_proc/rpc.sock"},
        {"no HOME falls back to /tmp", unset, unset, unset, "/tmp/zelk/var/sockets",
         "/tmp/zelk/var/sockets/zelk_proc/rpc.sock", "/tmp/zelk/var/sockets/zelk_proc/rpc.sock"},
        {"a HOME that is not UTF-8 counts as unset", unset, unset, not_utf8, "/tmp/zelk/var/sockets",
         "/tmp/zelk/var/sockets/zelk_proc/rpc.sock", "/tmp/zelk/var/sockets/zelk_proc/rpc.sock"},
        {"the socket dir wins over HOME", unset, "/run/z", "/home/u", "/run/z", "/run/z/zelk_proc/rpc.sock",
         "/run/z/zelk_proc/rpc.sock"},
        {"a trailing slash in the socket dir is kept, not doubled", unset, "/run/z/", "/home/u", "/run/z/",
         "/run/z/zelk_proc/rpc.sock", "/run/z/zelk_proc/rpc.sock"},
        {"an empty socket dir is taken and gives a relative path", unset, "", "/home/u", "", "zelk_proc/rpc.sock",
         "zelk_proc/rpc.sock"},
        {"a socket dir that is not UTF-8 counts as unset", unset, not_utf8, "/home/u", "/home/u/zelk/var/sockets",
         "/home/u/zelk/var/sockets/zelk_proc/rpc.sock", "/home/u/zelk/var/sockets/zelk_proc/rpc.sock"},
        {"the socket variable wins over everything", "/run/p.sock", "/run/z", "/home/u", "/run/z",
         "/run/z/zelk_proc/rpc.sock", "/run/p.sock"},
        {"the socket variable is used without a HOME", "/run/p.sock", unset, unset, "/tmp/zelk/var/sockets",
         "/tmp/zelk/var/sockets/zelk_proc/rpc.sock", "/run/p.sock"},
        {"an empty socket variable is the empty path", "", "/run/z", "/home/u", "/run/z", "/run/z/zelk_proc/rpc.sock",
         ""},
        {"a socket variable that is not UTF-8 counts as unset", not_utf8, "/run/z", "/home/u", "/run/z",
         "/run/z/zelk_proc/rpc.sock", "/run/z/zelk_proc/rpc.sock"},
        {"a surrogate encoded in UTF-8 is not valid UTF-8", "/run/\xED\xA0\x80.sock", unset, "/h",
         "/h/zelk/var/sockets", "/h/zelk/var/sockets/zelk_proc/rpc.sock", "/h/zelk/var/sockets/zelk_proc/rpc.sock"},
        {"an overlong encoding is not valid UTF-8", "/run/\xC0\xAF", unset, "/h", "/h/zelk/var/sockets",
         "/h/zelk/var/sockets/zelk_proc/rpc.sock", "/h/zelk/var/sockets/zelk_proc/rpc.sock"},
        {"a truncated sequence is not valid UTF-8", "/run/\xE2\x80", unset, "/h", "/h/zelk/var/sockets",
         "/h/zelk/var/sockets/zelk_proc/rpc.sock", "/h/zelk/var/sockets/zelk_proc/rpc.sock"},
        {"characters outside ASCII are taken unchanged", "/run/\xC3\xA9\xF0\x9F\x98\x80.sock", unset, "/h",
         "/h/zelk/var/sockets", "/h/zelk/var/sockets/zelk_proc/rpc.sock", "/run/\xC3\xA9\xF0\x9F\x98\x80.sock"},
        {"nothing is merged or normalised", unset, "/run//z/../y", unset, "/run//z/../y",
         "/run//z/../y/zelk_proc/rpc.sock", "/run//z/../y/zelk_proc/rpc.sock"},
    };
    // The three functions are called again after each change to the environment, so the checks
    // expect them to read it on every call.
    for (const Case& c : cases) {
        environment(c.proc_socket, c.socket_dir, c.home);
        // Comparing native() compares exact bytes, so a doubled or dropped slash makes the check
        // fail.
        EXPECT_EQ(sock::socket_base_dir().native(), c.base_dir) << c.guards;
        EXPECT_EQ(sock::rpc_path().native(), c.rpc_path) << c.guards;
        EXPECT_EQ(sock::default_path().native(), c.default_path) << c.guards;
    }
}

// With an empty HOME the path is "zelk/var/sockets/zelk_proc/rpc.sock". This checks how the path
// type reads that string as well as the string itself.
TEST_F(SocketDiscovery, EmptyHomeIsARelativePath) {
    environment(unset, unset, "");
    EXPECT_TRUE(sock::rpc_path().is_relative());
}

}  // namespace
