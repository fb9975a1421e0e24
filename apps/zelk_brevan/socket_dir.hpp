// Where the platform's Unix sockets live.
#pragma once

#include <string>
#include <string_view>

namespace zelk_brevan {

// `ZELK_SOCKET_DIR` when set and valid UTF-8 (unchanged, even when empty);
// otherwise `HOME` (or "/tmp" when unset or not UTF-8) followed by
// "/zelk/var/sockets". Plain text: nothing is normalised, so callers append
// "/<name>" themselves.
std::string socket_base_dir();

// The same rule over given values; nullptr stands for an unset variable.
std::string socket_base_dir_from(const char* zelk_socket_dir, const char* home);

// Whether `ZELK_SOCKET_DIR` names the base directory, rather than HOME or
// /tmp providing it.
bool socket_dir_named();

// The default of --socket: "<base>/zelk_brevan/rpc.sock". Worked out on
// first use and kept for the life of the process.
std::string_view default_socket_path();

}  // namespace zelk_brevan
