// Runs a program as a child process and captures what it writes and how it
// ends, for end-to-end tests of the built executables.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zelk_test {

// A change to the child's environment: set `name` to `value`, or remove it
// when `value` is absent. Values may hold any bytes but NUL.
struct EnvChange {
    std::string name;
    std::optional<std::string> value;
};

// Where the child's standard output goes.
enum class Stdout {
    Captured,    // a pipe read into `ProcessResult::out`
    Closed,      // closed at start (`>&-`)
    Full,        // /dev/full: every write fails with ENOSPC
    BrokenPipe,  // a pipe whose reader has already gone: every write fails with EPIPE
};

struct Invocation {
    std::filesystem::path program;
    std::vector<std::string> args;                                // after argv[0]; any bytes but NUL
    std::vector<EnvChange> env;                                   // applied, in order, to this process's environment
    std::optional<std::string> argv0;                             // argv[0]; the program path when absent
    std::chrono::milliseconds timeout{std::chrono::seconds(30)};  // then the child is killed
    Stdout stdout_to = Stdout::Captured;
    // The child's address-space limit (RLIMIT_AS), in bytes, so that its
    // allocations fail beyond it; none when absent.
    std::optional<std::uint64_t> address_space_limit;
};

struct ProcessResult {
    std::string out;  // everything written to standard output
    std::string err;  // everything written to standard error
    // The exit status; 128 + the signal number when a signal ended it, as a
    // shell reports it.
    int status = -1;
    bool timed_out = false;
    // The child's peak resident set size (ru_maxrss), in KiB. The spawn
    // shares this process's memory until the exec, so the figure may include
    // this process's own resident size at that moment: an upper bound.
    long peak_rss_kib = 0;
};

// Standard input is /dev/null. Throws std::system_error when the child
// cannot be started. SIGPIPE is at its default in the child, whatever this
// process does with it.
ProcessResult run_process(const Invocation& inv);

// Starts the child of `inv` (its program, arguments, argv[0], environment
// and address-space limit) with standard output on `out_fd` and standard
// error on `err_fd`, and returns at once: for a test that plays the reader
// of the child's output itself. `inv.stdout_to` and `inv.timeout` are not
// used; wait with `wait_process`.
pid_t spawn_process(const Invocation& inv, int out_fd, int err_fd);

// The exit status of a spawned child, 128 + the signal number when a signal
// ended it; a child still running after `timeout` is killed, and then the
// result is empty.
std::optional<int> wait_process(pid_t pid, std::chrono::milliseconds timeout);

// A run of the program as failure messages show it, each argument in
// brackets so that empty ones and ones with spaces stand out:
// "zelk_brevan [--socket] [/tmp/s]".
inline std::string show(const std::vector<std::string>& args) {
    std::string out = "zelk_brevan";
    for (const std::string& a : args) out += " [" + a + "]";
    return out;
}

}  // namespace zelk_test
