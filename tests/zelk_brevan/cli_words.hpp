// Parsing command lines given as words, as the program would see them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zelk_brevan/cli.hpp"

namespace zelk_brevan_test {

using Words = std::vector<std::string_view>;

inline std::string join(const Words& words) {
    std::string out;
    for (std::string_view w : words) {
        if (!out.empty()) out += ' ';
        out += '[';
        out += w;
        out += ']';
    }
    return out;
}

// Parses "zelk_brevan <words...>".
inline std::expected<zelk_brevan::Cli, zelk_brevan::cmdline::Stop> parse_words(Words words) {
    words.insert(words.begin(), "zelk_brevan");
    return zelk_brevan::Cli::parse(words);
}

// The record of a command line with every root option left out.
inline zelk_brevan::Cli cli_with(std::optional<zelk_brevan::Command> command) {
    zelk_brevan::Cli cli;
    cli.socket = std::string(zelk_brevan::default_socket_path());
    cli.auth_mode = "proxy";
    cli.command = std::move(command);
    return cli;
}

}  // namespace zelk_brevan_test
