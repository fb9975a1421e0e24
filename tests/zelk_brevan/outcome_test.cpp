// How a run ends, in process: the outcome's status, stream and exact text,
// the making visible of peer text, the judging of a failed write, and the
// product's bounds.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "zelk_brevan/program.hpp"

namespace {

using zelk_brevan::output::Outcome;
using Stream = Outcome::Stream;

TEST(Visible, OnlyCharactersATerminalActsOnAreEscaped) {
    struct Case {
        const char* guards;
        std::string text;
        std::string shown;
    };
    const std::vector<Case> cases{
        {"plain text passes", "plain text", "plain text"},
        {"line feed and tab pass", "a\nb\tc", "a\nb\tc"},
        {"ESC, BEL and CR", "\x1b]0;t\x07\r", "\\u{1b}]0;t\\u{7}\\u{d}"},
        {"NUL and the other ends of C0", std::string("\0\x01\x1f", 3), "\\u{0}\\u{1}\\u{1f}"},
        {"DEL", "\x7f", "\\u{7f}"},
        {"C1 from U+0080 to U+009F", "\xc2\x80\xc2\x85\xc2\x9b\xc2\x9f", "\\u{80}\\u{85}\\u{9b}\\u{9f}"},
        {"the first character past C1", "\xc2\xa0", "\xc2\xa0"},
        {"non-ASCII letters and separators pass", "caf\xc3\xa9 \xe2\x80\xa8 \xf0\x9f\x99\x82",
         "caf\xc3\xa9 \xe2\x80\xa8 \xf0\x9f\x99\x82"},
        {"a backslash is not doubled", "\\u{1b}", "\\u{1b}"},
        // A lone continuation byte is no character; it goes on as it is.
        {"ill-formed bytes pass", "a\x9b\xff", "a\x9b\xff"},
        {"the empty text", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(zelk_brevan::output::visible(c.text), c.shown) << c.guards;
}

TEST(Outcome, EachEndHasItsStatusStreamAndText) {
    // The ESC [2J inside shows which outcomes escape peer text.
    const zelk::Error peer("RPC error 1: a\x1b[2Jb");
    struct Case {
        const char* guards;
        Outcome outcome;
        Outcome expected;
    };
    // error() and of() prefix "Error: ", while failed() uses the caller's prefix; all three escape
    // the peer text. A runtime failure ends with status 70, and the parser's texts keep their own
    // stream and status.
    const std::vector<Case> cases{
        {"success says nothing", Outcome::success(), {0, Stream::Stdout, ""}},
        {"a failed run is one Error line",
         Outcome::error(peer),
         {1, Stream::Stderr, "Error: RPC error 1: a\\u{1b}[2Jb\n"}},
        {"a result turns into its outcome",
         Outcome::of(std::unexpected(peer)),
         {1, Stream::Stderr, "Error: RPC error 1: a\\u{1b}[2Jb\n"}},
        {"a good result is a success", Outcome::of(zelk::Result<void>{}), {0, Stream::Stdout, ""}},
        {"a flow's failure has its own prefix",
         Outcome::failed("Failed to stop services: ", peer),
         {1, Stream::Stderr, "Failed to stop services: RPC error 1: a\\u{1b}[2Jb\n"}},
        {"the program's own line", Outcome::own_line("No command given."), {1, Stream::Stderr, "No command given.\n"}},
        {"an allocation failure", Outcome::out_of_memory(), {1, Stream::Stderr, "Error: Out of memory\n"}},
        {"a runtime that cannot be built",
         Outcome::runtime_failure("Too many open files"),
         {70, Stream::Stderr, "fatal: Failed building the Runtime: Too many open files\n"}},
        // The parser's texts quote the user's own arguments: byte for byte.
        {"help",
         Outcome::stopped({zelk_brevan::cmdline::Stop::Stream::Stdout, 0, "help\x1b\n"}),
         {0, Stream::Stdout, "help\x1b\n"}},
        {"a usage error",
         Outcome::stopped({zelk_brevan::cmdline::Stop::Stream::Stderr, 2, "error: '\x1b'\n"}),
         {2, Stream::Stderr, "error: '\x1b'\n"}},
    };
    // Relies on Outcome comparing equal when status, stream and text all match.
    for (const Case& c : cases) EXPECT_EQ(c.outcome, c.expected) << c.guards;
}

TEST(Printed, OnlyAReaderThatWentAwayIsNoFailure) {
    struct Case {
        const char* guards;
        std::error_code ec;
        std::string failure;  // empty: no failure
    };
    // Only success and a broken pipe count as no failure. Every other error code becomes a message
    // with the system's text and error number.
    const std::vector<Case> cases{
        {"written", {}, ""},
        {"the reader went away", std::make_error_code(std::errc::broken_pipe), ""},
        {"a full disk", std::make_error_code(std::errc::no_space_on_device),
         "Failed to write to standard output: No space left on device (os error 28)"},
        {"a closed stream", std::make_error_code(std::errc::bad_file_descriptor),
         "Failed to write to standard output: Bad file descriptor (os error 9)"},
    };
    for (const Case& c : cases) {
        zelk::Result<void> r = zelk_brevan::output::printed(c.ec);
        // An empty expected text stands for success, since a successful result has no error to
        // read.
        EXPECT_EQ(r ? "" : r.error().message(), c.failure) << c.guards;
    }
}

TEST(PrintLine, WritesTheLineAndItsNewlineAtOnce) {
    ::testing::internal::CaptureStdout();
    zelk_brevan::output::print_line("zelk_brevan stopped");
    zelk_brevan::output::print_line("zelk_brevan stopped successfully");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "zelk_brevan stopped\nzelk_brevan stopped successfully\n");
    // After a successful print this reports true.
    EXPECT_TRUE(zelk_brevan::output::lines_printed());
}

// The runs that end before any I/O, through the program's own path.
TEST(RunProgram, EndsWithoutIoComeBackAsOutcomes) {
    struct Case {
        std::vector<std::string_view> args;
        int status;
        Stream stream;
        std::string text_start;
    };
    // "--auth-mode dev" alone gives no command. "workspace" without a subcommand prints its help
    // to standard error with status 2. An --id one past the signed 64-bit maximum is refused by
    // the parser, which quotes the allowed range.
    const std::vector<Case> cases{
        {{"zelk_brevan"}, 1, Stream::Stderr, "No command given. Use --start, --stop, or a subcommand. Try --help.\n"},
        {{"zelk_brevan", "--auth-mode", "dev"},
         1,
         Stream::Stderr,
         "No command given. Use --start, --stop, or a subcommand. Try --help.\n"},
        {{"zelk_brevan", "--help"}, 0, Stream::Stdout, "CLI for the Zelk Brevan service\n"},
        {{"zelk_brevan", "workspace"}, 2, Stream::Stderr, "Workspace operations\n"},
        {{"zelk_brevan", "workspace", "get", "--id", "9223372036854775808"},
         2,
         Stream::Stderr,
         "error: invalid value '9223372036854775808' for '--id <ID>': 9223372036854775808 is not in "
         "0..=9223372036854775807\n"},
    };
    for (const Case& c : cases) {
        // Default settings; none of these cases reaches the supervisor or the network.
        Outcome o = zelk_brevan::run_program(c.args, zelk_brevan::Settings{});
        EXPECT_EQ(o.status, c.status) << c.args.size();
        EXPECT_EQ(o.stream, c.stream) << c.args.size();
        // Only the start is compared, because help texts go on past the first line.
        EXPECT_TRUE(o.text.starts_with(c.text_start)) << o.text;
    }
}

// The product runs with these; only the program's test build changes them.
TEST(Settings, DefaultsAreTheProducts) {
    using namespace std::chrono_literals;
    // The start and stop limits are the 30s and 15s named in the timeout messages. The test build
    // shortens limit_second (20 ms there) while keeping these counts.
    const zelk_brevan::Settings s;
    EXPECT_EQ(s.flows.start_limit_secs, 30u);
    EXPECT_EQ(s.flows.stop_limit_secs, 15u);
    EXPECT_EQ(s.flows.poll_interval, 500ms);
    EXPECT_EQ(s.flows.limit_second, 1s);
    EXPECT_EQ(s.limits.total, 30s);
    // 256 << 20 = 268,435,456 bytes, which is 256 MiB.
    EXPECT_EQ(s.limits.max_body, std::size_t{256} << 20);
}

}  // namespace
