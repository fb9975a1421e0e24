// The built program against replies whose shape costs memory when a reply
// is read into records or a tree: many tiny elements, deep nesting, one
// object with a repeated key, a large error data. Each reply is a few
// megabytes, well within the body cap, and the program must stay within a
// small multiple of it, succeeding or failing exactly as a small reply of
// the same shape does. Then every way a body is delimited, from the server
// and from the supervisor, under an address-space limit that follows the
// bytes actually sent.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "api_run.hpp"
#include "support/fake_supervisor.hpp"

namespace {

using namespace std::chrono_literals;
using zelk_api_run::ApiRun;
using zelk_test::Reply;

// The body of each reply: large enough that an amplification of the body
// stands out from the program's own few megabytes, small enough to be quick
// under the sanitizers.
constexpr std::uint64_t body_bytes = 12u << 20;

// The bound on peak RSS: eight times the body, and 32 MiB for the program
// itself. The address sanitizer adds its shadow, its allocator's headers and
// the quarantine that keeps freed memory for a while.
#if defined(__SANITIZE_ADDRESS__)
constexpr long max_peak_rss_kib = (3 * 8 * body_bytes + (160u << 20)) / 1024;
constexpr int slowdown = 8;
#else
constexpr long max_peak_rss_kib = (8 * body_bytes + (32u << 20)) / 1024;
constexpr int slowdown = 1;
#endif

struct Shape {
    const char* name;
    std::vector<std::string> args;
    std::string head;  // the reply up to the repeated part
    // Repeated until the body holds about `body_bytes`. The server repeats it
    // in blocks of 64 KiB, so its length is a power of two (padded with
    // white space where needed).
    std::string piece;
    std::string tail;      // the rest of the reply
    int status;            // the program's exit status
    std::string out_head;  // how standard output (or, when it fails, standard error) starts
    std::string out_tail;  // and how it ends
};

const std::string ok = R"({"jsonrpc":"2.0","id":1,"result":)";

std::string nested(int depth, char open) { return std::string(static_cast<std::size_t>(depth), open); }

const std::vector<Shape> shapes{
    // Numbers: two bytes each.
    {"Numbers", {"discover"}, ok + "[", "0,", "0]}", 0, "[\n  0,\n  0,", "  0\n]\n"},
    // Empty arrays and objects: three bytes each, a container each.
    {"EmptyArrays", {"discover"}, ok + "[", "[], ", "[]]}", 0, "[\n  [],\n  [],", "  []\n]\n"},
    {"EmptyObjects", {"discover"}, ok + "[", "{}, ", "{}]}", 0, "[\n  {},\n  {},", "  {}\n]\n"},
    // Short strings.
    {"ShortStrings", {"discover"}, ok + "[", R"("abcde",)", R"("ab"]})", 0, "[\n  \"abcde\",", "  \"ab\"\n]\n"},
    // One object whose key repeats throughout: only the last is kept.
    {"OneKeyRepeated",
     {"discover"},
     ok + "{",
     R"("k":0,  )",
     R"("k":1}})",
     0,
     "{\n  \"k\": 1\n}\n",
     "{\n  \"k\": 1\n}\n"},
    // Objects with unsorted keys, as elements of a list of generic values.
    {"UnsortedObjects",
     {"channel", "members", "--channel-id", "1"},
     ok + "[",
     R"({"b":0,"a":1},  )",
     R"({"b":0,"a":1}]})",
     0,
     "[\n  {\n    \"a\": 1,\n    \"b\": 0\n  },",
     "  {\n    \"a\": 1,\n    \"b\": 0\n  }\n]\n"},
    // Deep nesting at the limit, with a large text at the bottom.
    {"DeepWithALargeLeaf",
     {"discover"},
     ok + nested(126, '[') + R"("leaf)",
     "01234567",
     R"(")" + nested(126, ']') + "}",
     0,
     "[\n  [\n    [",
     "  ]\n]\n"},
    // Records: an empty message each, printed as {}.
    {"EmptyRecords",
     {"message", "list", "--channel-id", "1"},
     ok + "[",
     "{}, ",
     "{}]}",
     0,
     "[\n  {},\n  {},",
     "  {}\n]\n"},
    // Records given numbers: the first element fails, whatever follows.
    {"NumbersForRecords",
     {"message", "list", "--channel-id", "1"},
     ok + "[",
     "1,",
     "1]}",
     1,
     "Error: Deserialization error: Failed to deserialize result: invalid type: integer `1`, expected struct Message",
     "struct Message\n"},
    // A record whose unknown member is large: skipped, never kept.
    {"LargeUnknownMember",
     {"health"},
     ok + R"({"status":"ok","extra":[)",
     "0,",
     "0]}}",
     0,
     "{\n  \"status\": \"ok\"\n}\n",
     "{\n  \"status\": \"ok\"\n}\n"},
    // An error member with large data, quoted whole in the error.
    {"LargeErrorData",
     {"discover"},
     R"({"jsonrpc":"2.0","id":1,"error":{"code":-5,"message":"m","data":[)",
     "0,",
     "0]}}",
     1,
     "Error: RPC error -5: m (data: [0,0,",
     "0,0])\n"},
};

