// The one way an API subcommand shows its result: pretty JSON and a newline
// on standard output.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

#include "json/record.hpp"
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

// Writes pretty JSON with a two-space indent, then a newline, as `write`
// gives it to the writer. A text of up to 1 MiB is built in memory first and
// goes out in one write, so that a reader never sees it interleaved or in
// parts; a larger one goes out in pieces while it is written.
template <class Write>
std::error_code print_pretty(Write write) {
    std::string text;
    text.reserve(128);
    StdoutSink sink;
    json::Writer w(text, json::Layout::Pretty);
    w.drain_beyond(StdoutSink::one_write_limit, &StdoutSink::take, &sink);
    write(w);
    text += '\n';
    return sink.finish(text);
}

// Prints `value` as pretty JSON.
template <class T>
std::error_code print_json(const T& value) {
    return print_pretty([&](json::Writer& w) { json::Codec<T>::write(value, w); });
}

// The same for a result that is still the text of its reply, found by
// `json::check<T>` to read as T: the bytes `print_json` writes for that T,
// written straight from the text, so that a large result never exists as
// records or a tree.
template <class T>
std::error_code print_json_text(std::string_view checked) {
    return print_pretty([&](json::Writer& w) { json::print<T>(checked, w); });
}

}  // namespace zelk_brevan
