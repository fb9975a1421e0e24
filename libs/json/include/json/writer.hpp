// Writing JSON text, compact or pretty, appended to one growing buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.hpp"

namespace json {

enum class Layout : std::uint8_t {
    Compact,  // no white space at all
    Pretty,   // two-space indent, members on their own lines, ": " after keys
};

// A token writer that keeps the separators and the indentation right.
// Callers write keys and values in order; containers are opened and closed
// explicitly. Writing cannot fail.
class Writer {
public:
    Writer(std::string& out, Layout layout) : out_(out), layout_(layout) {}

    void null();
    void boolean(bool b);
    void integer(std::int64_t i);
    void unsigned_integer(std::uint64_t u);
    void floating(double d);  // the float rule; non-finite as null
    void string(std::string_view s);
    void value(const Value& v);
    // Tokens copied from checked JSON text, already in their written form:
    // an integer or a literal, and the body of a string or key without
    // escapes (which, in well-formed text, holds nothing that needs one).
    // Inline, as a large reply is printed one such token at a time.
    void raw_scalar(std::string_view token) {
        const Separator sep = next_separator();
        append(sep.size() + token.size(), [&](char* p) { return put(sep.write(p), token); });
    }
    void raw_string(std::string_view body) {
        const Separator sep = next_separator();
        append(sep.size() + body.size() + 2, [&](char* p) {
            p = sep.write(p);
            *p++ = '"';
            p = put(p, body);
            *p++ = '"';
            return p;
        });
    }
    void raw_key(std::string_view body) {
        const Separator sep = next_separator();
        const std::string_view colon = key_end();
        append(sep.size() + body.size() + 1 + colon.size(), [&](char* p) {
            p = sep.write(p);
            *p++ = '"';
            p = put(p, body);
            return put(p, colon);
        });
        after_key_ = true;
    }
    // A key and its value (a token as `raw_scalar` takes it, or as
    // `raw_string` takes it when `quoted`) in one step.
    void raw_member(std::string_view key, std::string_view token, bool quoted) {
        const Separator sep = next_separator();
        const std::string_view colon = key_end();
        append(sep.size() + key.size() + 1 + colon.size() + token.size() + 2, [&](char* p) {
            p = sep.write(p);
            *p++ = '"';
            p = put(put(p, key), colon);
            if (quoted) *p++ = '"';
            p = put(p, token);
            if (quoted) *p++ = '"';
            return p;
        });
    }
    // The body of a string of well-formed JSON text with escapes in it,
    // written as `string` writes the text it stands for.
    void escaped_string(std::string_view body);
    // A string's body as it stands in well-formed JSON text: copied as it is
    // when it holds no escape (`escaped` false), else as `escaped_string`.
    void string_body(std::string_view body, bool escaped) {
        if (escaped)
            escaped_string(body);
        else
            raw_string(body);
    }

    void begin_object();
    void key(std::string_view k);
    void end_object();
    void begin_array();
    void end_array();

    Layout layout() const noexcept { return layout_; }
    std::string& buffer() noexcept { return out_; }

    // From now on, whenever the buffer holds `threshold` bytes or more at the
    // start of a value or key, it is handed to `sink`, which takes the text
    // (and should empty the buffer), so that a large text is never held whole.
    using Sink = void (*)(void* context, std::string& buffer);
    void drain_beyond(std::size_t threshold, Sink sink, void* context) noexcept {
        drain_at_ = threshold;
        sink_ = sink;
        sink_context_ = context;
    }

private:
    // What goes before a value or key: a comma after an earlier element,
    // and in the pretty layout a line break and the indentation.
    struct Separator {
        bool comma = false;
        bool line_break = false;
        std::size_t indent = 0;

        std::size_t size() const noexcept { return comma + line_break + indent; }
        char* write(char* p) const noexcept {
            if (comma) *p++ = ',';
            if (line_break) *p++ = '\n';
            if (indent < sizeof spaces) return put(p, std::string_view(spaces, indent));
            std::memset(p, ' ', indent);
            return p + indent;
        }
        static constexpr char spaces[] = "                ";  // the indentation of depths up to 8
    };

    // Short pieces (keys, separators, numbers) are most of what is written;
    // they are copied inline, with two overlapping words, instead of with a
    // call.
    static char* put(char* p, std::string_view s) noexcept {
        const char* from = s.data();
        const std::size_t n = s.size();
        if (n >= 8 && n <= 16) {
            std::memcpy(p, from, 8);
            std::memcpy(p + n - 8, from + n - 8, 8);
        } else if (n >= 4 && n < 8) {
            std::memcpy(p, from, 4);
            std::memcpy(p + n - 4, from + n - 4, 4);
        } else if (n < 4) {
            for (std::size_t i = 0; i < n; ++i) p[i] = from[i];
        } else {
            std::memcpy(p, from, n);
        }
        return p + n;
    }
    std::string_view key_end() const noexcept {
        using namespace std::string_view_literals;
        return layout_ == Layout::Pretty ? "\": "sv : "\":"sv;
    }

    // Starts a value or key: hands a full buffer to the sink, and gives the
    // separator the value or key needs.
    Separator next_separator() {
        if (out_.size() >= drain_at_) sink_(sink_context_, out_);
        if (after_key_) {
            after_key_ = false;
            return {};
        }
        if (has_element_.empty()) return {};
        Separator sep;
        sep.comma = has_element_.back();
        has_element_.back() = true;
        if (layout_ == Layout::Pretty) {
            sep.line_break = true;
            sep.indent = has_element_.size() * 2;
        }
        return sep;
    }
    // Appends `size` bytes (at most) that `fill` writes at the pointer it is
    // given, returning the end of what it wrote; one step for a whole token.
    template <class Fill>
    void append(std::size_t size, Fill fill) {
        const std::size_t before = out_.size();
        // The length is what `fill` wrote, never the size the operation is
        // handed: after growing the string, libstdc++ 12 hands it the new
        // capacity instead of the size asked for.
        out_.resize_and_overwrite(before + size,
                                  [&](char* p, std::size_t) { return static_cast<std::size_t>(fill(p + before) - p); });
    }
    void open(char bracket);
    void close(char bracket);

    std::string& out_;
    Layout layout_;
    // One entry per open container: whether it has an element yet.
    std::vector<std::uint8_t> has_element_;
    bool after_key_ = false;
    std::size_t drain_at_ = static_cast<std::size_t>(-1);
    Sink sink_ = nullptr;
    void* sink_context_ = nullptr;
};

void write(const Value& v, Layout layout, std::string& out);
std::string to_compact(const Value& v);
std::string to_pretty(const Value& v);

// Appends s as a JSON string, quotes included.
void append_quoted(std::string& out, std::string_view s);
// Appends the body of a string of well-formed JSON text, escapes as written,
// as `append_quoted` appends the text it stands for.
void append_requoted(std::string& out, std::string_view body);
// Appends d by the float rule: shortest round-trip digits, 100.0, 0.00001,
// 1e-6, 1e+16, -0.0; "null" when d is not finite.
void append_float(std::string& out, double d);

}  // namespace json
