/*
 * Turns values into JSON text appended to a string. Free functions handle the byte-level work:
 * escaping plain strings, re-encoding string bodies that are already escaped, and spelling
 * doubles. Writer adds a separator before each bracket, key or scalar, and keeps a stack of
 * per-container flags that `close` reads for pretty indentation. `Writer::value` walks a Value
 * tree recursively through those same calls.
 */
#include "json/writer.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "json/utf8.hpp"

namespace json {

namespace {

// Bytes that a JSON string cannot hold as they are: 0 means "as is",
// 'u' means \u00XX, anything else the letter after the backslash.
constexpr std::array<char, 256> escape_table = [] {
    // Zero-initialised, so every byte not set below, including each byte from 0x80 up, passes
    // through unchanged and UTF-8 sequences are copied as they are.
    std::array<char, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[c] = 'u';
    t['\b'] = 'b';
    t['\f'] = 'f';
    t['\n'] = 'n';
    t['\r'] = 'r';
    t['\t'] = 't';
    t['"'] = '"';
    t['\\'] = '\\';
    return t;
}();

// The index of the first byte at or after `i` that must be escaped, or the
// size of `s`. Texts are mostly plain, so eight bytes are tested at a time;
// a borrow can mark a byte above a marked one, never one below, so the lowest
// mark is exact.
std::size_t next_escaped_byte(std::string_view s, std::size_t i) {
    // On little-endian machines the first byte in memory lands in the lowest bits, so `countr_zero
    // / 8` is its index; other machines go straight to the byte loop.
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101ull;
        constexpr std::uint64_t high = 0x8080808080808080ull;
        auto zero_bytes = [](std::uint64_t x) { return (x - ones) & ~x & high; };
        for (std::uint64_t w; i + 8 <= s.size(); i += 8) {
            std::memcpy(&w, s.data() + i, 8);
            // Each mark is a byte's high bit: bytes below 0x20 (the `& ~w` drops bytes from 0x80
            // up), bytes equal to the quote, and bytes equal to the backslash, where the XOR turns
            // a matching byte into zero.
            std::uint64_t marks =
                ((w - ones * 0x20) & ~w & high) | zero_bytes(w ^ (ones * '"')) | zero_bytes(w ^ (ones * '\\'));
            if (marks) return i + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
        }
    }
    while (i < s.size() && escape_table[static_cast<unsigned char>(s[i])] == 0) ++i;
    return i;
}

}  // namespace

namespace {

// `s` escaped, without the quotes around it.
void append_quoted_body(std::string& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    std::size_t run = 0;  // start of the bytes not yet copied
    // The `++i` restarts the search just past the byte that was escaped. For "a\nb", "a" is
    // copied, then "\n" is written as backslash-n, `run` becomes 2, and the final append copies
    // "b".
    for (std::size_t i = 0;; ++i) {
        i = next_escaped_byte(s, i);
        if (i == s.size()) break;
        char e = escape_table[static_cast<unsigned char>(s[i])];
        out.append(s.data() + run, i - run);
        run = i + 1;
        if (e == 'u') {
            auto c = static_cast<unsigned char>(s[i]);
            const char seq[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xf]};
            out.append(seq, sizeof seq);
        } else {
            const char seq[] = {'\\', e};
            out.append(seq, sizeof seq);
        }
    }
    out.append(s.data() + run, s.size() - run);
}

}  // namespace

void append_quoted(std::string& out, std::string_view s) {
    out += '"';
    append_quoted_body(out, s);
    out += '"';
}

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

char32_t hex4_at(std::string_view s, std::size_t i) {
    char32_t n = 0;
    // Stops at the end of `s`, so an escape with fewer than four digits left gives the value of
    // the digits that are there.
    for (std::size_t k = i; k < i + 4 && k < s.size(); ++k) n = (n << 4) | static_cast<char32_t>(hex_digit(s[k]));
    return n;
}

// One code point from an escape, as the writer writes it.
void append_code_point(std::string& out, char32_t c) {
    if (c < 0x80) {
        const auto b = static_cast<char>(c);
        if (escape_table[static_cast<unsigned char>(b)] == 0)
            out += b;
        else
            append_quoted_body(out, std::string_view(&b, 1));
        return;
    }
    utf8::append(out, c);
}

}  // namespace

void append_requoted(std::string& out, std::string_view body) {
    out += '"';
    std::size_t run = 0;
    // The loop ends when no backslash remains or the last one is the final byte; that final byte
    // is then copied verbatim after the loop.
    for (std::size_t i = body.find('\\'); i != std::string_view::npos && i + 1 < body.size();
         i = body.find('\\', run)) {
        out.append(body.data() + run, i - run);
        const char e = body[i + 1];
        run = i + 2;
        if (e != 'u') {
            // The short escapes are written as they were, but for the solidus,
            // which needs none.
            if (e == '/')
                out += '/';
            else
                out.append(body.data() + i, 2);
            continue;
        }
        char32_t c = hex4_at(body, i + 2);
        run = i + 6;
        if (c >= 0xd800 && c <= 0xdbff && run + 6 <= body.size() && body[run] == '\\' && body[run + 1] == 'u') {
            c = ((c - 0xd800) << 10 | (hex4_at(body, run + 2) - 0xdc00)) + 0x10000;
            run += 6;
        }
        append_code_point(out, c);
    }
    out.append(body.data() + run, body.size() - run);
    out += '"';
}

