// UTF-8 as every part of the program reads it: one decoder, one validator
// that says where and why a text stops being UTF-8, and one lossy
// conversion. An ill-formed sequence always spans its maximal subpart (the
// bytes that could still have begun a well-formed sequence), so the
// validator, the lossy conversion and every caller agree on where one bad
// sequence ends and the next character starts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace json::utf8 {

inline constexpr char32_t replacement_character = 0xFFFD;

// One character read from a text.
struct Decoded {
    char32_t code_point;  // U+FFFD for an ill-formed sequence
    std::size_t length;   // bytes taken: the sequence, or the maximal subpart of a bad one
    bool well_formed;
    bool cut_off;  // the text ended inside a sequence that was valid so far
};

// The character that starts at s[i]; `i` must be inside `s`. Inline: the
// JSON reader calls it for every non-ASCII character of every string.
constexpr Decoded decode(std::string_view s, std::size_t i) noexcept {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return {lead, 1, true, false};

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
        return {replacement_character, 1, false, false};
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (i + k >= s.size()) return {replacement_character, k, false, true};
        const unsigned char next = byte(i + k);
        const bool fits = k == 1 ? (next >= low && next <= high) : (next & 0xC0) == 0x80;
        if (!fits) return {replacement_character, k, false, false};
        c = (c << 6) | (next & 0x3F);
    }
    return {c, length, true, false};
}

// Appends the UTF-8 form of a code point (a scalar value: no surrogate, at
// most U+10FFFF).
inline void append(std::string& out, char32_t c) {
    char seq[4];
    std::size_t n = 0;
    if (c < 0x80) {
        seq[n++] = static_cast<char>(c);
    } else if (c < 0x800) {
        seq[n++] = static_cast<char>(0xc0 | (c >> 6));
        seq[n++] = static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        seq[n++] = static_cast<char>(0xe0 | (c >> 12));
        seq[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        seq[n++] = static_cast<char>(0x80 | (c & 0x3f));
    } else {
        seq[n++] = static_cast<char>(0xf0 | (c >> 18));
        seq[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        seq[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        seq[n++] = static_cast<char>(0x80 | (c & 0x3f));
    }
    out.append(seq, n);
}

// Appends the escape the program writes for a character it will not show
// as it is: `\u{` and the code point in lowercase hex without leading zeros,
// then `}` (ESC is `\u{1b}`).
inline void append_escape(std::string& out, char32_t c) {
    static constexpr char hex[] = "0123456789abcdef";
    out += "\\u{";
    int shift = 28;
    while (shift > 0 && ((c >> shift) & 0xf) == 0) shift -= 4;
    for (; shift >= 0; shift -= 4) out += hex[(c >> shift) & 0xf];
    out += '}';
}

// Where a text stops being UTF-8: the count of valid bytes before the fault,
// and the length of the bad sequence (1 to 3 bytes), or none when the text
// ends inside a sequence that was valid so far. The same two facts as Rust's
// `Utf8Error::valid_up_to` and `error_len`, which `describe` words.
struct Fault {
    std::size_t valid_up_to = 0;
    std::optional<std::size_t> error_length;
    friend bool operator==(const Fault&, const Fault&) = default;
};

// The first fault, or none for well-formed text.
std::optional<Fault> first_fault(std::string_view s) noexcept;

inline bool valid(std::string_view s) noexcept { return !first_fault(s); }

// "invalid utf-8 sequence of N bytes from index I", or
// "incomplete utf-8 byte sequence from index I".
std::string describe(const Fault& fault);

// The text with each ill-formed sequence (and a cut-off end) replaced by one
// U+FFFD.
std::string lossy(std::string_view s);

}  // namespace json::utf8
