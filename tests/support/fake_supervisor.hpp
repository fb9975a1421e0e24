// A scripted process supervisor for tests: a FakeServer whose handler answers
// the supervisor's JSON-RPC methods ("action.set", "service.set",
// "service.restart", "service.status", "service.stop", "service.delete",
// "action.delete") and records every call in order.
//
// Without a script every method succeeds with a plain reply and
// "service.status" reports {"state":"running","pid":4242}. A test scripts
//   - the states that "service.status" reports, one per query (`set_states`),
//   - a different answer for the nth call of a method (`answer`): another
//     result, a JSON-RPC error, an HTTP error or a dropped connection,
//   - the socket going away after the nth call of a method (`vanish_after`),
//   - how every reply goes on the wire (`shape_replies`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_server.hpp"

namespace zelk_test {

// One JSON-RPC call as the supervisor received it.
struct SupervisorCall {
    std::string method;
    std::string params;  // the "params" member exactly as sent
    std::string id;      // the "id" member exactly as sent
    friend bool operator==(const SupervisorCall&, const SupervisorCall&) = default;
};

// One reply to "service.status"; absent members are left out of the result.
struct ServiceState {
    std::optional<std::string> state;
    std::optional<std::int64_t> pid;
};

// A reply with `state`, and with `pid` only when one is given.
inline ServiceState state(std::string word, std::optional<std::int64_t> pid = std::nullopt) {
    return {std::move(word), pid};
}

// How the supervisor answers one call instead of its usual reply.
struct SupervisorAnswer {
    enum class Kind {
        Result,     // `text` is the JSON of the "result" member
        RpcError,   // an "error" member with `code` and `text` as its message
        HttpError,  // HTTP status `code` with `text` as the body
        Drop,       // read the request, close the connection without a byte
    };
    Kind kind = Kind::Result;
    std::int64_t code = 0;
    std::string text;

    static SupervisorAnswer result(std::string json) { return {Kind::Result, 0, std::move(json)}; }
    static SupervisorAnswer rpc_error(std::int64_t code, std::string message) {
        return {Kind::RpcError, code, std::move(message)};
    }
    static SupervisorAnswer http_error(int status, std::string body) {
        return {Kind::HttpError, status, std::move(body)};
    }
    static SupervisorAnswer drop() { return {Kind::Drop, 0, {}}; }
};

class FakeSupervisor {
public:
    // Listens on `socket_path` at once.
    explicit FakeSupervisor(std::filesystem::path socket_path);
    ~FakeSupervisor();
    FakeSupervisor(const FakeSupervisor&) = delete;
    FakeSupervisor& operator=(const FakeSupervisor&) = delete;

    // The states "service.status" reports, one per query in order; the last
    // one repeats. An empty list restores the default.
    void set_states(std::vector<ServiceState> states);
    // The `nth` call (counted from 1) of `method` gets `answer`.
    void answer(const std::string& method, std::size_t nth, SupervisorAnswer answer);
    // Once the `nth` call of `method` is answered the socket file is gone, so
    // every later connection fails as if the supervisor had exited.
    void vanish_after(const std::string& method, std::size_t nth);
    // Every reply passes through `shape` before it is sent: another framing,
    // padding, or raw bytes in its place.
    void shape_replies(std::function<Reply(Reply)> shape);
    // Stops serving at once and removes the socket file.
    void stop();

    // Every call so far, in the order received.
    std::vector<SupervisorCall> calls() const;
    // Just the methods of `calls()`.
    std::vector<std::string> methods() const;
    // How many calls of `method` there were.
    std::size_t count(const std::string& method) const;

    const std::filesystem::path& path() const noexcept { return path_; }

private:
    struct Script;
    std::filesystem::path path_;
    std::shared_ptr<Script> script_;
    std::unique_ptr<FakeServer> server_;
};

}  // namespace zelk_test
