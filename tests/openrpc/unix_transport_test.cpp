// The Unix-socket transport against a real socket: the probe connection,
// the request on the wire, the replies a server can give, and the ways an
// exchange can break.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "json/reader.hpp"
#include "openrpc/transport.hpp"
#include "support/case_name.hpp"
#include "support/fake_server.hpp"
#include "support/run.hpp"
#include "support/wire.hpp"
#include "telling_bytes.hpp"

namespace {

using namespace std::chrono_literals;
using openrpc::OpenRpcError;
using openrpc::OpenRpcTransport;
using openrpc::Result;
using zelk_test::FakeServer;
using zelk_test::ok_reply;
using zelk_test::Reply;
using Kind = OpenRpcError::Kind;

// Empty-object params, as every rpc.health call here sends.
json::Value no_params() { return json::Value(json::Object{}); }

// Builds a reply whose body bytes are sent as they are; `action` is Raw by default, or another
// action such as CloseWithoutReply or Hang.
Reply raw(std::string bytes, Reply::Action action = Reply::Action::Raw) {
    Reply r;
    r.action = action;
    r.body = std::move(bytes);
    return r;
}

// A JSON reply with the chosen framing, content-length, chunked or ended by closing, and a status
// that defaults to 200.
Reply framed(std::string body, Reply::Framing framing, int status = 200) {
    Reply r = Reply::json(std::move(body), status);
    r.framing = framing;
    return r;
}

// Declaration order matters: the directory exists before the socket path is formed, and the path
// before the server listens on it.
class UnixTransport : public testing::Test {
protected:
    zelk_test::TempDir dir;
    std::string socket_path = (dir.path() / "rpc.sock").string();
    FakeServer server{socket_path};

    // Runs the probe and throws its error text on failure, so a test cannot go on without a
    // transport.
    OpenRpcTransport open() {
        auto t = zelk_test::run(OpenRpcTransport::unix_socket(socket_path));
        if (!t) throw std::runtime_error(t.error().text());
        return std::move(*t);
    }

    Result<json::Value> call(const OpenRpcTransport& t) {
        return zelk_test::run(t.call<json::Value>("rpc.health", no_params()));
    }

    // The error text of one call whose server gives `reply`.
    std::string failure_of(Reply reply, openrpc::Limits limits = {}) {
        // Each use opens a fresh transport, sets the limits, scripts one reply and makes one call;
        // the result is "ok" or the error's text.
        OpenRpcTransport t = open();
        t.set_limits(limits);
        server.push(std::move(reply));
        auto r = call(t);
        return r ? "ok" : r.error().text();
    }

    // One POST; the body of its reply as a string, to compare.
    Result<std::string> post(std::string_view body = "{}", openrpc::Limits limits = {}) {
        // One exchange with no transport object or probe; a successful body is copied out of
        // view() into a std::string so results compare with ==, and an error passes through
        // unchanged.
        auto r = zelk_test::run(OpenRpcTransport::http_post_unix(socket_path, "/rpc", body, limits));
        if (!r) return std::unexpected(std::move(r.error()));
        return std::string(r->view());
    }
};

// The probe connects and closes without sending anything, and the transport records the socket
// path with "/rpc" as its HTTP path.
TEST_F(UnixTransport, ProbeConnectsAndClosesWithoutAByte) {
    OpenRpcTransport t = open();
    ASSERT_TRUE(server.wait_closed(1));
    auto connections = server.connections();
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections[0].received, "");
    EXPECT_EQ(connections[0].requests, 0u);
    EXPECT_TRUE(server.requests().empty());
    // std::get throws if the transport kind is not UnixSocket, which fails the test.
    const auto& kind = std::get<openrpc::TransportType::UnixSocket>(t.transport_type().kind);
    EXPECT_EQ(kind.socket_path, socket_path);
    EXPECT_EQ(kind.http_path, "/rpc");
}

// A path with no socket file fails the probe as a connection error carrying the system's text and
// number.
TEST(UnixSocketOpen, NoSocketIsAConnectionError) {
    zelk_test::TempDir dir;
    std::string path = (dir.path() / "absent.sock").string();
    auto t = zelk_test::run(OpenRpcTransport::unix_socket(path));
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error(),
              OpenRpcError::connection("Failed to connect to " + path + ": No such file or directory (os error 2)"));
}