class ReplyMemory : public ApiRun, public testing::WithParamInterface<Shape> {
protected:
    // Serves the shape's reply and runs the program on it, with a limit on
    // its address space when one is given; checks that the run ends as a
    // small reply of the same shape does.
    zelk_test::ProcessResult run_on_shape(std::optional<std::uint64_t> address_space_limit,
                                          Reply::Framing framing = Reply::Framing::ContentLength) {
        const Shape& s = GetParam();
        auto socket = next_socket();
        zelk_test::FakeServer server(socket);
        Reply reply = Reply::json(s.head);
        reply.framing = framing;
        reply.filler = s.piece;
        reply.filler_bytes = body_bytes / s.piece.size() * s.piece.size();
        reply.body_tail = s.tail;
        server.push(reply);

        zelk_test::Invocation inv = zelk_api_run::invocation_on(socket, s.args, std::chrono::seconds(60 * slowdown));
        inv.address_space_limit = address_space_limit;
        zelk_test::ProcessResult r = zelk_test::run_process(inv);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, s.status) << r.err.substr(0, 300);
        const std::string& shown = s.status == 0 ? r.out : r.err;
        EXPECT_TRUE(shown.starts_with(s.out_head)) << shown.substr(0, 300);
        EXPECT_TRUE(shown.ends_with(s.out_tail))
            << shown.substr(shown.size() - std::min<std::size_t>(shown.size(), 300));
        EXPECT_EQ(s.status == 0 ? r.err : r.out, "");
        return r;
    }
};

TEST_P(ReplyMemory, StaysWithinEightTimesTheBody) {
    // The child's figure includes this process's own peak (the spawn shares
    // its memory until the exec), so it only bounds the child's when this
    // process has stayed below the bound itself.
    rusage self{};
    ::getrusage(RUSAGE_SELF, &self);
    if (self.ru_maxrss >= max_peak_rss_kib)
        GTEST_SKIP() << "this process already peaked at " << self.ru_maxrss << " KiB; run this test on its own";

    zelk_test::ProcessResult r = run_on_shape(std::nullopt);
    EXPECT_LT(r.peak_rss_kib, max_peak_rss_kib);
    RecordProperty("peak_rss_kib", std::to_string(r.peak_rss_kib));
}

