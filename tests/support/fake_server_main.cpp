// Serves one fixed JSON reply to every request on a Unix-domain socket until
// SIGINT or SIGTERM:
//
//   fake_server_main SOCKET_PATH [REPLY_JSON]
//
// Without REPLY_JSON the reply is read from standard input. "listening" and
// the path are printed once the socket accepts connections.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "support/fake_server.hpp"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s SOCKET_PATH [REPLY_JSON]\n", argv[0]);
        return 2;
    }
    std::string reply;
    if (argc == 3)
        reply = argv[2];
    else
        reply.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());

    // Blocked before the server's thread starts, so that only sigwait below
    // sees them and the destructor removes the socket file.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    try {
        zelk_test::FakeServer server(argv[1]);
        server.set_handler([reply](const zelk_test::Request&) { return zelk_test::Reply::json(reply); });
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
