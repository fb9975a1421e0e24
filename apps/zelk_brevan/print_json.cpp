#include "zelk_brevan/print_json.hpp"

#include <unistd.h>

#include <cerrno>

namespace zelk_brevan {

std::error_code write_stdout(std::string_view text) {
    // Unbuffered on purpose: the text is already whole, and stdio would cut a
    // large one into buffer-sized writes.
    while (!text.empty()) {
        ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return std::error_code(errno, std::system_category());
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

void StdoutSink::take(void* self, std::string& text) {
    auto& sink = *static_cast<StdoutSink*>(self);
    if (!sink.error_) sink.error_ = write_stdout(text);
    text.clear();
}

std::error_code StdoutSink::finish(std::string_view rest) {
    if (!error_) error_ = write_stdout(rest);
    return error_;
}

}  // namespace zelk_brevan
