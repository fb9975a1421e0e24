/*
 * Checks and renders values before they join a command line the supervisor runs. Each function
 * walks the text one UTF-8 sequence at a time with json::utf8::decode, stepping by the decoded
 * length. command_safe refuses ill-formed sequences, Unicode white space and ASCII shell
 * metacharacters. quoted_form escapes whatever would not show on screen. push_flag uses the first
 * as its gate and the second to report a refusal.
 */
#include "zelk_brevan/command_text.hpp"

#include <algorithm>
#include <cstddef>
#include <span>

#include "json/utf8.hpp"

namespace zelk_brevan {
namespace {

// Both ends are inclusive, so {0x2000, 0x200A} covers eleven code points.
struct Range {
    char32_t first;
    char32_t last;
};

// The Unicode White_Space property, complete.
constexpr Range white_space[] = {
    {0x0009, 0x000D}, {0x0020, 0x0020}, {0x0085, 0x0085}, {0x00A0, 0x00A0}, {0x1680, 0x1680},
    {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

// Format characters that take no room on screen, so a refused value that
// holds one would look unchanged without an escape.
constexpr Range invisible[] = {
    {0x00AD, 0x00AD}, {0x061C, 0x061C}, {0x180E, 0x180E}, {0x200B, 0x200F}, {0x202A, 0x202E},
    {0x2060, 0x2064}, {0x2066, 0x206F}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB},
};

// What a shell would treat specially besides white space.
constexpr std::string_view metacharacters = "\"$&'();<>\\`|";

// The escapes the quoted form writes by name.
struct NamedEscape {
    char32_t character;
    std::string_view text;
};
constexpr NamedEscape named_escapes[] = {
    {U'"', "\\\""}, {U'\\', "\\\\"}, {U'\t', "\\t"}, {U'\n', "\\n"}, {U'\r', "\\r"}, {U'\0', "\\0"},
};

bool in(std::span<const Range> ranges, char32_t c) {
    return std::ranges::any_of(ranges, [c](Range r) { return r.first <= c && c <= r.last; });
}

// The plain space is left out so the quoted form shows it as is. C0 controls, DEL and C1 controls
// (0x7F..0x9F) count as non-printing.
bool non_printing(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c != U' ' && in(white_space, c)) || in(invisible, c);
}

}  // namespace

bool command_safe(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const json::utf8::Decoded d = json::utf8::decode(text, i);
        if (!d.well_formed || in(white_space, d.code_point)) return false;
        // Only ASCII code points are looked up, because the metacharacter list is single bytes.
        // Narrowing a larger code point to char could match the wrong byte.
        if (d.code_point < 0x80 && metacharacters.find(static_cast<char>(d.code_point)) != std::string_view::npos)
            return false;
        i += d.length;
    }
    return true;
}

std::string quoted_form(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const json::utf8::Decoded d = json::utf8::decode(text, i);
        const auto* named = std::ranges::find(named_escapes, d.code_point, &NamedEscape::character);
        if (named != std::end(named_escapes)) {
            out += named->text;
        } else if (!d.well_formed || non_printing(d.code_point)) {
            json::utf8::append_escape(out, d.code_point);
        } else {
            // A well-formed printable character is copied as its original bytes.
            out.append(text.substr(i, d.length));
        }
        i += d.length;
    }
    out += '"';
    return out;
}

zelk::Result<void> push_flag(std::string& command_line, std::string_view flag, std::string_view value) {
    // An empty value adds no flag at all rather than writing "flag=".
    if (value.empty()) return {};
    if (!command_safe(value))
        return std::unexpected(zelk::Error(std::string(flag) +
                                           " value must not contain whitespace or shell metacharacters; got " +
                                           quoted_form(value)));
    // Nothing is appended until the check has passed, so a refused value leaves command_line
    // unchanged.
    command_line += ' ';
    command_line += flag;
    command_line += '=';
    command_line += value;
    return {};
}

}  // namespace zelk_brevan
