// The one way an API subcommand shows its result: pretty JSON and a newline
// on standard output.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

#include "json/record.hpp"
#include "json/writer.hpp"

namespace zelk_brevan {

// Writes all of `text` to standard output, retrying short writes, so that a
// text of any size goes out whole or not at all. Gives the system's error of
// the first write that fails (EPIPE when the reader has gone away).
std::error_code write_stdout(std::string_view text);

// Prints `value` as pretty JSON with a two-space indent, then a newline, in
// one write: the text is built in memory first, so a reader never sees half a
// document followed by an error.
template <class T>
std::error_code print_json(const T& value) {
    std::string text;
    text.reserve(128);
    json::write(value, json::Layout::Pretty, text);
    text += '\n';
    return write_stdout(text);
}

}  // namespace zelk_brevan
