// The reader's fixed messages and the positions they name, the number kinds,
// duplicate keys, the nesting limit and UTF-8 checking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "json/reader.hpp"
#include "json/writer.hpp"

namespace {

using namespace std::string_literals;

struct Fault {
    std::string text;
    std::string_view message;
    std::size_t line;
    std::size_t column;
};

void expect_fault(const Fault& f) {
    SCOPED_TRACE(testing::Message() << "text: " << testing::PrintToString(f.text));
    auto v = json::parse(f.text);
    ASSERT_FALSE(v) << "parsed as " << json::to_compact(*v);
    EXPECT_EQ(v.error().message, f.message);
    ASSERT_TRUE(v.error().position);
    EXPECT_EQ(v.error().position->line, f.line);
    EXPECT_EQ(v.error().position->column, f.column);
}

std::string repeat(std::string_view piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

TEST(ReaderFaults, EndOfTextStandsAtTheEnd) {
    const Fault cases[] = {
        {"", json::msg::eof_value, 1, 0},            // empty body
        {"   ", json::msg::eof_value, 1, 3},         // blank body
        {"\n\n", json::msg::eof_value, 3, 0},        // line count after two line feeds
        {"[1,", json::msg::eof_value, 1, 3},         // element expected after a comma
        {"[1,\n", json::msg::eof_value, 2, 0},       // ... across a line feed
        {"{\"a\":", json::msg::eof_value, 1, 5},     // member value missing
        {"{\"a\":1,", json::msg::eof_value, 1, 7},   // key expected after a comma
        {"-", json::msg::eof_value, 1, 1},           // bare minus
        {"tr", json::msg::eof_value, 1, 2},          // cut literal
        {"nul", json::msg::eof_value, 1, 3},         // cut literal
        {"1.", json::msg::eof_value, 1, 2},          // fraction without digits
        {"1e", json::msg::eof_value, 1, 2},          // exponent without digits
        {"1E-", json::msg::eof_value, 1, 3},         // signed exponent without digits
        {"[", json::msg::eof_list, 1, 1},            // open array
        {"[1", json::msg::eof_list, 1, 2},           // array after an element
        {"[1 ", json::msg::eof_list, 1, 3},          // white space before the end counts
        {"[\n  ", json::msg::eof_list, 2, 2},        // column restarts after a line feed
        {"[[]", json::msg::eof_list, 1, 3},          // inner array closed, outer not
        {"{", json::msg::eof_object, 1, 1},          // open object
        {"{\"a\"", json::msg::eof_object, 1, 4},     // colon expected
        {"{\"a\" ", json::msg::eof_object, 1, 5},    // ... after white space
        {"{\"a\":1", json::msg::eof_object, 1, 6},   // comma or brace expected
        {"\"abc", json::msg::eof_string, 1, 4},      // open string
        {"{\"a", json::msg::eof_string, 1, 3},       // open key
        {"\"\\", json::msg::eof_string, 1, 2},       // escape cut after the backslash
        {"\"\\u12", json::msg::eof_string, 1, 5},    // hex escape cut short
        {"\"\\ud800", json::msg::eof_string, 1, 7},  // surrogate pair cut before its second half
        {"\"\\ud800\\", json::msg::eof_string, 1, 8},
        {"\"\\ud800\\u12", json::msg::eof_string, 1, 11},
        {"\"\xff", json::msg::eof_string, 1, 2},  // the end outranks bad UTF-8
    };
    for (const Fault& f : cases) expect_fault(f);
}

TEST(ReaderFaults, ByteFaultsStandJustAfterTheByte) {
    const Fault cases[] = {
        {"<html>", json::msg::expected_value, 1, 1},          // an HTML error page
        {"\xEF\xBB\xBF{}", json::msg::expected_value, 1, 1},  // a byte-order mark is not white space
        {"]", json::msg::expected_value, 1, 1},
        {"[,1]", json::msg::expected_value, 1, 2},  // comma before the first element
        {"{\"a\":}", json::msg::expected_value, 1, 6},
        {"+1", json::msg::expected_value, 1, 1},   // no plus sign
        {".5", json::msg::expected_value, 1, 1},   // no leading point
        {"'a'", json::msg::expected_value, 1, 1},  // no single quotes
        {"NaN", json::msg::expected_value, 1, 1},
        {"  \n  x", json::msg::expected_value, 2, 3},
        {"nulx", json::msg::expected_ident, 1, 4},
        {"not found", json::msg::expected_ident, 1, 2},  // stops at the second byte
        {"tru e", json::msg::expected_ident, 1, 4},
        {"falsy", json::msg::expected_ident, 1, 5},
        {"[nul]", json::msg::expected_ident, 1, 5},
        {"{\"a\" 1}", json::msg::expected_colon, 1, 6},
        {"{\"a\"}", json::msg::expected_colon, 1, 5},
        {"{\"a\",", json::msg::expected_colon, 1, 5},
        {"[1 2]", json::msg::expected_list_comma_or_end, 1, 4},
        {"[1}", json::msg::expected_list_comma_or_end, 1, 3},
        {"[1\n:", json::msg::expected_list_comma_or_end, 2, 1},
        {"{\"a\":1 \"b\":2}", json::msg::expected_object_comma_or_end, 1, 8},
        {"{\"a\":1]", json::msg::expected_object_comma_or_end, 1, 7},
        {"{1:2}", json::msg::key_must_be_string, 1, 2},
        {"{,}", json::msg::key_must_be_string, 1, 2},  // comma before the first key
        {"{null:1}", json::msg::key_must_be_string, 1, 2},
        {"{\"a\":1,2:3}", json::msg::key_must_be_string, 1, 8},
        {"[1,]", json::msg::trailing_comma, 1, 4},
        {"[1, ]", json::msg::trailing_comma, 1, 5},
        {"{\"a\":1,}", json::msg::trailing_comma, 1, 8},
        {"{\"a\":1 , }", json::msg::trailing_comma, 1, 10},
        {"1 2", json::msg::trailing_characters, 1, 3},
        {"{} x", json::msg::trailing_characters, 1, 4},
        {"[]]", json::msg::trailing_characters, 1, 3},
        {"nullx", json::msg::trailing_characters, 1, 5},
        {"1x", json::msg::trailing_characters, 1, 2},
        {"\"a\"\"b\"", json::msg::trailing_characters, 1, 4},
        {"{}\n\n}", json::msg::trailing_characters, 3, 1},
    };
    for (const Fault& f : cases) expect_fault(f);
}

TEST(ReaderFaults, NumberFaults) {
    const Fault cases[] = {
        {"01", json::msg::invalid_number, 1, 2},  // leading zero: placed after the next digit
        {"-01", json::msg::invalid_number, 1, 3},
        {"00", json::msg::invalid_number, 1, 2},
        {"[007]", json::msg::invalid_number, 1, 3},
        {"1.x", json::msg::invalid_number, 1, 3},
        {"[1.]", json::msg::invalid_number, 1, 4},
        {"1.e5", json::msg::invalid_number, 1, 3},
        {"-a", json::msg::invalid_number, 1, 2},
        {"- 1", json::msg::invalid_number, 1, 2},
        {"-Infinity", json::msg::invalid_number, 1, 2},
        {"1ex", json::msg::invalid_number, 1, 3},
        {"1e+-2", json::msg::invalid_number, 1, 4},
        // A number that would be infinite: placed after its last byte.
        {"1e400", json::msg::number_out_of_range, 1, 5},
        {"-1e400", json::msg::number_out_of_range, 1, 6},
        {"[1.8e308]", json::msg::number_out_of_range, 1, 8},
        {"1" + std::string(400, '0'), json::msg::number_out_of_range, 1, 401},
        {"{\"a\":\n-" + std::string(309, '9') + "}", json::msg::number_out_of_range, 2, 310},
    };
    for (const Fault& f : cases) expect_fault(f);
}

TEST(ReaderFaults, StringFaults) {
    const Fault cases[] = {
        {"\"\\x\"", json::msg::invalid_escape, 1, 3},
        {"\"\\U0041\"", json::msg::invalid_escape, 1, 3},
        {"\"\\'\"", json::msg::invalid_escape, 1, 3},
        {"\"\\u12G4\"", json::msg::invalid_escape, 1, 6},  // after the first non-hex digit
        {"\"\\ud800\\uZZZZ\"", json::msg::invalid_escape, 1, 10},
        {"\"\xff\\x\"", json::msg::invalid_escape, 1, 4},  // outranks the bad UTF-8 before it
        {"\"a\tb\"", json::msg::control_character, 1, 3},
        {"\"\n\"", json::msg::control_character, 2, 0},  // the line feed itself starts line 2
        {"\"\0\""s, json::msg::control_character, 1, 2},
        {"\"\x1f\"", json::msg::control_character, 1, 2},
        {"\"\xff\x01\"", json::msg::control_character, 1, 3},      // outranks the bad UTF-8 before it
        {"\"\\udc00\"", json::msg::lone_surrogate, 1, 7},          // a trailing surrogate first
        {"\"\\ud800\\u0041\"", json::msg::lone_surrogate, 1, 13},  // second half not a trailing surrogate
        {"\"\\ud800\\ud800\"", json::msg::lone_surrogate, 1, 13},
        {"\"\\ud800\"", json::msg::unexpected_end_of_hex, 1, 8},  // after the byte that is not a backslash
        {"\"\\ud800x\"", json::msg::unexpected_end_of_hex, 1, 8},
        {"\"\\ud800\\n\"", json::msg::unexpected_end_of_hex, 1, 9},  // after the byte that is not a u
        // Malformed UTF-8 is reported after the closing quote.
        {"\"\xff\"", json::msg::invalid_unicode, 1, 3},
        {"\"\x80\"", json::msg::invalid_unicode, 1, 3},              // stray continuation byte
        {"\"a\xc3\"", json::msg::invalid_unicode, 1, 4},             // cut short by the quote
        {"\"\xc3\\u00a9\"", json::msg::invalid_unicode, 1, 9},       // an escape cannot finish a sequence
        {"\"\xc0\xaf\"", json::msg::invalid_unicode, 1, 4},          // overlong
        {"\"\xe0\x80\xaf\"", json::msg::invalid_unicode, 1, 5},      // overlong, three bytes
        {"\"\xed\xa0\x80\"", json::msg::invalid_unicode, 1, 5},      // an encoded surrogate
        {"\"\xf4\x90\x80\x80\"", json::msg::invalid_unicode, 1, 6},  // above U+10FFFF
        {"\"\xf8\x88\x80\x80\x80\"", json::msg::invalid_unicode, 1, 7},
        {"[\"ok\", \"\xff\" ]", json::msg::invalid_unicode, 1, 10},
        {"{\"\xff\":1}", json::msg::invalid_unicode, 1, 4},  // keys are checked too
    };
    for (const Fault& f : cases) expect_fault(f);
}

// The fast paths read eight bytes at a time; a special byte must be found at
// every offset within and across those words.
TEST(ReaderFaults, SpecialBytesAreFoundAtEveryOffset) {
    for (std::size_t k = 0; k < 20; ++k) {
        std::string pad(k, 'a');
        expect_fault({"\"" + pad + "\x01" + "bbbbbbbbbbbb\"", json::msg::control_character, 1, k + 2});
        expect_fault({"\"" + pad + "\xff" + "bbbbbbbbbbbb\"", json::msg::invalid_unicode, 1, k + 15});
        expect_fault({"\"" + pad + "\\q" + "bbbbbbbbbbbb\"", json::msg::invalid_escape, 1, k + 3});
        expect_fault({"\"" + pad, json::msg::eof_string, 1, k + 1});

        auto quoted = json::parse("\"" + pad + "\\\"\xc3\xa9\"");
        ASSERT_TRUE(quoted) << quoted.error().text();
        EXPECT_EQ(quoted->as_string(), pad + "\"\xc3\xa9");
    }
}

TEST(ReaderStrings, EscapesAndUtf8Decode) {
    const struct {
        std::string text;
        std::string value;
    } cases[] = {
        {R"("")", ""},
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("\u0041\u00e9\u20AC")", "A\xc3\xa9\xe2\x82\xac"},  // hex digits in either case
        {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},             // a surrogate pair
        {R"("\u0000")", "\0"s},
        {"\"\x7f\"", "\x7f"},  // DEL is no control character here
        {"\"\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf\"",
         "\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf"},
        {"\"\xef\xbb\xbf\"", "\xef\xbb\xbf"},  // a BOM inside a string is text
    };
    for (const auto& c : cases) {
        auto v = json::parse(c.text);
        ASSERT_TRUE(v) << c.text << ": " << v.error().text();
        EXPECT_EQ(v->as_string(), c.value) << c.text;
    }
}

TEST(ReaderNumbers, KindsAreSettledByTheText) {
    constexpr double max = std::numeric_limits<double>::max();
    const struct {
        std::string_view text;
        json::Kind kind;
        json::Value value;
    } cases[] = {
        {"0", json::Kind::Unsigned, json::Value(0u)},
        {"18446744073709551615", json::Kind::Unsigned, json::Value(UINT64_MAX)},
        {"-1", json::Kind::Negative, json::Value(-1)},
        {"-9223372036854775808", json::Kind::Negative, json::Value(INT64_MIN)},
        // Beyond both integer ranges: floats.
        {"18446744073709551616", json::Kind::Float, json::Value(18446744073709551616.0)},
        {"-9223372036854775809", json::Kind::Float, json::Value(-9223372036854775808.0)},
        {"100000000000000000000000000000", json::Kind::Float, json::Value(1e29)},
        {"-100000000000000000000000000000", json::Kind::Float, json::Value(-1e29)},
        // A fraction or an exponent makes a float, whole or not.
        {"1.0", json::Kind::Float, json::Value(1.0)},
        {"1e2", json::Kind::Float, json::Value(100.0)},
        {"1E+2", json::Kind::Float, json::Value(100.0)},
        {"2.5e-3", json::Kind::Float, json::Value(0.0025)},
        {"0.0", json::Kind::Float, json::Value(0.0)},
        {"5e-324", json::Kind::Float, json::Value(5e-324)},
        {"1.7976931348623157e308", json::Kind::Float, json::Value(max)},
        {"1.7976931348623158e308", json::Kind::Float, json::Value(max)},  // rounds down, not to infinity
        {"1e-400", json::Kind::Float, json::Value(0.0)},                  // underflow is zero, not an error
        {"0e999999999999", json::Kind::Float, json::Value(0.0)},
        {"0.1", json::Kind::Float, json::Value(0.1)},
        {"123456789012345678", json::Kind::Unsigned, json::Value(123456789012345678u)},
    };
    for (const auto& c : cases) {
        auto v = json::parse(c.text);
        ASSERT_TRUE(v) << c.text << ": " << v.error().text();
        EXPECT_EQ(v->kind(), c.kind) << c.text;
        EXPECT_EQ(*v, c.value) << c.text;
    }
}

TEST(ReaderNumbers, NegativeZeroIsAFloat) {
    for (std::string_view text : {"-0", "-0.0", "-0e5", "-1e-400"}) {
        auto v = json::parse(text);
        ASSERT_TRUE(v) << text;
        ASSERT_EQ(v->kind(), json::Kind::Float) << text;
        EXPECT_TRUE(std::signbit(v->as_float())) << text;
    }
}

TEST(ReaderObjects, LastDuplicateWinsAndKeysAreInByteOrder) {
    const struct {
        std::string_view text;
        std::string_view compact;
    } cases[] = {
        {R"({"b":1,"a":2,"b":3})", R"({"a":2,"b":3})"},
        {R"({"a":1,"a":{"x":1},"a":null})", R"({"a":null})"},
        {R"({"\u0061":1,"a":2})", R"({"a":2})"},  // keys compare after decoding escapes
        {"{\"\xc3\xa9\":1,\"z\":2,\"Z\":3,\"aa\":4,\"a\":5,\"\":6}",
         "{\"\":6,\"Z\":3,\"a\":5,\"aa\":4,\"z\":2,\"\xc3\xa9\":1}"},  // bytes, not letters
        {R"({"k":{"y":1,"x":2,"y":3}})", R"({"k":{"x":2,"y":3}})"},    // nested objects too
    };
    for (const auto& c : cases) {
        auto v = json::parse(c.text);
        ASSERT_TRUE(v) << c.text << ": " << v.error().text();
        EXPECT_EQ(json::to_compact(*v), c.compact) << c.text;
    }
}

TEST(ReaderDepth, HundredTwentySevenLevelsAndNoMore) {
    EXPECT_TRUE(json::parse(repeat("[", 127) + repeat("]", 127)));
    EXPECT_TRUE(json::parse(repeat("{\"a\":", 126) + "[]" + repeat("}", 126)));
    // The limit is checked before the bracket is consumed, so the error
    // stands just after the 128th bracket.
    expect_fault({repeat("[", 128), json::msg::recursion_limit, 1, 128});
    expect_fault({repeat("[", 128) + repeat("]", 128), json::msg::recursion_limit, 1, 128});
    expect_fault({repeat("{\"a\":", 128), json::msg::recursion_limit, 1, 636});
    expect_fault({repeat("[", 127) + "{", json::msg::recursion_limit, 1, 128});
    expect_fault({repeat("[\n", 200), json::msg::recursion_limit, 128, 1});
    // Far deeper input must hit the limit rather than the stack.
    expect_fault({repeat("[", 100000), json::msg::recursion_limit, 1, 128});
}

TEST(ReaderDepth, ClosedLevelsAreGivenBack) {
    // Many siblings at depth 127, and a second deep array after a first.
    std::string siblings = repeat("[", 126) + "[]" + repeat(",[]", 300) + repeat("]", 126);
    EXPECT_TRUE(json::parse(siblings));
    std::string deep = repeat("[", 126) + repeat("]", 126);
    EXPECT_TRUE(json::parse("[" + deep + "," + deep + "]"));
}

TEST(ReaderErrors, TextAppendsThePosition) {
    auto v = json::parse("{\n  \"a\": x}");
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error().text(), "expected value at line 2 column 8");
    EXPECT_EQ((json::Error{"missing field `id`", std::nullopt}).text(), "missing field `id`");
}

// Cutting a valid text anywhere gives either a valid text or a fault found at
// the end, which therefore names the end of the cut text.
TEST(ReaderFaults, EveryCutOfAValidTextFailsAtItsEnd) {
    const std::string texts[] = {
        R"({"jsonrpc":"2.0","result":{"a":[1,-2,3.5e-7,true,false,null],"b":"x\"\u00e9\ud83d\ude00"},"id":1})",
        "[\"\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80\", -0.0, 1E+2, {\"\": {}}, [[]], \"\\n\"]\n",
    };
    for (const std::string& text : texts) {
        ASSERT_TRUE(json::parse(text));
        for (std::size_t n = 0; n < text.size(); ++n) {
            std::string cut = text.substr(0, n);
            auto v = json::parse(cut);
            if (v) continue;
            SCOPED_TRACE(cut);
            const std::string_view eof[] = {json::msg::eof_list, json::msg::eof_object, json::msg::eof_string,
                                            json::msg::eof_value};
            EXPECT_NE(std::find(std::begin(eof), std::end(eof), v.error().message), std::end(eof)) << v.error().text();
            std::size_t line_start = cut.rfind('\n') == std::string::npos ? 0 : cut.rfind('\n') + 1;
            EXPECT_EQ(v.error().position->column, n - line_start);
        }
    }
}

}  // namespace
