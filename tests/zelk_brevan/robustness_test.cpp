// The built program against servers that misbehave on purpose: never
// answering, trickling, breaking off, sending garbage or far too much. Every
// run must end in bounded time and memory with one clear error, never with a
// crash or a hang.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "api_run.hpp"
#include "quick_bounds.hpp"

namespace {

using namespace std::chrono_literals;
using zelk_api_run::ApiRun;
using zelk_api_run::result;
using zelk_test::Reply;
using zelk_test::show;

using zelk_brevan_test::quick_max_body;

using Clock = std::chrono::steady_clock;

// Sanitizer builds run the program many times slower. Only the bounds on
// the program's own work scale with it, never the 30 s deadline.
#if defined(__SANITIZE_ADDRESS__)
constexpr int slowdown = 8;
constexpr bool sanitized = true;
#else
constexpr int slowdown = 1;
constexpr bool sanitized = false;
#endif

// Far past any cap on a reply body.
constexpr std::uint64_t one_gib = std::uint64_t{1} << 30;

// The product's program, and its build with small bounds (quick_bounds.hpp)
// for the cases that must reach a bound before the 30 s deadline on any
// machine.
const std::filesystem::path program = ZELK_BREVAN_BIN;
const std::filesystem::path quick_program = ZELK_BREVAN_QUICK_BIN;

// What the program's stderr holds when the connection fails while the reply
// head is read: the failed connection's own line, then the error of the run.
std::string request_failed(const std::string& text) {
    return "OpenRPC transport: connection error: " + text + "\nError: Transport error: Request failed: " + text + "\n";
}

// The same when the reply body breaks off.
const std::string body_failed =
    "OpenRPC transport: connection error: error reading a body from connection\n"
    "Error: Transport error: Failed to read response body: error reading a body from connection\n";

struct TimedRun {
    zelk_test::ProcessResult r;
    Clock::duration elapsed;
};

// Times a run; the child is killed at the invocation's timeout.
TimedRun run_timed(const zelk_test::Invocation& inv) {
    auto started = Clock::now();
    zelk_test::ProcessResult r = zelk_test::run_process(inv);
    TimedRun out{std::move(r), Clock::now() - started};
    EXPECT_FALSE(out.r.timed_out) << show(inv.args);
    return out;
}

// Runs `<program> --socket <socket> <args>` with an environment that leads
// nowhere else, and times it; the child is killed after `limit`.
TimedRun run_timed(const std::filesystem::path& socket, const std::vector<std::string>& args,
                   std::chrono::seconds limit = 20s, const std::filesystem::path& which = program) {
    zelk_test::Invocation inv = zelk_api_run::invocation_on(socket, args, limit);
    inv.program = which;
    return run_timed(inv);
}

// Serves `reply` once on a fresh server at `socket` and times the program
// against it, as run_timed does.
TimedRun serve_once(const std::filesystem::path& socket, const Reply& reply, const std::vector<std::string>& args,
                    std::chrono::seconds limit, const std::filesystem::path& which = program) {
    zelk_test::FakeServer server(socket);
    server.push(reply);
    return run_timed(socket, args, limit, which);
}

// `bytes` as the whole reply, then the server closes.
Reply raw(std::string bytes) {
    Reply r;
    r.action = Reply::Action::Raw;
    r.body = std::move(bytes);
    return r;
}

// A successful reply whose result is a JSON string of `size` bytes of 'x',
// made while it is sent.
Reply huge_string_result(std::uint64_t size, Reply::Framing framing = Reply::Framing::ContentLength) {
    Reply r = Reply::json(R"({"jsonrpc":"2.0","id":1,"result":")");
    r.framing = framing;
    r.filler_bytes = size;
    r.body_tail = "\"}";
    return r;
}

// A reply head whose header lines never end: `bytes` of them, sent raw.
Reply endless_head(std::string filler, std::uint64_t bytes) {
    Reply r = raw("HTTP/1.1 200 OK\r\n");
    r.filler = std::move(filler);
    r.filler_bytes = bytes;
    return r;
}

// `head` raw, then `pattern` over and over for as long as the client reads.
Reply flood(std::string head, std::string pattern) {
    Reply r = raw(std::move(head));
    r.filler = std::move(pattern);
    r.filler_bytes = Reply::endless;
    return r;
}

// Text with 1 MiB of header lines, then a complete reply.
Reply huge_head_block() {
    Reply r = raw("HTTP/1.1 200 OK\r\n");
    r.filler = "x-pad: 0123456789abcdef\r\n";
    r.filler_bytes = r.filler.size() * 40000;
    r.body_tail = "content-length: 2\r\n\r\n{}";
    return r;
}

// ----------------------------------------------------------------------------
// The 30 s bound on one exchange. These take the full 30 s each; ctest runs
// them as separate tests, in parallel with the rest (labelled "slow").

struct SlowCase {
    const char* name;
    Reply reply;
};

class RobustSlow : public ApiRun, public testing::WithParamInterface<SlowCase> {};

TEST_P(RobustSlow, EndsAtTheThirtySecondBound) {
    const auto socket = next_socket();
    TimedRun run = serve_once(socket, GetParam().reply, {"health"}, 60s);
    EXPECT_EQ(run.r.out, "");
    EXPECT_EQ(run.r.err, "Error: Timeout: Request to " + socket.string() + " timed out after 30 s\n");
    EXPECT_EQ(run.r.status, 1);
    // The deadline is set before connecting, and the run takes longer than
    // its one exchange, so it cannot end early.
    EXPECT_GE(run.elapsed, 30s);
    EXPECT_LT(run.elapsed, 40s);
}

Reply trickle() {
    Reply r = result(R"({"status":"ok"})");
    // About 110 bytes in all: each byte comes well within any per-read
    // timeout, but the whole reply takes far longer than the bound.
    r.piece_size = 1;
    r.piece_pause = 1s;
    return r;
}

Reply never_answers() {
    Reply r;
    r.action = Reply::Action::Hang;
    return r;
}

INSTANTIATE_TEST_SUITE_P(Servers, RobustSlow,
                         testing::Values(SlowCase{"NeverAnswers", never_answers()},
                                         SlowCase{"TricklesOneByteASecond", trickle()},
                                         // Every read completes at once, so no
                                         // timer's turn ever comes.
                                         SlowCase{"FloodsInterimReplies", flood("", "HTTP/1.1 100 Continue\r\n\r\n")}),
                         [](const testing::TestParamInfo<SlowCase>& info) { return info.param.name; });

// ----------------------------------------------------------------------------
// Replies that break the protocol: one error line each, fast.

class Robust : public ApiRun {};

TEST_F(Robust, BrokenRepliesEndWithOneErrorQuickly) {
    struct Case {
        const char* what;
        Reply reply;
        std::string err;
    };
    const std::string ok_json = R"({"jsonrpc":"2.0","id":1,"result":{"status":"ok"}})";
    const std::string length = "content-length: " + std::to_string(ok_json.size()) + "\r\n\r\n";
    const std::vector<Case> cases{
        // --- the body breaks off
        {"closed after 10 of 1000 declared bytes", raw("HTTP/1.1 200 OK\r\ncontent-length: 1000\r\n\r\n{\"jsonrpc\""),
         body_failed},
        {"closed in the middle of a chunk",
         raw("HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n40\r\n{\"jsonrpc\""), body_failed},
        {"closed after a whole chunk, before the last one",
         raw("HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n2\r\n{}\r\n"), body_failed},
        // Without a length the close is the end: the cut shows in the JSON.
        {"closed early in a close-delimited body", raw("HTTP/1.1 200 OK\r\n\r\n{\"jsonrpc\":\"2.0\",\"id\":1,\"res"),
         "Error: Deserialization error: Failed to parse response: EOF while parsing a string at line 1 column 28\n"},

        // --- malformed status lines
        {"status code not a number", raw("HTTP/1.1 abc OK\r\n" + length + ok_json),
         request_failed("invalid HTTP status-code parsed")},
        {"status code of four digits", raw("HTTP/1.1 2000 OK\r\n" + length + ok_json),
         request_failed("invalid HTTP status-code parsed")},
        {"status code below 100", raw("HTTP/1.1 099 X\r\n" + length + ok_json),
         request_failed("invalid HTTP status-code parsed")},
        {"status code 000", raw("HTTP/1.1 000 X\r\n" + length + ok_json),
         request_failed("invalid HTTP status-code parsed")},
        {"an HTTP version that is not 1.x", raw("HTTP/9.9 200 OK\r\n" + length + ok_json),
         request_failed("invalid HTTP version parsed")},
        {"no version at all", raw("200 OK\r\n" + length + ok_json), request_failed("invalid HTTP version parsed")},
        {"binary garbage", raw(std::string("\x00\xff\xfe\x80garbage\r\n\r\n", 14)),
         request_failed("invalid HTTP version parsed")},
        {"an empty line, then the close", raw("\r\n"), request_failed("connection closed before message completed")},
        {"nothing at all", raw(""), request_failed("connection closed before message completed")},

        // --- heads without an end, or far too large
        {"headers, then the close", raw("HTTP/1.1 200 OK\r\ncontent-length: 5\r\n"),
         request_failed("connection closed before message completed")},
        {"1 GiB of header lines", endless_head("x-pad: 0123456789abcdef\r\n", one_gib),
         request_failed("message head is too large")},
        {"one header line of 1 GiB", endless_head("x", one_gib), request_failed("message head is too large")},
        {"1 MiB of headers before a complete reply", huge_head_block(), request_failed("message head is too large")},
    };
    for (const Case& c : cases) {
        TimedRun run = serve_once(next_socket(), c.reply, {"health"}, 20s * slowdown);
        EXPECT_EQ(run.r.out, "") << c.what;
        EXPECT_EQ(run.r.err, c.err) << c.what;
        EXPECT_EQ(run.r.status, 1) << c.what;
        EXPECT_LT(run.elapsed, 10s * slowdown) << c.what;
    }
}

// ----------------------------------------------------------------------------
// A chunk's size line, extension or trailer without end: the client holds
// such metadata whole before it can use it, so only a bound on the bytes
// it holds ends these, long before the 30 s deadline.

// The peak resident size allowed: the program's own, far below the
// gigabytes that 30 s of such a flood would fill. Under the address
// sanitizer a run that only fails to connect already peaks near 100 MB (its
// shadow and allocator), so there the bound only shows that nothing grew.
#if defined(__SANITIZE_ADDRESS__)
constexpr long metadata_peak_rss_kib = 192 * 1024;
#else
constexpr long metadata_peak_rss_kib = 32 * 1024;
#endif

TEST_F(Robust, EndlessChunkMetadataIsCutOffInBoundedMemory) {
    // See RobustHugeBody: the figure includes this process's own peak.
    rusage self{};
    ::getrusage(RUSAGE_SELF, &self);
    if (self.ru_maxrss >= metadata_peak_rss_kib)
        GTEST_SKIP() << "this process already peaked at " << self.ru_maxrss << " KiB; run this test on its own";
    const std::string chunked = "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n";
    struct Case {
        const char* what;
        Reply reply;
    };
    const std::vector<Case> cases{
        {"a chunk extension without end", flood(chunked + "1;e=", "a")},
        {"a chunk size of zeros without end", flood(chunked, "0")},
        {"trailer lines without end", flood(chunked + "0\r\n", "x-t: y\r\n")},
    };
    for (const Case& c : cases) {
        TimedRun run = serve_once(next_socket(), c.reply, {"health"}, 20s * slowdown);
        EXPECT_EQ(run.r.out, "") << c.what;
        EXPECT_EQ(run.r.err,
                  "OpenRPC transport: connection error: chunk metadata is too large\n"
                  "Error: Transport error: Failed to read response body: chunk metadata is too large\n")
            << c.what;
        EXPECT_EQ(run.r.status, 1) << c.what;
        EXPECT_LT(run.r.peak_rss_kib, metadata_peak_rss_kib) << c.what;
        EXPECT_LT(run.elapsed, 10s * slowdown) << c.what;
        RecordProperty(std::string("elapsed_ms ") + c.what,
                       std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(run.elapsed).count()));
        RecordProperty(std::string("peak_rss_kib ") + c.what, std::to_string(run.r.peak_rss_kib));
    }
}

