// How a subcommand run ends when something goes wrong: a failed call, a
// socket that cannot be reached, standard output that cannot be written.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "api_run.hpp"

namespace {

using namespace std::chrono_literals;
using zelk_api_run::ApiRun;
using zelk_api_run::invocation_on;
using zelk_api_run::result;
using zelk_api_run::run_on;
using zelk_api_run::show;

class RunFailure : public ApiRun {};

// A failed call prints nothing and reports the transport's text as the one
// line "Error: ...", with no context and no "Caused by".
TEST_F(RunFailure, ErrorsOfTheCallAreOneLine) {
    struct Case {
        std::vector<std::string> args;
        zelk_test::Reply reply;
        std::string err;
    };
    const std::vector<Case> cases{
        {{"health"},
         zelk_test::Reply::json(R"({"jsonrpc":"2.0","id":1,"error":{"code":-32601,"message":"Method not found"}})"),
         "Error: RPC error -32601: Method not found\n"},
        // Data as compact JSON, keys sorted.
        {{"workspace", "list"},
         zelk_test::Reply::json(
             R"({"jsonrpc":"2.0","id":1,"error":{"code":-5,"message":"Busy","data":{"z":[1, 2],"a":"x"}}})"),
         "Error: RPC error -5: Busy (data: {\"a\":\"x\",\"z\":[1,2]})\n"},
        // An error member wins over a result.
        {{"user", "get", "--id", "1"},
         zelk_test::Reply::json(R"({"jsonrpc":"2.0","id":1,"result":{"id":1},"error":{"code":7,"message":"no"}})"),
         "Error: RPC error 7: no\n"},
        {{"health"}, result("null"), "Error: Invalid response: Response contains neither result nor error\n"},
        {{"workspace", "delete", "--id", "1"},
         zelk_test::Reply::json(R"({"jsonrpc":"2.0","id":1})"),
         "Error: Invalid response: Response contains neither result nor error\n"},
        // discover takes any result but null.
        {{"discover"}, result("null"), "Error: Invalid response: Response contains neither result nor error\n"},
        // Results that do not fit the record or the list.
        {{"health"},
         result(R"("up")"),
         "Error: Deserialization error: Failed to deserialize result: invalid type: string \"up\", expected struct "
         "RpcHealthOutput\n"},
        {{"metrics"},
         result(R"({"users":1.5})"),
         "Error: Deserialization error: Failed to deserialize result: invalid type: floating point `1.5`, expected "
         "i64\n"},
        {{"metrics"},
         result(R"({"users":9223372036854775808})"),
         "Error: Deserialization error: Failed to deserialize result: invalid value: integer `9223372036854775808`, "
         "expected i64\n"},
        {{"workspace", "list"},
         result("{}"),
         "Error: Deserialization error: Failed to deserialize result: invalid type: map, expected a sequence\n"},
        {{"channel", "members", "--channel-id", "1"},
         result(R"({"members":[]})"),
         "Error: Deserialization error: Failed to deserialize result: invalid type: map, expected a sequence\n"},
        {{"group", "list", "--workspace-id", "1"},
         result(R"([{"id":1},5])"),
         "Error: Deserialization error: Failed to deserialize result: invalid type: integer `5`, expected struct "
         "Group\n"},
        // The status, the path and the body of a reply outside 2xx.
        {{"health"},
         zelk_test::Reply::json("upstream down", 503),
         "Error: Transport error: HTTP 503 Service Unavailable from /rpc: upstream down\n"},
        {{"health"},
         zelk_test::Reply::json("<html>"),
         "Error: Deserialization error: Failed to parse response: expected value at line 1 column 1\n"},
    };
    for (const Case& c : cases) {
        auto socket = next_socket();
        zelk_test::FakeServer server(socket);
        server.push(c.reply);
        zelk_test::ProcessResult r = run_on(socket, c.args);
        EXPECT_EQ(server.requests().size(), 1u) << show(c.args);
        EXPECT_EQ(r.out, "") << show(c.args);
        EXPECT_EQ(r.err, c.err) << show(c.args);
        EXPECT_EQ(r.status, 1) << show(c.args);
    }
}

// What a server says reaches standard error with every control character
// but line feed and tab made visible: no window title, no cleared screen, no
// line drawn over. Everything else passes byte for byte.
TEST_F(RunFailure, PeerTextCannotDriveTheTerminal) {
    struct Case {
        const char* what;
        zelk_test::Reply reply;
        std::string err;
    };
    const std::vector<Case> cases{
        {"an RPC error message with ESC, BEL and CR",
         zelk_test::Reply::json(
             R"({"jsonrpc":"2.0","id":1,"error":{"code":1,"message":"x\u001b]0;owned\u0007\r\u001b[2Jdone"}})"),
         "Error: RPC error 1: x\\u{1b}]0;owned\\u{7}\\u{d}\\u{1b}[2Jdone\n"},
        {"C1 and DEL, next to text that passes unchanged",
         zelk_test::Reply::json(
             R"({"jsonrpc":"2.0","id":1,"error":{"code":2,"message":"a\u009b1m\u0085\u007f\tb\nc \u00e9\u2028"}})"),
         "Error: RPC error 2: a\\u{9b}1m\\u{85}\\u{7f}\tb\nc \xc3\xa9\xe2\x80\xa8\n"},
        {"a string in the error's data is JSON, escaped already",
         zelk_test::Reply::json(R"({"jsonrpc":"2.0","id":1,"error":{"code":3,"message":"m","data":"\u001b"}})"),
         "Error: RPC error 3: m (data: \"\\u001b\")\n"},
        {"the body of a reply outside 2xx", zelk_test::Reply::json("down\x1b[31m\r\x07", 500),
         "Error: Transport error: HTTP 500 Internal Server Error from /rpc: down\\u{1b}[31m\\u{d}\\u{7}\n"},
    };
    for (const Case& c : cases) {
        auto socket = next_socket();
        zelk_test::FakeServer server(socket);
        server.push(c.reply);
        zelk_test::ProcessResult r = run_on(socket, {"health"});
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(r.status, 1) << c.what;
    }
}

// The --socket text is used as typed, in the connect and in the message.
TEST_F(RunFailure, SocketPathAsTyped) {
    const std::string too_long = "/tmp/" + std::string(120, 's') + ".sock";
    struct Case {
        std::string socket;
        std::string cause;
    };
    const std::vector<Case> cases{
        {"no-such-dir/rpc.sock", "No such file or directory (os error 2)"},
        // Longer than a Unix socket address holds.
        {too_long, "File name too long (os error 36)"},
        // A file that is not a socket.
        {"/dev/null", "Connection refused (os error 111)"},
    };
    for (const Case& c : cases) {
        zelk_test::ProcessResult r = run_on(c.socket, {"health"});
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Error: Connection error: Failed to connect to " + c.socket + ": " + c.cause + "\n");
        EXPECT_EQ(r.status, 1);
    }
}

// --- Standard output that cannot be written.

struct Fd {
    int fd = -1;
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A result that prints to far more than a pipe holds.
std::string large_workspace_list() {
    const std::string element = R"({"name":")" + std::string(100, 'x') + "\"}";
    std::string out = "[" + element;
    for (int i = 1; i < 2000; ++i) {
        out += ',';
        out += element;
    }
    out += ']';
    return out;
}

// `zelk_brevan ... | head -c N`: a reader that goes away before the result is
// written, or after its first byte, ends the run quietly and successfully;
// the program is neither killed by SIGPIPE nor left hanging.
TEST_F(RunFailure, ReaderThatClosesEarlyEndsTheRunQuietly) {
    struct Case {
        const char* what;
        bool close_before_reply;  // else: read one byte, then close
        std::string result;
    };
    const std::vector<Case> cases{
        {"closed before anything is written", true, "[]"},
        {"closed after the first byte of a large result", false, large_workspace_list()},
    };
    for (const Case& c : cases) {
        auto socket = next_socket();
        zelk_test::FakeServer server(socket);
        std::promise<void> reader_gone;
        std::shared_future<void> gone = reader_gone.get_future().share();
        const bool gated = c.close_before_reply;
        server.set_handler([gone, gated, body = c.result](const zelk_test::Request&) {
            // The reply waits until the reader has closed, so the write is
            // sure to meet a pipe without a reader.
            if (gated) gone.wait();
            return result(body);
        });

        std::array<int, 2> fds{};
        ASSERT_EQ(::pipe2(fds.data(), O_CLOEXEC), 0);
        Fd read_end{fds[0]}, write_end{fds[1]};
        auto err_path = next_socket().replace_extension(".err");
        Fd err{::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
        ASSERT_GE(err.fd, 0);
        pid_t pid = zelk_test::spawn_process(invocation_on(socket, {"workspace", "list"}), write_end.fd, err.fd);
        write_end.reset();
        err.reset();

        std::string first;
        if (!c.close_before_reply) {
            char byte = 0;
            if (::read(read_end.fd, &byte, 1) == 1) first.push_back(byte);
        }
        read_end.reset();
        reader_gone.set_value();

        EXPECT_EQ(zelk_test::wait_process(pid, 20s), std::optional<int>(0)) << c.what;
        EXPECT_EQ(read_file(err_path), "") << c.what;
        if (!c.close_before_reply) {
            EXPECT_EQ(first, "[") << c.what;
        }
    }
}

// Output that is lost for any other reason is an error, not a success.
TEST_F(RunFailure, OutputThatCannotBeWrittenIsAnError) {
    auto socket = next_socket();
    zelk_test::FakeServer server(socket);
    server.push(result(R"({"status":"ok"})"));

    zelk_test::Invocation inv = invocation_on(socket, {"health"});
    inv.stdout_to = zelk_test::Stdout::Full;
    zelk_test::ProcessResult r = zelk_test::run_process(inv);

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: Failed to write to standard output: No space left on device (os error 28)\n");
}

}  // namespace