void append_float(std::string& out, double d) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    // Handled apart so that the sign of negative zero stays visible as "-0.0".
    if (d == 0) {
        out += std::signbit(d) ? "-0.0" : "0.0";
        return;
    }
    // Shortest round-trip digits in scientific form: [-]d[.ddd]e(+|-)xx
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    bool negative = sci.front() == '-';
    if (negative) sci.remove_prefix(1);
    std::size_t e_at = sci.find('e');
    std::string_view mantissa = sci.substr(0, e_at);
    int exp = 0;
    // Parsing starts after the 'e', skipping a '+'; a '-' is left for `from_chars` to read.
    std::from_chars(sci.data() + e_at + (sci[e_at + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exp);
    char digits[32];
    std::size_t n = 0;
    for (char c : mantissa)
        if (c != '.') digits[n++] = c;

    if (negative) out += '-';
    // Exponents from -5 to 15 are written as plain decimals. For example, 1.5e-3 gives "0." then
    // "00" then "15", which is 0.0015; 1.5e2 gives "150.0"; and 1.25e1 gives "12.5".
    if (exp >= -5 && exp <= 15) {
        if (exp < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-exp - 1), '0');
            out.append(digits, n);
        } else {
            auto int_digits = static_cast<std::size_t>(exp) + 1;
            if (n <= int_digits) {
                out.append(digits, n);
                out.append(int_digits - n, '0');
                out += ".0";
            } else {
                out.append(digits, int_digits);
                out += '.';
                out.append(digits + int_digits, n - int_digits);
            }
        }
        return;
    }
    // Other exponents keep the scientific form, with the sign always present and no zero padding:
    // 1.5e20 gives "1.5e+20".
    out += digits[0];
    if (n > 1) {
        out += '.';
        out.append(digits + 1, n - 1);
    }
    out += 'e';
    out += exp < 0 ? '-' : '+';
    out += std::to_string(exp < 0 ? -exp : exp);
}

// The separator and the bracket go out in one append of exact size; the new container starts on
// the stack as having no element.
void Writer::open(char bracket) {
    const Separator sep = next_separator();
    append(sep.size() + 1, [&](char* p) {
        p = sep.write(p);
        *p++ = bracket;
        return p;
    });
    has_element_.push_back(false);
}

void Writer::close(char bracket) {
    const bool had = has_element_.back();
    has_element_.pop_back();
    Separator sep;
    // Only a non-empty container in pretty layout closes on a new line, indented two spaces per
    // container still open; an empty one closes right after its opening bracket.
    if (had && layout_ == Layout::Pretty) {
        sep.line_break = true;
        sep.indent = has_element_.size() * 2;
    }
    append(sep.size() + 1, [&](char* p) {
        p = sep.write(p);
        *p++ = bracket;
        return p;
    });
}

void Writer::null() { raw_scalar("null"); }

void Writer::boolean(bool b) { raw_scalar(b ? std::string_view("true") : std::string_view("false")); }

void Writer::integer(std::int64_t i) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, i);
    raw_scalar(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
}

void Writer::unsigned_integer(std::uint64_t u) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, u);
    raw_scalar(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
}

// The float's length is not known in advance, so only the separator goes through `append` and the
// digits are added to `out_` directly.
void Writer::floating(double d) {
    const Separator sep = next_separator();
    append(sep.size(), [&](char* p) { return sep.write(p); });
    append_float(out_, d);
}

void Writer::string(std::string_view s) {
    const Separator sep = next_separator();
    append(sep.size(), [&](char* p) { return sep.write(p); });
    append_quoted(out_, s);
}

void Writer::escaped_string(std::string_view body) {
    const Separator sep = next_separator();
    append(sep.size(), [&](char* p) { return sep.write(p); });
    // The body is written with its escapes brought into the writer's form, not copied verbatim.
    append_requoted(out_, body);
}

void Writer::begin_object() { open('{'); }
void Writer::end_object() { close('}'); }
void Writer::begin_array() { open('['); }
void Writer::end_array() { close(']'); }

void Writer::key(std::string_view k) {
    const Separator sep = next_separator();
    append(sep.size(), [&](char* p) { return sep.write(p); });
    append_quoted(out_, k);
    out_ += layout_ == Layout::Pretty ? std::string_view(": ") : std::string_view(":");
    after_key_ = true;
}

// Objects are written in the stored order of their members; this call does not sort or deduplicate
// keys.
void Writer::value(const Value& v) {
    switch (v.kind()) {
    case Kind::Null: null(); break;
    case Kind::Bool: boolean(v.as_bool()); break;
    case Kind::Unsigned: unsigned_integer(v.as_unsigned()); break;
    case Kind::Negative: integer(v.as_negative()); break;
    case Kind::Float: floating(v.as_float()); break;
    case Kind::String: string(v.as_string()); break;
    case Kind::Array:
        begin_array();
        // One recursion level per nesting level of the value.
        for (const Value& e : v.as_array()) value(e);
        end_array();
        break;
    case Kind::Object:
        begin_object();
        for (const Member& m : v.as_object()) {
            key(m.key);
            value(m.value);
        }
        end_object();
        break;
    }
}

// Appends to `out`, so a caller can write several values into one buffer.
void write(const Value& v, Layout layout, std::string& out) {
    Writer w(out, layout);
    w.value(v);
}

std::string to_compact(const Value& v) {
    std::string out;
    write(v, Layout::Compact, out);
    return out;
}

std::string to_pretty(const Value& v) {
    std::string out;
    write(v, Layout::Pretty, out);
    return out;
}

}  // namespace json
