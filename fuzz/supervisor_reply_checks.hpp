// What must hold of the reading of the supervisor's replies into the results
// of its seven methods, for any reply body. The fuzz target and the replay of
// its saved inputs share these checks:
//   - a fault of the envelope is the same error for every method;
//   - a result of the wrong shape is a deserialization error about the result;
//   - reading a record straight from the reply text gives what reading it
//     from the result's generic value gives: the same record, or the same
//     error text; and printing it from the text gives the bytes the writer
//     gives for that record;
//   - a record that was read, written back and read again is the same record;
//   - the three acknowledgement results share one field list, so they accept
//     and refuse alike.
#pragma once

#include <string>
#include <string_view>

#include "json/record.hpp"
#include "json/text.hpp"
#include "json/writer.hpp"
#include "openrpc/transport.hpp"
#include "zelk_proc_sdk/openrpc_client/messages.hpp"

namespace zelk_fuzz {

namespace supervisor_detail {

template <class T>
openrpc::Result<T> read(std::string_view body) {
    return openrpc::OpenRpcTransport::parse_rpc_response<T>(body);
}

// One method's reading against the envelope's.
template <class T>
const char* reading_fault(std::string_view body, const openrpc::Result<T>& r,
                          const openrpc::Result<json::Value>& envelope) {
    if (!envelope) {
        if (r || r.error() != envelope.error()) return "a method read past a faulty envelope";
        return nullptr;
    }
    auto from_value = json::from_value<T>(json::Value(*envelope));
    if (!r) {
        if (r.error().kind() != openrpc::OpenRpcError::Kind::Deserialization ||
            !r.error().text().starts_with("Deserialization error: Failed to deserialize result: "))
            return "a result of the wrong shape gave another kind of error";
        if (from_value) return "the reply text was refused but its generic value was read";
        if (r.error().text() != "Deserialization error: Failed to deserialize result: " + from_value.error().text())
            return "the reply text and its generic value were refused differently";
        return nullptr;
    }
    if (!from_value) return "the reply text was read but its generic value was refused";
    if (*from_value != *r) return "the reply text and its generic value read differently";
    auto result = openrpc::find_rpc_result(body, &json::check_in<T>);
    if (!result) return "the reply was read but its result was not found";
    std::string printed;
    json::Writer w(printed, json::Layout::Pretty);
    json::print<T>(*result, w);
    if (printed != json::to_json(*r, json::Layout::Pretty)) return "the result printed from its text differs";
    std::string reply = R"({"jsonrpc":"2.0","id":1,"result":)" + json::to_json(*r, json::Layout::Compact) + "}";
    auto again = read<T>(reply);
    if (!again) return "a record written back was refused";
    if (*again != *r) return "a record written back read differently";
    return nullptr;
}

// The acknowledgements differ only in their name, which only error texts show.
template <class A, class B>
const char* acknowledgement_fault(const openrpc::Result<A>& a, const openrpc::Result<B>& b) {
    if (a.has_value() != b.has_value()) return "two acknowledgements disagree on acceptance";
    if (a ? a->ok != b->ok : a.error().kind() != b.error().kind()) return "two acknowledgements read differently";
    return nullptr;
}

}  // namespace supervisor_detail

// The first invariant `body` breaks, or nullptr.
inline const char* supervisor_reply_fault(std::string_view body) {
    namespace rpc = zelk_proc_sdk::openrpc_client;
    using supervisor_detail::read;
    using supervisor_detail::reading_fault;
    auto envelope = openrpc::parse_rpc_envelope(body);

    auto status = read<rpc::ServiceStatusOutput>(body);
    auto service_set = read<rpc::ServiceSetOutput>(body);
    auto action_set = read<rpc::ActionSetOutput>(body);
    auto restart = read<rpc::ServiceRestartOutput>(body);
    auto stop = read<rpc::ServiceStopOutput>(body);
    auto service_delete = read<rpc::ServiceDeleteOutput>(body);
    auto action_delete = read<rpc::ActionDeleteOutput>(body);

    for (const char* fault : {reading_fault(body, status, envelope), reading_fault(body, service_set, envelope),
                              reading_fault(body, action_set, envelope), reading_fault(body, restart, envelope),
                              reading_fault(body, stop, envelope), reading_fault(body, service_delete, envelope),
                              reading_fault(body, action_delete, envelope),
                              supervisor_detail::acknowledgement_fault(service_set, action_set),
                              supervisor_detail::acknowledgement_fault(service_set, service_delete)})
        if (fault) return fault;
    if (!envelope) (void)envelope.error().debug();
    return nullptr;
}

}  // namespace zelk_fuzz
