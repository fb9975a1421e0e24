/*
 * Checks and repairs UTF-8. first_fault steps over ASCII with the fastest skip this processor runs
 * and decodes each non-ASCII sequence until one is malformed. describe words that fault, and lossy
 * copies the text with each malformed sequence replaced by U+FFFD. The skip is chosen once,
 * between a 32-byte AVX2 form and an 8-byte word form, and ascii_skip_forms exposes both so each
 * can be run on its own.
 */
#include "json/utf8.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZELK_JSON_HAVE_AVX2_SKIP 1
#endif

#include "simd_forms.hpp"

namespace json::utf8 {

namespace {

// The index of the first non-ASCII byte at or after `i`, or the size.
// Bodies and paths are mostly ASCII, so eight bytes are looked at a time.
std::size_t skip_ascii_word(std::string_view s, std::size_t i) noexcept {
    // Any set high bit marks a non-ASCII byte; on little-endian the lowest mark's bit index over 8
    // is its offset: bytes 'a', 'b', 0xC3 mark bit 23, giving i + 2.
    constexpr std::uint64_t high = 0x8080808080808080ull;
    if constexpr (std::endian::native == std::endian::little) {
        for (std::uint64_t word; i + 8 <= s.size(); i += 8) {
            std::memcpy(&word, s.data() + i, 8);
            if (std::uint64_t marks = word & high) return i + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
        }
    }
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    return i;
}

#if defined(ZELK_JSON_HAVE_AVX2_SKIP)
// The same, thirty-two bytes at a time, for processors with AVX2: a reply
// body is checked whole before it is read.
__attribute__((target("avx2"))) std::size_t skip_ascii_avx2(std::string_view s, std::size_t i) noexcept {
    for (; i + 32 <= s.size(); i += 32) {
        __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.data() + i));
        // movemask gathers each byte's high bit, so a set bit is a byte from 0x80 up.
        if (auto marks = static_cast<unsigned>(_mm256_movemask_epi8(bytes)))
            return i + static_cast<std::size_t>(std::countr_zero(marks));
    }
    // Fewer than 32 bytes remain, and the word form finishes them.
    return skip_ascii_word(s, i);
}
#endif

using SkipAscii = std::size_t (*)(std::string_view, std::size_t) noexcept;

std::size_t skip_ascii(std::string_view s, std::size_t i) noexcept {
    // A function-local static is initialised once, on the first call, so the CPU check runs only
    // once.
    static const SkipAscii skip = [] {
#if defined(ZELK_JSON_HAVE_AVX2_SKIP)
        if (__builtin_cpu_supports("avx2")) return &skip_ascii_avx2;
#endif
        return &skip_ascii_word;
    }();
    return skip(s, i);
}

}  // namespace

std::optional<Fault> first_fault(std::string_view s) noexcept {
    // Each step jumps to the next non-ASCII byte, decodes the sequence there, and passes a
    // well-formed one by its length.
    for (std::size_t i = skip_ascii(s, 0); i < s.size(); i = skip_ascii(s, i)) {
        const Decoded d = decode(s, i);
        if (!d.well_formed) {
            // A sequence cut off by the end of the text gets no error length, which describe words
            // as incomplete.
            if (d.cut_off) return Fault{i, std::nullopt};
            return Fault{i, d.length};
        }
        i += d.length;
    }
    return std::nullopt;
}

std::string describe(const Fault& fault) {
    if (fault.error_length)
        return "invalid utf-8 sequence of " + std::to_string(*fault.error_length) + " bytes from index " +
               std::to_string(fault.valid_up_to);
    return "incomplete utf-8 byte sequence from index " + std::to_string(fault.valid_up_to);
}

std::string lossy(std::string_view s) {
    std::optional<Fault> fault = first_fault(s);
    if (!fault) return std::string(s);
    std::string out;
    // The extra 2 bytes cover one replacement that turns a single byte into three.
    out.reserve(s.size() + 2);
    out.append(s.substr(0, fault->valid_up_to));
    // The text before valid_up_to is known good and is copied at once; from there each sequence is
    // decoded, and a malformed one becomes one U+FFFD and is passed by its length.
    for (std::size_t i = fault->valid_up_to; i < s.size();) {
        const Decoded d = decode(s, i);
        if (d.well_formed)
            out.append(s.substr(i, d.length));
        else
            out += "\xEF\xBF\xBD";
        i += d.length;
    }
    return out;
}

}  // namespace json::utf8

namespace json::detail {

// runs_here tells the tests whether this processor can run each form.
std::span<const AsciiSkipForm> ascii_skip_forms() noexcept {
    static const AsciiSkipForm forms[] = {
        {"word", &utf8::skip_ascii_word, true},
#if defined(ZELK_JSON_HAVE_AVX2_SKIP)
        {"avx2", &utf8::skip_ascii_avx2, __builtin_cpu_supports("avx2") != 0},
#endif
    };
    return forms;
}

}  // namespace json::detail
