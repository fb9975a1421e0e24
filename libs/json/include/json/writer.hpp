// Writing JSON text, compact or pretty, appended to one growing buffer.
#pragma once

#include <cstddef>
#include <cstdint>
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
    void raw_scalar(std::string_view token);
    void raw_string(std::string_view body);
    void raw_key(std::string_view body);
    // The body of a string of well-formed JSON text with escapes in it,
    // written as `string` writes the text it stands for.
    void escaped_string(std::string_view body);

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
        char* write(char* p) const noexcept;
    };

    // Starts a value or key: hands a full buffer to the sink, and gives the
    // separator the value or key needs.
    Separator next_separator();
    // Appends `size` bytes (at most) that `fill` writes at the pointer it is
    // given, returning the end of what it wrote; one step for a whole token.
    template <class Fill>
    void append(std::size_t size, Fill fill);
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
