// Texts shared by the transport's error messages.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "openrpc/os_error.hpp"  // the transport words system errors the way the program does

namespace openrpc {

// "30 s", or "250 ms" for a limit that is not whole seconds.
std::string duration_text(std::chrono::milliseconds d);

// "Request to <where> timed out after 30 s".
std::string timed_out_text(std::string_view where, std::chrono::milliseconds limit);

// "reply body is larger than N bytes".
std::string body_too_large_text(std::size_t limit);

// A chunk's size line, extensions or trailer that outgrew the read buffer.
inline constexpr std::string_view metadata_too_large = "chunk metadata is too large";

}  // namespace openrpc
