// Byte texts from the environment and the file system read as UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "utf8.hpp"

namespace {

using zelk_proc_sdk::detail::lossy_utf8;
using zelk_proc_sdk::detail::valid_utf8;

// U+FFFD in UTF-8, the replacement text that lossy_utf8 puts in place of bad bytes.
const std::string fffd = "\xEF\xBF\xBD";

// The number of fffd in each row shows the replacement rule. Each byte that cannot start or
// continue a sequence gets its own replacement, while a valid start that is cut short, as
// "\xE2\x80" after x, gets a single one.
TEST(Utf8, ValidityAndLossyText) {
    const struct {
        const char* guards;
        std::string bytes;
        bool valid;
        std::string lossy;
    } cases[] = {
        {"empty", "", true, ""},
        {"ASCII", "/run/p.sock", true, "/run/p.sock"},
        {"two, three and four byte forms", "\xC3\xA9\xE2\x80\x94\xF0\x9F\x98\x80", true,
         "\xC3\xA9\xE2\x80\x94\xF0\x9F\x98\x80"},
        {"the highest code point", "\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},
        {"a lone continuation byte", "a\x80z", false, "a" + fffd + "z"},
        {"bytes that never start a sequence", "\xC0\xC1\xF5\xFF", false, fffd + fffd + fffd + fffd},
        {"an overlong form is two bad bytes", "\xE0\x80\xAF", false, fffd + fffd + fffd},
        {"a surrogate", "\xED\xA0\x80", false, fffd + fffd + fffd},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, fffd + fffd + fffd + fffd},
        {"a truncated sequence is one replacement", "x\xE2\x80", false, "x" + fffd},
        {"a cut sequence followed by ASCII", "\xF0\x9F\x98z", false, fffd + "z"},
        {"NUL is valid", std::string("a\0b", 3), true, std::string("a\0b", 3)},
    };
    // Every valid row comes back unchanged from lossy_utf8, including the embedded NUL, which is
    // why that row builds its string with an explicit length.
    for (const auto& c : cases) {
        EXPECT_EQ(valid_utf8(c.bytes), c.valid) << c.guards;
        EXPECT_EQ(lossy_utf8(c.bytes), c.lossy) << c.guards;
    }
}

}  // namespace