// A bound socket that never listens refuses connections, so the probe reports "Connection
// refused".
TEST(UnixSocketOpen, ASocketNobodyListensOnIsRefused) {
    zelk_test::TempDir dir;
    std::string path = (dir.path() / "bound.sock").string();
    // Bound but not listening, as a server that died leaves its file.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    auto t = zelk_test::run(OpenRpcTransport::unix_socket(path));
    ::close(fd);
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().text(),
              "Connection error: Failed to connect to " + path + ": Connection refused (os error 111)");
}

// "/tmp/" plus 200 characters is 205 bytes, more than a sockaddr_un path holds (108 bytes on
// Linux), so the connect fails with "File name too long".
TEST(UnixSocketOpen, APathTooLongForASocketAddress) {
    std::string path = "/tmp/" + std::string(200, 'x');
    auto t = zelk_test::run(OpenRpcTransport::unix_socket(path));
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().text(),
              "Connection error: Failed to connect to " + path + ": File name too long (os error 36)");
}

// The recorded raw bytes must equal the fixed request exactly, request line, headers and body.
TEST_F(UnixTransport, RequestBytesAreExact) {
    OpenRpcTransport t = open();
    server.push(Reply::json(ok_reply));
    json::Object params{{"id", json::Value(7)}};
    ASSERT_TRUE(zelk_test::run(t.call<json::Value>("channel.get", json::Value(params))));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].raw, zelk_test::channel_get_id_7_request);
}

// The first call fails on the 500 but has still used id 1, so the second call gets id 2; a failure
// does not give its id back.
TEST_F(UnixTransport, IdsCountFromOneAlsoPastAFailure) {
    OpenRpcTransport t = open();
    server.push(Reply::json("{}", 500));
    server.push(Reply::json(ok_reply));
    EXPECT_FALSE(call(t));
    EXPECT_TRUE(call(t));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, R"({"jsonrpc":"2.0","method":"rpc.health","params":{},"id":1})");
    EXPECT_EQ(requests[1].body, R"({"jsonrpc":"2.0","method":"rpc.health","params":{},"id":2})");
}

// Three connections in all: the probe's, then one for each call, each carrying one request;
// wait_closed(3) checks that each call closed its own.
TEST_F(UnixTransport, EachCallHasAConnectionOfItsOwnClosedWhenItEnds) {
    OpenRpcTransport t = open();
    server.set_handler([](const zelk_test::Request&) { return Reply::json(ok_reply); });
    ASSERT_TRUE(call(t));
    ASSERT_TRUE(call(t));
    ASSERT_TRUE(server.wait_closed(3));
    auto connections = server.connections();
    ASSERT_EQ(connections.size(), 3u);
    EXPECT_EQ(connections[1].requests, 1u);
    EXPECT_EQ(connections[2].requests, 1u);
}

// Five calls run concurrently on one io_context; all must succeed, and the ids read back from the
// recorded bodies must be 1 through 5, with none repeated.
TEST_F(UnixTransport, ConcurrentCallsTakeDistinctIds) {
    OpenRpcTransport t = open();
    server.set_handler([](const zelk_test::Request&) { return Reply::json(ok_reply); });
    boost::asio::io_context context;
    int succeeded = 0;
    for (int i = 0; i < 5; ++i)
        boost::asio::co_spawn(context, t.call<json::Value>("rpc.health", no_params()),
                              [&](std::exception_ptr, Result<json::Value> r) { succeeded += r.has_value(); });
    context.run();
    EXPECT_EQ(succeeded, 5);
    std::set<std::uint64_t> ids;
    for (const auto& request : server.requests())
        ids.insert(json::parse(request.body).value().find("id")->as_unsigned());
    EXPECT_EQ(ids, (std::set<std::uint64_t>{1, 2, 3, 4, 5}));
}

