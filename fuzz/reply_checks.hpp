// What must hold of the reading of JSON-RPC replies for any reply body: into
// a generic value, a described record, lists of both and a list of integers.
// The fuzz target and the replay of its saved inputs share these checks:
//   - the UTF-8 check and its lossy repair agree on where the text goes bad;
//   - the body read as a plain value straight from its text agrees with its
//     tree (json::parse, Codec<T>::read, the writer) for every type: the
//     same error text, position included, or the same value and the same
//     printed bytes; and a well-formed value is written the same from its
//     text as from its tree;
//   - text known to be UTF-8 reads as text that is checked again;
//   - a fault of the envelope is the same error for every result type, a
//     parse error with its position, an RPC error (never with null data,
//     its data kept in the writer's form) or an invalid response;
//   - past the envelope, the result read as each type straight from the
//     reply agrees with the result's tree read as that type, and is printed
//     as the writer prints what the tree reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/reader.hpp"
#include "json/record.hpp"
#include "json/text.hpp"
#include "json/utf8.hpp"
#include "json/value_text.hpp"
#include "json/writer.hpp"
#include "openrpc/transport.hpp"

namespace zelk_fuzz {

namespace reply_detail {

using openrpc::OpenRpcError;

struct Owner {
    std::optional<std::int64_t> id;
    std::optional<std::string> name;
    static constexpr std::string_view json_name = "Owner";
    static constexpr auto json_fields() {
        return std::tuple{json::field("id", &Owner::id), json::field("name", &Owner::name)};
    }
    friend bool operator==(const Owner&, const Owner&) = default;
};

// A result record with every presence and every kind of field that results
// read, declared out of name order.
struct Job {
    std::string name;
    std::optional<std::int64_t> pid;
    std::optional<std::vector<std::string>> args;
    std::optional<bool> running;
    json::Nullable<double> load;
    std::optional<json::Value> extra;
    std::optional<Owner> owner;
    std::optional<std::uint64_t> serial;
    static constexpr std::string_view json_name = "Job";
    static constexpr auto json_fields() {
        return std::tuple{json::field("name", &Job::name),   json::field("pid", &Job::pid),
                          json::field("args", &Job::args),   json::field("running", &Job::running),
                          json::field("load", &Job::load),   json::field("extra", &Job::extra),
                          json::field("owner", &Job::owner), json::field("serial", &Job::serial)};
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

template <class T>
std::string printed(std::string_view checked, json::Layout layout) {
    std::string out;
    json::Writer w(out, layout);
    json::print<T>(checked, w);
    return out;
}

// `text` read as T straight from the text, against its tree.
template <class T>
const char* text_fault(std::string_view text, json::Utf8 utf8) {
    auto checked = json::check<T>(text, utf8);
    auto tree = json::parse(text);
    if (!tree) return !checked && checked.error() == tree.error() ? nullptr : "malformed text was judged differently";
    auto read = json::Codec<T>::read(json::Value(*tree));
    if (!read) {
        if (checked || checked.error() != read.error()) return "the text and its tree were refused differently";
        return json::from_checked_text<T>(text) ? "a refused text was built" : nullptr;
    }
    if (!checked) return "the text was refused but its tree was read";
    auto built = json::from_checked_text<T>(text);
    if (!built || !(*built == *read)) return "the text and its tree built different values";
    if (printed<T>(text, json::Layout::Pretty) != json::to_json(*read, json::Layout::Pretty) ||
        printed<T>(text, json::Layout::Compact) != json::to_json(*read, json::Layout::Compact))
        return "the text and its tree were printed differently";
    return nullptr;
}

inline const char* text_faults(std::string_view text, json::Utf8 utf8) {
    for (const char* fault :
         {text_fault<Job>(text, utf8), text_fault<std::vector<Job>>(text, utf8), text_fault<json::Value>(text, utf8),
          text_fault<std::vector<json::Value>>(text, utf8), text_fault<std::vector<std::int64_t>>(text, utf8)})
        if (fault) return fault;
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
        if (!e.rpc().data) return nullptr;
        if (e.rpc().data->is_null()) return "an RPC error kept null data";
        // Kept in the writer's form: reading and writing it again changes nothing.
        if (json::to_compact(e.rpc().data->value()) != e.rpc().data->compact())
            return "an RPC error's data is not in the writer's form";
        return nullptr;
    case OpenRpcError::Kind::InvalidResponse: return nullptr;
    default: return "a faulty envelope gave an error of the wrong kind";
    }
}

// The reply read as T, against the envelope read for a generic value.
template <class T>
const char* reply_fault(std::string_view body, const openrpc::Result<std::string_view>& generic) {
    auto as_t = openrpc::find_rpc_result(body, &json::check_in<T>);
    auto response = openrpc::OpenRpcTransport::parse_rpc_response<T>(body);
    if (!generic) {
        if (as_t || as_t.error() != generic.error() || response || response.error() != generic.error())
            return "a result type was read past a faulty envelope";
        return nullptr;
    }
    auto read = json::Codec<T>::read(json::parse(*generic).value());
    if (!read) {
        if (as_t || as_t.error().kind() != OpenRpcError::Kind::Deserialization ||
            as_t.error().text() != "Deserialization error: Failed to deserialize result: " + read.error().text())
            return "the reply and its result's tree were refused differently";
        return response || response.error() != as_t.error() ? "reading and finding the result disagree" : nullptr;
    }
    if (!as_t || *as_t != *generic) return "the reply's result was not found where the generic one stands";
    if (!response || !(*response == *read)) return "the reply and its result's tree read differently";
    if (printed<T>(*as_t, json::Layout::Pretty) != json::to_json(*read, json::Layout::Pretty))
        return "the reply's result was printed differently from its tree";
    return nullptr;
}

}  // namespace reply_detail

// The first invariant `body` breaks, or nullptr.
inline const char* reply_fault(std::string_view body) {
    using reply_detail::Job;
    if (const char* fault = reply_detail::utf8_fault(body)) return fault;
    const bool utf8 = json::utf8::valid(body);

    // The body as a plain value.
    if (const char* fault = reply_detail::text_faults(body, json::Utf8::Unchecked)) return fault;
    if (utf8) {
        if (const char* fault = reply_detail::text_faults(body, json::Utf8::Valid)) return fault;
    }
    if (auto tree = json::parse(body)) {
        if (json::canonical_text(body, json::Layout::Compact) != json::to_compact(*tree) ||
            json::canonical_text(body, json::Layout::Pretty) != json::to_pretty(*tree))
            return "a value was written differently from its text and its tree";
    }

    // The body as a reply.
    auto generic = openrpc::find_rpc_result(body, &json::check_in<json::Value>);
    if (utf8) {
        auto known = openrpc::find_rpc_result(body, &json::check_in<json::Value>, json::Utf8::Valid);
        if (known.has_value() != generic.has_value() || (known ? *known != *generic : known.error() != generic.error()))
            return "a reply known to be UTF-8 read differently";
    }
    if (!generic) {
        if (const char* fault = reply_detail::envelope_fault(generic.error())) return fault;
    } else if (*generic == "null") {
        return "a null result was accepted";
    }
    for (const char* fault :
         {reply_detail::reply_fault<Job>(body, generic), reply_detail::reply_fault<std::vector<Job>>(body, generic),
          reply_detail::reply_fault<json::Value>(body, generic),
          reply_detail::reply_fault<std::vector<json::Value>>(body, generic),
          reply_detail::reply_fault<std::vector<std::int64_t>>(body, generic)})
        if (fault) return fault;
    return nullptr;
}

}  // namespace zelk_fuzz
