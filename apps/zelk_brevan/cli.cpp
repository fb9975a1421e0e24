#include "zelk_brevan/cli.hpp"

#include <utility>

namespace zelk_brevan {

const cmdline::CommandDef& Cli::definition() { return cmdline::root_definition<Cli, Command>; }

std::expected<Cli, cmdline::Stop> Cli::parse(std::span<const std::string_view> argv) {
    auto matches = cmdline::parse(definition(), argv);
    if (!matches) return std::unexpected(std::move(matches.error()));
    // The parser has checked what the reading relies on; a failure here is
    // still shown as a usage error rather than trusted away.
    auto cli = cmdline::read_record<Cli>(*matches);
    if (!cli) return std::unexpected(cmdline::usage_error(definition(), argv, cli.error()));
    if (matches->subcommand) {
        auto command = cmdline::read_subcommand<Command>(*matches);
        if (!command) return std::unexpected(cmdline::usage_error(definition(), argv, command.error()));
        cli->command = std::move(*command);
    }
    return std::move(*cli);
}

}  // namespace zelk_brevan
