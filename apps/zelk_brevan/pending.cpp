// Stand-ins for the runs that this build does not contain yet. Each fails
// with a message that says so; none pretends to have done its work.
#include "zelk_brevan/app.hpp"

namespace zelk_brevan {

boost::asio::awaitable<RunResult> run_subcommand(Cli&) {
    co_return std::unexpected(zelk_proc_sdk::Error("API subcommands are not built into this build of zelk_brevan"));
}

boost::asio::awaitable<RunResult> self_start(ServiceFlags) {
    co_return std::unexpected(zelk_proc_sdk::Error("--start is not built into this build of zelk_brevan"));
}

boost::asio::awaitable<RunResult> self_stop() {
    co_return std::unexpected(zelk_proc_sdk::Error("--stop is not built into this build of zelk_brevan"));
}

}  // namespace zelk_brevan
