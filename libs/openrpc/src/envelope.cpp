// Reading a JSON-RPC reply straight from its text with the streaming reader,
// so that every fault in the envelope is reported with its line and column.
#include <bitset>
#include <optional>
#include <span>

#include "json/reader.hpp"
#include "json/record.hpp"
#include "openrpc/transport.hpp"

namespace openrpc {

namespace {

template <class T>
using Read = std::expected<T, json::Error>;

// The error member of a reply.
struct ErrorMember {
    std::int64_t code = 0;
    std::string message;
    std::optional<json::Value> data;
};

// The reply envelope; "jsonrpc" and "id" are read for their shape only.
// The result is checked where it stands and kept as text: the caller reads
// it into its own type, and a large one never exists as a tree.
struct Envelope {
    std::string jsonrpc;
    std::optional<ResultText> result;
    std::optional<ErrorMember> error;
    std::uint64_t id = 0;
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

// Any value; null is the same as absent.
Read<std::optional<json::Value>> read_optional_value(json::Reader& r) {
    auto v = r.value();
    if (!v) return std::unexpected(std::move(v.error()));
    if (v->is_null()) return std::nullopt;
    return std::move(*v);
}

// Any value, checked and kept as text; null is the same as absent.
Read<std::optional<ResultText>> read_optional_text(json::Reader& r) {
    r.peek_token();
    std::size_t start = r.offset();
    auto elements = r.skip_value();
    if (!elements) return std::unexpected(std::move(elements.error()));
    ResultText text{r.text().substr(start, r.offset() - start), *elements};
    if (text.text == "null") return std::nullopt;
    return text;
}

template <class Rec>
Read<Rec> read_record(json::Reader& r, const RecordReader<Rec>& record);

template <class Rec>
Read<std::optional<Rec>> read_optional_record(json::Reader& r, const RecordReader<Rec>& record) {
    if (r.peek_token() == 'n') {
        auto v = r.value();
        if (!v) return std::unexpected(std::move(v.error()));
        return std::nullopt;  // "n" can only start null
    }
    auto rec = read_record(r, record);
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
    {"data", false, [](json::Reader& r, ErrorMember& e) { return store(read_optional_value(r), e.data); }},
};
constexpr RecordReader<ErrorMember> error_member_reader{"JsonRpcError", error_member_fields};

constexpr FieldReader<Envelope> envelope_fields[] = {
    {"jsonrpc", true, [](json::Reader& r, Envelope& e) { return store(read_typed<std::string>(r), e.jsonrpc); }},
    {"result", false, [](json::Reader& r, Envelope& e) { return store(read_optional_text(r), e.result); }},
    {"error", false,
     [](json::Reader& r, Envelope& e) { return store(read_optional_record(r, error_member_reader), e.error); }},
    {"id", true, [](json::Reader& r, Envelope& e) { return store(read_typed<std::uint64_t>(r), e.id); }},
};
constexpr RecordReader<Envelope> envelope_reader{"JsonRpcResponse", envelope_fields};

// The object form. Faults of the record as a whole (a repeated or a missing
// member) have no position yet; `read_record` places them.
template <class Rec>
Read<Rec> read_members(json::Reader& r, const RecordReader<Rec>& record) {
    Rec out{};
    std::bitset<8> seen;
    for (bool first = true;; first = false) {
        auto key = r.next_key(first);
        if (!key) return std::unexpected(std::move(key.error()));
        if (!*key) break;
        std::size_t i = 0;
        while (i < record.fields.size() && record.fields[i].name != **key) ++i;
        // A repeat is refused as soon as its name is read, even when the
        // first value was null.
        if (i < record.fields.size() && seen.test(i)) return std::unexpected(json::duplicate_field(**key));
        if (auto colon = r.colon(); !colon) return std::unexpected(std::move(colon.error()));
        if (i == record.fields.size()) {
            // Unknown members must still be well-formed JSON.
            if (auto ignored = r.value(); !ignored) return std::unexpected(std::move(ignored.error()));
            continue;
        }
        seen.set(i);
        if (auto v = record.fields[i].read(r, out); !v) return std::unexpected(std::move(v.error()));
    }
    for (std::size_t i = 0; i < record.fields.size(); ++i)
        if (record.fields[i].required && !seen.test(i))
            return std::unexpected(json::missing_field(record.fields[i].name));
    return out;
}

// The array form: exactly one element per field, in order.
template <class Rec>
Read<Rec> read_elements(json::Reader& r, const RecordReader<Rec>& record) {
    Rec out{};
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
        auto more = r.next_element(i == 0);
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more)
            return std::unexpected(
                json::invalid_length(i, json::detail::struct_length_expectation(record.name, record.fields.size())));
        if (auto v = record.fields[i].read(r, out); !v) return std::unexpected(std::move(v.error()));
    }
    return out;
}

// A fault of the record as a whole is found while looking for its closing
// bracket: past white space, just after the byte that comes next.
json::Error place_record_fault(json::Reader& r, const json::Error& fault) {
    r.peek_token();
    return r.error_after_peek(fault.message);
}

template <class Rec>
Read<Rec> read_record(json::Reader& r, const RecordReader<Rec>& record) {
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
    Read<Rec> out = object ? read_members(r, record) : read_elements(r, record);
    if (!out) {
        if (out.error().position) return out;
        return std::unexpected(place_record_fault(r, out.error()));
    }
    if (auto left = object ? r.leave_object() : r.leave_array(); !left) return std::unexpected(std::move(left.error()));
    return out;
}

}  // namespace

Result<ResultText> find_rpc_result(std::string_view body) {
    json::Reader reader(body);
    Read<Envelope> envelope = read_record(reader, envelope_reader);
    if (envelope) {
        if (auto end = reader.finish(); !end) envelope = std::unexpected(std::move(end.error()));
    }
    if (!envelope)
        return std::unexpected(OpenRpcError::deserialization("Failed to parse response: " + envelope.error().text()));
    // An error member wins even over a result.
    if (envelope->error) {
        ErrorMember& e = *envelope->error;
        return std::unexpected(OpenRpcError::rpc_error(e.code, std::move(e.message), std::move(e.data)));
    }
    if (!envelope->result)
        return std::unexpected(OpenRpcError::invalid_response("Response contains neither result nor error"));
    return *envelope->result;
}

Result<json::Value> parse_rpc_envelope(std::string_view body) {
    Result<ResultText> result = find_rpc_result(body);
    if (!result) return std::unexpected(std::move(result.error()));
    // Checked already, so this cannot fail.
    auto value = json::from_checked_text<json::Value>(result->text);
    if (!value)
        return std::unexpected(OpenRpcError::deserialization("Failed to parse response: " + value.error().text()));
    return std::move(*value);
}

OpenRpcError OpenRpcTransport::result_error(const json::Error& e) {
    return OpenRpcError::deserialization("Failed to deserialize result: " + e.text());
}

}  // namespace openrpc
