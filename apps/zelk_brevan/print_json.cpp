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

}  // namespace zelk_brevan
