// Reading a JSON-RPC reply straight from its text with the streaming reader,
// so that every fault in the envelope is reported with its line and column,
// and in the same pass deciding whether the result reads as the caller's
// type. Nothing of the reply is kept but where its result stands, and the
// error member's fields.
#include <bitset>
#include <optional>
#include <span>

#include "json/reader.hpp"
#include "json/text.hpp"
#include "json/value_text.hpp"
#include "openrpc/transport.hpp"

namespace openrpc {

namespace {

template <class T>
using Read = std::expected<T, json::Error>;

// The error member of a reply; its data is kept as the text it stands in.
struct ErrorMember {
    std::int64_t code = 0;
    std::string message;
    std::optional<std::string_view> data;
};

// The reply envelope. "jsonrpc" and "id" are read for their shape only; the
// result is checked where it stands, against the caller's type.
struct Envelope {
    json::CheckIn check_result = nullptr;
    std::optional<std::string_view> result;
    std::optional<json::Error> result_fault;  // why the result does not read as the caller's type
    std::optional<ErrorMember> error;
};

// One member of a record read from JSON text: its name, whether it must be
// there, and how its value is read into the record.
template <class Rec>
struct FieldReader {
    std::string_view name;
    bool required;
    Read<void> (*read)(json::Reader&, Rec&);
};

// A record is an object with these members in any order, or an array of
// their values in this order.
template <class Rec>
struct RecordReader {
    std::string_view name;
    std::span<const FieldReader<Rec>> fields;
};

// A scalar of fixed type read by its codec. A container in its place is
// refused before it is read, at the position where it starts; the codec
// describes it from an empty stand-in.
template <class T>
Read<T> read_typed(json::Reader& r) {
    auto next = r.peek_token();
    if (!next) return std::unexpected(r.error_after_peek(json::msg::eof_value));
    Read<T> out;
    if (*next == '[') {
        out = json::Codec<T>::read(json::Value(json::Array{}));
    } else if (*next == '{') {
        out = json::Codec<T>::read(json::Value(json::Object{}));
    } else {
        auto v = r.value();
        if (!v) return std::unexpected(std::move(v.error()));
        out = json::Codec<T>::read(std::move(*v));
    }
    if (!out) return std::unexpected(r.place(std::move(out.error())));
    return out;
}

// A member of fixed type whose value is not kept: the reply's "jsonrpc"
// text need not be copied to be judged a string.
template <class T>
Read<void> check_typed(json::Reader& r) {
    if constexpr (std::is_same_v<T, std::string>) {
        if (r.peek_token() == '"') {
            if (auto skipped = r.skip_value(); !skipped) return std::unexpected(std::move(skipped.error()));
            return {};
        }
    }
    auto v = read_typed<T>(r);
    if (!v) return std::unexpected(std::move(v.error()));
    return {};
}

// Any value, checked and kept as the text it stands in; null is the same as
// absent.
Read<std::optional<std::string_view>> read_optional_text(json::Reader& r) {
    r.peek_token();
    std::size_t start = r.offset();
    if (auto skipped = r.skip_value(); !skipped) return std::unexpected(std::move(skipped.error()));
    std::string_view text = r.text().substr(start, r.offset() - start);
    if (text == "null") return std::nullopt;
    return text;
}

// The result: checked, and decided against the caller's type, in one pass.
Read<void> read_result(json::Reader& r, Envelope& e) {
    if (r.peek_token() == 'n') {
        // "n" can only start null, which is the same as no result.
        if (auto skipped = r.skip_value(); !skipped) return std::unexpected(std::move(skipped.error()));
        e.result.reset();
        e.result_fault.reset();
        return {};
    }
    const std::size_t start = r.offset();
    e.result_fault.reset();
    if (auto checked = e.check_result(r, e.result_fault); !checked) return checked;
    e.result = r.text().substr(start, r.offset() - start);
    return {};
}

template <class Rec>
Read<Rec> read_record(json::Reader& r, const RecordReader<Rec>& record, Rec initial);

template <class Rec>
Read<std::optional<Rec>> read_optional_record(json::Reader& r, const RecordReader<Rec>& record) {
    if (r.peek_token() == 'n') {
        if (auto skipped = r.skip_value(); !skipped) return std::unexpected(std::move(skipped.error()));
        return std::nullopt;  // "n" can only start null
    }
    auto rec = read_record(r, record, Rec{});
    if (!rec) return std::unexpected(std::move(rec.error()));
    return std::move(*rec);
}

// Stores a read value into a member, or passes the error on.
template <class T>
Read<void> store(Read<T>&& value, T& member) {
    if (!value) return std::unexpected(std::move(value.error()));
    member = std::move(*value);
    return {};
}

constexpr FieldReader<ErrorMember> error_member_fields[] = {
    {"code", true, [](json::Reader& r, ErrorMember& e) { return store(read_typed<std::int64_t>(r), e.code); }},
    {"message", true, [](json::Reader& r, ErrorMember& e) { return store(read_typed<std::string>(r), e.message); }},
    {"data", false, [](json::Reader& r, ErrorMember& e) { return store(read_optional_text(r), e.data); }},
};
constexpr RecordReader<ErrorMember> error_member_reader{"JsonRpcError", error_member_fields};

constexpr FieldReader<Envelope> envelope_fields[] = {
    {"jsonrpc", true, [](json::Reader& r, Envelope&) { return check_typed<std::string>(r); }},
    {"result", false, read_result},
    {"error", false,
     [](json::Reader& r, Envelope& e) { return store(read_optional_record(r, error_member_reader), e.error); }},
    {"id", true, [](json::Reader& r, Envelope&) { return check_typed<std::uint64_t>(r); }},
};
constexpr RecordReader<Envelope> envelope_reader{"JsonRpcResponse", envelope_fields};

// The index of the field named `key`, or the number of fields.
template <class Rec>
std::size_t field_index(const RecordReader<Rec>& record, const json::RawString& key) {
    std::string decoded;
    const std::string_view name = json::detail::unescaped(key, decoded);
    std::size_t i = 0;
    while (i < record.fields.size() && record.fields[i].name != name) ++i;
    return i;
}

// The object form. Faults of the record as a whole (a repeated or a missing
// member) have no position yet; `read_record` places them.
template <class Rec>
Read<void> read_members(json::Reader& r, const RecordReader<Rec>& record, Rec& out) {
    std::bitset<8> seen;
    for (bool first = true;; first = false) {
        auto key = r.next_raw_key(first);
        if (!key) return std::unexpected(std::move(key.error()));
        if (!*key) break;
        std::size_t i = field_index(record, **key);
        // A repeat is refused as soon as its name is read, even when the
        // first value was null.
        if (i < record.fields.size() && seen.test(i))
            return std::unexpected(json::duplicate_field(record.fields[i].name));
        if (auto colon = r.colon(); !colon) return std::unexpected(std::move(colon.error()));
        if (i == record.fields.size()) {
            // Unknown members must still be well-formed JSON.
            if (auto ignored = r.skip_value(); !ignored) return std::unexpected(std::move(ignored.error()));
            continue;
        }
        seen.set(i);
        if (auto v = record.fields[i].read(r, out); !v) return v;
    }
    for (std::size_t i = 0; i < record.fields.size(); ++i)
        if (record.fields[i].required && !seen.test(i))
            return std::unexpected(json::missing_field(record.fields[i].name));
    return {};
}

// The array form: exactly one element per field, in order.
template <class Rec>
Read<void> read_elements(json::Reader& r, const RecordReader<Rec>& record, Rec& out) {
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
        auto more = r.next_element(i == 0);
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more)
            return std::unexpected(
                json::invalid_length(i, json::detail::struct_length_expectation(record.name, record.fields.size())));
        if (auto v = record.fields[i].read(r, out); !v) return v;
    }
    return {};
}