// ----------------------------------------------------------------------------
// A 1 GiB body, streamed by the server in every framing: the cap ends the run
// before the program holds much more than the capped body. The build with a
// cap of a few MiB runs these, so that the cap comes long before the 30 s
// deadline however slow the machine; the product's own cap is the
// transport's default, pinned by its unit tests.

struct HugeBodyCase {
    const char* name;
    Reply::Framing framing;
};

class RobustHugeBody : public ApiRun, public testing::WithParamInterface<HugeBodyCase> {};

// The peak resident size allowed: the capped body, with as much again for
// the buffer it is read through, and the program's own base - a few MiB, but
// over 100 MiB under the address sanitizer, whose runtime and allocator
// start big - far below the 1 GiB sent.
constexpr long cap_kib = static_cast<long>(quick_max_body / 1024);
constexpr long max_peak_rss_kib = 2 * cap_kib + (sanitized ? 128 : 8) * 1024;

TEST_P(RobustHugeBody, IsCutOffAtTheCapInBoundedMemory) {
    // The child's figure includes this process's own peak (the spawn shares
    // its memory until the exec), so it only bounds the child's when this
    // process has stayed below the bound itself, as it does when ctest runs
    // this test on its own.
    rusage self{};
    ::getrusage(RUSAGE_SELF, &self);
    if (self.ru_maxrss >= max_peak_rss_kib)
        GTEST_SKIP() << "this process already peaked at " << self.ru_maxrss << " KiB; run this test on its own";
    auto socket = next_socket();
    zelk_test::FakeServer server(socket);
    // The first 64,000 bytes come with the head, so a body that grows by
    // doubling from its first read reaches just under the cap before its last
    // growth: the case where a copy of the old and the new body would both
    // be resident.
    Reply reply = huge_string_result(one_gib, GetParam().framing);
    reply.body += std::string(64'000, 'x');
    server.push(reply);
    TimedRun run = run_timed(socket, {"discover"}, 60s, quick_program);
    EXPECT_EQ(run.r.out, "");
    EXPECT_EQ(run.r.err, "Error: Transport error: Failed to read response body: reply body is larger than " +
                             std::to_string(quick_max_body) + " bytes\n");
    EXPECT_EQ(run.r.status, 1);
    EXPECT_LT(run.r.peak_rss_kib, max_peak_rss_kib);
    RecordProperty("peak_rss_kib", std::to_string(run.r.peak_rss_kib));
}

INSTANTIATE_TEST_SUITE_P(Framings, RobustHugeBody,
                         testing::Values(HugeBodyCase{"ContentLength", Reply::Framing::ContentLength},
                                         HugeBodyCase{"Chunked", Reply::Framing::Chunked},
                                         HugeBodyCase{"CloseDelimited", Reply::Framing::Close}),
                         [](const testing::TestParamInfo<HugeBodyCase>& info) { return info.param.name; });

// ----------------------------------------------------------------------------
// A reply within the cap that needs more memory than the program may have:
// the failed allocation ends the run with one error line, never an abort.

class RobustOutOfMemory : public ApiRun, public testing::WithParamInterface<HugeBodyCase> {};

TEST_P(RobustOutOfMemory, EndsWithOneErrorLine) {
    if (sanitized)
        GTEST_SKIP() << "the address sanitizer reserves terabytes of address space up front, so no run can start "
                        "under an address-space limit";
    auto socket = next_socket();
    zelk_test::FakeServer server(socket);
    // Below the product's 256 MiB cap, far above the memory allowed.
    server.push(huge_string_result(200'000'000, GetParam().framing));
    zelk_test::Invocation inv = zelk_api_run::invocation_on(socket, {"discover"}, 60s);
    inv.address_space_limit = std::uint64_t{64} << 20;
    TimedRun run = run_timed(inv);
    EXPECT_EQ(run.r.out, "");
    EXPECT_EQ(run.r.err, "Error: Out of memory\n");
    EXPECT_EQ(run.r.status, 1);
}

INSTANTIATE_TEST_SUITE_P(Framings, RobustOutOfMemory,
                         testing::Values(HugeBodyCase{"ContentLength", Reply::Framing::ContentLength},
                                         HugeBodyCase{"Chunked", Reply::Framing::Chunked},
                                         HugeBodyCase{"CloseDelimited", Reply::Framing::Close}),
                         [](const testing::TestParamInfo<HugeBodyCase>& info) { return info.param.name; });

// ----------------------------------------------------------------------------
// Replies that are valid HTTP but hostile JSON.

TEST_F(Robust, DeeplyNestedRepliesAreRefusedAtTheDepthLimit) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string body;
        std::string err;
    };
    const std::string million_open(1'000'000, '[');
    const std::string million_close(1'000'000, ']');
    std::string million_objects;
    for (int i = 0; i < 1'000'000; ++i) million_objects += R"({"a":)";
    const std::string envelope = R"({"jsonrpc":"2.0","id":1,"result":)";
    const std::string too_deep = "Error: Deserialization error: Failed to parse response: recursion limit exceeded";
    const std::vector<Case> cases{
        {"a million '[' that never close",
         {"discover"},
         envelope + million_open + "}",
         too_deep + " at line 1 column 160\n"},
        {"a million balanced brackets, for a record",
         {"health"},
         envelope + million_open + million_close + "}",
         too_deep + " at line 1 column 160\n"},
        {"a million nested objects in the error's data",
         {"discover"},
         R"({"jsonrpc":"2.0","id":1,"error":{"code":1,"message":"m","data":)" + million_objects + "}",
         too_deep + " at line 1 column 689\n"},
        // The envelope's array form wants a string first, so this is refused
        // before any depth builds up.
        {"a million '[' as the whole reply",
         {"discover"},
         million_open,
         "Error: Deserialization error: Failed to parse response: invalid type: sequence, expected a string at line 1 "
         "column 1\n"},
    };
    for (const Case& c : cases) {
        TimedRun run = serve_once(next_socket(), Reply::json(c.body), c.args, 20s * slowdown);
        EXPECT_EQ(run.r.out, "") << c.what;
        EXPECT_EQ(run.r.err, c.err) << c.what;
        EXPECT_EQ(run.r.status, 1) << c.what;
        EXPECT_LT(run.elapsed, 10s * slowdown) << c.what;
    }
}