// A separate path keeps the fixture's server untouched; with the first server gone the call fails
// with the missing-file error, and a new server on the same path then serves the next call.
TEST_F(UnixTransport, AServerThatWentAwayFailsTheCallAndOneThatCameBackServesTheNext) {
    std::string path = (dir.path() / "restart.sock").string();
    auto first = std::make_unique<FakeServer>(path);
    auto t = zelk_test::run(OpenRpcTransport::unix_socket(path));
    ASSERT_TRUE(t);
    first.reset();
    auto gone = zelk_test::run(t->call<json::Value>("rpc.health", no_params()));
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(),
              OpenRpcError::connection("Failed to connect to " + path + ": No such file or directory (os error 2)"));
    FakeServer second(path);
    second.push(Reply::json(ok_reply));
    EXPECT_TRUE(zelk_test::run(t->call<json::Value>("rpc.health", no_params())));
    // "id":2 shows that the failed call had used id 1; at(0) throws if no request came.
    EXPECT_NE(second.requests().at(0).body.find(R"("id":2)"), std::string::npos);
}

// Each of the three framings must give back the same body.
TEST_F(UnixTransport, EveryFramingOfASuccessfulReply) {
    for (auto framing : {Reply::Framing::ContentLength, Reply::Framing::Chunked, Reply::Framing::Close}) {
        server.push(framed(ok_reply, framing));
        auto body = post();
        ASSERT_TRUE(body) << body.error().text();
        EXPECT_EQ(*body, ok_reply);
    }
}

TEST_F(UnixTransport, BodiesOfEverySizeComeBackWhole) {
    // Around the size of one read and the read buffer, and each step where
    // the body's memory changes kind: its least growth, its own mapping, huge
    // pages, and a few doublings beyond.
    const std::size_t sizes[] = {1,
                                 15,
                                 16,
                                 24,
                                 31,
                                 32,
                                 1000,
                                 65535,
                                 65536,
                                 65537,
                                 131073,
                                 (1 << 20) - 1,
                                 (1 << 20),
                                 (1 << 20) + 1,
                                 (4 << 20) - 1,
                                 (4 << 20) + 1,
                                 (9 << 20) + 7};
    // Every size is tried in every framing, one scripted reply for each POST on the fixture's
    // server.
    for (auto framing : {Reply::Framing::ContentLength, Reply::Framing::Chunked, Reply::Framing::Close}) {
        for (std::size_t size : sizes) {
            server.push(framed(openrpc_test::telling_bytes(0, size), framing));
            auto body = post();
            ASSERT_TRUE(body) << body.error().text();
            EXPECT_EQ(body->size(), size) << size;
            EXPECT_TRUE(*body == openrpc_test::telling_bytes(0, size)) << size;
        }
    }
}

// piece_size 1 makes the server write the reply a byte at a time, so the client must resume its
// parse after every byte; both the content-length and the chunked framings are checked.
TEST_F(UnixTransport, AReplyArrivingOneByteAtATime) {
    for (auto framing : {Reply::Framing::ContentLength, Reply::Framing::Chunked}) {
        Reply r = framed(ok_reply, framing);
        r.piece_size = 1;
        server.push(r);
        auto body = post();
        ASSERT_TRUE(body) << body.error().text();
        EXPECT_EQ(*body, ok_reply);
    }
}

// A 100 Continue head comes before the real reply on the same connection; the client skips it and
// returns the 200 reply's body.
TEST_F(UnixTransport, InterimRepliesAreSkipped) {
    server.push(raw("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\n{}"));
    auto body = post();
    ASSERT_TRUE(body) << body.error().text();
    EXPECT_EQ(*body, "{}");
}

// post returns the body bytes of any 2xx reply as they came: an empty body, a byte that is not
// UTF-8, and status 299 at the top of the 2xx range.
TEST_F(UnixTransport, BodiesOfSuccessfulRepliesAreReturnedAsTheyCame) {
    server.push(Reply::json(""));
    EXPECT_EQ(post(), Result<std::string>(""));
    server.push(Reply::json("\xFF"));
    EXPECT_EQ(post(), Result<std::string>("\xFF"));
    server.push(Reply::json("x", 299));
    EXPECT_EQ(post(), Result<std::string>("x"));
}

// `name` names the instantiated test through CaseName; `text` is the whole expected error text.
struct StatusCase {
    std::string name;
    int status;
    std::string body;
    std::string text;
};

class FailedStatus : public UnixTransport, public testing::WithParamInterface<StatusCase> {};

