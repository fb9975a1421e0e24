// The one UTF-8 reading of the program: where a text stops being UTF-8, how
// the lossy form repairs it, and what the decoder takes as one character.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "json/error.hpp"
#include "json/utf8.hpp"
#include "json/value.hpp"

namespace {

using json::utf8::Fault;
using namespace std::string_literals;

const std::string R = "\xEF\xBF\xBD";  // U+FFFD as UTF-8

struct Case {
    const char* guards;
    std::string text;
    std::optional<Fault> fault;  // none for well-formed text
    std::string lossy;
};

const Case cases[] = {
    {"empty", "", std::nullopt, ""},
    {"ASCII", "/run/p.sock", std::nullopt, "/run/p.sock"},
    {"two, three and four byte forms", "plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", std::nullopt,
     "plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
    {"an em dash between forms", "\xC3\xA9\xE2\x80\x94\xF0\x9F\x98\x80", std::nullopt,
     "\xC3\xA9\xE2\x80\x94\xF0\x9F\x98\x80"},
    {"U+10FFFF, the last code point", "\xF4\x8F\xBF\xBF", std::nullopt, "\xF4\x8F\xBF\xBF"},
    {"NUL is valid", "a\0b"s, std::nullopt, "a\0b"s},
    // A byte that starts nothing is one bad byte.
    {"a byte that starts nothing", "\xFF", Fault{0, 1}, R},
    {"a lone continuation byte", "\x80", Fault{0, 1}, R},
    {"a continuation byte after ASCII", "ab\x80", Fault{2, 1}, "ab" + R},
    {"a continuation byte inside ASCII", "a\x80z", Fault{1, 1}, "a" + R + "z"},
    {"a bad byte inside a path", "/opt/\xff/x", Fault{5, 1}, "/opt/" + R + "/x"},
    {"C0 and C1 can never start a sequence", "\xC0\xAF", Fault{0, 1}, R + R},
    {"bytes that never start a sequence", "\xC0\xC1\xF5\xFF", Fault{0, 1}, R + R + R + R},
    {"F8 is no longer a lead byte", "\xf8\x88\x80\x80\x80", Fault{0, 1}, R + R + R + R + R},
    // The bad part ends at the first byte that cannot continue it.
    {"a missing continuation byte", "\xc3\x28", Fault{0, 1}, R + "("},
    {"a three-byte form broken at its third byte", "\xE2\x82x", Fault{0, 2}, R + "x"},
    {"a four-byte form broken at its fourth byte", "\xF0\x9F\x98x", Fault{0, 3}, R + "x"},
    {"an overlong three-byte form", "\xE0\x80\x80", Fault{0, 1}, R + R + R},
    {"an overlong three-byte slash", "\xE0\x80\xAF", Fault{0, 1}, R + R + R},
    {"a surrogate", "\xED\xA0\x80", Fault{0, 1}, R + R + R},
    {"above U+10FFFF", "\xF4\x90\x80\x80", Fault{0, 1}, R + R + R + R},
    // A text that stops inside a sequence is incomplete, not invalid, and
    // its cut-off end is one replacement.
    {"cut after a two-byte lead", "\xc3", Fault{0, std::nullopt}, R},
    {"cut after ASCII", "abc\xC3", Fault{3, std::nullopt}, "abc" + R},
    {"cut three-byte form", "\xe2\x82", Fault{0, std::nullopt}, R},
    {"cut three-byte form after ASCII", "x\xE2\x80", Fault{1, std::nullopt}, "x" + R},
    {"cut four-byte form", "\xF0\x9F\x98", Fault{0, std::nullopt}, R},
    // The first fault is the one reported; all are repaired.
    {"two faults",
     "a\xFF"
     "b\xC3",
     Fault{1, 1}, "a" + R + "b" + R},
};

TEST(Utf8, FirstFaultValidityAndLossyForm) {
    for (const Case& c : cases) {
        EXPECT_EQ(json::utf8::first_fault(c.text), c.fault) << c.guards;
        EXPECT_EQ(json::utf8::valid(c.text), !c.fault) << c.guards;
        EXPECT_EQ(json::utf8::lossy(c.text), c.lossy) << c.guards;
    }
}

// The validator looks at eight ASCII bytes at a time; a fault must be
// placed exactly wherever it falls in or after such a word, with text on
// either side.
TEST(Utf8, FaultIndexIsExactAtEveryOffset) {
    for (std::size_t before = 0; before < 20; ++before) {
        for (std::size_t after : {0u, 1u, 7u, 8u, 9u, 17u}) {
            const std::string text = std::string(before, 'a') + "\xFF" + std::string(after, 'b');
            EXPECT_EQ(json::utf8::first_fault(text), (Fault{before, 1})) << before << " " << after;
            const std::string cut = std::string(before, 'a') + "\xE2\x82";
            EXPECT_EQ(json::utf8::first_fault(cut), (Fault{before, std::nullopt})) << before;
            const std::string good = std::string(before, 'a') + "\xE2\x82\xAC" + std::string(after, 'b');
            EXPECT_EQ(json::utf8::first_fault(good), std::nullopt) << before << " " << after;
        }
    }
}

TEST(Utf8, DescribeBothForms) {
    EXPECT_EQ(json::utf8::describe(Fault{0, 1}), "invalid utf-8 sequence of 1 bytes from index 0");
    EXPECT_EQ(json::utf8::describe(Fault{12, 3}), "invalid utf-8 sequence of 3 bytes from index 12");
    EXPECT_EQ(json::utf8::describe(Fault{3, std::nullopt}), "incomplete utf-8 byte sequence from index 3");
}

TEST(Utf8, DecodeReadsOneCharacter) {
    const struct {
        const char* guards;
        std::string text;
        std::size_t at;
        json::utf8::Decoded expected;
    } decodes[] = {
        {"ASCII", "a", 0, {U'a', 1, true, false}},
        {"NUL", "\0"s, 0, {0, 1, true, false}},
        {"two bytes", "\xC3\xA9", 0, {0xE9, 2, true, false}},
        {"three bytes", "\xE2\x82\xAC", 0, {0x20AC, 3, true, false}},
        {"four bytes", "\xF0\x9F\x98\x80", 0, {0x1F600, 4, true, false}},
        {"the lowest of each form", "\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", 2, {0x800, 3, true, false}},
        {"the last code point", "\xF4\x8F\xBF\xBF", 0, {0x10FFFF, 4, true, false}},
        {"at an offset", "x\xC3\xA9", 1, {0xE9, 2, true, false}},
        {"a bad lead is one byte", "\xFF\x80", 0, {0xFFFD, 1, false, false}},
        {"a surrogate stops at its second byte", "\xED\xA0\x80", 0, {0xFFFD, 1, false, false}},
        {"a broken sequence spans its valid part", "\xF0\x9F\x98x", 0, {0xFFFD, 3, false, false}},
        {"a cut-off end is marked", "\xF0\x9F\x98", 0, {0xFFFD, 3, false, true}},
        {"a lead alone at the end is cut off", "a\xC3", 1, {0xFFFD, 1, false, true}},
    };
    for (const auto& d : decodes) {
        const json::utf8::Decoded got = json::utf8::decode(d.text, d.at);
        EXPECT_EQ(got.code_point, d.expected.code_point) << d.guards;
        EXPECT_EQ(got.length, d.expected.length) << d.guards;
        EXPECT_EQ(got.well_formed, d.expected.well_formed) << d.guards;
        EXPECT_EQ(got.cut_off, d.expected.cut_off) << d.guards;
    }
}

// Every scalar value written as UTF-8 reads back as itself, in its
// shortest form.
TEST(Utf8, AppendWritesEveryScalarValueSoItDecodesBack) {
    std::string out;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        out.clear();
        json::utf8::append(out, c);
        const std::size_t shortest = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        ASSERT_EQ(out.size(), shortest) << static_cast<unsigned>(c);
        const json::utf8::Decoded d = json::utf8::decode(out, 0);
        ASSERT_TRUE(d.well_formed) << static_cast<unsigned>(c);
        ASSERT_EQ(d.code_point, c);
        ASSERT_EQ(d.length, shortest);
    }
}

TEST(Utf8, EscapeIsBracedLowercaseHexWithoutLeadingZeros) {
    const struct {
        char32_t c;
        std::string_view escape;
    } escapes[] = {
        {0, "\\u{0}"},         {0x1b, "\\u{1b}"},     {0x7f, "\\u{7f}"},         {0x9b, "\\u{9b}"},
        {0x200b, "\\u{200b}"}, {0xfeff, "\\u{feff}"}, {0x10ffff, "\\u{10ffff}"},
    };
    for (const auto& e : escapes) {
        std::string out;
        json::utf8::append_escape(out, e.c);
        EXPECT_EQ(out, e.escape);
    }
}

// The lossy form of any text is well-formed and keeps a well-formed text
// as it is: checked over every two-byte text.
TEST(Utf8, LossyFormIsAlwaysValid) {
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const std::string text{static_cast<char>(a), static_cast<char>(b)};
            const std::string repaired = json::utf8::lossy(text);
            ASSERT_TRUE(json::utf8::valid(repaired)) << a << " " << b;
            if (json::utf8::valid(text)) {
                ASSERT_EQ(repaired, text) << a << " " << b;
            }
        }
    }
}

// A string value that holds ill-formed bytes (only code can build one; the
// reader refuses them) shows those bytes unchanged in the debug form.
TEST(Utf8, DebugFormCopiesIllFormedBytes) {
    EXPECT_EQ(json::describe(json::Value("a\xFF"
                                         "b")),
              "string \"a\xFF"
              "b\"");
    EXPECT_EQ(json::describe(json::Value("\xC0\x80")), "string \"\xC0\x80\"");
    EXPECT_EQ(json::describe(json::Value("\xE2\x82\n")), "string \"\xE2\x82\\n\"");
}

}  // namespace
