/*
 * Reads JSON text by recursive descent, either building a Value or only checking and skipping, and
 * reports the first fault with a line and column. `value` dispatches on the next token. Arrays and
 * objects pass through enter_*, then next_element or next_key, then leave_*, which keep
 * depth_left_ as a nesting budget that is spent on entry and given back on a close. Items of open
 * containers wait on element_stack_ and member_stack_. These are shared by every nesting level and
 * trimmed by StackMark, so each container is built once at its final size. `parse` reads one value
 * and then requires `finish` to find no further token.
 */
#include "json/reader.hpp"

#include <algorithm>

#include "json/utf8.hpp"

namespace json {

namespace {

constexpr bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Cuts a scratch stack back to where a container's items began, when the
// container is done or has failed.
template <class T>
class StackMark {
public:
    // Holds a reference, so the stack must outlive the mark; base is the size that was current
    // when the container began.
    StackMark(std::vector<T>& stack, std::size_t base) : stack_(stack), base_(base) {}
    StackMark(const StackMark&) = delete;
    StackMark& operator=(const StackMark&) = delete;
    // Runs on every exit from the scope, early error returns included, so a failed child never
    // leaves items for its parent.
    ~StackMark() { stack_.resize(base_); }

private:
    std::vector<T>& stack_;
    std::size_t base_;
};

}  // namespace

// A value fault returns before `finish` runs; only a good value is checked for trailing tokens.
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

Error Reader::error_here(std::string_view message) const { return Error{std::string(message), position_of(pos_)}; }

// Places the fault just after the byte at pos_ (the one peeked), clamped to the text's size so a
// fault at the end stands at the end.
Error Reader::error_after_peek(std::string_view message) const {
    return Error{std::string(message), position_of(std::min(pos_ + 1, text_.size()))};
}

// Keeps a position the error already carries and only fills in pos_ when it has none.
Error Reader::place(Error e) const {
    if (!e.position) e.position = position_of(pos_);
    return e;
}

// Spends one level of depth_left_ and refuses the one that would bring it to zero, so with a
// starting budget of N only N-1 containers can be open at once.
std::expected<void, Error> Reader::descend() {
    if (--depth_left_ == 0) return std::unexpected(error_after_peek(msg::recursion_limit));
    return {};
}

// The depth check comes before the bracket is consumed, so a depth fault stands just after the
// bracket.
std::expected<void, Error> Reader::enter_array() {
    if (auto d = descend(); !d) return d;
    bump();
    return {};
}

// Objects enter the same way: a depth check, then one step past '{'.
std::expected<void, Error> Reader::enter_object() { return enter_array(); }

// True when an element follows, false at ']'. The first call takes any token as an element start
// and leaves it for value() to judge; later calls require a comma, and a comma followed by ']' is
// a trailing comma.
std::expected<bool, Error> Reader::next_element(bool first) {
    auto p = peek_token();
    if (!p) return std::unexpected(error_after_peek(msg::eof_list));
    // The ']' is not consumed here; leave_array consumes it and returns the depth level.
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

// Returns the key body undecoded with a flag saying whether it held escapes, or nullopt at '}',
// which is left for leave_object. A key whose bytes equal `expected` and are followed by a quote
// skips the scan: for expected "id" and text `"id":`, text_[start+2] is the quote, the bytes
// match, and pos_ lands just past the closing quote.
std::expected<std::optional<RawString>, Error> Reader::next_raw_key(bool first, std::string_view expected) {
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
        bump();
        const std::size_t start = pos_;
        // Plain ASCII followed by a quote is a well-formed string as it stands.
        const std::size_t n = expected.size();
        // start + n < size keeps the quote test inside the text.
        if (n > 0 && start + n < text_.size() && text_[start + n] == '"' &&
            detail::same_bytes(text_.data() + start, expected.data(), n)) {
            pos_ = start + n + 1;
            return RawString{text_.substr(start, n), false};
        }
        scratch_.clear();  // only escapes land here
        // Keep=false appends only escape expansions to scratch_, which is discarded; the key
        // itself is a slice of text_.
        auto escaped = parse_string_into<false>(scratch_);
        if (!escaped) return std::unexpected(std::move(escaped.error()));
        // pos_ - 1 leaves out the closing quote that parse_string_into consumed.
        return RawString{text_.substr(start, pos_ - 1 - start), *escaped};
    }
    // Only reachable after a comma was consumed, since a '}' on the first call returned nullopt
    // above.
    if (*p == '}') return std::unexpected(error_after_peek(msg::trailing_comma));
    return std::unexpected(error_after_peek(msg::key_must_be_string));
}

// The raw key is decoded into a local buffer, and the result is turned into the owned std::string
// before that buffer goes out of scope.
std::expected<std::optional<std::string>, Error> Reader::next_key(bool first) {
    auto key = next_raw_key(first);
    if (!key) return std::unexpected(std::move(key.error()));
    if (!*key) return std::nullopt;
    std::string decoded;
    return std::optional<std::string>(detail::unescaped(**key, decoded));
}

// Reports an end-of-object fault when the text has run out at pos_, and a missing colon otherwise.
std::expected<void, Error> Reader::colon_fault() const {
    if (pos_ == text_.size()) return std::unexpected(error_after_peek(msg::eof_object));
    return std::unexpected(error_after_peek(msg::expected_colon));
}

// The level spent by enter_array is given back first. After next_element has returned false, the
// token here is ']'; the other branches word the fault for whatever else stands there.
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

// Same as leave_array, except that a comma is reported as trailing whatever follows it.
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

// An existing position wins. Otherwise peek_token runs first so that pos_ stands where it leaves
// it, and the fault is placed just after that byte.
Error Reader::place_at_close(Error e) {
    if (e.position) return e;
    peek_token();
    e.position = position_of(std::min(pos_ + 1, text_.size()));
    return e;
}

// For '[' or '{' nothing is read and only the kind is reported, through an empty Array or Object.
// Any other value is parsed in full so that invalid_type sees it, and a parse fault is returned in
// its place.
Error Reader::invalid_type_here(std::string_view expected) {
    auto p = peek_token();
    if (!p) return error_after_peek(msg::eof_value);
    if (*p == '[') return place(invalid_type(Value(Array{}), expected));
    if (*p == '{') return place(invalid_type(Value(Object{}), expected));
    auto met = value();
    if (!met) return std::move(met.error());
    return place(invalid_type(*met, expected));
}

std::expected<void, Error> Reader::finish() {
    if (peek_token()) return std::unexpected(error_after_peek(msg::trailing_characters));
    return {};
}

// The first letter was consumed by the caller. pos_ moves past a mismatching byte before
// error_here, so for "nul!" the fault stands just after '!'.
std::expected<void, Error> Reader::parse_ident(std::string_view rest) {
    for (char expected : rest) {
        if (pos_ == text_.size()) return std::unexpected(error_here(msg::eof_value));
        if (text_[pos_++] != expected) return std::unexpected(error_here(msg::expected_ident));
    }
    return {};
}

// Keep=true copies the plain runs and the escape expansions into out; the escaped flag is dropped.
std::expected<std::string, Error> Reader::string() {
    bump();  // the opening quote
    std::string out;
    if (auto r = parse_string_into<true>(out); !r) return std::unexpected(std::move(r.error()));
    return out;
}

// With fewer than four bytes left, pos_ jumps to the end so the fault stands there; a bad digit's
// fault stands just after it. "00e9" gives 0x00e9.
std::expected<std::uint16_t, Error> Reader::hex_escape() {
    if (pos_ + 4 > text_.size()) {
        pos_ = text_.size();
        return std::unexpected(error_here(msg::eof_string));
    }
    std::uint16_t n = 0;
    for (int i = 0; i < 4; ++i) {
        int h = detail::hex_value(static_cast<unsigned char>(text_[pos_++]));
        if (h < 0) return std::unexpected(error_here(msg::invalid_escape));
        n = static_cast<std::uint16_t>((n << 4) | h);
    }
    return n;
}

// Starts just after the opening quote, leaves pos_ just after the closing one, and returns whether
// any escape was seen. next_string_stop jumps to the next quote, backslash or control byte, and
// also to non-ASCII bytes when the text is not known to be UTF-8. The pending run from `run` is
// appended only when Keep is true.
template <bool Keep>
std::expected<bool, Error> Reader::parse_string_into(std::string& out) {
    // A malformed UTF-8 sequence is reported only once the string has been
    // read whole, so a later fault in the same string (a bad escape, a
    // control character, the end of the text) takes precedence.
    bool well_formed = true;
    bool escaped = false;
    std::size_t run = pos_;  // the first byte not yet copied to `out`
    for (;;) {
        // When utf8_known_ is set, the scan passes non-ASCII bytes, so the decode branch below is
        // never taken.
        pos_ = utf8_known_ ? detail::next_string_stop<false>(text_, pos_) : detail::next_string_stop<true>(text_, pos_);
        if (pos_ == text_.size()) return std::unexpected(error_here(msg::eof_string));
        auto c = static_cast<unsigned char>(text_[pos_]);
        // Non-ASCII sequences stay in the pending run and are copied with it; only their validity
        // is recorded.
        if (c >= 0x80) {
            const utf8::Decoded d = utf8::decode(text_, pos_);
            if (!d.well_formed) well_formed = false;
            pos_ += d.length;
            continue;
        }
        // Appended before the stop byte is consumed, so the run never includes the quote or the
        // backslash.
        if constexpr (Keep) out.append(text_.data() + run, pos_ - run);
        ++pos_;
        if (c == '"') break;
        // Any stop other than a quote or a backslash is a byte below 0x20.
        if (c != '\\') return std::unexpected(error_here(msg::control_character));
        escaped = true;
        if (auto r = parse_escape(out); !r) return std::unexpected(std::move(r.error()));
        // The run restarts after the escape, whose expansion parse_escape has already appended.
        run = pos_;
    }
    if (!well_formed) return std::unexpected(error_here(msg::invalid_unicode));
    return escaped;
}

// Called with pos_ just after the backslash; each single-letter escape appends its one byte.
std::expected<void, Error> Reader::parse_escape(std::string& out) {
    if (pos_ == text_.size()) return std::unexpected(error_here(msg::eof_string));
    switch (text_[pos_++]) {
    case '"': out += '"'; return {};
    case '\\': out += '\\'; return {};
    case '/': out += '/'; return {};
    case 'b': out += '\b'; return {};
    case 'f': out += '\f'; return {};
    case 'n': out += '\n'; return {};
    case 'r': out += '\r'; return {};
    case 't': out += '\t'; return {};
    case 'u': break;
    default: return std::unexpected(error_here(msg::invalid_escape));
    }
    auto first = hex_escape();
    if (!first) return std::unexpected(std::move(first.error()));
    char32_t c = *first;
    // A trailing surrogate with no leading one before it is refused.
    if (c >= 0xdc00 && c <= 0xdfff) return std::unexpected(error_here(msg::lone_surrogate));
    if (c >= 0xd800 && c <= 0xdbff) {
        // A leading surrogate must be followed at once by an escaped trailing one.
        for (char expected : {'\\', 'u'}) {
            if (pos_ == text_.size()) return std::unexpected(error_here(msg::eof_string));
            if (text_[pos_++] != expected) return std::unexpected(error_here(msg::unexpected_end_of_hex));
        }
        auto second = hex_escape();
        if (!second) return std::unexpected(std::move(second.error()));
        if (*second < 0xdc00 || *second > 0xdfff) return std::unexpected(error_here(msg::lone_surrogate));
        c = ((c - 0xd800) << 10 | (*second - 0xdc00)) + 0x10000;
    }
    utf8::append(out, c);
    return {};
}

// pos_ moves to scan.end either way, and a fault keeps the position that scan_number chose.
std::expected<Value, Error> Reader::parse_number() {
    detail::NumberScan scan = detail::scan_number(text_, pos_);
    pos_ = scan.end;
    if (!scan.fault.empty()) return std::unexpected(Error{std::string(scan.fault), position_of(scan.fault_at)});
    return scan.number.value();
}

// The first letter of a literal is consumed here and parse_ident checks the rest.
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
        // Elements wait on a stack shared by all levels, so the array is
        // allocated once, at its final size.
        std::size_t base = element_stack_.size();
        // The mark trims element_stack_ back to base on every exit, after the Array has taken the
        // moved-from elements.
        StackMark mark(element_stack_, base);
        for (bool first = true;; first = false) {
            auto more = next_element(first);
            if (!more) return std::unexpected(std::move(more.error()));
            if (!*more) break;
            auto v = value();
            if (!v) return v;
            element_stack_.push_back(std::move(*v));
        }
        if (auto r = leave_array(); !r) return std::unexpected(std::move(r.error()));
        // Moves only the items from base upward, which belong to this array; nested arrays have
        // already trimmed theirs.
        return Value(Array(std::make_move_iterator(element_stack_.begin() + static_cast<std::ptrdiff_t>(base)),
                           std::make_move_iterator(element_stack_.end())));
    }
    case '{': {
        if (auto r = enter_object(); !r) return std::unexpected(std::move(r.error()));
        std::size_t base = member_stack_.size();
        StackMark mark(member_stack_, base);
        for (bool first = true;; first = false) {
            auto key = next_key(first);
            if (!key) return std::unexpected(std::move(key.error()));
            if (!*key) break;
            if (auto r = colon(); !r) return std::unexpected(std::move(r.error()));
            auto v = value();
            if (!v) return v;
            // Duplicate keys are pushed like any other, so make_object_from receives every member
            // in text order.
            member_stack_.push_back(Member{std::move(**key), std::move(*v)});
        }
        if (auto r = leave_object(); !r) return std::unexpected(std::move(r.error()));
        return Value(detail::make_object_from(std::span(member_stack_).subspan(base)));
    }
    default:
        // Only '-' or a digit starts a number; any other byte is not a value.
        if (*p == '-' || is_digit(*p)) return parse_number();
        return std::unexpected(error_after_peek(msg::expected_value));
    }
}

