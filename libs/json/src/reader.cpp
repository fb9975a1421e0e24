#include "json/reader.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace json {

namespace {

constexpr bool is_ws(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
constexpr bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Bytes that end a plain run inside a string: the quote, the backslash and
// the control characters.
constexpr std::array<bool, 256> string_stop = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[c] = true;
    t['"'] = true;
    t['\\'] = true;
    return t;
}();

int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

bool valid_utf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        // Eight ASCII bytes at a time where possible.
        if (end - p >= 8) {
            std::uint64_t chunk;
            std::memcpy(&chunk, p, 8);
            if ((chunk & 0x8080808080808080ull) == 0) {
                p += 8;
                continue;
            }
        }
        unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        std::size_t len;
        char32_t min;
        char32_t c;
        if ((b & 0xe0) == 0xc0) {
            len = 2, min = 0x80, c = b & 0x1f;
        } else if ((b & 0xf0) == 0xe0) {
            len = 3, min = 0x800, c = b & 0x0f;
        } else if ((b & 0xf8) == 0xf0) {
            len = 4, min = 0x10000, c = b & 0x07;
        } else {
            return false;
        }
        if (static_cast<std::size_t>(end - p) < len) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[k] & 0xc0) != 0x80) return false;
            c = (c << 6) | (p[k] & 0x3f);
        }
        if (c < min || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return false;
        p += len;
    }
    return true;
}

}  // namespace

std::expected<Value, Error> parse(std::string_view text) {
    Reader reader(text);
    auto v = reader.value();
    if (!v) return v;
    if (auto end = reader.finish(); !end) return std::unexpected(std::move(end.error()));
    return v;
}

Position Reader::position_of(std::size_t offset) const {
    std::string_view before = text_.substr(0, offset);
    Position p;
    p.line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    std::size_t last_nl = before.rfind('\n');
    p.column = last_nl == std::string_view::npos ? offset : offset - last_nl - 1;
    return p;
}

Error Reader::error_here(std::string_view message) const {
    return Error{std::string(message), position_of(pos_)};
}

Error Reader::error_after_peek(std::string_view message) const {
    return Error{std::string(message), position_of(std::min(pos_ + 1, text_.size()))};
}

Error Reader::place(Error e) const {
    if (!e.position) e.position = position_of(pos_);
    return e;
}

