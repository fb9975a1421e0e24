// Writing a generic value straight from its checked JSON text, exactly as
// the writer writes the `Value` that the text reads into, without building
// that tree: objects with their keys in ascending byte order and the last of
// a repeated key kept, numbers by the kind the reader gives them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/writer.hpp"

namespace json {

namespace detail {

// One member of an object while its keys are put in order.
struct MemberRef {
    std::uint32_t key_at;    // where the key's text starts: in the JSON text, or in the decoded keys
    std::uint32_t key_size;  // its length in bytes
    std::uint32_t value;     // the tape entry of its value
    bool decoded;            // whether the key held escapes and was decoded
};

// Memory reused from one value to the next.
struct ValueTextScratch {
    // One entry per token, its offset in the text; a container's entry is
    // followed by the index of the entry just past its last descendant, so
    // that no value is scanned more than once whatever its depth.
    std::vector<std::uint32_t> tape;
    std::vector<MemberRef> members;  // the objects being written, innermost last
    std::string keys;                // keys with escapes, decoded
};

// Writes the value that starts at `at` in well-formed `text`; gives the
// offset just after it.
std::size_t write_value_text(std::string_view text, std::size_t at, Writer& w, ValueTextScratch& scratch);

}  // namespace detail

// The value that well-formed `text` holds, written in `layout`: the same
// bytes as writing `parse(text)`.
std::string canonical_text(std::string_view text, Layout layout);

}  // namespace json
