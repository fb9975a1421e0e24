// zelk_brevan --start / --stop with the waits made short, so that tests can
// run a flow into its deadline: a second of a limit lasts 20 ms and the
// supervisor is polled every 10 ms (the limits themselves, 30 and 15, and
// so the messages, stay as they are). Built only with the test suites; the
// failure lines match the program's main body.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "zelk_brevan/cli.hpp"
#include "zelk_brevan/lifecycle.hpp"

int main(int argc, char** argv) {
    using namespace std::chrono_literals;
    zelk_brevan::Cli cli = zelk_brevan::Cli::parse(argc, argv);
    if (!cli.start && !cli.stop) {
        std::fputs("quick_lifecycle: give --start or --stop\n", stderr);
        return 2;
    }

    zelk_brevan::FlowSettings quick;
    quick.wait.poll_interval = 10ms;
    quick.wait.limit_second = 20ms;

    boost::asio::io_context runtime(1);
    std::optional<zelk_brevan::RunResult> result;
    auto flow = cli.start ? zelk_brevan::start_services(
                                {std::move(cli.auth_mode), std::move(cli.dist), cli.seed_dev_users}, std::move(quick))
                          : zelk_brevan::stop_services(std::move(quick));
    boost::asio::co_spawn(runtime, std::move(flow), [&result](std::exception_ptr thrown, zelk_brevan::RunResult r) {
        if (thrown) std::rethrow_exception(thrown);
        result = std::move(r);
    });
    runtime.run();

    if (result && *result) return 0;
    const std::string line = std::string(cli.start ? "Failed to start services: " : "Failed to stop services: ") +
                             (result ? result->error().message() : "the flow ended without a result") + "\n";
    std::fputs(line.c_str(), stderr);
    return 1;
}
