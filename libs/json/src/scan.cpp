#include "json/scan.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZELK_JSON_HAVE_AVX2_SCAN 1
#endif

#include "json/error.hpp"
#include "json/utf8.hpp"
#include "simd_forms.hpp"

namespace json {

Value Number::value() const {
    switch (kind) {
    case Kind::Unsigned: return Value(unsigned_value);
    case Kind::Negative: return Value(negative_value);
    default: return Value(float_value);
    }
}

namespace detail {

namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Four hex digits at `i`, or -1 when they are not there.
long hex4(std::string_view s, std::size_t i) {
    if (i + 4 > s.size()) return -1;
    long n = 0;
    for (std::size_t k = i; k < i + 4; ++k) {
        int h = hex_value(static_cast<unsigned char>(s[k]));
        if (h < 0) return -1;
        n = (n << 4) | h;
    }
    return n;
}

}  // namespace

NumberScan scan_number(std::string_view text, std::size_t pos) {
    NumberScan out;
    const std::size_t size = text.size();
    // Faults found at a byte stand just after it; those found at the end of
    // the text stand at the end.
    auto fail = [&](std::string_view message, std::size_t at) {
        out.fault = message;
        out.fault_at = std::min(at, size);
        out.end = pos;
        return out;
    };
    auto digit_at = [&](std::size_t i) { return i < size && is_digit(text[i]); };

    const std::size_t start = pos;
    bool negative = false;
    if (text[pos] == '-') {
        negative = true;
        ++pos;
    }
    if (pos == size) return fail(msg::eof_value, pos);

    std::uint64_t significand = 0;
    bool overflow = false;
    const char first = text[pos++];
    if (first == '0') {
        if (digit_at(pos)) return fail(msg::invalid_number, pos + 1);
    } else if (is_digit(first)) {
        significand = static_cast<std::uint64_t>(first - '0');
        for (; digit_at(pos); ++pos) {
            const auto digit = static_cast<unsigned>(text[pos] - '0');
            if (overflow || significand > (UINT64_MAX - digit) / 10)
                overflow = true;
            else
                significand = significand * 10 + digit;
        }
    } else {
        return fail(msg::invalid_number, pos);
    }

    bool is_float = overflow;
    if (pos < size && text[pos] == '.') {
        is_float = true;
        ++pos;
        if (!digit_at(pos)) return fail(pos < size ? msg::invalid_number : msg::eof_value, pos + 1);
        while (digit_at(pos)) ++pos;
    }
    if (pos < size && (text[pos] == 'e' || text[pos] == 'E')) {
        is_float = true;
        ++pos;
        if (pos < size && (text[pos] == '+' || text[pos] == '-')) ++pos;
        if (pos == size) return fail(msg::eof_value, pos);
        if (!is_digit(text[pos++])) return fail(msg::invalid_number, pos);
        while (digit_at(pos)) ++pos;
    }
    out.end = pos;

    Number& n = out.number;
    if (!is_float) {
        if (!negative) {
            n.kind = Kind::Unsigned;
            n.unsigned_value = significand;
        } else if (significand == 0) {
            n.kind = Kind::Float;
            n.float_value = -0.0;
        } else if (significand <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
            n.kind = Kind::Negative;
            n.negative_value = static_cast<std::int64_t>(0 - significand);
        } else {
            n.kind = Kind::Float;
            n.float_value = -static_cast<double>(significand);
        }
        return out;
    }

    const char* begin = text.data() + start;
    const char* end = text.data() + pos;
    double d = 0;
    auto res = std::from_chars(begin, end, d);
    if (res.ec == std::errc::result_out_of_range) {
        // Overflow and underflow both land here; strtod tells them apart.
        std::string copy(begin, end);
        d = std::strtod(copy.c_str(), nullptr);
    }
    if (std::isinf(d)) return fail(msg::number_out_of_range, pos);
    n.kind = Kind::Float;
    n.float_value = d;
    return out;
}

namespace {

// The forms of `next_string_stop`, each wider one finishing its tail with a
// narrower one. The narrower forms are always inlined into the wider so that
// the scan in use is one function with no call between its loops; the table
// of forms for the tests gets copies of its own.

// Eight bytes at a time in a plain word, then byte by byte.
template <bool StopAtNonAscii>
[[gnu::always_inline]] inline std::size_t next_string_stop_word(std::string_view s, std::size_t i) noexcept {
    // A local cursor lets the compiler keep it in a register.
    const char* data = s.data();
    const std::size_t size = s.size();
    if constexpr (std::endian::native == std::endian::little) {
        // Marks the high bit of each stop byte. A borrow can mark a byte above
        // a marked one by mistake, but never one below, so the lowest mark is
        // always exact.
        constexpr std::uint64_t ones = 0x0101010101010101ull;
        constexpr std::uint64_t high = 0x8080808080808080ull;
        auto zero_bytes = [](std::uint64_t x) { return (x - ones) & ~x & high; };
        for (std::uint64_t w; i + 8 <= size; i += 8) {
            std::memcpy(&w, data + i, 8);
            std::uint64_t stops =
                ((w - ones * 0x20) & ~w & high) | zero_bytes(w ^ (ones * '"')) | zero_bytes(w ^ (ones * '\\'));
            if constexpr (StopAtNonAscii) stops |= w & high;
            if (stops) return i + static_cast<std::size_t>(std::countr_zero(stops)) / 8;
        }
    }
    for (; i < size; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c < 0x20 || c == '"' || c == '\\' || (StopAtNonAscii && c >= 0x80)) break;
    }
    return i;
}

#if defined(__SSE2__)
// Sixteen bytes at a time, then the word form for what is left.
template <bool StopAtNonAscii>
[[gnu::always_inline]] inline std::size_t next_string_stop_sse2(std::string_view s, std::size_t i) noexcept {
    const char* data = s.data();
    const std::size_t size = s.size();
    // A signed compare below 0x20 catches the control characters and, as
    // negative bytes, everything from 0x80 up; an unsigned one only the
    // controls.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i last_control = _mm_set1_epi8(0x1f);
    for (; i + 16 <= size; i += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        __m128i controls;
        if constexpr (StopAtNonAscii)
            controls = _mm_cmplt_epi8(bytes, space);
        else
            controls = _mm_cmpeq_epi8(_mm_min_epu8(bytes, last_control), bytes);
        __m128i stops =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)), controls);
        if (int mask = _mm_movemask_epi8(stops))
            return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
    return next_string_stop_word<StopAtNonAscii>(s, i);
}
#endif

