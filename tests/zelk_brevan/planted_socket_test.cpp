// The built program against a socket that another local user planted where
// a default path leads. With HOME unset the default places lie under /tmp,
// and with HOME empty they are relative to the working directory, so anyone
// may listen there first. A listener in a default place must be the user
// or root, and is refused before a byte is sent; a place the user named (by
// --socket, ZELK_SOCKET_DIR or ZELK_PROC_SOCKET) is taken as it is.
//
// The planted listener is the test's fake server, with the listening begun
// by a child that runs as nobody; this needs root.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/case_name.hpp"
#include "support/fake_server.hpp"
#include "support/process.hpp"

namespace {

using zelk_test::FakeServer;
using zelk_test::Reply;

constexpr unsigned nobody = 65534;

// Which socket the run looks for: the server's, by an API subcommand, or the
// supervisor's, by --stop.
enum class Peer { Server, Supervisor };

// How the run names the socket's place, if at all.
enum class Named { Nothing, SocketOption, SocketDir, ProcSocket };

struct Case {
    const char* name;
    Peer peer;
    bool planted;  // the listener runs as nobody
    Named named;
    bool refused;
};

class PlantedSocket : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root, to listen as uid " << nobody;
    }

    zelk_test::TempDir dir;
    std::filesystem::path home = dir.path() / "home";
    std::filesystem::path base = home / "zelk" / "var" / "sockets";
};

// Answers the health call; anything else (the supervisor's calls) fails,
// which a stop reports as a warning and gets past.
Reply answer(const zelk_test::Request& request) {
    if (request.body.find("\"rpc.health\"") != std::string::npos)
        return Reply::json(R"({"jsonrpc":"2.0","id":1,"result":{"status":"ok"}})");
    return Reply::json("down", 500);
}

TEST_P(PlantedSocket, IsRefusedOnlyInADefaultPlace) {
    const Case& c = GetParam();
    const std::filesystem::path socket = base / (c.peer == Peer::Server ? "zelk_brevan" : "zelk_proc") / "rpc.sock";
    std::filesystem::create_directories(socket.parent_path());
    std::optional<FakeServer> server;
    if (c.planted)
        server.emplace(socket, FakeServer::ListeningAs{nobody, nobody});
    else
        server.emplace(socket);
    server->set_handler(answer);

    zelk_test::Invocation inv;
    inv.program = ZELK_BREVAN_BIN;
    if (c.named == Named::SocketOption) inv.args = {"--socket", socket.string()};
    inv.args.push_back(c.peer == Peer::Server ? "health" : "--stop");
    inv.env = {{"HOME", home.string()}, {"ZELK_SOCKET_DIR", std::nullopt}, {"ZELK_PROC_SOCKET", std::nullopt}};
    if (c.named == Named::SocketDir) inv.env.push_back({"ZELK_SOCKET_DIR", base.string()});
    if (c.named == Named::ProcSocket) inv.env.push_back({"ZELK_PROC_SOCKET", socket.string()});
    inv.timeout = std::chrono::seconds(20);
    zelk_test::ProcessResult r = zelk_test::run_process(inv);
    ASSERT_FALSE(r.timed_out);

    if (!c.refused) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(server->requests().empty());
        if (c.peer == Peer::Server) {
            EXPECT_EQ(r.out, "{\n  \"status\": \"ok\"\n}\n");
        }
        return;
    }
    const std::string refusal = "Connection error: Failed to connect to " + socket.string() +
                                ": the listening process runs as uid 65534, neither this user nor root";
    EXPECT_EQ(r.out, "");
    if (c.peer == Peer::Server) {
        EXPECT_EQ(r.err, "Error: " + refusal + "\n");
    } else {
        EXPECT_EQ(r.err, "Failed to stop services: failed to connect to default socket " + socket.string() + ": " +
                             refusal + "\n");
    }
    EXPECT_EQ(r.status, 1);
    // The probe connected, and nothing at all was sent.
    ASSERT_TRUE(server->wait_closed(1));
    for (const zelk_test::Connection& connection : server->connections()) EXPECT_EQ(connection.received, "");
    EXPECT_TRUE(server->requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Places, PlantedSocket,
                         testing::Values(
                             // The server's default place, with no --socket and no ZELK_SOCKET_DIR.
                             Case{"ServerDefaultPlace", Peer::Server, true, Named::Nothing, true},
                             // --socket names the same file: the user's choice is trusted.
                             Case{"ServerNamedBySocketOption", Peer::Server, true, Named::SocketOption, false},
                             // ZELK_SOCKET_DIR names the directory: trusted as well.
                             Case{"ServerUnderNamedSocketDir", Peer::Server, true, Named::SocketDir, false},
                             // The user's own server (root's, here) in the default place passes.
                             Case{"OwnServerDefaultPlace", Peer::Server, false, Named::Nothing, false},
                             // The supervisor's default place, with no ZELK_PROC_SOCKET and no ZELK_SOCKET_DIR.
                             Case{"SupervisorDefaultPlace", Peer::Supervisor, true, Named::Nothing, true},
                             // ZELK_PROC_SOCKET names the file: trusted.
                             Case{"SupervisorNamedByProcSocket", Peer::Supervisor, true, Named::ProcSocket, false},
                             // ZELK_SOCKET_DIR names the directory: trusted.
                             Case{"SupervisorUnderNamedSocketDir", Peer::Supervisor, true, Named::SocketDir, false},
                             // The user's own supervisor in the default place passes.
                             Case{"OwnSupervisorDefaultPlace", Peer::Supervisor, false, Named::Nothing, false}),
                         zelk_test::CaseName{});

}  // namespace
