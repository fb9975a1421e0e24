/*
 * Builds the wording of errors. `text` adds a line and column when the error has a position.
 * `describe` names a value for a message by its kind and, for scalars, its content, so a string is
 * shown quoted with escapes. The `invalid_*`, `missing_field` and `duplicate_field` builders join
 * that naming with what was expected.
 */
#include "json/error.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "json/utf8.hpp"
#include "json/writer.hpp"

namespace json {

std::string Error::text() const {
    // With no position the message is returned unchanged, with no suffix.
    if (!position) return message;
    return message + " at line " + std::to_string(position->line) + " column " + std::to_string(position->column);
}

namespace {

struct CodePointRange {
    char32_t first;
    char32_t last;
};

// Non-ASCII code points that would not show as themselves on a terminal, or
// would merge with the character before them, in ascending order.
constexpr CodePointRange unprintable_ranges[] = {
#include "unprintable.inc"
};

// ASCII controls and DEL count as unprintable. For other code points, `upper_bound` finds the
// first range starting after `c`, so only the range just before it can hold `c`; `c` is printable
// when no range precedes it or it lies past that range's end.
bool printable(char32_t c) {
    if (c < 0x80) return c >= 0x20 && c != 0x7f;
    const auto* it = std::upper_bound(std::begin(unprintable_ranges), std::end(unprintable_ranges), c,
                                      [](char32_t x, const CodePointRange& r) { return x < r.first; });
    return it == std::begin(unprintable_ranges) || c > std::prev(it)->last;
}

void append_debug_string(std::string& out, std::string_view s) {
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        std::size_t start = i;
        // An ill-formed sequence reads as U+FFFD, which is printable, so its
        // bytes are copied as they are.
        const utf8::Decoded d = utf8::decode(s, i);
        const char32_t c = d.code_point;
        // `length` is at least 1, so the loop always advances; a bad sequence's whole maximal
        // subpart is taken at once and copied as one unit.
        i += d.length;
        switch (c) {
        case '"': out += "\\\""; continue;
        case '\\': out += "\\\\"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        case 0: out += "\\0"; continue;
        default: break;
        }
        if (printable(c)) {
            out.append(s.substr(start, i - start));
            continue;
        }
        // What reaches here is a well-formed but unprintable character (U+FFFD is printable), so
        // the code point written is the real one.
        utf8::append_escape(out, c);
    }
    out += '"';
}

}  // namespace

std::string describe(const Value& v) {
    std::string out;
    switch (v.kind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::Unsigned: return "integer `" + std::to_string(v.as_unsigned()) + "`";
    case Kind::Negative: return "integer `" + std::to_string(v.as_negative()) + "`";
    case Kind::Float:
        out = "floating point `";
        // The float rule writes null for these, which would misname the value.
        if (std::isnan(v.as_float()))
            out += "NaN";
        else if (std::isinf(v.as_float()))
            out += v.as_float() < 0 ? "-inf" : "inf";
        else
            append_float(out, v.as_float());
        out += '`';
        return out;
    case Kind::String:
        out = "string ";
        append_debug_string(out, v.as_string());
        return out;
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
    }
    // Reached only for a value outside the listed kinds, giving an empty string.
    return out;
}

Error invalid_type(const Value& met, std::string_view expected) {
    // These builders leave the position empty, so `text` gives the bare message for them.
    return Error{"invalid type: " + describe(met) + ", expected " + std::string(expected), {}};
}

Error invalid_value(const Value& met, std::string_view expected) {
    return Error{"invalid value: " + describe(met) + ", expected " + std::string(expected), {}};
}

Error invalid_length(std::size_t count, std::string_view expected) {
    return Error{"invalid length " + std::to_string(count) + ", expected " + std::string(expected), {}};
}

Error missing_field(std::string_view name) { return Error{"missing field `" + std::string(name) + "`", {}}; }

Error duplicate_field(std::string_view name) { return Error{"duplicate field `" + std::string(name) + "`", {}}; }

}  // namespace json
