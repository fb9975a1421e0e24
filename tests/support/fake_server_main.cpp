// A fake API server on a Unix-domain socket, until SIGINT or SIGTERM:
//
//   fake_server_main SOCKET_PATH [REPLY_JSON]
//   fake_server_main SOCKET_PATH --results DIR
//
// The first form answers every request with one fixed reply (read from
// standard input when REPLY_JSON is left out). The second answers by method:
// DIR/<method>.json holds the result of "<method>", which is sent back in a
// reply envelope with the request's id; any other method gets the JSON-RPC
// error "Method not found". "listening on" and the path are printed once the
// socket accepts connections.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "json/reader.hpp"
#include "json/writer.hpp"
#include "support/fake_server.hpp"

namespace {

namespace fs = std::filesystem;
using zelk_test::Reply;
using zelk_test::Request;

std::string read_all(std::istream& in) {
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The reply to one request, from the results in `dir`.
Reply answer_by_method(const fs::path& dir, const Request& request) {
    auto envelope = json::parse(request.body);
    const json::Value* method = envelope ? envelope->find("method") : nullptr;
    const json::Value* id = envelope ? envelope->find("id") : nullptr;
    std::string id_text = id ? json::to_compact(*id) : "null";
    if (!method || method->kind() != json::Kind::String)
        return Reply::json(R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request"},"id":)" + id_text +
                           "}");
    std::ifstream result(dir / (method->as_string() + ".json"), std::ios::binary);
    if (!result)
        return Reply::json(R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"Method not found"},"id":)" + id_text +
                           "}");
    return Reply::json(R"({"jsonrpc":"2.0","result":)" + read_all(result) + R"(,"id":)" + id_text + "}");
}

}  // namespace

int main(int argc, char** argv) {
    const bool by_method = argc == 4 && std::string_view(argv[2]) == "--results";
    if (argc < 2 || argc > 4 || (argc == 4 && !by_method)) {
        std::fprintf(stderr, "usage: %s SOCKET_PATH [REPLY_JSON]\n       %s SOCKET_PATH --results DIR\n", argv[0],
                     argv[0]);
        return 2;
    }
    if (by_method && !fs::is_directory(argv[3])) {
        std::fprintf(stderr, "fake_server_main: %s is not a directory\n", argv[3]);
        return 2;
    }
    std::string reply;
    if (argc == 3)
        reply = argv[2];
    else if (!by_method)
        reply = read_all(std::cin);

    // Blocked before the server's thread starts, so that only sigwait below
    // sees them and the destructor removes the socket file.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    try {
        zelk_test::FakeServer server(argv[1]);
        if (by_method)
            server.set_handler([dir = fs::path(argv[3])](const Request& r) { return answer_by_method(dir, r); });
        else
            server.set_handler([reply](const Request&) { return Reply::json(reply); });
        std::printf("listening on %s\n", argv[1]);
        std::fflush(stdout);
        int signal = 0;
        sigwait(&stop_signals, &signal);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fake_server_main: %s\n", e.what());
        return 1;
    }
    return 0;
}
