/*
 * Reads the environment on every call and keeps nothing, so results follow later changes to
 * ZELK_SOCKET_DIR, ZELK_PROC_SOCKET and HOME.
 */
#include "zelk_proc_sdk/socket.hpp"

#include <cstdlib>
#include <optional>
#include <string_view>

#include "json/utf8.hpp"

namespace zelk_proc_sdk::socket {

namespace {

// A variable counts only when it is set and holds valid UTF-8.
std::optional<std::string_view> unicode_env(const char* name) {
    const char* value = std::getenv(name);
    // A variable holding invalid UTF-8 is treated as unset, so the next fallback applies.
    if (value == nullptr || !json::utf8::valid(value)) return std::nullopt;
    return std::string_view(value);
}

}  // namespace

std::filesystem::path socket_base_dir() {
    if (auto dir = unicode_env("ZELK_SOCKET_DIR")) return std::filesystem::path(*dir);
    // An empty but valid HOME is kept, which gives the relative path zelk/var/sockets.
    std::filesystem::path home(unicode_env("HOME").value_or("/tmp"));
    return home / "zelk" / "var" / "sockets";
}

std::filesystem::path rpc_path() { return socket_base_dir() / "zelk_proc" / "rpc.sock"; }

// Checks the same variables as default_path and socket_base_dir. An empty but valid value still
// counts as named.
bool default_path_named() { return unicode_env("ZELK_PROC_SOCKET") || unicode_env("ZELK_SOCKET_DIR"); }

std::filesystem::path default_path() {
    if (auto path = unicode_env("ZELK_PROC_SOCKET")) return std::filesystem::path(*path);
    return rpc_path();
}

}  // namespace zelk_proc_sdk::socket