// The best form without AVX2: SSE2, which every x86-64 processor has, or
// else the word.
template <bool StopAtNonAscii>
std::size_t next_string_stop_portable(std::string_view s, std::size_t i) noexcept {
#if defined(__SSE2__)
    return next_string_stop_sse2<StopAtNonAscii>(s, i);
#else
    return next_string_stop_word<StopAtNonAscii>(s, i);
#endif
}

#if defined(ZELK_JSON_HAVE_AVX2_SCAN)
// Thirty-two bytes at a time, for processors with AVX2; strings are the
// bulk of a reply, and both of its passes scan every one.
template <bool StopAtNonAscii>
__attribute__((target("avx2"))) std::size_t next_string_stop_avx2(std::string_view s, std::size_t i) noexcept {
    const char* data = s.data();
    const std::size_t size = s.size();
    const __m256i quote = _mm256_set1_epi8('"');
    const __m256i backslash = _mm256_set1_epi8('\\');
    const __m256i space = _mm256_set1_epi8(0x20);
    const __m256i last_control = _mm256_set1_epi8(0x1f);
    for (; i + 32 <= size; i += 32) {
        __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
        __m256i controls;
        if constexpr (StopAtNonAscii)
            controls = _mm256_cmpgt_epi8(space, bytes);
        else
            controls = _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, last_control), bytes);
        __m256i stops = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(bytes, quote), _mm256_cmpeq_epi8(bytes, backslash)), controls);
        if (auto mask = static_cast<unsigned>(_mm256_movemask_epi8(stops)))
            return i + static_cast<std::size_t>(std::countr_zero(mask));
    }
    return next_string_stop_portable<StopAtNonAscii>(s, i);
}
#endif

template <bool StopAtNonAscii>
using StopScan = std::size_t (*)(std::string_view, std::size_t) noexcept;

// The fastest scan this processor runs, chosen once.
template <bool StopAtNonAscii>
StopScan<StopAtNonAscii> pick_string_stop() noexcept {
#if defined(ZELK_JSON_HAVE_AVX2_SCAN)
    if (__builtin_cpu_supports("avx2")) return &next_string_stop_avx2<StopAtNonAscii>;
#endif
    return &next_string_stop_portable<StopAtNonAscii>;
}

}  // namespace

template <bool StopAtNonAscii>
std::size_t next_string_stop(std::string_view s, std::size_t i) noexcept {
    static const StopScan<StopAtNonAscii> scan = pick_string_stop<StopAtNonAscii>();
    return scan(s, i);
}

