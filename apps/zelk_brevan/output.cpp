#include "zelk_brevan/output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "json/utf8.hpp"
#include "openrpc/os_error.hpp"

namespace zelk_brevan::output {
namespace {

constexpr std::string_view error_prefix = "Error: ";
constexpr std::string_view warning_prefix = "warning: ";
constexpr std::string_view out_of_memory_line = "Error: Out of memory\n";
constexpr std::string_view runtime_failure_prefix = "fatal: Failed building the Runtime: ";
constexpr std::string_view lost_output = "Failed to write to standard output: ";

// Characters a terminal acts on rather than shows. Line feed and tab are
// left alone: messages are lines, and a tab does nothing a space could not.
bool acts_on_terminal(char32_t c) {
    if (c == '\n' || c == '\t') return false;
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

// Writes all of `text` to `fd`; gives the error of the first write that fails.
std::error_code write_all(int fd, std::string_view text) {
    // Unbuffered on purpose: the text is already whole, and stdio would cut a
    // large one into buffer-sized writes.
    while (!text.empty()) {
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return std::error_code(errno, std::system_category());
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

std::string line_of(std::string_view prefix, std::string_view peer_text) {
    std::string line(prefix);
    line += visible(peer_text);
    line += '\n';
    return line;
}

// The first lifecycle line that could not be written. The run is one task on
// one thread, and standard output is the process's, so this is too.
std::error_code first_lost_line;

}  // namespace

std::string visible(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const json::utf8::Decoded d = json::utf8::decode(text, i);
        // An ill-formed sequence is no character a terminal acts on; its
        // bytes go on as they are.
        if (d.well_formed && acts_on_terminal(d.code_point)) {
            json::utf8::append_escape(out, d.code_point);
        } else {
            out.append(text.substr(i, d.length));
        }
        i += d.length;
    }
    return out;
}

Outcome Outcome::success() { return {}; }

Outcome Outcome::stopped(const cmdline::Stop& stop) {
    return {stop.status, stop.stream == cmdline::Stop::Stream::Stdout ? Stream::Stdout : Stream::Stderr, stop.text};
}

Outcome Outcome::error(const zelk::Error& error) { return failed(error_prefix, error); }

Outcome Outcome::of(const zelk::Result<void>& result) { return result ? success() : error(result.error()); }

Outcome Outcome::failed(std::string_view prefix, const zelk::Error& error) {
    return {1, Stream::Stderr, line_of(prefix, error.message())};
}

Outcome Outcome::own_line(std::string_view line) { return {1, Stream::Stderr, std::string(line) + "\n"}; }

Outcome Outcome::out_of_memory() { return {1, Stream::Stderr, std::string(out_of_memory_line)}; }

Outcome Outcome::runtime_failure(std::string_view cause) {
    return {runtime_failure_status, Stream::Stderr, line_of(runtime_failure_prefix, cause)};
}

int deliver(const Outcome& outcome) {
    // Nothing is left to tell about a text that cannot be written.
    static_cast<void>(
        write_all(outcome.stream == Outcome::Stream::Stdout ? STDOUT_FILENO : STDERR_FILENO, outcome.text));
    return outcome.status;
}

void prepare_standard_streams() {
    // A standard stream that is closed at start (`zelk_brevan health >&-`)
    // would hand its descriptor number to the first socket the run opens, and
    // the output would be written into that socket. Hold each such number
    // with /dev/null opened read-only: writes to it fail with EBADF, as they
    // would on the closed stream, and are reported as a failed write.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1) continue;
        int held = ::open("/dev/null", O_RDONLY);
        if (held != -1 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
    // A reader that closes its end early (`zelk_brevan workspace list | head
    // -c1`) shows up as EPIPE from the write, which the run handles.
    std::signal(SIGPIPE, SIG_IGN);
}

std::error_code write_stdout(std::string_view text) { return write_all(STDOUT_FILENO, text); }

zelk::Result<void> printed(std::error_code ec) {
    if (!ec || ec == std::errc::broken_pipe) return {};
    return std::unexpected(zelk::Error(std::string(lost_output) + openrpc::os_error_text(ec)));
}

void print_line(std::string_view line) {
    if (first_lost_line) return;
    std::string whole(line);
    whole += '\n';
    first_lost_line = write_stdout(whole);
}

zelk::Result<void> lines_printed() { return printed(first_lost_line); }

void warn(std::string_view note) {
    // One write per line, so that lines never interleave.
    static_cast<void>(write_all(STDERR_FILENO, line_of(warning_prefix, note)));
}

}  // namespace zelk_brevan::output