std::optional<unsigned char> Reader::peek_token() {
    while (pos_ < text_.size() && is_ws(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    if (pos_ == text_.size()) return std::nullopt;
    return static_cast<unsigned char>(text_[pos_]);
}

std::expected<void, Error> Reader::descend() {
    if (--depth_left_ == 0) return std::unexpected(error_after_peek(msg::recursion_limit));
    return {};
}

std::expected<void, Error> Reader::enter_array() {
    if (auto d = descend(); !d) return d;
    bump();
    return {};
}

std::expected<void, Error> Reader::enter_object() { return enter_array(); }

std::expected<bool, Error> Reader::next_element(bool first) {
    auto p = peek_token();
    if (!p) return std::unexpected(error_after_peek(msg::eof_list));
    if (*p == ']') return false;
    if (*p == ',' && !first) {
        bump();
        p = peek_token();
        if (!p) return std::unexpected(error_after_peek(msg::eof_value));
        if (*p == ']') return std::unexpected(error_after_peek(msg::trailing_comma));
        return true;
    }
    if (first) return true;
    return std::unexpected(error_after_peek(msg::expected_list_comma_or_end));
}

std::expected<std::optional<std::string>, Error> Reader::next_key(bool first) {
    auto p = peek_token();
    if (!p) return std::unexpected(error_after_peek(msg::eof_object));
    if (*p == '}') return std::nullopt;
    if (*p == ',' && !first) {
        bump();
        p = peek_token();
    } else if (!first) {
        return std::unexpected(error_after_peek(msg::expected_object_comma_or_end));
    }
    if (!p) return std::unexpected(error_after_peek(msg::eof_value));
    if (*p == '"') {
        auto key = string();
        if (!key) return std::unexpected(std::move(key.error()));
        return std::optional<std::string>(std::move(*key));
    }
    if (*p == '}') return std::unexpected(error_after_peek(msg::trailing_comma));
    return std::unexpected(error_after_peek(msg::key_must_be_string));
}

std::expected<void, Error> Reader::colon() {
    auto p = peek_token();
    if (!p) return std::unexpected(error_after_peek(msg::eof_object));
    if (*p != ':') return std::unexpected(error_after_peek(msg::expected_colon));
    bump();
    return {};
}

std::expected<void, Error> Reader::leave_array() {
    ++depth_left_;
    auto p = peek_token();
    if (!p) return std::unexpected(error_after_peek(msg::eof_list));
    if (*p == ']') {
        bump();
        return {};
    }
    if (*p == ',') {
        bump();
        auto q = peek_token();
        if (q && *q == ']') return std::unexpected(error_after_peek(msg::trailing_comma));
    }
    return std::unexpected(error_after_peek(msg::trailing_characters));
}

std::expected<void, Error> Reader::leave_object() {
    ++depth_left_;
    auto p = peek_token();
    if (!p) return std::unexpected(error_after_peek(msg::eof_object));
    if (*p == '}') {
        bump();
        return {};
    }
    if (*p == ',') return std::unexpected(error_after_peek(msg::trailing_comma));
    return std::unexpected(error_after_peek(msg::trailing_characters));
}

std::expected<void, Error> Reader::finish() {
    if (peek_token()) return std::unexpected(error_after_peek(msg::trailing_characters));
    return {};
}

std::expected<void, Error> Reader::parse_ident(std::string_view rest) {
    for (char expected : rest) {
        if (pos_ == text_.size()) return std::unexpected(error_here(msg::eof_value));
        if (text_[pos_++] != expected) return std::unexpected(error_here(msg::expected_ident));
    }
    return {};
}

std::expected<std::string, Error> Reader::string() {
    bump();  // the opening quote
    std::string out;
    if (auto r = parse_string_into(out); !r) return std::unexpected(std::move(r.error()));
    return out;
}

std::expected<std::uint16_t, Error> Reader::hex_escape() {
    if (pos_ + 4 > text_.size()) {
        pos_ = text_.size();
        return std::unexpected(error_here(msg::eof_string));
    }
    std::uint16_t n = 0;
    for (int i = 0; i < 4; ++i) {
        int h = hex_value(static_cast<unsigned char>(text_[pos_++]));
        if (h < 0) return std::unexpected(error_here(msg::invalid_escape));
        n = static_cast<std::uint16_t>((n << 4) | h);
    }
    return n;
}

std::expected<void, Error> Reader::parse_string_into(std::string& out) {
    bool raw_bytes_checked = true;  // whether `out` holds only validated bytes
    for (;;) {
        std::size_t run = pos_;
        while (pos_ < text_.size() && !string_stop[static_cast<unsigned char>(text_[pos_])]) ++pos_;
        if (pos_ > run) {
            out.append(text_.data() + run, pos_ - run);
            raw_bytes_checked = false;
        }
        if (pos_ == text_.size()) return std::unexpected(error_here(msg::eof_string));
        auto c = static_cast<unsigned char>(text_[pos_++]);
        if (c == '"') break;
        if (c != '\\') return std::unexpected(error_here(msg::control_character));
        if (pos_ == text_.size()) return std::unexpected(error_here(msg::eof_string));
        switch (text_[pos_++]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            auto n1 = hex_escape();
            if (!n1) return std::unexpected(std::move(n1.error()));
            char32_t c32 = *n1;
            if (*n1 >= 0xdc00 && *n1 <= 0xdfff) return std::unexpected(error_here(msg::lone_surrogate));
            if (*n1 >= 0xd800 && *n1 <= 0xdbff) {
                for (char expected : {'\\', 'u'}) {
                    if (pos_ == text_.size()) return std::unexpected(error_here(msg::eof_string));
                    if (text_[pos_] != expected) return std::unexpected(error_here(msg::unexpected_end_of_hex));
                    ++pos_;
                }
                auto n2 = hex_escape();
                if (!n2) return std::unexpected(std::move(n2.error()));
                if (*n2 < 0xdc00 || *n2 > 0xdfff) return std::unexpected(error_here(msg::lone_surrogate));
                c32 = ((static_cast<char32_t>(*n1 - 0xd800) << 10) | (*n2 - 0xdc00)) + 0x10000;
            }
            append_utf8(out, c32);
            break;
        }
        default:
            return std::unexpected(error_here(msg::invalid_escape));
        }
    }
    if (!raw_bytes_checked && !valid_utf8(out)) return std::unexpected(error_here(msg::invalid_unicode));
    return {};
}

std::expected<Value, Error> Reader::parse_number() {
    std::size_t start = pos_;
    bool negative = false;
    if (text_[pos_] == '-') {
        negative = true;
        ++pos_;
    }
    if (pos_ == text_.size()) return std::unexpected(error_here(msg::eof_value));
    auto peek_digit = [&] { return pos_ < text_.size() && is_digit(static_cast<unsigned char>(text_[pos_])); };

    std::uint64_t significand = 0;
    bool overflow = false;
    auto c = static_cast<unsigned char>(text_[pos_++]);
    if (c == '0') {
        if (peek_digit()) return std::unexpected(error_after_peek(msg::invalid_number));
    } else if (is_digit(c)) {
        significand = c - '0';
        while (peek_digit()) {
            unsigned digit = static_cast<unsigned char>(text_[pos_++]) - '0';
            if (!overflow && (significand > (UINT64_MAX - digit) / 10))
                overflow = true;
            else if (!overflow)
                significand = significand * 10 + digit;
        }
    } else {
        return std::unexpected(error_here(msg::invalid_number));
    }

    bool is_float = overflow;
    if (pos_ < text_.size() && text_[pos_] == '.') {
        is_float = true;
        ++pos_;
        if (!peek_digit())
            return std::unexpected(error_after_peek(pos_ < text_.size() ? msg::invalid_number : msg::eof_value));
        while (peek_digit()) ++pos_;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        is_float = true;
        ++pos_;
        if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
        if (pos_ == text_.size()) return std::unexpected(error_here(msg::eof_value));
        if (!is_digit(static_cast<unsigned char>(text_[pos_++]))) return std::unexpected(error_here(msg::invalid_number));
        while (peek_digit()) ++pos_;
    }

    if (!is_float) {
        if (!negative) return Value(significand);
        if (significand == 0) return Value(-0.0);
        if (significand <= static_cast<std::uint64_t>(INT64_MAX) + 1)
            return Value(static_cast<std::int64_t>(0 - significand));
        return Value(-static_cast<double>(significand));
    }

    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    double d = 0;
    auto res = std::from_chars(first, last, d);
    if (res.ec == std::errc::result_out_of_range) {
        // Overflow and underflow both land here; strtod tells them apart.
        std::string copy(first, last);
        d = std::strtod(copy.c_str(), nullptr);
    }
    if (std::isinf(d)) return std::unexpected(error_here(msg::number_out_of_range));
    return Value(d);
}

std::expected<Value, Error> Reader::value() {
    auto p = peek_token();
    if (!p) return std::unexpected(error_after_peek(msg::eof_value));
    switch (*p) {
    case 'n':
        bump();
        if (auto r = parse_ident("ull"); !r) return std::unexpected(std::move(r.error()));
        return Value();
    case 't':
        bump();
        if (auto r = parse_ident("rue"); !r) return std::unexpected(std::move(r.error()));
        return Value(true);
    case 'f':
        bump();
        if (auto r = parse_ident("alse"); !r) return std::unexpected(std::move(r.error()));
        return Value(false);
    case '"': {
        auto s = string();
        if (!s) return std::unexpected(std::move(s.error()));
        return Value(std::move(*s));
    }
    case '[': {
        if (auto r = enter_array(); !r) return std::unexpected(std::move(r.error()));
        Array elements;
        for (bool first = true;; first = false) {
            auto more = next_element(first);
            if (!more) return std::unexpected(std::move(more.error()));
            if (!*more) break;
            auto v = value();
            if (!v) return v;
            elements.push_back(std::move(*v));
        }
        if (auto r = leave_array(); !r) return std::unexpected(std::move(r.error()));
        return Value(std::move(elements));
    }
    case '{': {
        if (auto r = enter_object(); !r) return std::unexpected(std::move(r.error()));
        std::vector<Member> members;
        for (bool first = true;; first = false) {
            auto key = next_key(first);
            if (!key) return std::unexpected(std::move(key.error()));
            if (!*key) break;
            if (auto r = colon(); !r) return std::unexpected(std::move(r.error()));
            auto v = value();
            if (!v) return v;
            members.push_back(Member{std::move(**key), std::move(*v)});
        }
        if (auto r = leave_object(); !r) return std::unexpected(std::move(r.error()));
        return Value(make_object(std::move(members)));
    }
    default:
        if (*p == '-' || is_digit(*p)) return parse_number();
        return std::unexpected(error_after_peek(msg::expected_value));
    }
}

}  // namespace json
