// The entry point: one single-threaded Asio runtime running the main body,
// whose result becomes the exit status.
#include <fcntl.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "zelk_brevan/app.hpp"
#include "zelk_brevan/cli.hpp"

namespace {

using zelk_brevan::Cli;
using zelk_brevan::RunResult;

// Exit status of a run that could not even build its runtime; 0 and 1 are
// the program's own outcomes, 2 the parser's.
constexpr int runtime_failure_status = 70;

void write_stderr(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

[[noreturn]] void fail_with_line(std::string line) {
    line += '\n';
    write_stderr(line);
    std::exit(1);
}

boost::asio::awaitable<RunResult> main_body(int argc, char** argv) {
    Cli cli = Cli::parse(argc, argv);
    // --start wins over --stop, and either over a subcommand.
    if (cli.start) {
        zelk_brevan::ServiceFlags flags{std::move(cli.auth_mode), std::move(cli.dist), cli.seed_dev_users};
        RunResult started = co_await zelk_brevan::self_start(std::move(flags));
        if (!started) fail_with_line("Failed to start services: " + started.error().message());
        co_return RunResult{};
    }
    if (cli.stop) {
        RunResult stopped = co_await zelk_brevan::self_stop();
        if (!stopped) fail_with_line("Failed to stop services: " + stopped.error().message());
        co_return RunResult{};
    }
    if (!cli.command) fail_with_line("No command given. Use --start, --stop, or a subcommand. Try --help.");
    co_return co_await zelk_brevan::run_subcommand(cli);
}

// A standard stream that is closed at start (`zelk_brevan health >&-`) would
// hand its descriptor number to the first socket the run opens, and the
// result would be written into that socket. Hold each such number with
// /dev/null opened read-only: writes to it fail with EBADF, as they would on
// the closed stream, and are reported as a failed write.
void hold_closed_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        int held = open("/dev/null", O_RDONLY);
        if (held != -1 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    hold_closed_standard_streams();
    // A reader that closes its end early (`zelk_brevan workspace list | head -c1`)
    // shows up as EPIPE from the write, which the run handles, instead of a
    // signal that kills the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::optional<boost::asio::io_context> runtime;
    try {
        runtime.emplace(1);
    } catch (const std::exception& e) {
        write_stderr(std::string("fatal: Failed building the Runtime: ") + e.what() + "\n");
        return runtime_failure_status;
    }

    std::optional<RunResult> result;
    boost::asio::co_spawn(*runtime, main_body(argc, argv), [&result](std::exception_ptr thrown, RunResult r) {
        if (thrown) std::rethrow_exception(thrown);
        result = std::move(r);
    });
    runtime->run();
    // Whatever the body left running goes with the runtime, before the report.
    runtime.reset();

    if (!result) {
        write_stderr("Error: the main task ended without a result\n");
        return 1;
    }
    if (!*result) {
        write_stderr(result->error().report());
        return 1;
    }
    return 0;
}
