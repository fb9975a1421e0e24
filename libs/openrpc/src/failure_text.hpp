// Texts shared by the transport's error messages.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include <boost/system/error_code.hpp>

namespace openrpc {

// A system error as "No such file or directory (os error 2)"; any other
// error as its own message.
std::string os_error_text(const boost::system::error_code& ec);

// "30 s", or "250 ms" for a limit that is not whole seconds.
std::string duration_text(std::chrono::milliseconds d);

// "Request to <where> timed out after 30 s".
std::string timed_out_text(std::string_view where, std::chrono::milliseconds limit);

// "reply body is larger than N bytes".
std::string body_too_large_text(std::size_t limit);

}  // namespace openrpc
