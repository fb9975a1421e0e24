// What must hold of the reading of JSON-RPC replies for any reply body:
// into a generic value, a described record and a list. The fuzz target and
// the replay of its saved inputs share these checks:
//   - the UTF-8 check and its lossy repair agree on where the text goes bad;
//   - a fault of the envelope is the same error for every result type, a
//     parse error with its position, an RPC error (never with null data) or
//     an invalid response;
//   - a well-formed envelope's generic value is its result unchanged, never
//     null, and survives a round trip through the compact writer;
//   - reading the result straight from the reply text agrees with reading
//     the result's generic value: the same value, or the same error text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/reader.hpp"
#include "json/record.hpp"
#include "json/utf8.hpp"
#include "json/writer.hpp"
#include "openrpc/transport.hpp"

namespace zelk_fuzz {

namespace reply_detail {

using openrpc::OpenRpcError;

// A result record with every kind of member presence.
struct Job {
    std::string name;
    std::optional<std::int64_t> pid;
    std::optional<std::vector<std::string>> args;
    std::optional<bool> running;
    json::Nullable<double> load;
    static constexpr std::string_view json_name = "Job";
    static constexpr auto json_fields() {
        return std::tuple{json::field("name", &Job::name), json::field("pid", &Job::pid),
                          json::field("args", &Job::args), json::field("running", &Job::running),
                          json::field("load", &Job::load)};
    }
    friend bool operator==(const Job&, const Job&) = default;
};

inline const char* utf8_fault(std::string_view body) {
    auto fault = json::utf8::first_fault(body);
    std::string repaired = json::utf8::lossy(body);
    if (json::utf8::first_fault(repaired)) return "the lossy repair left a fault";
    if (!fault) return repaired == body ? nullptr : "the lossy repair changed valid text";
    if (fault->valid_up_to >= body.size()) return "a fault was placed past the end";
    if (json::utf8::first_fault(body.substr(0, fault->valid_up_to))) return "the text before the first fault is bad";
    (void)json::utf8::describe(*fault);
    return nullptr;
}

// A result of the wrong shape is the only failure the envelope cannot decide.
template <class T>
const char* result_fault(const openrpc::Result<T>& r, const json::Value& result) {
    auto from_value = json::from_value<T>(json::Value(result));
    if (r) return from_value && *from_value == *r ? nullptr : "the reply text and its generic value read differently";
    if (r.error().kind() != OpenRpcError::Kind::Deserialization ||
        !r.error().text().starts_with("Deserialization error: Failed to deserialize result: "))
        return "a result of the wrong shape gave another kind of error";
    if (from_value) return "the reply text was refused but its generic value was read";
    if (r.error().text() != "Deserialization error: Failed to deserialize result: " + from_value.error().text())
        return "the reply text and its generic value were refused differently";
    return nullptr;
}

inline const char* envelope_fault(const OpenRpcError& e) {
    (void)e.debug();
    switch (e.kind()) {
    case OpenRpcError::Kind::Deserialization:
        if (!e.text().starts_with("Deserialization error: Failed to parse response: "))
            return "a faulty envelope gave another deserialization error";
        if (e.text().find(" at line ") == std::string::npos) return "a faulty envelope's error has no position";
        return nullptr;
    case OpenRpcError::Kind::RpcError:
        return e.rpc().data && e.rpc().data->is_null() ? "an RPC error kept null data" : nullptr;
    case OpenRpcError::Kind::InvalidResponse: return nullptr;
    default: return "a faulty envelope gave an error of the wrong kind";
    }
}

}  // namespace reply_detail

// The first invariant `body` breaks, or nullptr.
inline const char* reply_fault(std::string_view body) {
    using openrpc::OpenRpcTransport;
    using reply_detail::Job;
    if (const char* fault = reply_detail::utf8_fault(body)) return fault;

    auto envelope = openrpc::parse_rpc_envelope(body);
    auto as_value = OpenRpcTransport::parse_rpc_response<json::Value>(body);
    auto as_record = OpenRpcTransport::parse_rpc_response<Job>(body);
    auto as_list = OpenRpcTransport::parse_rpc_response<std::vector<std::int64_t>>(body);

    if (!envelope) {
        // Every reading fails alike, before the result type matters.
        const openrpc::OpenRpcError& e = envelope.error();
        if (as_value || as_value.error() != e || as_record || as_record.error() != e || as_list || as_list.error() != e)
            return "a result type was read past a faulty envelope";
        return reply_detail::envelope_fault(e);
    }

    if (!as_value || *as_value != *envelope) return "the generic value is not the result unchanged";
    if (envelope->is_null()) return "a null result was accepted";
    auto again = json::parse(json::to_compact(*envelope));
    if (!again || *again != *envelope) return "the result does not survive the compact writer";
    if (const char* fault = reply_detail::result_fault(as_record, *envelope)) return fault;
    return reply_detail::result_fault(as_list, *envelope);
}

}  // namespace zelk_fuzz