// Whether `text` is `before`, then `size` bytes of 'x', then `after`; checked
// by hand, so that a failure does not print 100 MB.
::testing::AssertionResult is_padded(const std::string& text, const std::string& before, std::uint64_t size,
                                     const std::string& after) {
    if (text.size() != before.size() + size + after.size())
        return ::testing::AssertionFailure() << "size " << text.size() << ", begins " << text.substr(0, 300);
    if (text.compare(0, before.size(), before) != 0 ||
        text.compare(text.size() - after.size(), after.size(), after) != 0)
        return ::testing::AssertionFailure() << "begins " << text.substr(0, 300) << "\nends "
                                             << text.substr(text.size() - std::min<std::size_t>(text.size(), 300));
    if (text.find_first_not_of('x', before.size()) != text.size() - after.size())
        return ::testing::AssertionFailure() << "the middle is not all 'x'";
    return ::testing::AssertionSuccess();
}

// A closed standard output must not lend its number to a socket of the run:
// the result would be written into that socket and the run would end in
// success with the output lost.
TEST_F(Robust, ClosedStandardOutputIsAFailedWrite) {
    const std::filesystem::path socket = next_socket();
    zelk_test::FakeServer server(socket);
    server.set_handler(
        [](const zelk_test::Request&) { return Reply::json(R"({"jsonrpc":"2.0","id":1,"result":{"status":"ok"}})"); });
    zelk_test::Invocation inv = zelk_api_run::invocation_on(socket, {"health"});
    inv.stdout_to = zelk_test::Stdout::Closed;
    zelk_test::ProcessResult r = zelk_test::run_process(inv);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: Failed to write to standard output: Bad file descriptor (os error 9)\n");
    // The request still went out on its own connection, after the probe.
    EXPECT_EQ(server.requests().size(), 1u);
}

