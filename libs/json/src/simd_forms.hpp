// The forms of the two byte scans under the reader and the UTF-8 check,
// each callable on its own. The library runs the widest form the processor
// has, so the narrower ones run only on processors without it; the tests
// reach them here. Not part of the library's interface.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace json::detail {

using ByteScan = std::size_t (*)(std::string_view, std::size_t) noexcept;

// `next_string_stop` in one form.
struct StringStopForm {
    std::string_view name;       // "word", "sse2" or "avx2"
    ByteScan stop_at_non_ascii;  // next_string_stop<true>
    ByteScan pass_non_ascii;     // next_string_stop<false>
    bool runs_here;              // this processor has the instructions
};

// The ASCII skip of `utf8::first_fault` in one form: the index of the first
// byte from 0x80 up at or after `i`, or the size.
struct AsciiSkipForm {
    std::string_view name;  // "word" or "avx2"
    ByteScan skip;
    bool runs_here;
};

// Every form compiled in, narrowest first.
std::span<const StringStopForm> string_stop_forms() noexcept;
std::span<const AsciiSkipForm> ascii_skip_forms() noexcept;

}  // namespace json::detail
