#include "zelk_brevan/command_text.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <span>

namespace zelk_brevan {
namespace {

constexpr char32_t replacement_character = 0xFFFD;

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

// One character of a UTF-8 text. An ill-formed sequence reads as U+FFFD
// spanning its maximal subpart, the bytes that could still have begun a
// well-formed sequence.
struct Decoded {
    char32_t character;
    std::size_t length;
    bool well_formed;
};

Decoded decode_at(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return {lead, 1, true};

    std::size_t length = 0;
    char32_t c = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range allowed for the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
    } else {
        return {replacement_character, 1, false};
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (i + k >= s.size()) return {replacement_character, k, false};
        const unsigned char next = byte(i + k);
        const bool fits = k == 1 ? (next >= low && next <= high) : (next & 0xC0) == 0x80;
        if (!fits) return {replacement_character, k, false};
        c = (c << 6) | (next & 0x3F);
    }
    return {c, length, true};
}

bool non_printing(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c != U' ' && in(white_space, c)) || in(invisible, c);
}

}  // namespace

bool command_safe(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const Decoded d = decode_at(text, i);
        if (!d.well_formed || in(white_space, d.character)) return false;
        if (d.character < 0x80 && metacharacters.find(static_cast<char>(d.character)) != std::string_view::npos)
            return false;
        i += d.length;
    }
    return true;
}

std::string quoted_form(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const Decoded d = decode_at(text, i);
        const auto* named = std::ranges::find(named_escapes, d.character, &NamedEscape::character);
        if (named != std::end(named_escapes)) {
            out += named->text;
        } else if (!d.well_formed || non_printing(d.character)) {
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(d.character));
            out += escaped;
        } else {
            out.append(text.substr(i, d.length));
        }
        i += d.length;
    }
    out += '"';
    return out;
}

std::expected<void, zelk_proc_sdk::Error> push_flag(std::string& command_line, std::string_view flag,
                                                    std::string_view value) {
    if (value.empty()) return {};
    if (!command_safe(value))
        return std::unexpected(zelk_proc_sdk::Error(std::string(flag) +
                                                    " value must not contain whitespace or shell metacharacters; got " +
                                                    quoted_form(value)));
    command_line += ' ';
    command_line += flag;
    command_line += '=';
    command_line += value;
    return {};
}

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const Decoded d = decode_at(bytes, i);
        if (d.well_formed)
            out.append(bytes.substr(i, d.length));
        else
            out += "\xEF\xBF\xBD";
        i += d.length;
    }
    return out;
}

}  // namespace zelk_brevan
