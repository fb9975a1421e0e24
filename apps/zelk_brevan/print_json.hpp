// The one way an API subcommand shows its result: pretty JSON and a newline
// on standard output.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

#include "json/text.hpp"
#include "json/writer.hpp"
#include "zelk_brevan/output.hpp"

namespace zelk_brevan {

// Standard output as the writer's sink: a text up to `one_write_limit` goes
// out in one write once it is whole; a larger one in pieces of about that
// size as it is written, so that it is never held whole in memory. After a
// write fails, the rest is dropped and the first error kept.
class StdoutSink {
public:
    static constexpr std::size_t one_write_limit = std::size_t{1} << 20;

    static void take(void* self, std::string& text);
    // Writes what is left; gives the first error of any write.
    std::error_code finish(std::string_view rest);

private:
    std::error_code error_;
};

// Prints a result that is still the text of its reply, found by
// `json::check<T>` to read as T: the pretty JSON (two-space indent) that
// `json::Codec<T>::write` gives for that T, then a newline, written straight
// from the text, so that a large result never exists as records or a tree.
// A text of up to 1 MiB is built in memory first and goes out in one write,
// so that a reader never sees it interleaved or in parts; a larger one goes
// out in pieces while it is written.
template <class T>
std::error_code print_json_text(std::string_view checked) {
    std::string text;
    text.reserve(128);
    StdoutSink sink;
    json::Writer w(text, json::Layout::Pretty);
    w.drain_beyond(StdoutSink::one_write_limit, &StdoutSink::take, &sink);
    json::print<T>(checked, w);
    text += '\n';
    return sink.finish(text);
}

}  // namespace zelk_brevan
