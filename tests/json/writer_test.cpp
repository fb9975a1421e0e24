// The compact and pretty layouts, string escapes and the float rule.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "json/reader.hpp"
#include "json/writer.hpp"

namespace {

using namespace std::string_literals;

json::Value parsed(std::string_view text) {
    auto v = json::parse(text);
    EXPECT_TRUE(v) << text << ": " << v.error().text();
    return v ? std::move(*v) : json::Value();
}

TEST(WriterLayouts, CompactAndPretty) {
    const struct {
        std::string_view text;
        std::string_view compact;
        std::string_view pretty;
    } cases[] = {
        {"{}", "{}", "{}"},
        {"[]", "[]", "[]"},
        {" null ", "null", "null"},
        {"-5", "-5", "-5"},
        {"18446744073709551615", "18446744073709551615", "18446744073709551615"},
        {R"("x")", R"("x")", R"("x")"},
        // Empty containers stay on the line where they start.
        {R"({"b":[],"a":{}})", R"({"a":{},"b":[]})", "{\n  \"a\": {},\n  \"b\": []\n}"},
        {"[1, true, null]", "[1,true,null]", "[\n  1,\n  true,\n  null\n]"},
        {R"([[1,[2]],{"k":[{}]}])", R"([[1,[2]],{"k":[{}]}])",
         "[\n  [\n    1,\n    [\n      2\n    ]\n  ],\n  {\n    \"k\": [\n      {}\n    ]\n  }\n]"},
        {R"({"deleted":true})", R"({"deleted":true})", "{\n  \"deleted\": true\n}"},
        {"[1.0, -0.0, 1e16]", "[1.0,-0.0,1e+16]", "[\n  1.0,\n  -0.0,\n  1e+16\n]"},
    };
    for (const auto& c : cases) {
        json::Value v = parsed(c.text);
        EXPECT_EQ(json::to_compact(v), c.compact) << c.text;
        EXPECT_EQ(json::to_pretty(v), c.pretty) << c.text;
    }
}

// The token writer keeps separators and indentation right for callers that
// write records member by member.
TEST(WriterLayouts, TokenWriter) {
    for (json::Layout layout : {json::Layout::Compact, json::Layout::Pretty}) {
        std::string out;
        json::Writer w(out, layout);
        w.begin_object();
        w.key("id");
        w.integer(-7);
        w.key("list");
        w.begin_array();
        w.unsigned_integer(1);
        w.begin_object();
        w.end_object();
        w.floating(0.5);
        w.end_array();
        w.key("s");
        w.string("t");
        w.key("n");
        w.null();
        w.key("b");
        w.boolean(false);
        w.end_object();
        EXPECT_EQ(out, layout == json::Layout::Compact
                           ? R"({"id":-7,"list":[1,{},0.5],"s":"t","n":null,"b":false})"
                           : "{\n  \"id\": -7,\n  \"list\": [\n    1,\n    {},\n    0.5\n  ],\n"
                             "  \"s\": \"t\",\n  \"n\": null,\n  \"b\": false\n}");
    }
}

TEST(WriterStrings, Escapes) {
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"", R"("")"},
        {"a\"b", R"("a\"b")"},
        {"a\\b", R"("a\\b")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {"\0"s, R"("\u0000")"},
        {"\x01\x0b\x1b\x1f", R"("\u0001\u000b\u001b\u001f")"},  // lower-case hex digits
        {"/", R"("/")"},                                        // the solidus is not escaped
        {"\x7f", "\"\x7f\""},                                   // nor is DEL
        {"caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80\""},
        {"\xe2\x80\xa8", "\"\xe2\x80\xa8\""},  // no escape for U+2028 either
        {"line one\nsaid \"hi\"", R"("line one\nsaid \"hi\"")"},
    };
    for (const auto& c : cases) {
        std::string out;
        json::append_quoted(out, c.text);
        EXPECT_EQ(out, c.json) << testing::PrintToString(c.text);
        // Keys are written the same way, in both layouts.
        json::Value object(json::make_object({{c.text, json::Value(c.text)}}));
        EXPECT_EQ(json::to_compact(object), "{" + c.json + ":" + c.json + "}");
        EXPECT_EQ(json::to_pretty(object), "{\n  " + c.json + ": " + c.json + "\n}");
    }
}

// The writer tests eight bytes at a time; a byte to escape must be found at
// every offset within and across those words.
TEST(WriterStrings, EscapesAreFoundAtEveryOffset) {
    const struct {
        std::string byte;
        std::string escaped;
    } specials[] = {{"\"", "\\\""}, {"\\", "\\\\"}, {"\n", "\\n"}, {"\x1f", "\\u001f"}, {"\0"s, "\\u0000"}};
    for (const auto& s : specials) {
        for (std::size_t k = 0; k < 20; ++k) {
            // Built by appending: chains of + on temporaries trip a false
            // -Wrestrict in GCC 12 at -O3.
            std::string text(k, 'a');
            text.append(s.byte).append("\xc3\xa9").append(17, 'b');
            std::string expected = "\"";
            expected.append(k, 'a').append(s.escaped).append("\xc3\xa9").append(17, 'b').append("\"");
            std::string out;
            json::append_quoted(out, text);
            EXPECT_EQ(out, expected);
        }
    }
}

TEST(WriterFloats, TheFloatRule) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        std::string_view text;
    } cases[] = {
        {0.25, "0.25"},
        {100.0, "100.0"},  // whole values get ".0"
        {3.0, "3.0"},
        {12.5, "12.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},  // shortest digits that read back the same
        {-1.5, "-1.5"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        // Fixed notation from exponent -5 ...
        {1e-5, "0.00001"},
        {1.23e-5, "0.0000123"},
        {0.000123, "0.000123"},
        // ... to 15.
        {1e15, "1000000000000000.0"},
        {1.5e15, "1500000000000000.0"},
        {9007199254740993.0, "9007199254740992.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {999999999999999.9, "999999999999999.9"},
        {123456.789, "123456.789"},
        // Scientific notation outside, the exponent always signed.
        {1e-6, "1e-6"},
        {1.23e-6, "1.23e-6"},
        {1.5e-7, "1.5e-7"},
        {1e16, "1e+16"},
        {-1e16, "-1e+16"},
        {1.2345e16, "1.2345e+16"},
        {123456789012345680.0, "1.2345678901234568e+17"},
        {1e21, "1e+21"},
        {1e100, "1e+100"},
        {1.5e300, "1.5e+300"},
        {2.5e300, "2.5e+300"},
        {5e-324, "5e-324"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        // Not finite: null.
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {inf, "null"},
        {-inf, "null"},
    };
    for (const auto& c : cases) {
        std::string out;
        json::append_float(out, c.value);
        EXPECT_EQ(out, c.text) << c.value;
    }
}

// Whatever the digits, they must read back as a float with the same bits.
TEST(WriterFloats, RoundTripsOverManyBitPatterns) {
    std::uint64_t x = 0x9e3779b97f4a7c15ull;
    int checked = 0;
    while (checked < 20000) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        double d = std::bit_cast<double>(x);
        if (!std::isfinite(d)) continue;
        ++checked;
        std::string text;
        json::append_float(text, d);
        auto back = json::parse(text);
        ASSERT_TRUE(back) << text;
        ASSERT_EQ(back->kind(), json::Kind::Float) << text;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back->as_float()), x) << text;
    }
}

}  // namespace
