// Reading single tokens of JSON text: numbers as the reader settles them,
// strings as they stand between their quotes, and a cursor over text that a
// `Reader` has already found well-formed, which steps from token to token
// without judging anything again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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

// The value of a hex digit, or -1 for any other byte.
constexpr int hex_value(unsigned char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Whether n bytes at a and b are the same; for the short keys of records,
// compared a word at a time without a call.
inline bool same_bytes(const char* a, const char* b, std::size_t n) noexcept {
    for (; n >= 8; a += 8, b += 8, n -= 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y) return false;
    }
    for (; n > 0; ++a, ++b, --n)
        if (*a != *b) return false;
    return true;
}

// Whether an integer token of well-formed text fits i64 by its length alone:
// at most 18 digits (with an optional minus sign), and not -0, which is a
// float.
inline bool short_integer(std::string_view token, bool allow_minus) noexcept {
    std::size_t i = allow_minus && !token.empty() && token[0] == '-' ? 1 : 0;
    if (token.size() <= i || token.size() - i > 18 || (i == 1 && token == "-0")) return false;
    for (; i < token.size(); ++i)
        if (token[i] < '0' || token[i] > '9') return false;
    return true;
}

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

// The text a string token stands for: its body as it is when it holds no
// escape, else the body unescaped into `scratch`.
inline std::string_view unescaped(const RawString& s, std::string& scratch) {
    if (!s.escaped) return s.body;
    scratch.clear();
    append_unescaped(scratch, s.body);
    return scratch;
}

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
    // The number or literal at the cursor, stepped over.
    std::string_view scalar() noexcept;
    // Consumes the opening bracket at the cursor.
    void enter() noexcept { ++pos_; }
    // Whether another element follows (consuming the comma before it);
    // consumes the closing bracket when none does.
    bool next_element(bool first) noexcept;
    // Whether another member follows, leaving the cursor at its key
    // (consuming the comma before it); consumes the closing brace when none
    // does.
    bool next_member(bool first) noexcept;
    // The key at the cursor, with the colon after it consumed.
    RawString key() noexcept;
    // When the key at the cursor is `name` as it stands, without escapes,
    // consumes it and the colon after it; a name that is expected next is
    // compared in place instead of being scanned for.
    bool skip_key(std::string_view name) noexcept {
        const std::size_t n = name.size();
        if (pos_ + n + 2 > text_.size() || text_[pos_ + n + 1] != '"' ||
            !same_bytes(text_.data() + pos_ + 1, name.data(), n))
            return false;
        pos_ += n + 2;
        after_colon();
        return true;
    }
    // `next_member` and `key` together.
    bool next_key(bool first, RawString& key) noexcept;

private:
    void after_colon() noexcept {
        if (peek() == ':') ++pos_;
        peek();
    }
    static constexpr bool is_space(unsigned char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    std::string_view text_;
    std::size_t pos_;
};

}  // namespace detail
}  // namespace json
