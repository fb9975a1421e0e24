// How a value met in the wrong place is described, and the five value faults
// built from those descriptions.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "json/error.hpp"

namespace {

using namespace std::string_literals;

TEST(Describe, ScalarsAndContainers) {
    const struct {
        json::Value value;
        std::string description;
    } cases[] = {
        {json::Value(), "null"},
        {json::Value(true), "boolean `true`"},
        {json::Value(false), "boolean `false`"},
        {json::Value(404), "integer `404`"},
        {json::Value(UINT64_MAX), "integer `18446744073709551615`"},
        {json::Value(INT64_MIN), "integer `-9223372036854775808`"},
        {json::Value(json::Array{json::Value(1)}), "sequence"},
        {json::Value(json::Array{}), "sequence"},
        {json::Value(json::make_object({{"a", 1}})), "map"},
    };
    for (const auto& c : cases) EXPECT_EQ(json::describe(c.value), c.description);
}

// Floats are laid out by the same rule as when they are written.
TEST(Describe, FloatsFollowTheFloatRule) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        std::string description;
    } cases[] = {
        {1.0, "floating point `1.0`"},
        {-0.0, "floating point `-0.0`"},
        {1.5, "floating point `1.5`"},
        {1e16, "floating point `1e+16`"},
        {1.8446744073709552e19, "floating point `1.8446744073709552e+19`"},
        {1e-7, "floating point `1e-7`"},
        // Not finite: named, since writing them as null would misname them.
        {std::numeric_limits<double>::quiet_NaN(), "floating point `NaN`"},
        {inf, "floating point `inf`"},
        {-inf, "floating point `-inf`"},
    };
    for (const auto& c : cases) EXPECT_EQ(json::describe(json::Value(c.value)), c.description) << c.value;
}

TEST(Describe, StringsEscapeWhatWouldNotShow) {
    const struct {
        std::string text;
        std::string description;
    } cases[] = {
        {"7", R"(string "7")"},
        {"a\"b", R"(string "a\"b")"},
        {"a\\b", R"(string "a\\b")"},
        {"\n\r\t", R"(string "\n\r\t")"},
        {"\0"s, R"(string "\0")"},
        {"it's/ok", R"(string "it's/ok")"},  // single quote and solidus unchanged
        {"\x01\x08\x0c\x1b\x7f", R"(string "\u{1}\u{8}\u{c}\u{1b}\u{7f}")"},
        {"caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80", "string \"caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80\""},
        {"\xc2\x85", R"(string "\u{85}")"},  // a C1 control
        {"a\xc2\xa0"
         "b",
         R"(string "a\u{a0}b")"},                  // no-break space
        {"\xe3\x80\x80", R"(string "\u{3000}")"},  // ideographic space
        {"\xc2\xad", R"(string "\u{ad}")"},        // soft hyphen, a format character
        {"\xe2\x80\x8b", R"(string "\u{200b}")"},  // zero-width space
        {"\xe2\x80\xa8\xe2\x80\xa9", R"(string "\u{2028}\u{2029}")"},
        {"\xef\xbb\xbf", R"(string "\u{feff}")"},       // byte-order mark
        {"e\xcc\x81", R"(string "e\u{301}")"},          // a combining mark would join the quote
        {"\xee\x80\x80", R"(string "\u{e000}")"},       // private use
        {"\xcd\xb8", R"(string "\u{378}")"},            // unassigned
        {"\xf3\xa0\x80\x81", R"(string "\u{e0001}")"},  // language tag
        {"\xf4\x8f\xbf\xbf", R"(string "\u{10ffff}")"},
        {"\xe2\x82\xac\xc3\x9f", "string \"\xe2\x82\xac\xc3\x9f\""},  // euro sign, sharp s
    };
    for (const auto& c : cases) EXPECT_EQ(json::describe(json::Value(c.text)), c.description);
}

TEST(ValueFaults, MessagesAreBuiltInOnePlace) {
    EXPECT_EQ(json::invalid_type(json::Value(5), "a string").text(), "invalid type: integer `5`, expected a string");
    EXPECT_EQ(json::invalid_type(json::Value("true"), "a boolean").text(),
              R"(invalid type: string "true", expected a boolean)");
    EXPECT_EQ(json::invalid_value(json::Value(-1), "u64").text(), "invalid value: integer `-1`, expected u64");
    EXPECT_EQ(json::invalid_length(3, "struct JsonRpcResponse with 4 elements").text(),
              "invalid length 3, expected struct JsonRpcResponse with 4 elements");
    EXPECT_EQ(json::missing_field("id").text(), "missing field `id`");
    EXPECT_EQ(json::duplicate_field("result").text(), "duplicate field `result`");
    // Value faults carry no position of their own; the reader places them.
    EXPECT_FALSE(json::missing_field("id").position);
}

}  // namespace
