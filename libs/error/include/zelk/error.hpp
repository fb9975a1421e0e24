// The general error value of the supervisor client and the program: one
// message, composed where the failure is understood ("service_set failed for
// zelk_brevan: RPC error 1: busy"). Nothing wraps it further, so it holds no
// chain of causes.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace zelk {

class Error {
public:
    explicit Error(std::string message) : message_(std::move(message)) {}

    const std::string& message() const noexcept { return message_; }

    friend bool operator==(const Error&, const Error&) = default;

private:
    std::string message_;
};

// A value or the general error.
template <class T>
using Result = std::expected<T, Error>;

}  // namespace zelk
