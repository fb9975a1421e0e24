// The general error value of the supervisor client and the program: a
// message with a chain of causes, outermost first.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zelk_proc_sdk {

class Error {
public:
    explicit Error(std::string message) : message_(std::move(message)) {}

    // Wraps this error in an outer message; this error becomes the first cause.
    Error context(std::string outer) && {
        Error e(std::move(outer));
        e.causes_.reserve(causes_.size() + 1);
        e.causes_.push_back(std::move(message_));
        for (std::string& c : causes_) e.causes_.push_back(std::move(c));
        return e;
    }

    const std::string& message() const noexcept { return message_; }
    const std::vector<std::string>& causes() const noexcept { return causes_; }

    // The report of the process: "Error: <message>", then, when there are
    // causes, a blank line, "Caused by:" and one indented line per cause
    // (numbered from 0 when there are two or more). Ends with a newline.
    std::string report() const {
        std::string out = "Error: " + message_ + "\n";
        if (causes_.empty()) return out;
        out += "\nCaused by:\n";
        for (std::size_t i = 0; i < causes_.size(); ++i) {
            out += causes_.size() == 1 ? "    " : "    " + std::to_string(i) + ": ";
            out += causes_[i];
            out += '\n';
        }
        return out;
    }

    friend bool operator==(const Error&, const Error&) = default;

private:
    std::string message_;
    std::vector<std::string> causes_;
};

}  // namespace zelk_proc_sdk
