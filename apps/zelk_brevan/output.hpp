// Standard output and standard error, as the program uses them. Everything
// the program writes to either stream goes through here: what must show as
// it happens (a result, the lifecycle's progress lines, warnings) while the
// run goes on, and the run's last word (`Outcome`), which the entry point
// writes once, after the runtime is gone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "zelk/error.hpp"
#include "zelk_brevan/cmdline.hpp"

namespace zelk_brevan::output {

// Text from a peer (a server's error message, a reply body, a supervisor's
// state) as it may reach a terminal: every control character but line feed
// and tab - C0, DEL and C1 - written as "\u{<hex>}", so that no peer can set
// the window title, clear the screen or redraw a line; every other byte as
// it is. Error and warning lines pass every message through it.
std::string visible(std::string_view text);

// How a run ends: its exit status and the final text, with its stream.
struct Outcome {
    enum class Stream : std::uint8_t { Stdout, Stderr };

    int status = 0;
    Stream stream = Stream::Stdout;
    std::string text;  // written whole; empty for a plain success

    // Status 0, nothing more to say.
    static Outcome success();
    // The parser's help (standard output, 0) or usage error (standard
    // error, 2), byte for byte.
    static Outcome stopped(const cmdline::Stop& stop);
    // "Error: <message>", status 1: the report of a failed run.
    static Outcome error(const zelk::Error& error);
    // Success, or the report of `result`'s error.
    static Outcome of(const zelk::Result<void>& result);
    // "<prefix><message>", status 1: a flow's own failure line, such as
    // "Failed to start services: ...".
    static Outcome failed(std::string_view prefix, const zelk::Error& error);
    // One line of the program's own, status 1.
    static Outcome own_line(std::string_view line);
    // "Error: Out of memory", status 1: an allocation failed somewhere.
    static Outcome out_of_memory();
    // The runtime could not be built: nothing else ran.
    static Outcome runtime_failure(std::string_view cause);

    bool operator==(const Outcome&) const = default;
};

// Exit status of a run that could not even build its runtime; 0 and 1 are
// the program's own outcomes, 2 the parser's.
inline constexpr int runtime_failure_status = 70;

// Writes the outcome's text to its stream and gives its status. A text that
// cannot be written changes nothing: the status stands.
int deliver(const Outcome& outcome);

// Readies the process's standard streams for the run: a closed one is held
// so that no socket takes its number, and a reader that goes away shows up
// as EPIPE from a write instead of a signal that kills the process.
void prepare_standard_streams();

// Writes all of `text` to standard output, retrying short writes, so that a
// text of any size goes out whole or not at all. Gives the system's error of
// the first write that fails (EPIPE when the reader has gone away).
std::error_code write_stdout(std::string_view text);

// Whether the run's output reached standard output: a reader that went away
// (`zelk_brevan ... | head -c1`) wanted no more, which is no failure; any
// other failed write means the output was lost, which must not pass for
// success ("Failed to write to standard output: <os text> (os error N)").
zelk::Result<void> printed(std::error_code ec);

// A lifecycle line ("zelk_brevan started successfully") and its newline on
// standard output, at once. A flow goes on when a line is lost - what it
// does at the supervisor matters more - so the first failure is kept for
// `lines_printed` and later lines are dropped.
void print_line(std::string_view line);
zelk::Result<void> lines_printed();

// "warning: <note>" on standard error, in one write. A warning that cannot
// be written does not stop the run.
void warn(std::string_view note);

}  // namespace zelk_brevan::output