// The same steps as `value`, in the same order, so that a text is refused
// with the same fault at the same place whichever of the two reads it.
std::expected<std::size_t, Error> Reader::skip_value() {
    // Returns the element count for an array and 0 for anything else, and builds no Value; string
    // bodies go only into scratch_.
    auto p = peek_token();
    if (!p) return std::unexpected(error_after_peek(msg::eof_value));
    switch (*p) {
    case 'n':
    case 't':
    case 'f': {
        bump();
        // The peeked letter chooses the rest to match, as the three cases in value() do.
        std::string_view rest = *p == 'n' ? "ull" : *p == 't' ? "rue" : "alse";
        if (auto r = parse_ident(rest); !r) return std::unexpected(std::move(r.error()));
        return 0;
    }
    case '"': {
        bump();
        scratch_.clear();  // only escapes land here
        if (auto r = parse_string_into<false>(scratch_); !r) return std::unexpected(std::move(r.error()));
        return 0;
    }
    case '[': {
        if (auto r = enter_array(); !r) return std::unexpected(std::move(r.error()));
        // Counts only this array's direct elements; nested elements are counted by the recursive
        // call and then dropped.
        std::size_t elements = 0;
        for (bool first = true;; first = false) {
            auto more = next_element(first);
            if (!more) return std::unexpected(std::move(more.error()));
            if (!*more) break;
            if (auto v = skip_value(); !v) return v;
            ++elements;
        }
        if (auto r = leave_array(); !r) return std::unexpected(std::move(r.error()));
        return elements;
    }
    case '{': {
        if (auto r = enter_object(); !r) return std::unexpected(std::move(r.error()));
        for (bool first = true;; first = false) {
            auto key = next_key(first);
            if (!key) return std::unexpected(std::move(key.error()));
            if (!*key) break;
            if (auto r = colon(); !r) return std::unexpected(std::move(r.error()));
            if (auto v = skip_value(); !v) return v;
        }
        if (auto r = leave_object(); !r) return std::unexpected(std::move(r.error()));
        return 0;
    }
    default:
        if (*p == '-' || is_digit(*p)) {
            // Checked, without the value it would make.
            detail::NumberScan scan = detail::scan_number(text_, pos_);
            pos_ = scan.end;
            if (!scan.fault.empty()) return std::unexpected(Error{std::string(scan.fault), position_of(scan.fault_at)});
            return 0;
        }
        return std::unexpected(error_after_peek(msg::expected_value));
    }
}

}  // namespace json
