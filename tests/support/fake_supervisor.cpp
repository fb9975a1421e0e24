/*
 * Answers JSON-RPC requests for a FakeServer on a Unix socket, from a script that tests fill in
 * while it serves. The server's thread calls Script::handle, which reads the request envelope,
 * records the call, counts it per method and takes the scripted answer for that (method, count)
 * pair or else the usual one. That answer becomes a Reply, passed through the optional shape, and
 * the call may also remove the socket file. Script is shared by the FakeSupervisor and the
 * handler, and its mutex guards every member both threads touch.
 */
#include "support/fake_supervisor.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include "json/reader.hpp"
#include "json/writer.hpp"

namespace zelk_test {

namespace {

// The usual result of each method but "service.status", which reports the
// scripted states.
struct DefaultReply {
    std::string_view method;
    std::string_view result;
};
// Searched in order by usual_answer; a method neither listed here nor "service.status" gets the
// error -32601.
constexpr DefaultReply default_replies[] = {
    {"action.set", R"({"ok":true})"},
    {"service.set", R"({"ok":true})"},
    {"service.restart", R"({"job_id":1,"ok":true})"},
    {"service.stop", R"({"cancelled":0,"ok":true})"},
    {"service.delete", R"({"ok":true})"},
    {"action.delete", R"({"deleted_jobs":0,"deleted_runs":0,"ok":true})"},
};
constexpr std::string_view status_method = "service.status";
const ServiceState default_state{"running", 4242};

// The members of a request envelope that the fake looks at, "params" and
// "id" kept as the exact text the client wrote.
struct Envelope {
    std::string method;
    std::string params;
    // Stays "null" when the request has no "id", so the reply still carries an id member.
    std::string id = "null";
};

// Walks the top-level object once, slicing each value's raw text out of body by offsets; other
// keys are skipped, a repeated key keeps its last value, and a non-string "method" leaves method
// empty.
std::optional<Envelope> read_envelope(std::string_view body) {
    json::Reader r(body);
    if (!r.enter_object()) return std::nullopt;
    Envelope env;
    for (bool first = true;; first = false) {
        auto key = r.next_key(first);
        if (!key) return std::nullopt;
        if (!*key) break;
        if (!r.colon()) return std::nullopt;
        r.peek_token();
        std::size_t start = r.offset();
        auto value = r.value();
        if (!value) return std::nullopt;
        std::string_view raw = body.substr(start, r.offset() - start);
        if (**key == "method" && value->kind() == json::Kind::String)
            env.method = value->as_string();
        else if (**key == "params")
            env.params = raw;
        else if (**key == "id")
            env.id = raw;
    }
    if (!r.leave_object() || !r.finish()) return std::nullopt;
    return env;
}

// Writes "pid" before "state" and leaves out whichever is empty, so state("running", 7) gives
// {"pid":7,"state":"running"} and an empty ServiceState gives {}.
std::string status_result(const ServiceState& s) {
    std::string out;
    json::Writer w(out, json::Layout::Compact);
    w.begin_object();
    if (s.pid) {
        w.key("pid");
        w.integer(*s.pid);
    }
    if (s.state) {
        w.key("state");
        w.string(*s.state);
    }
    w.end_object();
    return out;
}

// The id is spliced in unquoted, so the reply echoes it exactly as the client wrote it; a Result's
// text is spliced as raw JSON too, while an error message is quoted.
Reply to_reply(const SupervisorAnswer& answer, const std::string& id) {
    switch (answer.kind) {
    case SupervisorAnswer::Kind::Result:
        return Reply::json(R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":)" + answer.text + "}");
    case SupervisorAnswer::Kind::RpcError: {
        std::string message;
        json::append_quoted(message, answer.text);
        return Reply::json(R"({"jsonrpc":"2.0","id":)" + id + R"(,"error":{"code":)" + std::to_string(answer.code) +
                           R"(,"message":)" + message + "}}");
    }
    case SupervisorAnswer::Kind::HttpError: {
        Reply r;
        r.status = static_cast<int>(answer.code);
        r.body = answer.text;
        return r;
    }
    case SupervisorAnswer::Kind::Drop: {
        Reply r;
        r.action = Reply::Action::CloseWithoutReply;
        return r;
    }
    }
    // Reached only for a kind outside the enum, giving a default 200 reply with an empty body.
    return Reply{};
}

}  // namespace

// Shared with the server's thread, which runs the handler.
struct FakeSupervisor::Script {
    std::filesystem::path path;
    mutable std::mutex mutex;
    std::vector<SupervisorCall> calls;
    std::map<std::string, std::size_t, std::less<>> counts;
    std::map<std::pair<std::string, std::size_t>, SupervisorAnswer> answers;
    std::set<std::pair<std::string, std::size_t>> vanish;
    std::vector<ServiceState> states;
    std::function<Reply(Reply)> shape;

