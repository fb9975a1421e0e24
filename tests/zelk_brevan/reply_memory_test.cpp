// The built program against replies whose shape costs memory when a reply
// is read into records or a tree: many tiny elements, deep nesting, one
// object with a repeated key, a large error data. Each reply is a few
// megabytes, well within the body cap, and the program must stay within a
// small multiple of it, succeeding or failing exactly as a small reply of
// the same shape does.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api_run.hpp"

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
    zelk_test::ProcessResult run_on_shape(std::optional<std::uint64_t> address_space_limit) {
        const Shape& s = GetParam();
        auto socket = next_socket();
        zelk_test::FakeServer server(socket);
        Reply reply = Reply::json(s.head);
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
// would ask for hundreds of bytes per two-byte element, and abort), and the
// run ends exactly as without the limit.
TEST_P(ReplyMemory, EndsAsUsualUnderAnAddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves terabytes of address space up front, so no run can start "
                    "under an address-space limit";
#endif
    run_on_shape(8 * body_bytes + (32u << 20));
}

INSTANTIATE_TEST_SUITE_P(Shapes, ReplyMemory, testing::ValuesIn(shapes),
                         [](const testing::TestParamInfo<Shape>& info) { return info.param.name; });

}  // namespace
