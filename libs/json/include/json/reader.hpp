// Reading strict JSON text, either whole into a `Value` (`parse`) or step by
// step with `Reader`, for typed readers that must report value faults at the
// position where they were found.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/error.hpp"
#include "json/scan.hpp"
#include "json/value.hpp"

namespace json {

// Arrays and objects may nest this deep; one level more is refused.
inline constexpr int max_depth = 127;

// What is known of a text's encoding before it is read. Text known to be
// UTF-8 (a reply body the transport has checked whole) is not decoded
// again inside every string.
enum class Utf8 : std::uint8_t {
    Unchecked,
    Valid,
};

// Reads a whole text holding exactly one value (white space around it allowed).
std::expected<Value, Error> parse(std::string_view text);

// A cursor over JSON text. Positions follow one rule: a fault found while
// looking at a byte is placed just after that byte, a fault found at the end
// of the text at the end, and a fault in a value just after the last byte read.
class Reader {
public:
    // The reader borrows its text, which must outlive it; a temporary
    // string is refused for that reason.
    explicit Reader(std::string_view text, Utf8 utf8 = Utf8::Unchecked) noexcept
        : text_(text), utf8_known_(utf8 == Utf8::Valid) {}
    explicit Reader(const char* text) noexcept : text_(text) {}
    explicit Reader(std::string&&, Utf8 = Utf8::Unchecked) = delete;

    // Skips white space and returns the next byte without consuming it.
    // Inline, as it runs before every token.
    std::optional<unsigned char> peek_token() {
        while (pos_ < text_.size() && is_space(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        if (pos_ == text_.size()) return std::nullopt;
        return static_cast<unsigned char>(text_[pos_]);
    }
    // Consumes the byte that `peek_token` returned.
    void bump() noexcept { ++pos_; }

    // Reads one whole value at the cursor (after white space).
    std::expected<Value, Error> value();
    // Reads one whole value like `value`, with the same faults at the same
    // positions, but keeps nothing, so that a large value can be checked
    // without the memory of its tree. Gives the number of elements when the
    // value is an array, and 0 for any other value.
    std::expected<std::size_t, Error> skip_value();
    // Reads a string whose opening quote is at the cursor, as `peek_token`
    // left it.
    std::expected<std::string, Error> string();

    // Containers. `enter_*` consumes the opening bracket at the cursor (as
    // `peek_token` left it) and counts a level of depth, refusing the 128th
    // before the bracket is consumed; `leave_*` checks the closing bracket and
    // gives the level back.
    std::expected<void, Error> enter_array();
    std::expected<void, Error> enter_object();
    // Whether another element follows; consumes the separating comma.
    std::expected<bool, Error> next_element(bool first);
    // The next key, or nullopt at the closing brace; consumes the comma
    // before the key but not the colon after it.
    std::expected<std::optional<std::string>, Error> next_key(bool first);
    // The same, with the key left where it stands in the text, so that it
    // can be compared without a copy. A key that is `expected` as it stands
    // (a field name that usually comes next) is compared in place instead
    // of being scanned, with the same outcome.
    std::expected<std::optional<RawString>, Error> next_raw_key(bool first, std::string_view expected = {});
    // Consumes the colon between a key and its value.
    std::expected<void, Error> colon() {
        if (peek_token() == ':') {
            bump();
            return {};
        }
        return colon_fault();
    }
    // Consumes the closing bracket. A container cut short by its typed reader
    // gets "trailing characters" (or "trailing comma") here.
    std::expected<void, Error> leave_array();
    std::expected<void, Error> leave_object();

    // Places a fault of a container as a whole, such as a missing or repeated
    // member or too few elements. Such a fault is found while looking for the
    // closing bracket, so it stands just after the next byte past white space
    // (the bracket itself, for a missing member). Errors that already carry a
    // position are returned unchanged.
    Error place_at_close(Error e);

    // The error for a value of the wrong type at the cursor. A scalar is read
    // so that it can be described, and the error stands just after it; an
    // array or object is described without being entered, so the error
    // stands before its bracket. A malformed scalar gives its own error.
    Error invalid_type_here(std::string_view expected);

    // After the top value: only white space may follow.
    std::expected<void, Error> finish();

    // Places an error raised by a typed reader just after the last byte read.
    // Errors that already carry a position are returned unchanged.
    Error place(Error e) const;
    // An error at the cursor, or just after the byte at the cursor.
    Error error_here(std::string_view message) const;
    Error error_after_peek(std::string_view message) const;

    std::size_t offset() const noexcept { return pos_; }
    std::string_view text() const noexcept { return text_; }

private:
    static constexpr bool is_space(unsigned char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    std::expected<void, Error> colon_fault() const;
    Position position_of(std::size_t offset) const;
    std::expected<void, Error> descend();
    std::expected<Value, Error> parse_number();
    std::expected<void, Error> parse_ident(std::string_view rest);
    // Reads the rest of a string; the plain runs go to `out` only if `Keep`.
    // Gives whether the string held an escape.
    template <bool Keep>
    std::expected<bool, Error> parse_string_into(std::string& out);
    std::expected<void, Error> parse_escape(std::string& out);
    std::expected<std::uint16_t, Error> hex_escape();

    std::string_view text_;
    std::size_t pos_ = 0;
    int depth_left_ = max_depth + 1;
    bool utf8_known_ = false;
    // Items of the containers being read by `value`, innermost last.
    std::vector<Value> element_stack_;
    std::vector<Member> member_stack_;
    // The strings that `skip_value` reads and drops.
    std::string scratch_;
};

}  // namespace json
