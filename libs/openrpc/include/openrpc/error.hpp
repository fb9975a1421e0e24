// The one error type of the JSON-RPC transport.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "json/error.hpp"
#include "json/value.hpp"

namespace openrpc {

// The "data" of a JSON-RPC error member, held as its compact JSON text in
// the writer's form (keys in order, each once; numbers by kind) instead of
// as a tree, so that a server's large data costs no more than its text. A
// `json::Value` is built from it only where a caller asks for one.
class ErrorData {
public:
    explicit ErrorData(const json::Value& v);
    // From well-formed JSON text, which is brought into the writer's form.
    static ErrorData from_checked_text(std::string_view text);

    const std::string& compact() const noexcept { return compact_; }
    bool is_null() const noexcept { return compact_ == "null"; }
    json::Value value() const;

    // Equal as values: a float zero's sign is the one difference that the
    // texts show and the values do not.
    friend bool operator==(const ErrorData& a, const ErrorData& b) {
        return a.compact_ == b.compact_ || a.value() == b.value();
    }
    friend bool operator==(const ErrorData& a, const json::Value& b) { return a.value() == b; }

private:
    explicit ErrorData(std::string compact) : compact_(std::move(compact)) {}

    std::string compact_;
};

class OpenRpcError {
public:
    enum class Kind : std::uint8_t {
        Connection,       // connecting, or setting up HTTP on the connection, failed
        Serialization,    // writing the request as JSON failed
        Deserialization,  // the reply is not text, not a JSON-RPC reply, or its result has the wrong shape
        Transport,        // the HTTP exchange failed, or the status was outside 200..299
        RpcError,         // the server answered with a JSON-RPC error member
        Timeout,          // a time limit ran out
        InvalidResponse,  // a JSON-RPC reply with neither result nor error
    };

    struct Rpc {
        std::int64_t code = 0;
        std::string message;
        std::optional<ErrorData> data;  // never holds JSON null
        friend bool operator==(const Rpc&, const Rpc&) = default;
    };

    static OpenRpcError connection(std::string text) { return {Kind::Connection, std::move(text)}; }
    static OpenRpcError serialization(std::string text) { return {Kind::Serialization, std::move(text)}; }
    static OpenRpcError deserialization(std::string text) { return {Kind::Deserialization, std::move(text)}; }
    static OpenRpcError transport(std::string text) { return {Kind::Transport, std::move(text)}; }
    static OpenRpcError timeout(std::string text) { return {Kind::Timeout, std::move(text)}; }
    static OpenRpcError invalid_response(std::string text) { return {Kind::InvalidResponse, std::move(text)}; }
    // A JSON null as data is the same as no data.
    static OpenRpcError rpc_error(std::int64_t code, std::string message, std::optional<json::Value> data);
    static OpenRpcError rpc_error(std::int64_t code, std::string message, ErrorData data);
    // Any JSON reader or writer error, position included, as a Serialization.
    static OpenRpcError from_json_error(const json::Error& e) { return serialization(e.text()); }

    Kind kind() const noexcept { return kind_; }
    // The carried text of the six text kinds (empty for RpcError).
    const std::string& payload() const noexcept { return text_; }
    // The fields of RpcError; only valid when kind() == Kind::RpcError.
    const Rpc& rpc() const { return *rpc_; }

    // "Connection error: ...", "RPC error -5: Busy (data: {...})", ...
    std::string text() const;
    // Connection("..."), RpcError { code: 1, message: "m", data: None }, ...
    std::string debug() const;

    friend bool operator==(const OpenRpcError&, const OpenRpcError&) = default;

private:
    OpenRpcError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    std::string text_;
    std::optional<Rpc> rpc_;
};

// A JSON value in the debug form: Null, Bool(true), Number(1.5),
// String("a"), Array [Number(1)], Object {"k": Null}.
std::string debug_form(const json::Value& v);

}  // namespace openrpc
