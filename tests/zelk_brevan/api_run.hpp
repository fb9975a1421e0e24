// The built zelk_brevan against a scripted server in the test process: the
// pieces that the end-to-end tables of the API subcommands share.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_server.hpp"
#include "support/process.hpp"

namespace zelk_api_run {

// The request body the program must send: the envelope of its one call,
// always with id 1.
inline std::string request(const std::string& method, const std::string& params) {
    return R"({"jsonrpc":"2.0","method":")" + method + R"(","params":)" + params + R"(,"id":1})";
}

// A successful reply carrying `result` (any JSON text).
inline zelk_test::Reply result(const std::string& result_json) {
    return zelk_test::Reply::json(R"({"jsonrpc":"2.0","id":1,"result":)" + result_json + "}");
}

using zelk_test::show;

// The program with `--socket <socket>` before `args`, with an environment
// that leads nowhere else; killed after `timeout`.
inline zelk_test::Invocation invocation_on(const std::filesystem::path& socket, const std::vector<std::string>& args,
                                           std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    zelk_test::Invocation inv;
    inv.program = ZELK_BREVAN_BIN;
    inv.args = {"--socket", socket.string()};
    inv.args.insert(inv.args.end(), args.begin(), args.end());
    inv.env = {{"ZELK_SOCKET_DIR", "/nonexistent-zelk-test/sockets"},
               {"HOME", "/nonexistent-zelk-test/home"},
               {"ZELK_PROC_SOCKET", "/nonexistent-zelk-test/zelk_proc.sock"}};
    inv.timeout = timeout;
    return inv;
}

inline zelk_test::ProcessResult run_on(const std::filesystem::path& socket, const std::vector<std::string>& args) {
    zelk_test::ProcessResult r = zelk_test::run_process(invocation_on(socket, args));
    EXPECT_FALSE(r.timed_out) << show(args);
    return r;
}

// A fresh server per case, so that each sees exactly one run.
class ApiRun : public ::testing::Test {
protected:
    std::filesystem::path next_socket() { return dir_.path() / ("rpc" + std::to_string(++sockets_) + ".sock"); }

private:
    zelk_test::TempDir dir_;
    int sockets_ = 0;
};

}  // namespace zelk_api_run