// A fault of the record as a whole is found while looking for its closing
// bracket: past white space, just after the byte that comes next.
json::Error place_record_fault(json::Reader& r, const json::Error& fault) {
    r.peek_token();
    return r.error_after_peek(fault.message);
}

template <class Rec>
Read<Rec> read_record(json::Reader& r, const RecordReader<Rec>& record, Rec initial) {
    auto next = r.peek_token();
    if (!next) return std::unexpected(r.error_after_peek(json::msg::eof_value));
    if (*next != '{' && *next != '[') {
        auto v = r.value();
        if (!v) return std::unexpected(std::move(v.error()));
        return std::unexpected(r.place(json::invalid_type(*v, json::detail::struct_expectation(record.name))));
    }
    bool object = *next == '{';
    if (auto entered = object ? r.enter_object() : r.enter_array(); !entered)
        return std::unexpected(std::move(entered.error()));
    Rec out = std::move(initial);
    Read<void> read = object ? read_members(r, record, out) : read_elements(r, record, out);
    if (!read) {
        if (read.error().position) return std::unexpected(std::move(read.error()));
        return std::unexpected(place_record_fault(r, read.error()));
    }
    if (auto left = object ? r.leave_object() : r.leave_array(); !left) return std::unexpected(std::move(left.error()));
    return out;
}

}  // namespace

Result<std::string_view> find_rpc_result(std::string_view body, json::CheckIn check_result, json::Utf8 utf8) {
    json::Reader reader(body, utf8);
    Read<Envelope> envelope = read_record(reader, envelope_reader, Envelope{check_result, {}, {}, {}});
    if (envelope) {
        if (auto end = reader.finish(); !end) envelope = std::unexpected(std::move(end.error()));
    }
    if (!envelope)
        return std::unexpected(OpenRpcError::deserialization("Failed to parse response: " + envelope.error().text()));
    // An error member wins even over a result.
    if (envelope->error) {
        ErrorMember& e = *envelope->error;
        if (!e.data) return std::unexpected(OpenRpcError::rpc_error(e.code, std::move(e.message), std::nullopt));
        return std::unexpected(
            OpenRpcError::rpc_error(e.code, std::move(e.message), ErrorData::from_checked_text(*e.data)));
    }
    if (!envelope->result)
        return std::unexpected(OpenRpcError::invalid_response("Response contains neither result nor error"));
    if (envelope->result_fault) return std::unexpected(OpenRpcTransport::result_error(*envelope->result_fault));
    return *envelope->result;
}

Result<json::Value> parse_rpc_envelope(std::string_view body) {
    return OpenRpcTransport::parse_rpc_response<json::Value>(body);
}

OpenRpcError OpenRpcTransport::result_error(const json::Error& e) {
    return OpenRpcError::deserialization("Failed to deserialize result: " + e.text());
}

}  // namespace openrpc
