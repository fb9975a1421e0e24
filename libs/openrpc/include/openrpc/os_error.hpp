// The text of a failed system call as every message of the program shows
// it: the system's message, then its number, as in
// "No such file or directory (os error 2)".
#pragma once

#include <string>
#include <system_error>

#include <boost/system/error_code.hpp>

namespace openrpc {

// An error of the system (or generic) category gets its number appended;
// any other error (a protocol's, a library's) is its own message alone.
std::string os_error_text(const std::error_code& ec);
std::string os_error_text(const boost::system::error_code& ec);

}  // namespace openrpc
