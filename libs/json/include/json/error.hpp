// Errors of reading JSON: one message, and a position when the error was
// found in JSON text (never when a value is read into a record).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "json/value.hpp"

namespace json {

struct Position {
    std::size_t line = 1;    // 1 + the number of line feeds before the position
    std::size_t column = 0;  // bytes between the start of that line and the position
    friend bool operator==(const Position&, const Position&) = default;
};

struct Error {
    std::string message;
    std::optional<Position> position;

    // The message, followed by " at line L column C" when there is a position.
    std::string text() const;
    friend bool operator==(const Error&, const Error&) = default;
};

// Messages for faults found in JSON text.
namespace msg {
inline constexpr std::string_view eof_list = "EOF while parsing a list";
inline constexpr std::string_view eof_object = "EOF while parsing an object";
inline constexpr std::string_view eof_string = "EOF while parsing a string";
inline constexpr std::string_view eof_value = "EOF while parsing a value";
inline constexpr std::string_view expected_colon = "expected `:`";
inline constexpr std::string_view expected_list_comma_or_end = "expected `,` or `]`";
inline constexpr std::string_view expected_object_comma_or_end = "expected `,` or `}`";
inline constexpr std::string_view expected_ident = "expected ident";
inline constexpr std::string_view expected_value = "expected value";
inline constexpr std::string_view invalid_escape = "invalid escape";
inline constexpr std::string_view invalid_number = "invalid number";
inline constexpr std::string_view number_out_of_range = "number out of range";
inline constexpr std::string_view invalid_unicode = "invalid unicode code point";
inline constexpr std::string_view control_character =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view key_must_be_string = "key must be a string";
inline constexpr std::string_view lone_surrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view trailing_comma = "trailing comma";
inline constexpr std::string_view trailing_characters = "trailing characters";
inline constexpr std::string_view unexpected_end_of_hex = "unexpected end of hex escape";
inline constexpr std::string_view recursion_limit = "recursion limit exceeded";
}  // namespace msg

// Describes a value met where something else was expected:
// "null", "boolean `true`", "integer `-1`", "floating point `1.5`",
// "string \"a\\\"b\"", "sequence", "map".
std::string describe(const Value& v);

// The five value faults, without position.
Error invalid_type(const Value& met, std::string_view expected);
Error invalid_value(const Value& met, std::string_view expected);
Error invalid_length(std::size_t count, std::string_view expected);
Error missing_field(std::string_view name);
Error duplicate_field(std::string_view name);

}  // namespace json
