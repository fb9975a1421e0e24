/*
 * Turns a std or boost error code into one line of text: the code's own message, with its number
 * added when the code is a system or generic one.
 */
#include "openrpc/os_error.hpp"

namespace openrpc {

namespace {

// For example, message "x" with number 5 gives "x (os error 5)".
std::string with_number(std::string message, int number) {
    return message + " (os error " + std::to_string(number) + ")";
}

}  // namespace

std::string os_error_text(const std::error_code& ec) {
    if (ec.category() == std::system_category() || ec.category() == std::generic_category())
        return with_number(ec.message(), ec.value());
    return ec.message();
}

std::string os_error_text(const boost::system::error_code& ec) {
    if (ec.category() == boost::system::system_category() || ec.category() == boost::system::generic_category())
        return with_number(ec.message(), ec.value());
    return ec.message();
}

}  // namespace openrpc
