// The URL form of the transport against a local HTTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include "openrpc/transport.hpp"
#include "support/case_name.hpp"
#include "support/fake_server.hpp"
#include "support/run.hpp"
#include "support/scoped_env.hpp"
#include "support/tls_server.hpp"
#include "support/wire.hpp"

namespace {

using namespace std::chrono_literals;
using openrpc::OpenRpcError;
using openrpc::OpenRpcTransport;
using openrpc::Result;
using zelk_test::FakeServer;
using zelk_test::ok_reply;
using zelk_test::Reply;
using zelk_test::ScopedEnv;
using Kind = OpenRpcError::Kind;

// Builds a fresh transport for the URL, applies the limits and runs one rpc.health call with
// empty-object params to completion. A URL that cannot make a transport returns that same error,
// so each test checks one Result whatever failed. Because every call makes a new transport, each
// request it sends carries id 1.
Result<json::Value> call(std::string_view url, openrpc::Limits limits = {}) {
    auto t = OpenRpcTransport::http(url);
    if (!t) return std::unexpected(t.error());
    t->set_limits(limits);
    return zelk_test::run(t->call<json::Value>("rpc.health", json::Value(json::Object{})));
}

// A port on 127.0.0.1 where nothing listens.
unsigned short closed_port() {
    // Binding port 0 lets the system pick a free loopback port. The acceptor is closed when the
    // function returns, so a connection to the returned port finds nothing listening and is
    // refused.
    boost::asio::io_context context;
    boost::asio::ip::tcp::acceptor acceptor(context, {boost::asio::ip::address_v4::loopback(), 0});
    return acceptor.local_endpoint().port();
}

// Each test gets its own loopback TCP fake server, started when the fixture is built and stopped
// when it is destroyed.
class UrlTransport : public testing::Test {
protected:
    FakeServer server{FakeServer::LoopbackTcp{}};
};

TEST_F(UrlTransport, PostsTheEnvelopeAndReadsTheResult) {
    server.push(Reply::json(ok_reply));
    // The query string must reach the server unchanged as part of the request target.
    auto r = call(server.url("/rpc?v=1"));
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(*r->find("ok"), json::Value(true));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/rpc?v=1");
    EXPECT_EQ(requests[0].body, R"({"jsonrpc":"2.0","method":"rpc.health","params":{},"id":1})");
    // Header names are checked in two spellings because the client's casing is not pinned down.
    // Counting them makes a duplicate Content-Type header fail, not only a wrong value.
    int content_types = 0;
    for (const auto& [name, value] : requests[0].headers) {
        if (name == "Content-Type" || name == "content-type") {
            ++content_types;
            EXPECT_EQ(value, "application/json");
        }
    }
    EXPECT_EQ(content_types, 1);
}

TEST_F(UrlTransport, IdsCountPerTransport) {
    // A handler answers every request, where a pushed reply covers only one. Two calls on one
    // transport must carry ids 1 and then 2, so the id counter belongs to the transport, not to a
    // single call.
    server.set_handler([](const zelk_test::Request&) { return Reply::json(ok_reply); });
    auto t = OpenRpcTransport::http(server.url());
    ASSERT_TRUE(t);
    EXPECT_TRUE(zelk_test::run(t->call<json::Value>("a", json::Value(json::Object{}))));
    EXPECT_TRUE(zelk_test::run(t->call<json::Value>("b", json::Value(json::Object{}))));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].body.find(R"("id":1)"), std::string::npos);
    EXPECT_NE(requests[1].body.find(R"("id":2)"), std::string::npos);
}

TEST_F(UrlTransport, AFailedStatusNamesOnlyTheStatus) {
    // The body is ignored on a failed status: the error holds only the code and its reason phrase.
    // 599 has no known phrase, so "<unknown status code>" stands in for it. text() also puts the
    // kind's label in front of the payload.
    server.push(Reply::json("whatever the body holds", 500));
    auto r = call(server.url());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), OpenRpcError::transport("HTTP error: 500 Internal Server Error"));
    server.push(Reply::json("", 599));
    EXPECT_EQ(call(server.url()).error().text(), "Transport error: HTTP error: 599 <unknown status code>");
}

TEST_F(UrlTransport, InvalidUtf8IsReplacedAndLeftToTheReader) {
    // A lone 0xFF byte is the whole body. The client does not fail while decoding it; the JSON
    // parser fails on the replacement character instead.
    server.push(Reply::json("\xFF"));
    auto r = call(server.url());
    ASSERT_FALSE(r);
    // U+FFFD is three bytes, none of which can start a JSON value.
    EXPECT_EQ(r.error().text(), "Deserialization error: Failed to parse response: expected value at line 1 column 1");
}

