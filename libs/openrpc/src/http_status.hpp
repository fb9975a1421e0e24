// HTTP status codes as the transport's messages show them.
#pragma once

#include <string>
#include <string_view>

namespace openrpc {

// The standard reason phrase of a status code, or "" for a code without one.
std::string_view reason_phrase(unsigned code);

// "404 Not Found", "599 <unknown status code>".
std::string status_text(unsigned code);

inline bool is_success(unsigned code) { return code >= 200 && code <= 299; }

}  // namespace openrpc
