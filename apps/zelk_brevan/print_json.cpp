/*
 * Hands the writer's text to standard output, skipping every write after the first failure, so
 * `finish` returns that first error.
 */
#include "zelk_brevan/print_json.hpp"

namespace zelk_brevan {

void StdoutSink::take(void* self, std::string& text) {
    auto& sink = *static_cast<StdoutSink*>(self);
    if (!sink.error_) sink.error_ = output::write_stdout(text);
    text.clear();
}

std::error_code StdoutSink::finish(std::string_view rest) {
    if (!error_) error_ = output::write_stdout(rest);
    return error_;
}

}  // namespace zelk_brevan