// Any final status outside 2xx, 300 included, is a Transport error that quotes the status, its
// reason phrase, the path and the body.
TEST_P(FailedStatus, QuotesStatusPathAndBody) {
    const StatusCase& c = GetParam();
    server.push(Reply::json(c.body, c.status));
    auto failed = post();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), Kind::Transport);
    EXPECT_EQ(failed.error().text(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, FailedStatus,
    testing::Values(
        // An empty body leaves the text ending in the colon and space.
        StatusCase{"NotFoundWithEmptyBody", 404, "", "Transport error: HTTP 404 Not Found from /rpc: "},
        StatusCase{"MultipleChoices", 300, "", "Transport error: HTTP 300 Multiple Choices from /rpc: "},
        StatusCase{"InternalServerError", 500, "boom",
                   "Transport error: HTTP 500 Internal Server Error from /rpc: boom"},
        StatusCase{"UnknownStatus", 599, "x", "Transport error: HTTP 599 <unknown status code> from /rpc: x"},
        // Each invalid sequence of a quoted body becomes U+FFFD.
        StatusCase{"InvalidUtf8InBody", 500, "bad \xFF\xFE body \xC3",
                   "Transport error: HTTP 500 Internal Server Error from /rpc: bad "
                   "\xEF\xBF\xBD\xEF\xBF\xBD body \xEF\xBF\xBD"}),
    zelk_test::CaseName{});

// call checks the body's UTF-8 before parsing; the message names the kind of bad sequence and its
// byte index, 0 for the first case and 3 for the second.
TEST_F(UnixTransport, ABodyThatIsNotUtf8FailsTheCall) {
    EXPECT_EQ(failure_of(Reply::json("\xFF")),
              "Deserialization error: Response is not valid UTF-8: invalid utf-8 sequence of 1 bytes from index 0");
    EXPECT_EQ(failure_of(Reply::json("abc\xC3")),
              "Deserialization error: Response is not valid UTF-8: incomplete utf-8 byte sequence from index 3");
}

TEST_F(UnixTransport, ReplyTextGoesThroughTheEnvelopeReader) {
    EXPECT_EQ(failure_of(Reply::json("")),
              "Deserialization error: Failed to parse response: EOF while parsing a value at line 1 column 0");
    EXPECT_EQ(failure_of(Reply::json(R"({"jsonrpc":"2.0","error":{"code":-5,"message":"Busy"},"id":1})")),
              "RPC error -5: Busy");
}

// `reply` is scripted for one call; `text` and `stderr_line` are compared exactly, and an empty
// `stderr_line` means nothing may be written.
struct BrokenCase {
    std::string name;
    Reply reply;
    std::string text;         // the call's error
    std::string stderr_line;  // what the failed connection leaves on standard error
};

class BrokenExchange : public UnixTransport, public testing::WithParamInterface<BrokenCase> {};

// The call fails with its own error text, and the broken connection writes exactly one line to
// standard error, or none for a complete reply with a failed status.
TEST_P(BrokenExchange, FailsOnceWithTheClientsText) {
    testing::internal::CaptureStderr();
    std::string text = failure_of(GetParam().reply);
    std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(text, GetParam().text);
    EXPECT_EQ(written, GetParam().stderr_line);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, BrokenExchange,
    testing::Values(BrokenCase{"ClosedWithoutReply", raw("", Reply::Action::CloseWithoutReply),
                               "Transport error: Request failed: connection closed before message completed",
                               "OpenRPC transport: connection error: connection closed before message completed\n"},
                    // Closed halfway through the head.
                    BrokenCase{"ClosedInsideHead", raw("HTTP/1.1 200 OK\r\ncontent-len"),
                               "Transport error: Request failed: connection closed before message completed",
                               "OpenRPC transport: connection error: connection closed before message completed\n"},
                    BrokenCase{"NotHttp", raw("hello\r\n\r\n"),
                               "Transport error: Request failed: invalid HTTP version parsed",
                               "OpenRPC transport: connection error: invalid HTTP version parsed\n"},
                    BrokenCase{"FourDigitStatus", raw("HTTP/1.1 2000 OK\r\n\r\n"),
                               "Transport error: Request failed: invalid HTTP status-code parsed",
                               "OpenRPC transport: connection error: invalid HTTP status-code parsed\n"},
                    // A status is three digits from 100 up: one below is as malformed.
                    BrokenCase{"StatusBelow100", raw("HTTP/1.1 099 X\r\ncontent-length: 2\r\n\r\n{}"),
                               "Transport error: Request failed: invalid HTTP status-code parsed",
                               "OpenRPC transport: connection error: invalid HTTP status-code parsed\n"},
                    BrokenCase{"StatusZero", raw("HTTP/1.1 000 X\r\ncontent-length: 2\r\n\r\n{}"),
                               "Transport error: Request failed: invalid HTTP status-code parsed",
                               "OpenRPC transport: connection error: invalid HTTP status-code parsed\n"},
                    // ...also where an interim reply would be skipped.
                    BrokenCase{"StatusBelow100AfterAnInterimReply",
                               raw("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 042 X\r\ncontent-length: 2\r\n\r\n{}"),
                               "Transport error: Request failed: invalid HTTP status-code parsed",
                               "OpenRPC transport: connection error: invalid HTTP status-code parsed\n"},
                    BrokenCase{"WordForContentLength", raw("HTTP/1.1 200 OK\r\ncontent-length: ten\r\n\r\n"),
                               "Transport error: Request failed: invalid content-length parsed",
                               "OpenRPC transport: connection error: invalid content-length parsed\n"},
                    BrokenCase{"HeaderWithoutColon", raw("HTTP/1.1 200 OK\r\nno colon here\r\n\r\n"),
                               "Transport error: Request failed: invalid HTTP header parsed",
                               "OpenRPC transport: connection error: invalid HTTP header parsed\n"},
                    BrokenCase{"HeadTooLarge", raw("HTTP/1.1 200 OK\r\n" + std::string(70 * 1024, 'x') + "\r\n\r\n"),
                               "Transport error: Request failed: message head is too large",
                               "OpenRPC transport: connection error: message head is too large\n"},
                    // The body breaks off, or its chunks make no sense.
                    BrokenCase{"BodyBreaksOff", raw("HTTP/1.1 200 OK\r\ncontent-length: 10\r\n\r\n12345"),
                               "Transport error: Failed to read response body: error reading a body from connection",
                               "OpenRPC transport: connection error: error reading a body from connection\n"},
                    BrokenCase{"BadChunkSize", raw("HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\nzz\r\n"),
                               "Transport error: Failed to read response body: error reading a body from connection",
                               "OpenRPC transport: connection error: error reading a body from connection\n"},
                    // A complete reply with a failed status is not a connection failure.
                    BrokenCase{"CompleteFailedReply", Reply::json("down", 503),
                               "Transport error: HTTP 503 Service Unavailable from /rpc: down", ""}),
    zelk_test::CaseName{});

// A successful call, even one whose body ends with the connection closing, writes nothing to
// standard error.
TEST_F(UnixTransport, NothingGoesToStandardErrorOnSuccess) {
    OpenRpcTransport t = open();
    server.push(framed(ok_reply, Reply::Framing::Close));
    testing::internal::CaptureStderr();
    auto r = call(t);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(r);
}

TEST_F(UnixTransport, AServerThatNeverAnswersTimesOut) {
    // Only the total time is shortened to 200 ms; max_body keeps its default.
    const openrpc::Limits short_limit{200ms, openrpc::Limits{}.max_body};
    for (Reply reply : {raw("", Reply::Action::Hang),
                        // Stops in the middle of the body.
                        raw("HTTP/1.1 200 OK\r\ncontent-length: 100\r\n\r\n{\"jso", Reply::Action::RawThenHang)}) {
        // Each reply gets its own start time, so the 2 s bound applies to that one call.
        auto started = std::chrono::steady_clock::now();
        testing::internal::CaptureStderr();
        std::string text = failure_of(reply, short_limit);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // A reply that never comes or never finishes ends as a Timeout naming the socket path and
        // the limit, not as a connection error, and writes nothing to standard error.
        EXPECT_EQ(text, "Timeout: Request to " + socket_path + " timed out after 200 ms");
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    }
}

// `head` raw, then `pattern` over and over for as long as the client reads.
Reply flood(std::string head, std::string pattern) {
    // `head` is sent first, then `filler` is repeated with no end for as long as the client reads.
    Reply r = raw(std::move(head));
    r.filler = std::move(pattern);
    r.filler_bytes = Reply::endless;
    return r;
}

struct FloodCase {
    const char* name;
    Reply reply;
};

class Flood : public UnixTransport, public testing::WithParamInterface<FloodCase> {};

// Every read of a flood completes at once, so only a deadline that the
// exchange tests itself after each read ends it; a timer's turn never comes.
TEST_P(Flood, EndsAtTheDeadline) {
    // The designated initializer sets only the total time; max_body keeps its default.
    const openrpc::Limits short_limit{.total = 100ms};
    server.push(GetParam().reply);
    auto started = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    auto r = post("{}", short_limit);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    auto elapsed = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Timeout: Request to " + socket_path + " timed out after 100 ms");
    // The call must last at least the 100 ms limit, so the deadline does not fire early, and stay
    // well under 2 s.
    EXPECT_GE(elapsed, 100ms);
    EXPECT_LT(elapsed, 2s);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, Flood,
    testing::Values(
        // Interim replies without end, and never the final one.
        FloodCase{"InterimReplies", flood("", "HTTP/1.1 100 Continue\r\n\r\n")},
        // A body that grows by one byte per chunk, far below the cap.
        FloodCase{"OneByteChunks", flood("HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n", "1\r\nx\r\n")},
        // A head of 100 Continue, then the same flood.
        FloodCase{
            "OneByteChunksAfterAnInterimReply",
            flood("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n", "1\r\nx\r\n")}),
    zelk_test::CaseName{});

struct MetadataCase {
    const char* name;
    Reply reply;
};

class EndlessChunkMetadata : public UnixTransport, public testing::WithParamInterface<MetadataCase> {};

// The parser takes a chunk's size line, its extensions and the trailer only
// whole; one that never ends must fail once it outgrows the read buffer,
// not grow it for as long as the deadline lasts.
TEST_P(EndlessChunkMetadata, FailsAtOnceAsABrokenBody) {
    server.push(GetParam().reply);
    testing::internal::CaptureStderr();
    auto r = post();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "OpenRPC transport: connection error: chunk metadata is too large\n");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Transport error: Failed to read response body: chunk metadata is too large");
}

