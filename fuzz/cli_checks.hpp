// What must hold of the command-line parser for any argument vector. The
// input is split on NUL bytes into argv entries, argv[0] included, just as a
// process receives them. The fuzz target and the replay of its saved inputs
// share these checks:
//   - a stop is help on standard output with status 0, or a usage error on
//     standard error with status 2; its text is never empty, ends with a
//     newline and is valid UTF-8 (it quotes arguments, which may not be);
//   - the generic matches and the typed reading agree, so the tree the parser
//     walks and the records read from it cannot drift apart;
//   - an accepted command line, written back in the "--name=value" form,
//     parses to the same record;
//   - parsing is a pure function of argv.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/utf8.hpp"
#include "zelk_brevan/cli.hpp"
#include "zelk_brevan/cmdline.hpp"

namespace zelk_fuzz {

namespace cli_detail {

namespace cmdline = zelk_brevan::cmdline;

inline std::vector<std::string_view> split_on_nul(std::string_view input) {
    std::vector<std::string_view> argv;
    if (input.empty()) return argv;
    for (;;) {
        std::size_t end = input.find('\0');
        argv.push_back(input.substr(0, end));
        if (end == std::string_view::npos) return argv;
        input.remove_prefix(end + 1);
    }
}

inline std::string option_name(const cmdline::OptionDef& o) {
    std::string out = "--";
    for (char c : o.id) out += c == '_' ? '-' : c;
    return out;
}

inline std::string value_text(const cmdline::Value& v) {
    struct Text {
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(std::uint64_t u) const { return std::to_string(u); }
        std::string operator()(std::uint32_t u) const { return std::to_string(u); }
        std::string operator()(const std::string& s) const { return s; }
    };
    return std::visit(Text{}, v);
}

// Writes what one command level held, each value in the "=" form (the only
// one that takes a value starting with "-"), then descends. Left-out options
// are not written: their defaults come back on their own.
inline void write_back(const cmdline::Matches& m, std::vector<std::string>& out) {
    for (std::size_t i = 0; i < m.options.size(); ++i) {
        const cmdline::OptionDef& o = m.command->options[i];
        const cmdline::Matches::Option& given = m.options[i];
        if (given.occurrences == 0) continue;
        if (o.kind == cmdline::ValueKind::Flag) {
            out.push_back(option_name(o));
            continue;
        }
        for (const cmdline::Value& v : given.values) out.push_back(option_name(o) + "=" + value_text(v));
    }
    if (!m.subcommand) return;
    out.emplace_back(m.subcommand->command->name);
    write_back(*m.subcommand, out);
}

inline const char* stop_fault(const cmdline::Stop& stop) {
    if (stop.text.empty() || stop.text.back() != '\n') return "a stop's text is empty or lacks its newline";
    if (!json::utf8::valid(stop.text)) return "a stop's text is not valid UTF-8";
    if (stop.stream == cmdline::Stop::Stream::Stdout) {
        if (stop.status != 0) return "help on standard output without status 0";
        if (stop.text.find("Usage: ") == std::string::npos) return "help without a usage line";
    } else {
        if (stop.status != 2) return "a usage error without status 2";
        // A usage error, or the help of a group given without its operation.
        if (!stop.text.starts_with("error: ") && stop.text.find("\nUsage: ") == std::string::npos)
            return "a usage error that is neither an error nor a help page";
    }
    return nullptr;
}

}  // namespace cli_detail

// The first invariant `input` breaks, or nullptr.
inline const char* cli_fault(std::string_view input) {
    namespace cmdline = zelk_brevan::cmdline;
    using zelk_brevan::Cli;
    std::vector<std::string_view> argv = cli_detail::split_on_nul(input);

    auto matches = cmdline::parse(Cli::definition(), argv);
    auto cli = Cli::parse(argv);

    if (!cli) {
        if (const char* fault = cli_detail::stop_fault(cli.error())) return fault;
        if (matches) return "the matches were accepted but the record was not read";
        if (matches.error().text != cli.error().text || matches.error().status != cli.error().status)
            return "the matches and the record stopped differently";
        auto again = Cli::parse(argv);
        if (again || again.error().text != cli.error().text) return "a second parse stopped differently";
        return nullptr;
    }
    if (!matches) return "the record was read but the matches were refused";
    if (cli->command.has_value() != (matches->subcommand != nullptr)) return "the subcommand was lost in reading";
    if (!json::utf8::valid(cli->socket) || !json::utf8::valid(cli->auth_mode) ||
        (cli->dist && !json::utf8::valid(*cli->dist)))
        return "an accepted text is not valid UTF-8";

    std::vector<std::string> written;
    written.emplace_back(argv.empty() ? std::string_view("zelk_brevan") : argv.front());
    cli_detail::write_back(*matches, written);
    std::vector<std::string_view> rewritten(written.begin(), written.end());
    auto reparsed = Cli::parse(rewritten);
    if (!reparsed) return "the written-back command line was refused";
    if (*reparsed != *cli) return "the written-back command line parsed differently";
    return nullptr;
}

}  // namespace zelk_fuzz