    SupervisorAnswer usual_answer(const std::string& method, std::size_t nth) const {
        if (method == status_method) {
            if (states.empty()) return SupervisorAnswer::result(status_result(default_state));
            // nth counts from 1 over every status call since start, so with two states the first
            // query gets states[0] and the second and every later one states[1].
            return SupervisorAnswer::result(status_result(states[std::min(nth, states.size()) - 1]));
        }
        for (const DefaultReply& d : default_replies)
            if (d.method == method) return SupervisorAnswer::result(std::string(d.result));
        return SupervisorAnswer::rpc_error(-32601, "Method not found");
    }

    Reply handle(const Request& request) {
        std::optional<Envelope> env = read_envelope(request.body);
        // Answered before the lock, so a body that is not a readable envelope is neither recorded
        // in calls nor counted.
        if (!env) return Reply::json(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})");

        std::lock_guard lock(mutex);
        calls.push_back({env->method, env->params, env->id});
        std::size_t nth = ++counts[env->method];
        auto scripted = answers.find({env->method, nth});
        SupervisorAnswer answer = scripted != answers.end() ? scripted->second : usual_answer(env->method, nth);
        // This call is still answered, since its connection needs no name.
        if (vanish.contains({env->method, nth})) {
            // The listener stays open, but nobody can reach it by name any more.
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
        Reply reply = to_reply(answer, env->id);
        // shape runs while the mutex is held.
        return shape ? shape(std::move(reply)) : reply;
    }
};

FakeSupervisor::FakeSupervisor(std::filesystem::path socket_path)
    : path_(std::move(socket_path)), script_(std::make_shared<Script>()) {
    // Set before the server starts, since handle may remove this path on the first request.
    script_->path = path_;
    server_ = std::make_unique<FakeServer>(path_);
    server_->set_handler([script = script_](const Request& r) { return script->handle(r); });
}

FakeSupervisor::~FakeSupervisor() = default;

void FakeSupervisor::set_states(std::vector<ServiceState> states) {
    std::lock_guard lock(script_->mutex);
    script_->states = std::move(states);
}

void FakeSupervisor::answer(const std::string& method, std::size_t nth, SupervisorAnswer answer) {
    std::lock_guard lock(script_->mutex);
    script_->answers.insert_or_assign({method, nth}, std::move(answer));
}

void FakeSupervisor::vanish_after(const std::string& method, std::size_t nth) {
    std::lock_guard lock(script_->mutex);
    script_->vanish.insert({method, nth});
}

void FakeSupervisor::shape_replies(std::function<Reply(Reply)> shape) {
    std::lock_guard lock(script_->mutex);
    script_->shape = std::move(shape);
}

// The server goes first; removal errors, such as a file already gone through vanish_after, are
// ignored.
void FakeSupervisor::stop() {
    server_.reset();
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

std::vector<SupervisorCall> FakeSupervisor::calls() const {
    std::lock_guard lock(script_->mutex);
    return script_->calls;
}

std::vector<std::string> FakeSupervisor::methods() const {
    std::vector<std::string> out;
    // calls() returns a copy taken under the lock, so its methods can be moved out.
    for (SupervisorCall& c : calls()) out.push_back(std::move(c.method));
    return out;
}

std::size_t FakeSupervisor::count(const std::string& method) const {
    std::lock_guard lock(script_->mutex);
    auto it = script_->counts.find(method);
    return it == script_->counts.end() ? 0 : it->second;
}

}  // namespace zelk_test