std::span<const StringStopForm> string_stop_forms() noexcept {
    static const StringStopForm forms[] = {
        {"word", &next_string_stop_word<true>, &next_string_stop_word<false>, true},
#if defined(__SSE2__)
        {"sse2", &next_string_stop_sse2<true>, &next_string_stop_sse2<false>, true},
#endif
#if defined(ZELK_JSON_HAVE_AVX2_SCAN)
        {"avx2", &next_string_stop_avx2<true>, &next_string_stop_avx2<false>, __builtin_cpu_supports("avx2") != 0},
#endif
    };
    return forms;
}

template std::size_t next_string_stop<true>(std::string_view, std::size_t) noexcept;
template std::size_t next_string_stop<false>(std::string_view, std::size_t) noexcept;

void append_unescaped(std::string& out, std::string_view body) {
    std::size_t run = 0;
    for (std::size_t i = body.find('\\'); i != std::string_view::npos; i = body.find('\\', run)) {
        out.append(body.data() + run, i - run);
        if (i + 1 >= body.size()) return;
        const char e = body[i + 1];
        run = i + 2;
        switch (e) {
        case 'b': out += '\b'; continue;
        case 'f': out += '\f'; continue;
        case 'n': out += '\n'; continue;
        case 'r': out += '\r'; continue;
        case 't': out += '\t'; continue;
        case 'u': break;
        default: out += e; continue;  // the quote, the backslash and the solidus stand for themselves
        }
        long c = hex4(body, i + 2);
        if (c < 0) return;
        run = i + 6;
        if (c >= 0xd800 && c <= 0xdbff && run + 1 < body.size() && body[run] == '\\' && body[run + 1] == 'u') {
            long low = hex4(body, run + 2);
            if (low >= 0xdc00 && low <= 0xdfff) {
                c = ((c - 0xd800) << 10 | (low - 0xdc00)) + 0x10000;
                run += 6;
            }
        }
        utf8::append(out, static_cast<char32_t>(c));
    }
    out.append(body.data() + run, body.size() - run);
}

Value scalar_at(std::string_view text, std::size_t at) {
    switch (text[at]) {
    case '[': return Value(Array{});
    case '{': return Value(Object{});
    case 't': return Value(true);
    case 'f': return Value(false);
    case 'n': return Value();
    case '"': {
        Scanner s(text, at);
        std::string decoded;
        return Value(std::string(unescaped(s.string(), decoded)));
    }
    default: return scan_number(text, at).number.value();
    }
}

RawString Scanner::string() noexcept {
    ++pos_;  // the opening quote
    const std::size_t start = pos_;
    bool escaped = false;
    for (;;) {
        pos_ = next_string_stop<false>(text_, pos_);
        if (pos_ >= text_.size()) return {text_.substr(start), escaped};
        const char c = text_[pos_];
        if (c == '"') break;
        if (c == '\\') {
            escaped = true;
            pos_ = std::min(pos_ + 2, text_.size());
        } else {
            ++pos_;
        }
    }
    RawString out{text_.substr(start, pos_ - start), escaped};
    ++pos_;  // the closing quote
    return out;
}

std::string_view Scanner::scalar() noexcept {
    const std::size_t start = pos_;
    while (pos_ < text_.size()) {
        const char b = text_[pos_];
        if (b == ',' || b == ']' || b == '}' || b == ':' || is_space(static_cast<unsigned char>(b))) break;
        ++pos_;
    }
    return text_.substr(start, pos_ - start);
}

void Scanner::skip_value() noexcept {
    const unsigned char c = peek();
    if (c == '"') {
        string();
        return;
    }
    if (c == '[' || c == '{') {
        // Brackets balance in well-formed text, once strings are stepped over.
        std::size_t depth = 0;
        do {
            const char b = text_[pos_];
            if (b == '"') {
                string();
                continue;
            }
            if (b == '[' || b == '{') ++depth;
            if (b == ']' || b == '}') --depth;
            ++pos_;
        } while (depth > 0 && pos_ < text_.size());
        return;
    }
    scalar();
}

bool Scanner::next_element(bool first) noexcept {
    const unsigned char c = peek();
    if (c == ']' || c == 0) {
        if (c) ++pos_;
        return false;
    }
    if (first) return true;
    if (c != ',') return false;
    ++pos_;
    peek();
    return true;
}

bool Scanner::next_member(bool first) noexcept {
    unsigned char c = peek();
    if (c == '}' || c == 0) {
        if (c) ++pos_;
        return false;
    }
    if (!first) {
        if (c != ',') return false;
        ++pos_;
        c = peek();
    }
    return c == '"';
}

RawString Scanner::key() noexcept {
    RawString out = string();
    after_colon();
    return out;
}

bool Scanner::next_key(bool first, RawString& key) noexcept {
    if (!next_member(first)) return false;
    key = this->key();
    return true;
}

}  // namespace detail
}  // namespace json
