/*
 * Builds the two printed forms of an OpenRpcError. text() puts a per-kind prefix before the stored
 * message or, for an RPC error, before its code, message and compact data. debug() wraps the same
 * fields in a structured form and shows the data through the recursive append_debug. ErrorData
 * keeps error data as compact JSON text and parses it again only when a value is asked for. The
 * rpc_error overloads store a null or absent data member as no data at all.
 */
#include "openrpc/error.hpp"

#include <array>

#include "json/reader.hpp"
#include "json/utf8.hpp"
#include "json/value_text.hpp"
#include "json/writer.hpp"

namespace openrpc {

namespace {

struct KindText {
    std::string_view name;    // the debug form's name
    std::string_view prefix;  // what the text form puts before the payload
};

// Indexed by OpenRpcError::Kind.
constexpr std::array<KindText, 7> kind_texts{{
    {"Connection", "Connection error: "},
    {"Serialization", "Serialization error: "},
    {"Deserialization", "Deserialization error: "},
    {"Transport", "Transport error: "},
    {"RpcError", "RPC error "},
    {"Timeout", "Timeout: "},
    {"InvalidResponse", "Invalid response: "},
}};

// The cast requires Kind's enumerators to run from 0 to 6 in the same order as kind_texts.
const KindText& texts_of(OpenRpcError::Kind kind) { return kind_texts[static_cast<std::size_t>(kind)]; }

// A string between double quotes, readable on one line: the quote, the
// backslash and control characters are escaped, everything else is kept.
void append_quoted(std::string& out, std::string_view s) {
    out += '"';
    for (char ch : s) {
        // Comparing as unsigned makes bytes above 0x7f pass unchanged, so multi-byte UTF-8
        // sequences are copied as they are.
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Only control bytes without a short escape, and DEL, reach here; for example, byte
            // 0x01 goes to append_escape.
            if (c < 0x20 || c == 0x7f) {
                json::utf8::append_escape(out, c);
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

// Recurses through arrays and objects. For example, [1,"a"] prints as Array [Number(1),
// String("a")]. Numbers of every kind go through the compact writer.
void append_debug(std::string& out, const json::Value& v) {
    switch (v.kind()) {
    case json::Kind::Null: out += "Null"; return;
    case json::Kind::Bool: out += v.as_bool() ? "Bool(true)" : "Bool(false)"; return;
    case json::Kind::Unsigned:
    case json::Kind::Negative:
    case json::Kind::Float:
        out += "Number(";
        json::write(v, json::Layout::Compact, out);
        out += ')';
        return;
    case json::Kind::String:
        out += "String(";
        append_quoted(out, v.as_string());
        out += ')';
        return;
    case json::Kind::Array: {
        out += "Array [";
        bool first = true;
        for (const json::Value& e : v.as_array()) {
            if (!first) out += ", ";
            first = false;
            append_debug(out, e);
        }
        out += ']';
        return;
    }
    case json::Kind::Object: {
        out += "Object {";
        bool first = true;
        for (const json::Member& m : v.as_object()) {
            if (!first) out += ", ";
            first = false;
            append_quoted(out, m.key);
            out += ": ";
            append_debug(out, m.value);
        }
        out += '}';
        return;
    }
    }
}

}  // namespace

ErrorData::ErrorData(const json::Value& v) : compact_(json::to_compact(v)) {}

// The text has already been read as JSON, so it is rewritten in compact layout without first being
// built into a json::Value.
ErrorData ErrorData::from_checked_text(std::string_view text) {
    return ErrorData(json::canonical_text(text, json::Layout::Compact));
}

// If parsing ever failed, null would be returned rather than an error.
json::Value ErrorData::value() const {
    // The text was written by the writer, so it reads back.
    return json::parse(compact_).value_or(json::Value());
}

OpenRpcError OpenRpcError::rpc_error(std::int64_t code, std::string message, std::optional<json::Value> data) {
    // Absent data becomes a null ErrorData, which the other overload then drops, so nullopt and an
    // explicit null end the same way.
    if (!data) return rpc_error(code, std::move(message), ErrorData(json::Value()));
    return rpc_error(code, std::move(message), ErrorData(*data));
}

OpenRpcError OpenRpcError::rpc_error(std::int64_t code, std::string message, ErrorData data) {
    OpenRpcError e(Kind::RpcError, {});
    std::optional<ErrorData> kept;
    // Null data is not kept, so neither text() nor debug() shows it.
    if (!data.is_null()) kept = std::move(data);
    e.rpc_ = Rpc{code, std::move(message), std::move(kept)};
    return e;
}

// For example, code -32601, message "Method not found" and data {"a":1} give: RPC error -32601:
// Method not found (data: {"a":1}).
std::string OpenRpcError::text() const {
    std::string out(texts_of(kind_).prefix);
    if (kind_ != Kind::RpcError) return out += text_;
    out += std::to_string(rpc_->code);
    out += ": ";
    out += rpc_->message;
    if (rpc_->data) {
        out += " (data: ";
        out += rpc_->data->compact();
        out += ')';
    }
    return out;
}

// Non-RPC kinds print as Name("text"). RPC errors print as RpcError { code: …, message: "…", data:
// Some(…) } or data: None.
std::string OpenRpcError::debug() const {
    std::string out(texts_of(kind_).name);
    if (kind_ != Kind::RpcError) {
        out += '(';
        append_quoted(out, text_);
        return out += ')';
    }
    out += " { code: " + std::to_string(rpc_->code) + ", message: ";
    append_quoted(out, rpc_->message);
    out += ", data: ";
    if (rpc_->data) {
        out += "Some(";
        // The stored compact text is parsed back so that its structure can be printed.
        append_debug(out, rpc_->data->value());
        out += ')';
    } else {
        out += "None";
    }
    return out += " }";
}

std::string debug_form(const json::Value& v) {
    std::string out;
    append_debug(out, v);
    return out;
}

}  // namespace openrpc
