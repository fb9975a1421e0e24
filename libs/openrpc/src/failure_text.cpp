/*
 * Words the numbers in transport failure messages: a limit in whole seconds when it divides
 * evenly, else in milliseconds.
 */
#include "failure_text.hpp"

namespace openrpc {

std::string duration_text(std::chrono::milliseconds d) {
    // 30000 ms gives "30 s", while 1500 ms stays "1500 ms".
    if (d.count() % 1000 == 0) return std::to_string(d.count() / 1000) + " s";
    return std::to_string(d.count()) + " ms";
}

std::string timed_out_text(std::string_view where, std::chrono::milliseconds limit) {
    return "Request to " + std::string(where) + " timed out after " + duration_text(limit);
}

std::string body_too_large_text(std::size_t limit) {
    return "reply body is larger than " + std::to_string(limit) + " bytes";
}

}  // namespace openrpc