TEST_F(UrlTransport, ChunkedAndCloseDelimitedReplies) {
    // Each framing pushes one reply and makes a fresh call. Both must deliver the same JSON body
    // that content-length framing does.
    for (auto framing : {Reply::Framing::Chunked, Reply::Framing::Close}) {
        Reply reply = Reply::json(ok_reply);
        reply.framing = framing;
        server.push(reply);
        auto r = call(server.url());
        EXPECT_TRUE(r) << r.error().text();
    }
}

TEST_F(UrlTransport, AServerThatNeverAnswersTimesOut) {
    Reply hang;
    // Hang makes the fake server keep reading without ever replying until the client closes.
    // {200ms, 1024} are the total deadline and the body cap. The 2 s bound checks that this
    // deadline is the one enforced.
    hang.action = Reply::Action::Hang;
    server.push(hang);
    auto started = std::chrono::steady_clock::now();
    auto r = call(server.url(), {200ms, 1024});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), Kind::Timeout);
    EXPECT_EQ(r.error().payload(), "Request to " + server.url() + " timed out after 200 ms");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

// `head` raw, then `pattern` over and over for as long as the client reads.
Reply flood(std::string head, std::string pattern) {
    // Raw sends `body` and then the filler exactly as given, with no status line or framing added.
    // With endless filler, sending stops only when a write to the client fails.
    Reply r;
    r.action = Reply::Action::Raw;
    r.body = std::move(head);
    r.filler = std::move(pattern);
    r.filler_bytes = Reply::endless;
    return r;
}

// The URL client reads replies with the same loop as the socket transport:
// one deadline, however fast the server sends.
TEST_F(UrlTransport, AFloodOfInterimRepliesEndsAtTheDeadline) {
    // 100 Continue replies arrive without end. Only a single deadline for the whole request can
    // stop the read, so a per-reply wait would never end.
    server.push(flood("", "HTTP/1.1 100 Continue\r\n\r\n"));
    auto started = std::chrono::steady_clock::now();
    auto r = call(server.url(), {.total = 100ms});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Timeout: Request to " + server.url() + " timed out after 100 ms");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

// A server that takes the connection and never answers the TLS handshake
// (the fake server waits for an HTTP request that never comes).
TEST_F(UrlTransport, ATlsHandshakeThatNeverEndsTimesOut) {
    // This is the plain fake server's port under an https URL, with no reply pushed. The 200 ms
    // deadline must therefore cover connecting and the handshake, not only reading the reply.
    const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/rpc";
    auto started = std::chrono::steady_clock::now();
    auto r = call(url, {.total = 200ms});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Timeout: Request to " + url + " timed out after 200 ms");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

// ...and the same bound on a chunk's metadata.
TEST_F(UrlTransport, EndlessChunkMetadataIsATransportError) {
    // The head declares chunked framing, then a chunk size of 1 starts an extension ";e=" that
    // endless "a" bytes never finish. The client must stop on its own size bound for chunk
    // metadata, with default limits and before any deadline.
    server.push(flood("HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n1;e=", "a"));
    auto r = call(server.url());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(),
              "Transport error: error reading response body from " + server.url() + ": chunk metadata is too large");
}

TEST_F(UrlTransport, ABodyOverTheCapIsATransportError) {
    // 2000 spaces of leading whitespace would still parse as valid JSON, so only the 1000-byte cap
    // rejects this reply. The 30 s deadline keeps a timeout from being the cause.
    server.push(Reply::json(std::string(2000, ' ') + ok_reply));
    auto r = call(server.url(), {30s, 1000});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), Kind::Transport);
    EXPECT_NE(r.error().payload().find("reply body is larger than 1000 bytes"), std::string::npos) << r.error().text();
}

TEST(UrlTransportWithoutServer, ATlsHandshakeWithAPlainServerFailsToConnect) {
    // A server that answers whatever it is sent with plain HTTP and closes.
    boost::asio::io_context context;
    // A bare acceptor is used instead of FakeServer, which would wait for an HTTP head that a TLS
    // client never sends. This one writes a reply at once.
    boost::asio::ip::tcp::acceptor acceptor(context, {boost::asio::ip::address_v4::loopback(), 0});
    // Accepts exactly one connection and writes a plain HTTP 400. The peer socket closes when the
    // lambda returns.
    std::thread plain_server([&] {
        auto peer = acceptor.accept();
        boost::asio::write(peer, boost::asio::buffer(std::string("HTTP/1.1 400 Bad Request\r\n\r\n")));
    });
    auto r = call("https://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port()) + "/rpc", {5s, 1024});
    // Joined before any ASSERT can return, so the thread that uses the acceptor has ended before
    // the acceptor is destroyed.
    plain_server.join();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), Kind::Connection) << r.error().text();
    EXPECT_NE(r.error().payload().find("TLS handshake failed"), std::string::npos) << r.error().text();
}

