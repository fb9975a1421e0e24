#include "failure_text.hpp"

namespace openrpc {

std::string os_error_text(const boost::system::error_code& ec) {
    if (ec.category() == boost::system::system_category() || ec.category() == boost::system::generic_category())
        return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
    return ec.message();
}

std::string duration_text(std::chrono::milliseconds d) {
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
