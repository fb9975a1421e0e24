// Where a reply stops being UTF-8, and how a quoted body repairs it.
#include <gtest/gtest.h>

#include "utf8.hpp"

namespace {

using openrpc::utf8::Fault;

struct Case {
    std::string text;
    std::optional<Fault> fault;
    std::string repaired;  // with U+FFFD for each bad sequence
};

class Utf8 : public testing::TestWithParam<Case> {};

TEST_P(Utf8, FaultAndRepair) {
    const Case& c = GetParam();
    EXPECT_EQ(openrpc::utf8::first_fault(c.text), c.fault);
    EXPECT_EQ(openrpc::utf8::replace_invalid(c.text), c.repaired);
}

const std::string R = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8,
    testing::Values(
        Case{"", std::nullopt, ""},
        Case{"plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", std::nullopt, "plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        // A byte that starts nothing is one bad byte.
        Case{"\xFF", Fault{0, 1}, R},
        Case{"ab\x80", Fault{2, 1}, "ab" + R},
        Case{"\xC0\xAF", Fault{0, 1}, R + R},  // overlong: C0 can never start a sequence
        // The bad part ends at the first byte that cannot continue it.
        Case{"\xE2\x82x", Fault{0, 2}, R + "x"},
        Case{"\xF0\x9F\x98x", Fault{0, 3}, R + "x"},
        Case{"\xE0\x80\x80", Fault{0, 1}, R + R + R},  // overlong three-byte form
        Case{"\xED\xA0\x80", Fault{0, 1}, R + R + R},  // a surrogate
        Case{"\xF4\x90\x80\x80", Fault{0, 1}, R + R + R + R},  // above U+10FFFF
        // A text that stops inside a sequence is incomplete, not invalid.
        Case{"abc\xC3", Fault{3, std::nullopt}, "abc" + R},
        Case{"\xF0\x9F\x98", Fault{0, std::nullopt}, R},
        // The first fault is the one reported; all are repaired.
        Case{"a\xFF" "b\xC3", Fault{1, 1}, "a" + R + "b" + R}));

TEST(Utf8Describe, BothForms) {
    EXPECT_EQ(openrpc::utf8::describe(Fault{0, 1}), "invalid utf-8 sequence of 1 bytes from index 0");
    EXPECT_EQ(openrpc::utf8::describe(Fault{12, 3}), "invalid utf-8 sequence of 3 bytes from index 12");
    EXPECT_EQ(openrpc::utf8::describe(Fault{3, std::nullopt}), "incomplete utf-8 byte sequence from index 3");
}

}  // namespace
