// The socket base directory and the --socket default.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/scoped_env.hpp"
#include "zelk_brevan/socket_dir.hpp"

namespace {

using zelk_test::ScopedEnv;

using zelk_brevan::socket_base_dir;
using zelk_brevan::socket_base_dir_from;

// socket_base_dir_from takes the two raw values, with nullptr for unset, so the rules are checked
// without changing the process environment.
TEST(SocketBaseDir, FollowsTheEnvironmentRules) {
    struct Case {
        const char* socket_dir;  // nullptr: unset
        const char* home;
        std::string expected;
    };
    // Precedence: ZELK_SOCKET_DIR if it is valid UTF-8, taken unchanged; else a UTF-8 HOME plus
    // "/zelk/var/sockets"; else "/tmp/zelk/var/sockets". Ill-formed UTF-8 in either value counts
    // as unset.
    const std::vector<Case> cases{
        {"/run/z", "/home/u", "/run/z"},                    // the variable wins over HOME
        {"/run/z/", "/home/u", "/run/z/"},                  // taken unchanged
        {"", "/home/u", ""},                                // set but empty still counts
        {"\xff/z", "/home/u", "/home/u/zelk/var/sockets"},  // not UTF-8: as if unset
        {nullptr, "/home/u", "/home/u/zelk/var/sockets"},
        {nullptr, "/home/u/", "/home/u//zelk/var/sockets"},  // plain text, no merging
        {nullptr, "", "/zelk/var/sockets"},
        {nullptr, "/home/\xc3\xa9", "/home/\xc3\xa9/zelk/var/sockets"},
        {nullptr, nullptr, "/tmp/zelk/var/sockets"},
        {nullptr, "/home/\xff", "/tmp/zelk/var/sockets"},
        {"\xc3\x28", "\xfe", "/tmp/zelk/var/sockets"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(socket_base_dir_from(c.socket_dir, c.home), c.expected)
            << (c.socket_dir ? c.socket_dir : "(unset)") << " / " << (c.home ? c.home : "(unset)");
}

// socket_base_dir is not cached. After the first ScopedEnv's scope ends and new values are set,
// the second call sees them.
TEST(SocketBaseDir, ReadsTheProcessEnvironmentOnEveryCall) {
    {
        ScopedEnv dir("ZELK_SOCKET_DIR", "/run/first");
        EXPECT_EQ(socket_base_dir(), "/run/first");
    }
    ScopedEnv dir("ZELK_SOCKET_DIR", std::nullopt);
    ScopedEnv home("HOME", "/home/second");
    EXPECT_EQ(socket_base_dir(), "/home/second/zelk/var/sockets");
}

// default_socket_path keeps its first value for the whole process. A later ZELK_SOCKET_DIR does
// not change it, and the same storage is returned each time, as the data() comparison checks.
TEST(DefaultSocketPath, IsComputedOnceForTheProcess) {
    const std::string_view first = zelk_brevan::default_socket_path();
    // Only the suffix is checked, because the base comes from whatever environment held when the
    // path was first computed, possibly in an earlier test.
    EXPECT_TRUE(first.ends_with("/zelk_brevan/rpc.sock")) << first;
    ScopedEnv dir("ZELK_SOCKET_DIR", "/somewhere/else");
    const std::string_view again = zelk_brevan::default_socket_path();
    EXPECT_EQ(again, first);
    EXPECT_EQ(again.data(), first.data());
}

}  // namespace