TEST(UrlTransportWithoutServer, ARefusedConnectionIsAConnectionError) {
    auto r = call("http://127.0.0.1:" + std::to_string(closed_port()) + "/rpc");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), Kind::Connection) << r.error().text();
    EXPECT_NE(r.error().payload().find("Connection refused (os error 111)"), std::string::npos) << r.error().text();
}

TEST(UrlTransportWithoutServer, AnUnusableUrlFailsOnlyWhenACallSends) {
    // The cases are a malformed URL, an unsupported scheme, a missing host and an out-of-range
    // port. http() accepts each one and keeps the URL verbatim, and the failure appears only as a
    // Transport error when a call sends.
    for (std::string_view url : {"not a url", "ftp://127.0.0.1/rpc", "http:///rpc", "http://127.0.0.1:99999/rpc"}) {
        auto t = OpenRpcTransport::http(url);
        ASSERT_TRUE(t) << url;
        EXPECT_EQ(std::get<openrpc::TransportType::Http>(t->transport_type().kind).url, url);
        auto r = zelk_test::run(t->call<json::Value>("rpc.health", json::Value(json::Object{})));
        ASSERT_FALSE(r) << url;
        EXPECT_EQ(r.error().kind(), Kind::Transport) << r.error().text();
    }
}

// https against a local server whose authority is made when the test runs
// and trusted through SSL_CERT_FILE, which OpenSSL reads when a client's TLS
// context is made: on the first https call of a transport.
class HttpsTransport : public testing::Test {
protected:
    // Members are built in declaration order: authority and dir must exist before write_trusted
    // runs in trusted_file's initializer, and SSL_CERT_FILE is set only after the file is written.
    // Reordering these members would run write_trusted on members not yet built.
    zelk_test::TestAuthority authority;
    zelk_test::TempDir dir;
    std::string trusted_file = write_trusted();
    ScopedEnv trust{"SSL_CERT_FILE", trusted_file};

    // Writes the test authority's certificate to trusted.pem in the temporary directory and
    // returns its path.
    std::string write_trusted() {
        std::string path = (dir.path() / "trusted.pem").string();
        std::ofstream(path) << authority.certificate();
        return path;
    }
};

TEST_F(HttpsTransport, ExchangesWithAServerItsTrustedAuthorityVouchesFor) {
    zelk_test::TlsServer server(authority.issue("127.0.0.1"), zelk_test::json_reply(ok_reply));
    auto r = call(server.url(), {std::chrono::seconds(20), 1024});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(*r->find("ok"), json::Value(true));
    // request() gives the raw bytes the TLS server received, so the checks look at the request
    // line at the start and the JSON envelope at the end.
    std::string request = server.request();
    EXPECT_TRUE(request.starts_with("POST /rpc HTTP/1.1\r\n")) << request;
    EXPECT_TRUE(request.ends_with(R"({"jsonrpc":"2.0","method":"rpc.health","params":{},"id":1})")) << request;
}

// One certificate the client must refuse. `name` becomes the test case's name through CaseName.
struct RefusedCertificate {
    std::string name;
    bool trusted_issuer;     // issued by the authority in SSL_CERT_FILE
    std::string issued_for;  // the name or address in the certificate
};

class HttpsRefused : public HttpsTransport, public testing::WithParamInterface<RefusedCertificate> {};

TEST_P(HttpsRefused, FailsTheHandshakeAsAConnectionError) {
    // An authority generated here and never written to SSL_CERT_FILE, so the client has no reason
    // to trust its certificates.
    zelk_test::TestAuthority stranger("zelk untrusted authority");
    const zelk_test::TestAuthority& issuer = GetParam().trusted_issuer ? authority : stranger;
    zelk_test::TlsServer server(issuer.issue(GetParam().issued_for), zelk_test::json_reply(ok_reply));
    auto r = call(server.url(), {std::chrono::seconds(20), 1024});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Connection error: error connecting to " + server.url() +
                                    ": TLS handshake failed: certificate verify failed (SSL routines)");
    // An empty request shows that the client sent nothing once the handshake failed.
    EXPECT_EQ(server.request(), "");
}

// CaseName names each case after its `name` field, so the names stay the same from one build to
// the next.
INSTANTIATE_TEST_SUITE_P(Certificates, HttpsRefused,
                         testing::Values(
                             // The name checked is the URL's host, not merely a trusted chain.
                             RefusedCertificate{"ForAnotherHost", true, "zelk.invalid"},
                             RefusedCertificate{"ForAnotherAddress", true, "127.0.0.2"},
                             // The right host, but nobody vouches for the issuer.
                             RefusedCertificate{"FromAnUntrustedAuthority", false, "127.0.0.1"}),
                         zelk_test::CaseName{});

}  // namespace
