// Feeds arbitrary bytes to the reading of JSON-RPC replies: into a generic
// value, a described record and a list. Any input must come back as a value
// or an error value - never a crash, a hang or a sanitizer report - and the
// three readings must agree on everything the envelope decides, and with a
// reading of the result's generic value on everything else.
#include <cstddef>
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

namespace {

using openrpc::OpenRpcError;
using openrpc::OpenRpcTransport;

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

void check(bool holds) {
    if (!holds) __builtin_trap();
}

bool starts_with(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// A result of the wrong shape is the only failure the envelope cannot decide.
// Reading straight from the reply text must agree with reading the result's
// generic value: the same value, or the same error text.
template <class T>
void check_result_reading(const openrpc::Result<T>& r, const json::Value& result) {
    auto from_value = json::from_value<T>(json::Value(result));
    if (r) {
        check(from_value && *from_value == *r);
        return;
    }
    check(r.error().kind() == OpenRpcError::Kind::Deserialization);
    check(starts_with(r.error().text(), "Deserialization error: Failed to deserialize result: "));
    check(!from_value &&
          r.error().text() == "Deserialization error: Failed to deserialize result: " + from_value.error().text());
}

void check_utf8(std::string_view body) {
    auto fault = json::utf8::first_fault(body);
    std::string repaired = json::utf8::lossy(body);
    check(!json::utf8::first_fault(repaired));
    if (!fault) {
        check(repaired == body);
        return;
    }
    check(fault->valid_up_to < body.size());
    check(!json::utf8::first_fault(body.substr(0, fault->valid_up_to)));
    (void)json::utf8::describe(*fault);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    check_utf8(body);

    auto envelope = openrpc::parse_rpc_envelope(body);
    auto as_value = OpenRpcTransport::parse_rpc_response<json::Value>(body);
    auto as_record = OpenRpcTransport::parse_rpc_response<Job>(body);
    auto as_list = OpenRpcTransport::parse_rpc_response<std::vector<std::int64_t>>(body);

    if (!envelope) {
        // Every reading fails alike, before the result type matters.
        const OpenRpcError& e = envelope.error();
        check(!as_value && as_value.error() == e);
        check(!as_record && as_record.error() == e);
        check(!as_list && as_list.error() == e);
        (void)e.debug();
        if (e.kind() == OpenRpcError::Kind::Deserialization) {
            check(starts_with(e.text(), "Deserialization error: Failed to parse response: "));
            check(e.text().find(" at line ") != std::string::npos);
        } else {
            check(e.kind() == OpenRpcError::Kind::RpcError || e.kind() == OpenRpcError::Kind::InvalidResponse);
            if (e.kind() == OpenRpcError::Kind::RpcError) check(!e.rpc().data || !e.rpc().data->is_null());
        }
        return 0;
    }

    // The generic value is the result unchanged, and it survives a round trip
    // through the compact writer.
    check(as_value && *as_value == *envelope);
    check(!envelope->is_null());
    auto again = json::parse(json::to_compact(*envelope));
    check(again && *again == *envelope);
    check_result_reading(as_record, *envelope);
    check_result_reading(as_list, *envelope);
    return 0;
}
