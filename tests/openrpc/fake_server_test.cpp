// The scripted test server itself, driven by a plain blocking client, so
// that transport tests can trust what it records and sends.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "support/fake_server.hpp"

namespace {

namespace asio = boost::asio;
using zelk_test::FakeServer;
using zelk_test::Reply;

// A minimal request whose Content-Length of 2 matches its two-byte body "{}", so each copy is
// exactly one whole request; tests send it once or twice back to back on one connection.
const std::string request_bytes = "POST /rpc HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}";

// Members are built in declaration order, so the temporary directory exists before the server
// takes the path "s.sock" inside it, and each test gets its own directory and server.
class FakeServerTest : public testing::Test {
protected:
    zelk_test::TempDir dir;
    FakeServer server{dir.path() / "s.sock"};
    asio::io_context context;

    // Opens a new blocking connection to the server's socket path; each call is a separate
    // connection in the server's records.
    asio::local::stream_protocol::socket connect() {
        asio::local::stream_protocol::socket s(context);
        s.connect(server.path().string());
        return s;
    }

    // Sends `requests` on one connection, then reads until the server closes
    // or `until` has been seen.
    std::string exchange(const std::string& requests, std::string_view until = {}) {
        auto s = connect();
        asio::write(s, asio::buffer(requests));
        std::string got;
        char chunk[4096];
        boost::system::error_code ec;
        // The loop stops on the first read error, which includes the server closing the
        // connection, or as soon as `until` appears in what has been read; an empty `until` means
        // read until the server closes.
        while (!ec && (until.empty() || got.find(until) == std::string::npos)) {
            std::size_t n = s.read_some(asio::buffer(chunk), ec);
            got.append(chunk, n);
        }
        return got;
    }
};

// With neither a scripted reply nor a handler the server still answers, with status 500 and a body
// containing "no scripted reply"; rfind at position 0 checks that the reply starts with the status
// line.
TEST_F(FakeServerTest, AnswersFiveHundredWithoutScriptOrHandler) {
    std::string got = exchange(request_bytes, "no scripted reply");
    EXPECT_EQ(got.rfind("HTTP/1.1 500 ", 0), 0u) << got;
}

// Pushed replies are used before the handler: the first connection takes the scripted "first", and
// the second, with the script now empty, falls through to the handler.
TEST_F(FakeServerTest, ScriptFirstThenHandler) {
    server.push(Reply::json("first"));
    server.set_handler([](const zelk_test::Request& r) { return Reply::json("handled " + r.target); });
    EXPECT_NE(exchange(request_bytes, "first").find("\r\n\r\nfirst"), std::string::npos);
    // The handler's body is "handled " (8 bytes) plus the target "/rpc" (4 bytes), so its reply
    // must declare content-length 12.
    EXPECT_NE(exchange(request_bytes, "handled /rpc").find("content-length: 12"), std::string::npos);
}

TEST_F(FakeServerTest, RecordsRequestsAndConnections) {
    server.set_handler([](const zelk_test::Request&) { return Reply::json("{}"); });
    // Two requests on one connection, then a connection with no bytes.
    const std::string reply = "HTTP/1.1 200 OK\r\ncontent-type: application/json\r\ncontent-length: 2\r\n\r\n{}";
    // Both requests go out on one connection, and the read stops once two replies are seen, so the
    // server must answer each request in turn on that same connection.
    EXPECT_EQ(exchange(request_bytes + request_bytes, reply + reply), reply + reply);
    { auto idle = connect(); }
    // Waits for both connections, the busy one and the idle one, to be closed before the records
    // are read.
    ASSERT_TRUE(server.wait_closed(2));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].raw, request_bytes);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/rpc");
    // Headers are kept in the order they arrived, with their names in the case the client wrote.
    EXPECT_EQ(requests[0].headers,
              (std::vector<std::pair<std::string, std::string>>{{"Host", "x"}, {"Content-Length", "2"}}));
    EXPECT_EQ(requests[0].body, "{}");
    auto connections = server.connections();
    ASSERT_EQ(connections.size(), 2u);
    // `received` holds every byte of the connection, here both requests one after the other, while
    // `requests` counts the two it parsed.
    EXPECT_EQ(connections[0].received, request_bytes + request_bytes);
    EXPECT_EQ(connections[0].requests, 2u);
    EXPECT_EQ(connections[1].received, "");
    EXPECT_TRUE(connections[1].closed);
}

// Chunked framing writes "abcdefg" as chunks of 3, 3 and 1 bytes ("abc", "def", "g"), then the
// zero-size chunk that the read waits for.
TEST_F(FakeServerTest, FramesTheBodyAsAsked) {
    Reply chunked = Reply::json("abcdefg");
    chunked.framing = Reply::Framing::Chunked;
    server.push(chunked);
    std::string got = exchange(request_bytes, "0\r\n\r\n");
    EXPECT_NE(got.find("transfer-encoding: chunked\r\n\r\n3\r\nabc\r\n3\r\ndef\r\n1\r\ng\r\n0\r\n\r\n"),
              std::string::npos)
        << got;

    Reply closing = Reply::json("tail");
    closing.framing = Reply::Framing::Close;
    server.push(closing);
    // With Close framing the reply has no content-length and the body ends when the server closes,
    // so exchange is called without `until` and reads to the end.
    got = exchange(request_bytes);
    EXPECT_EQ(got.find("content-length"), std::string::npos);
    EXPECT_TRUE(got.ends_with("\r\n\r\ntail")) << got;
}

// A Raw reply sends its body bytes alone, with no status line or headers.
TEST_F(FakeServerTest, RawRepliesAreSentAsTheyAre) {
    Reply r;
    r.action = Reply::Action::Raw;
    r.body = "not http";
    server.push(r);
    EXPECT_EQ(exchange(request_bytes), "not http");
}

TEST_F(FakeServerTest, ServesOnLoopbackTcpToo) {
    FakeServer tcp{FakeServer::LoopbackTcp{}};
    EXPECT_NE(tcp.port(), 0);
    EXPECT_TRUE(tcp.path().empty());
    EXPECT_EQ(tcp.url("/x"), "http://127.0.0.1:" + std::to_string(tcp.port()) + "/x");
}

}  // namespace
