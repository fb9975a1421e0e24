// A small declarative command-line parser. A command tree is static data
// (`CommandDef` with its `OptionDef`s); parsing, help pages and error
// messages are all walks over that one tree.
//
// Conventions it implements: long options only (plus -h), values given as
// "--opt value" or "--opt=value", a value that starts with "-" only in the
// "=" form, options bound to the command they follow (none is global), a
// `help` subcommand under every command that has subcommands, and a group
// given alone printing its help on standard error with status 2.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zelk_brevan::cmdline {

// What an option's value is read as.
enum class ValueKind : std::uint8_t {
    Flag,  // no value: present or not
    // A record id: decimal unsigned 64-bit (optional leading "+"), then
    // checked against 0..=9223372036854775807, since ids are signed 64-bit
    // on the wire and a larger one would arrive as another, negative id.
    Id,
    U32,   // decimal signed 64-bit, then checked against 0..=4294967295
    Text,  // any valid UTF-8, the empty text included
    Bool,  // exactly "true" or "false"
};

// The text an option takes when it is left out: none, a literal, or one
// computed from the environment on first use.
struct Default {
    enum class Kind : std::uint8_t { None, Literal, Computed };
    Kind kind = Kind::None;
    std::string_view literal{};
    std::string_view (*compute)() = nullptr;

    constexpr bool present() const noexcept { return kind != Kind::None; }
    std::string_view text() const { return kind == Kind::Computed ? compute() : literal; }
};

struct OptionDef {
    std::string_view id;          // snake case; "--" + id with "_" as "-" is its name
    std::string_view value_name;  // empty: the id in upper case
    std::string_view help;
    ValueKind kind = ValueKind::Text;
    bool required = false;
    bool multiple = false;  // every occurrence takes one or more values
    Default fallback{};
};

struct CommandDef {
    std::string_view name;
    std::string_view about;
    std::span<const OptionDef> options;
    std::span<const CommandDef> subcommands;
    // A group: one of its subcommands must follow, and given alone it
    // prints its help as a usage error.
    bool subcommand_required = false;
};

using Value = std::variant<bool, std::uint64_t, std::uint32_t, std::string>;

// What one command level of the command line held.
struct Matches {
    struct Option {
        std::size_t occurrences = 0;  // 0: left out (values may hold the default)
        std::vector<Value> values;
    };
    const CommandDef* command = nullptr;
    std::vector<Option> options;  // parallel to command->options
    std::unique_ptr<Matches> subcommand;

    // The option's values, or nullptr when the command has no such option.
    const Option* find(std::string_view id) const;
};

// The parse ended without a result: help (standard output, status 0) or a
// usage error (standard error, status 2).
struct Stop {
    enum class Stream : std::uint8_t { Stdout, Stderr };
    Stream stream = Stream::Stderr;
    int status = 2;
    std::string text;
};

// `argv` is the whole argument vector; argv[0] names the program, and its
// last path component is the program name in usage lines.
std::expected<Matches, Stop> parse(const CommandDef& root, std::span<const std::string_view> argv);

// A usage error raised after parsing (by whatever reads the matches),
// rendered against the root command.
Stop usage_error(const CommandDef& root, std::span<const std::string_view> argv, std::string_view message);

// The value parsers; an error is the reason shown after
// "invalid value '<text>' for '<option>': ". `parse_u64` is the reading of
// any decimal unsigned 64-bit number, which `parse_id` then checks against
// the range of an id.
std::expected<std::uint64_t, std::string> parse_u64(std::string_view text);
std::expected<std::uint64_t, std::string> parse_id(std::string_view text);
std::expected<std::uint32_t, std::string> parse_u32(std::string_view text);
std::expected<bool, std::string> parse_bool(std::string_view text);

}  // namespace zelk_brevan::cmdline