// The head shared by every case below, announcing a chunked body.
const std::string chunked_head = "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n";

// In each case one piece of metadata never ends: a chunk extension, with or without a whole chunk
// before it, a size made of endless zeros, endless trailer lines, or one trailer line that never
// ends.
INSTANTIATE_TEST_SUITE_P(Servers, EndlessChunkMetadata,
                         testing::Values(MetadataCase{"Extension", flood(chunked_head + "1;e=", "a")},
                                         MetadataCase{"ExtensionAfterAWholeChunk",
                                                      flood(chunked_head + "2\r\n{}\r\n1;e=", "a")},
                                         MetadataCase{"ZerosOfASize", flood(chunked_head, "0")},
                                         MetadataCase{"TrailerLines", flood(chunked_head + "0\r\n", "x-t: y\r\n")},
                                         MetadataCase{"OneTrailerLine", flood(chunked_head + "0\r\nx-t: ", "y")}),
                         zelk_test::CaseName{});

// A freshly opened transport has a total time limit of 30 s and a body cap of 256 MiB (268435456
// bytes).
TEST_F(UnixTransport, TheDefaultLimitsAreThirtySecondsAnd256MiB) {
    OpenRpcTransport t = open();
    EXPECT_EQ(t.limits().total, 30s);
    EXPECT_EQ(t.limits().max_body, 256u * 1024 * 1024);
}

// In every framing, a body of exactly 1000 bytes is accepted and one of 1001 is refused, so the
// cap is inclusive; in the chunked and Close framings no length is declared in advance.
TEST_F(UnixTransport, ABodyOverTheCapIsRefusedInEveryFraming) {
    const openrpc::Limits small_cap{30s, 1000};
    const std::string too_large = "Transport error: Failed to read response body: reply body is larger than 1000 bytes";
    for (auto framing : {Reply::Framing::ContentLength, Reply::Framing::Chunked, Reply::Framing::Close}) {
        server.push(framed(std::string(1000, 'a'), framing));
        EXPECT_EQ(post("{}", small_cap), Result<std::string>(std::string(1000, 'a')));
        server.push(framed(std::string(1001, 'a'), framing));
        auto r = post("{}", small_cap);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), too_large);
    }
}

// A space in the target fails while the request is being built, so the error is about building it
// and the server records no request.
TEST_F(UnixTransport, ARequestTargetThatCannotBeSent) {
    auto r = zelk_test::run(OpenRpcTransport::http_post_unix(socket_path, "/r pc", "{}"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Transport error: Failed to build request: invalid character in request target");
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