// The same bound as a hard limit on the address space: nothing may reserve
// memory from a count the reply gives (a list sized from its element count
// would ask for hundreds of bytes per two-byte element, and abort), nor from
// the most a body without a length may hold, and the run ends exactly as
// without the limit, whatever the framing.
TEST_P(ReplyMemory, EndsAsUsualUnderAnAddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves terabytes of address space up front, so no run can start "
                    "under an address-space limit";
#endif
    for (auto [framing, name] : {std::pair{Reply::Framing::ContentLength, "content-length"},
                                 {Reply::Framing::Chunked, "chunked"},
                                 {Reply::Framing::Close, "ended by the close"}}) {
        SCOPED_TRACE(name);
        run_on_shape(8 * body_bytes + (32u << 20), framing);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ReplyMemory, testing::ValuesIn(shapes),
                         [](const testing::TestParamInfo<Shape>& info) { return info.param.name; });

// ---- Every framing under an address-space limit ----

// How a reply's body is delimited.
enum class Framing {
    Sized,        // a content-length that is kept
    Chunked,      // chunks
    Close,        // no length: the close ends it
    LyingLength,  // a content-length of 200,000,000, then a short body and the close
};

// Who sends the reply.
enum class Peer {
    Server,      // `health` against the server
    Supervisor,  // `--start` against the supervisor: each of its five replies so
};

struct FramingCase {
    std::string name;
    Peer peer;
    Framing framing;
    std::uint64_t padding;  // white space after the JSON of each reply

    friend void PrintTo(const FramingCase& c, std::ostream* os) { *os << c.name; }
};

// The reply as `c` delimits and pads it.
Reply framed(Reply reply, const FramingCase& c) {
    reply.filler = " ";
    reply.filler_bytes = c.padding;
    switch (c.framing) {
    case Framing::Sized: break;
    case Framing::Chunked: reply.framing = Reply::Framing::Chunked; break;
    case Framing::Close: reply.framing = Reply::Framing::Close; break;
    case Framing::LyingLength:
        reply.body =
            "HTTP/1.1 200 OK\r\ncontent-type: application/json\r\ncontent-length: 200000000\r\n\r\n" + reply.body;
        reply.action = Reply::Action::Raw;
        break;
    }
    return reply;
}

// How each run must end: as without a limit, which is the result printed,
// or for a lying length the transport's error on the cut-short body.
struct Ending {
    int status;
    std::string out;
    std::string err;
};

Ending expected_ending(const FramingCase& c) {
    const std::string broken = "error reading a body from connection";
    const std::string connection_line = "OpenRPC transport: connection error: " + broken + "\n";
    const std::string transport_error = "Transport error: Failed to read response body: " + broken;
    if (c.peer == Peer::Server) {
        if (c.framing == Framing::LyingLength) return {1, "", connection_line + "Error: " + transport_error + "\n"};
        return {0, "{\n  \"status\": \"ok\"\n}\n", ""};
    }
    if (c.framing == Framing::LyingLength)
        return {1, "",
                connection_line +
                    "Failed to start services: action_set failed for zelk_brevan_server: " + transport_error + "\n"};
    return {0, "zelk_brevan started (pid: Some(4242))\nzelk_brevan started successfully\n", ""};
}

// A few bytes, and several MiB.
constexpr std::uint64_t small_padding = 0;
constexpr std::uint64_t large_padding = 6u << 20;

std::vector<FramingCase> framing_cases() {
    std::vector<FramingCase> cases;
    for (Peer peer : {Peer::Server, Peer::Supervisor})
        for (auto [framing, framing_name] : {std::pair{Framing::Sized, "Sized"},
                                             {Framing::Chunked, "Chunked"},
                                             {Framing::Close, "CloseDelimited"},
                                             {Framing::LyingLength, "LyingLength"}})
            for (auto [padding, size_name] : {std::pair{small_padding, "FewBytes"}, {large_padding, "SixMiB"}})
                cases.push_back({std::string(peer == Peer::Server ? "Server" : "Supervisor") + framing_name + size_name,
                                 peer, framing, padding});
    return cases;
}

class ReplyFraming : public ApiRun, public testing::WithParamInterface<FramingCase> {
protected:
    // Runs the case's command against its peer, every reply framed as the
    // case says, with the address space limited to `limit` bytes.
    zelk_test::ProcessResult run_case(std::uint64_t limit) {
        const FramingCase& c = GetParam();
        auto socket = next_socket();
        zelk_test::Invocation inv;
        std::optional<zelk_test::FakeServer> server;
        std::optional<zelk_test::FakeSupervisor> supervisor;
        if (c.peer == Peer::Server) {
            server.emplace(socket);
            server->push(framed(zelk_api_run::result(R"({"status":"ok"})"), c));
            inv = zelk_api_run::invocation_on(socket, {"health"});
        } else {
            supervisor.emplace(socket);
            supervisor->shape_replies([c](Reply r) { return framed(std::move(r), c); });
            inv.program = ZELK_BREVAN_BIN;
            inv.args = {"--start"};
            inv.env = {{"ZELK_PROC_SOCKET", socket.string()},
                       {"ZELK_SOCKET_DIR", "/nonexistent-zelk-test/sockets"},
                       {"HOME", "/nonexistent-zelk-test/home"}};
        }
        inv.address_space_limit = limit;
        zelk_test::ProcessResult r = zelk_test::run_process(inv);
        EXPECT_FALSE(r.timed_out);
        return r;
    }
};

// The limit is eight times what each reply actually holds, and 32 MiB for
// the program itself: a body's memory must follow its bytes, not the length
// a peer declares, nor the most a body without a length may hold.
TEST_P(ReplyFraming, EndsAsUsualWithinEightTimesTheBytesSent) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves terabytes of address space up front, so no run can start "
                    "under an address-space limit";
#endif
    const FramingCase& c = GetParam();
    const std::uint64_t sent = c.padding + 100;  // the JSON of a reply is under 100 bytes
    const Ending want = expected_ending(c);
    zelk_test::ProcessResult r = run_case(8 * sent + (32u << 20));
    EXPECT_EQ(r.status, want.status) << r.err;
    EXPECT_EQ(r.out, want.out);
    EXPECT_EQ(r.err, want.err);
}

INSTANTIATE_TEST_SUITE_P(Framings, ReplyFraming, testing::ValuesIn(framing_cases()),
                         [](const testing::TestParamInfo<FramingCase>& info) { return info.param.name; });

}  // namespace