// A string just within the cap, several times the 1 MiB that goes out in one
// write: printed whole, or quoted whole in the error of a result of the wrong
// type. The build with a small cap runs these, so that the reply is small
// enough to be read long before the 30 s deadline on any machine.
TEST_F(Robust, AStringJustWithinTheCapIsHandledWhole) {
    // Room for the envelope and the record around the string.
    constexpr std::uint64_t size = quick_max_body - 1024;
    struct Case {
        const char* what;
        std::vector<std::string> args;
        Reply reply;
        int status;
        // stdout, or when empty stderr, is `before`, the string's bytes and `after`.
        std::string before, after;
    };
    Reply record = Reply::json(R"({"jsonrpc":"2.0","id":1,"result":{"name":")");
    record.filler_bytes = size;
    record.body_tail = "\"}}";
    const std::vector<Case> cases{
        {"as the whole result", {"discover"}, huge_string_result(size), 0, "\"", "\"\n"},
        {"as a field of a record", {"workspace", "get", "--id", "1"}, record, 0, "{\n  \"name\": \"", "\"\n}\n"},
        {"where a record belongs",
         {"health"},
         huge_string_result(size),
         1,
         "Error: Deserialization error: Failed to deserialize result: invalid type: string \"",
         "\", expected struct RpcHealthOutput\n"},
    };
    for (const Case& c : cases) {
        TimedRun run = serve_once(next_socket(), c.reply, c.args, 60s, quick_program);
        EXPECT_EQ(run.r.status, c.status) << c.what << "\n" << run.r.err.substr(0, 300);
        if (c.status == 0) {
            EXPECT_TRUE(is_padded(run.r.out, c.before, size, c.after)) << c.what;
            EXPECT_EQ(run.r.err, "") << c.what;
        } else {
            EXPECT_EQ(run.r.out, "") << c.what;
            EXPECT_TRUE(is_padded(run.r.err, c.before, size, c.after)) << c.what;
        }
    }
}

}  // namespace
