// Whether a Unix-socket connection is made at all: a listener whose queue of
// pending connections is full, and a listener that runs as a user the
// caller has not asked to trust. Both apply to the probe of a new transport
// and to the connection of every call.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "json/value.hpp"
#include "openrpc/transport.hpp"
#include "support/fake_server.hpp"
#include "support/run.hpp"
#include "support/wire.hpp"

namespace {

using openrpc::OpenRpcError;
using openrpc::OpenRpcTransport;
using openrpc::PeerCheck;
using zelk_test::FakeServer;
using zelk_test::Reply;

json::Value no_params() { return json::Value(json::Object{}); }

// A listener that never accepts. Its queue holds as many pending
// connections as the system lets a backlog of 0 hold; `fill` takes them all.
class IdleListener {
public:
    explicit IdleListener(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address = address_of(path);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 0) != 0)
            throw std::runtime_error("cannot listen on " + path);
        path_ = path;
    }
    ~IdleListener() {
        for (int fd : pending_) ::close(fd);
        ::close(fd_);
    }
    IdleListener(const IdleListener&) = delete;
    IdleListener& operator=(const IdleListener&) = delete;

    // Connects until the queue is full; gives how many it took.
    std::size_t fill() {
        for (;;) {
            int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_un address = address_of(path_);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                int error = errno;
                ::close(fd);
                if (error != EAGAIN) throw std::runtime_error("unexpected connect error " + std::to_string(error));
                return pending_.size();
            }
            pending_.push_back(fd);
        }
    }

private:
    static sockaddr_un address_of(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        return address;
    }

    int fd_;
    std::string path_;
    std::vector<int> pending_;
};

class FullQueue : public testing::Test {
protected:
    zelk_test::TempDir dir;
    std::string path = (dir.path() / "busy.sock").string();
    IdleListener listener{path};
    // The system's own words for a connect that would have to wait.
    OpenRpcError busy =
        OpenRpcError::connection("Failed to connect to " + path + ": Resource temporarily unavailable (os error 11)");
};

TEST_F(FullQueue, TheProbeFailsWithTheSystemsError) {
    listener.fill();
    auto t = zelk_test::run(OpenRpcTransport::unix_socket(path));
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().text(), busy.text());
}

TEST_F(FullQueue, ACallFailsWithTheSystemsErrorAndNoConnectionLine) {
    auto t = zelk_test::run(OpenRpcTransport::unix_socket(path));
    ASSERT_TRUE(t) << t.error().text();
    listener.fill();
    testing::internal::CaptureStderr();
    auto r = zelk_test::run(t->call<json::Value>("rpc.health", no_params()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), busy.text());
}

TEST_F(FullQueue, AnExchangeFailsWithTheSystemsError) {
    listener.fill();
    auto r = zelk_test::run(OpenRpcTransport::http_post_unix(path, "/rpc", "{}"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), busy.text());
}

// ----------------------------------------------------------------------------
// Who listens.

constexpr unsigned nobody = 65534;

class PeerUser : public testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root, to listen as uid " << nobody;
    }

    zelk_test::TempDir dir;
    std::string path = (dir.path() / "rpc.sock").string();

    OpenRpcError refused(unsigned uid) const {
        return OpenRpcError::connection("Failed to connect to " + path + ": the listening process runs as uid " +
                                        std::to_string(uid) + ", neither this user nor root");
    }

    // Whether the server saw connections, but not a byte on any of them.
    static testing::AssertionResult heard_nothing(const FakeServer& server) {
        for (const zelk_test::Connection& c : server.connections())
            if (!c.received.empty()) return testing::AssertionFailure() << "received " << c.received;
        if (!server.requests().empty()) return testing::AssertionFailure() << "a request came through";
        return testing::AssertionSuccess();
    }
};

TEST_F(PeerUser, AnotherUsersListenerIsRefusedByTheProbe) {
    FakeServer server(path, FakeServer::ListeningAs{nobody, nobody});
    auto t = zelk_test::run(OpenRpcTransport::unix_socket(path, PeerCheck::OwnUserOrRoot));
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().text(), refused(nobody).text());
    ASSERT_TRUE(server.wait_closed(1));
    EXPECT_TRUE(heard_nothing(server));
}

TEST_F(PeerUser, AnotherUsersListenerIsRefusedBeforeTheRequest) {
    FakeServer server(path, FakeServer::ListeningAs{nobody, nobody});
    server.push(Reply::json(zelk_test::ok_reply));
    testing::internal::CaptureStderr();
    auto r = zelk_test::run(OpenRpcTransport::http_post_unix(path, "/rpc", "{}", {}, PeerCheck::OwnUserOrRoot));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), refused(nobody).text());
    ASSERT_TRUE(server.wait_closed(1));
    EXPECT_TRUE(heard_nothing(server));
}

TEST_F(PeerUser, WithoutTheCheckAnyListenerIsTaken) {
    FakeServer server(path, FakeServer::ListeningAs{nobody, nobody});
    server.push(Reply::json(zelk_test::ok_reply));
    auto t = zelk_test::run(OpenRpcTransport::unix_socket(path));
    ASSERT_TRUE(t) << t.error().text();
    EXPECT_TRUE(zelk_test::run(t->call<json::Value>("rpc.health", no_params())));
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(PeerUser, OwnListenerPassesTheCheck) {
    FakeServer server(path);
    server.push(Reply::json(zelk_test::ok_reply));
    auto t = zelk_test::run(OpenRpcTransport::unix_socket(path, PeerCheck::OwnUserOrRoot));
    ASSERT_TRUE(t) << t.error().text();
    EXPECT_EQ(t->peer_check(), PeerCheck::OwnUserOrRoot);
    EXPECT_TRUE(zelk_test::run(t->call<json::Value>("rpc.health", no_params())));
    EXPECT_EQ(server.requests().size(), 1u);
}

// The transport keeps the check for its calls: a listener that took the
// place after the probe is refused too.
TEST_F(PeerUser, EveryCallIsChecked) {
    auto own = std::make_unique<FakeServer>(path);
    auto t = zelk_test::run(OpenRpcTransport::unix_socket(path, PeerCheck::OwnUserOrRoot));
    ASSERT_TRUE(t) << t.error().text();
    own.reset();
    FakeServer planted(path, FakeServer::ListeningAs{nobody, nobody});
    planted.push(Reply::json(zelk_test::ok_reply));
    auto r = zelk_test::run(t->call<json::Value>("rpc.health", no_params()));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), refused(nobody).text());
    ASSERT_TRUE(planted.wait_closed(1));
    EXPECT_TRUE(heard_nothing(planted));
}

}  // namespace
