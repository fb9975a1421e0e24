// Where the supervisor listens, found from the environment. Paths are joined
// component by component (an empty base gives a relative path, a trailing
// "/" is not doubled); nothing here fails or looks at the file system.
#pragma once

#include <filesystem>

namespace zelk_proc_sdk::socket {

// ZELK_SOCKET_DIR when set and valid UTF-8 (even empty); otherwise HOME
// (or "/tmp" when HOME is unset or not UTF-8) joined with zelk/var/sockets.
std::filesystem::path socket_base_dir();

// The socket base directory joined with zelk_proc and rpc.sock.
std::filesystem::path rpc_path();

// ZELK_PROC_SOCKET when set and valid UTF-8 (even empty), else `rpc_path()`.
std::filesystem::path default_path();

// Whether the environment names the place of `default_path()`, by
// ZELK_PROC_SOCKET or ZELK_SOCKET_DIR, rather than HOME or /tmp providing it.
bool default_path_named();

}  // namespace zelk_proc_sdk::socket
