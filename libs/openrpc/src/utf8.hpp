// UTF-8 checks of reply bodies.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace openrpc::utf8 {

// Where a text stops being UTF-8: the count of valid bytes before the fault,
// and the length of the bad sequence (1 to 3 bytes), or none when the text
// ends inside a sequence that was valid so far.
struct Fault {
    std::size_t valid_up_to = 0;
    std::optional<std::size_t> bad_length;
    friend bool operator==(const Fault&, const Fault&) = default;
};

std::optional<Fault> first_fault(std::string_view s);

// "invalid utf-8 sequence of N bytes from index I", or
// "incomplete utf-8 byte sequence from index I".
std::string describe(const Fault& fault);

// The text with each bad sequence (and a cut-off end) replaced by U+FFFD.
std::string replace_invalid(std::string_view s);

}  // namespace openrpc::utf8
