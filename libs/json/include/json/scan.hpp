// Reading single tokens of JSON text: numbers as the reader settles them,
// strings as they stand between their quotes, and a cursor over text that a
// `Reader` has already found well-formed, which steps from token to token
// without judging anything again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/value.hpp"

namespace json {

// A JSON number in the kind the reader gives it: an unsigned or negative
// integer where one of those holds it exactly, a float otherwise.
struct Number {
    Kind kind = Kind::Unsigned;  // Unsigned, Negative or Float
    std::uint64_t unsigned_value = 0;
    std::int64_t negative_value = 0;
    double float_value = 0;

    Value value() const;
};

// A string token: its text between the quotes, with escapes as written.
struct RawString {
    std::string_view body;
    bool escaped = false;  // whether `body` holds a backslash
};

namespace detail {

// One number scanned from `pos`. Malformed text gives its message and the
// offset where the fault stands, by the reader's placement rule.
struct NumberScan {
    std::size_t end = 0;  // just past the number
    Number number;
    std::string_view fault;  // empty for a well-formed number
    std::size_t fault_at = 0;
};
NumberScan scan_number(std::string_view text, std::size_t pos);

// The offset of the first byte at or after `i` that a string cannot hold as
// it is (a quote, a backslash or a control character), or the size. Bytes
// from 0x80 up also stop it unless the text is known to be UTF-8.
template <bool StopAtNonAscii>
std::size_t next_string_stop(std::string_view s, std::size_t i) noexcept;

// Appends the text that a well-formed string body stands for.
void append_unescaped(std::string& out, std::string_view body);

// The scalar value that starts at `at` in well-formed text, or an empty
// array or object for a container, which is never entered.
Value scalar_at(std::string_view text, std::size_t at);

// A cursor over well-formed text. It never reads outside the text, but on
// text that is not well-formed what it finds is meaningless.
class Scanner {
public:
    explicit Scanner(std::string_view text, std::size_t pos = 0) noexcept : text_(text), pos_(pos) {}

    // Skips white space; the byte at the cursor, or 0 at the end.
    unsigned char peek() noexcept {
        while (pos_ < text_.size() && is_space(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : 0;
    }
    std::size_t offset() const noexcept { return pos_; }
    std::string_view text() const noexcept { return text_; }

    // Steps over the value at the cursor.
    void skip_value() noexcept;
    // The string at the cursor (at its opening quote), stepped over.
    RawString string() noexcept;
    // Consumes the opening bracket at the cursor.
    void enter() noexcept { ++pos_; }
    // Whether another element follows (consuming the comma before it);
    // consumes the closing bracket when none does.
    bool next_element(bool first) noexcept;
    // Whether another member follows; if so its key is in `key` and the
    // colon after it is consumed, if not the closing brace is.
    bool next_key(bool first, RawString& key) noexcept;

private:
    static constexpr bool is_space(unsigned char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    std::string_view text_;
    std::size_t pos_;
};

}  // namespace detail
}  // namespace json
