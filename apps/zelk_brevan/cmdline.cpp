/*
 * Turns argv into a tree of Matches by walking a static CommandDef tree, and writes the help pages
 * and error messages those definitions imply. Parser keeps one cursor over the arguments. At each
 * level it reads long options into slots at the same index as the command's OptionDefs. On a
 * subcommand word it finishes the level, checking required options and filling defaults, before
 * recursing into a child Matches. Values are converted as they are read, by the parse_id,
 * parse_u32 and parse_bool defined at the end; help and errors come back as a Stop holding the
 * text, its stream and status: 0 on stdout for help, 2 on stderr otherwise.
 */
#include "zelk_brevan/cmdline.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "json/utf8.hpp"

namespace zelk_brevan::cmdline {
namespace {

// Shared by the `help` row that every command with subcommands lists and by the first line of
// `help help`.
constexpr std::string_view help_command_about = "Print this message or the help of the given subcommand(s)";
constexpr std::string_view invalid_utf8 = "invalid UTF-8 was detected in one or more arguments";
// These reasons follow "invalid value 'x' for '--id <ID>': " when convert reports them.
constexpr std::string_view empty_integer = "cannot parse integer from empty string";
constexpr std::string_view invalid_digit = "invalid digit found in string";
constexpr std::string_view too_large = "number too large to fit in target type";
constexpr std::string_view too_small = "number too small to fit in target type";
constexpr std::string_view bool_values = "[possible values: true, false]";

// The largest id: ids are signed 64-bit on the wire.
constexpr std::uint64_t max_id = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

template <class Integer>
std::string out_of_range(Integer value, std::uint64_t max) {
    return std::to_string(value) + " is not in 0..=" + std::to_string(max);
}

// Help text is wrapped to this many columns; the terminal is not asked, so
// the output does not depend on where it is shown.
constexpr std::size_t page_width = 100;
// Below this many free columns wrapping would only make a narrow ribbon.
constexpr std::size_t min_wrap_width = 20;

// The words that led to a command: the program name and subcommand names.
using Path = std::vector<std::string_view>;

// A lone "-" is no option and can be a value, but "-5" counts as one, so a negative number can
// only be attached, as --limit=-5.
bool looks_like_option(std::string_view arg) { return arg.size() > 1 && arg.front() == '-'; }

std::string long_name(const OptionDef& o) {
    std::string out = "--";
    for (char c : o.id) out += c == '_' ? '-' : c;
    return out;
}

std::string value_name(const OptionDef& o) {
    if (!o.value_name.empty()) return std::string(o.value_name);
    std::string out;
    for (char c : o.id) out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return out;
}

// The option as help and messages name it: "--start", "--id <ID>",
// "--workspace-ids <WORKSPACE_IDS>...".
std::string display(const OptionDef& o) {
    std::string out = long_name(o);
    if (o.kind == ValueKind::Flag) return out;
    out += " <" + value_name(o) + ">";
    if (o.multiple) out += "...";
    return out;
}

// `name` is the argument without its leading "--"; "workspace_id" is not
// accepted for --workspace-id.
bool is_named(const OptionDef& o, std::string_view name) {
    if (name.size() != o.id.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (name[i] != (o.id[i] == '_' ? '-' : o.id[i])) return false;
    return true;
}

const CommandDef* find_subcommand(const CommandDef& cmd, std::string_view name) {
    auto it = std::ranges::find(cmd.subcommands, name, &CommandDef::name);
    return it == cmd.subcommands.end() ? nullptr : &*it;
}

std::string join(const Path& path) {
    std::string out;
    for (std::string_view word : path) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

// Help pages list "[OPTIONS]"; error messages show only what must be typed.
std::string usage(const CommandDef& cmd, const Path& path, bool options_tag) {
    // For a command with one required --id and one optional option, this gives "... --id <ID>" in
    // errors and "... [OPTIONS] --id <ID>" on help pages.
    std::string out = join(path);
    if (options_tag && std::ranges::any_of(cmd.options, [](const OptionDef& o) { return !o.required; }))
        out += " [OPTIONS]";
    for (const OptionDef& o : cmd.options) {
        if (!o.required) continue;
        out += ' ';
        out += display(o);
    }
    if (!cmd.subcommands.empty()) out += cmd.subcommand_required ? " <COMMAND>" : " [COMMAND]";
    return out;
}

Stop error_stop(std::string_view message, const CommandDef& cmd, const Path& path) {
    std::string text = "error: ";
    text += message;
    text += "\n\nUsage: " + usage(cmd, path, false) + "\n\nFor more information, try '--help'.\n";
    return Stop{Stop::Stream::Stderr, 2, std::move(text)};
}

// Appends the words, breaking lines between them so that none passes the
// page width; continuation lines start at column `indent`.
void append_wrapped(std::string& out, const std::vector<std::string_view>& words, std::size_t indent) {
    // Example: with the left column ending at indent 30, the text gets 70 columns. When fewer than
    // 20 would remain, width is 0 and the words are only joined by spaces, never broken.
    const std::size_t width = page_width > indent + min_wrap_width ? page_width - indent : 0;
    std::size_t line = 0;
    for (std::string_view word : words) {
        // A word longer than the width goes alone on its line and is never split; no break ever
        // comes before a row's first word.
        if (line > 0 && width > 0 && line + 1 + word.size() > width) {
            out += '\n';
            out.append(indent, ' ');
            line = 0;
        } else if (line > 0) {
            out += ' ';
            ++line;
        }
        out += word;
        line += word.size();
    }
}

// A line of a help section: the left column, then text that may wrap and
// notes such as "[default: x]" that are never split.
struct Row {
    std::string left;
    std::string_view text;
    std::vector<std::string> notes;
};

void append_rows(std::string& out, const std::vector<Row>& rows) {
    std::size_t width = 0;
    for (const Row& r : rows) width = std::max(width, r.left.size());
    for (const Row& r : rows) {
        out += r.left;
        std::vector<std::string_view> words;
        for (std::string_view rest = r.text; !rest.empty();) {
            std::size_t end = rest.find(' ');
            words.push_back(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        }
        words.insert(words.end(), r.notes.begin(), r.notes.end());
        if (!words.empty()) {
            out.append(width - r.left.size() + 2, ' ');
            append_wrapped(out, words, width + 2);
        }
        out += '\n';
    }
}

std::vector<std::string> option_notes(const OptionDef& o) {
    // A flag never shows a default, even if one is defined; Bool options list their two accepted
    // values.
    std::vector<std::string> notes;
    if (o.kind != ValueKind::Flag && o.fallback.present())
        notes.push_back("[default: " + std::string(o.fallback.text()) + "]");
    if (o.kind == ValueKind::Bool) notes.emplace_back(bool_values);
    return notes;
}

std::string help_page(const CommandDef& cmd, const Path& path) {
    std::string out;
    if (!cmd.about.empty()) {
        out += cmd.about;
        out += "\n\n";
    }
    out += "Usage: " + usage(cmd, path, true) + "\n";
    if (!cmd.subcommands.empty()) {
        std::vector<Row> rows;
        // A `help` row is added to every list of subcommands, since level() accepts that word at
        // any level that has subcommands.
        for (const CommandDef& sub : cmd.subcommands) rows.push_back({"  " + std::string(sub.name), sub.about, {}});
        rows.push_back({"  help", help_command_about, {}});
        out += "\nCommands:\n";
        append_rows(out, rows);
    }
    std::vector<Row> rows;
    // Option rows start at column 6, so that long names line up with "--help" in the "-h, --help"
    // row.
    for (const OptionDef& o : cmd.options) rows.push_back({"      " + display(o), o.help, option_notes(o)});
    rows.push_back({"  -h, --help", "Print help", {}});
    out += "\nOptions:\n";
    append_rows(out, rows);
    return out;
}

// The page of the `help` subcommand itself (`help help`).
std::string help_command_page(const Path& path) {
    std::string out(help_command_about);
    out += "\n\nUsage: " + join(path) + " help [COMMAND]...\n\nArguments:\n";
    append_rows(out, {{"  [COMMAND]...", "Print help for the subcommand(s)", {}}});
    return out;
}

// Asked-for help is not an error: it goes to stdout with status 0.
Stop help_stop(std::string text) { return Stop{Stop::Stream::Stdout, 0, std::move(text)}; }

std::string_view program_name(std::span<const std::string_view> argv, const CommandDef& root) {
    // Falls back to the root's name when argv is empty or its first word is not valid UTF-8.
    if (argv.empty() || !json::utf8::valid(argv.front())) return root.name;
    std::string_view path = argv.front();
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    // "/usr/bin/zelk_brevan/" gives "zelk_brevan"; "/" leaves an empty file name and gives the
    // root's name, as do "." and "..".
    std::string_view file = path.substr(path.rfind('/') + 1);
    if (file.empty() || file == "." || file == "..") return root.name;
    return file;
}

std::expected<Value, std::string> convert(const OptionDef& o, std::string_view text) {
    // Every conversion failure carries the raw text and the option as help shows it, such as
    // "invalid value 'x' for '--id <ID>': invalid digit found in string".
    auto invalid = [&](std::string_view reason) {
        return std::unexpected("invalid value '" + std::string(text) + "' for '" + display(o) +
                               "': " + std::string(reason));
    };
    switch (o.kind) {
    case ValueKind::Id:
        if (auto v = parse_id(text))
            return *v;
        else
            return invalid(v.error());
    case ValueKind::U32:
        if (auto v = parse_u32(text))
            return *v;
        else
            return invalid(v.error());
    case ValueKind::Bool:
        if (auto v = parse_bool(text)) return *v;
        // The possible values go on a line of their own, without a reason.
        return std::unexpected("invalid value '" + std::string(text) + "' for '" + display(o) + "'\n  " +
                               std::string(bool_values));
    case ValueKind::Flag: return true;
    case ValueKind::Text: break;
    }
    return std::string(text);
}

// Single use: next_ only moves forward, so one Parser reads its argv once, through run().
class Parser {
public:
    Parser(const CommandDef& root, std::span<const std::string_view> argv)
        : root_(root), args_(argv), next_(argv.empty() ? 0 : 1), path_{program_name(argv, root)} {}

    std::expected<Matches, Stop> run() {
        Matches m;
        if (auto done = level(root_, m); !done) return std::unexpected(std::move(done.error()));
        return m;
    }

private:
    using Step = std::expected<void, Stop>;

    Step fail(const CommandDef& cmd, std::string_view message) const {
        return std::unexpected(error_stop(message, cmd, path_));
    }

    // Reads the arguments that belong to `cmd`, then descends into the
    // subcommand they name, if any.
    Step level(const CommandDef& cmd, Matches& m) {
        // m.options gets one slot per OptionDef, at the same index, which long_option, finish and
        // Matches::find rely on.
        m.command = &cmd;
        m.options.resize(cmd.options.size());
        // After "--" nothing more is accepted, as no command takes positional arguments; a
        // trailing "--" alone is allowed.
        bool after_separator = false;
        while (next_ < args_.size()) {
            std::string_view arg = args_[next_++];
            if (!json::utf8::valid(arg)) return fail(cmd, invalid_utf8);
            if (after_separator) return fail(cmd, unexpected(arg));
            if (arg == "--") {
                after_separator = true;
                continue;
            }
            // "-h" is the only short option; "--help" is handled among the long options, so that
            // "--help=x" gets its own message.
            if (arg == "-h") return std::unexpected(help_stop(help_page(cmd, path_)));
            if (arg.starts_with("--")) {
                if (auto ok = long_option(cmd, m, arg.substr(2)); !ok) return ok;
                continue;
            }
            // Bare words are accepted only as subcommand names; at a command without subcommands,
            // any bare word is unexpected.
            if (looks_like_option(arg) || cmd.subcommands.empty()) return fail(cmd, unexpected(arg));
            if (arg == "help") return help_command(cmd);
            const CommandDef* sub = find_subcommand(cmd, arg);
            if (!sub) return fail(cmd, "unrecognized subcommand '" + std::string(arg) + "'");
            // The level is closed before descending, so its options must come before the
            // subcommand word: in "prog workspace --socket x", --socket is unknown at the
            // workspace level.
            if (auto ok = finish(cmd, m); !ok) return ok;
            path_.push_back(sub->name);
            // The child Matches is owned by its parent; the recursion goes as deep as the command
            // tree.
            m.subcommand = std::make_unique<Matches>();
            return level(*sub, *m.subcommand);
        }
        // A missing required subcommand prints this level's help page on stderr with status 2; the
        // required options of this level are then not checked.
        if (cmd.subcommand_required) return std::unexpected(Stop{Stop::Stream::Stderr, 2, help_page(cmd, path_)});
        return finish(cmd, m);
    }

    static std::string unexpected(std::string_view arg) {
        return "unexpected argument '" + std::string(arg) + "' found";
    }

    // `body` is the argument without "--": "name" or "name=value".
    Step long_option(const CommandDef& cmd, Matches& m, std::string_view body) {
        // Splits at the first '=', so "--name=a=b" gives the value "a=b", and "--id=" attaches an
        // empty value.
        std::size_t eq = body.find('=');
        std::string_view name = body.substr(0, eq);
        std::optional<std::string_view> attached;
        if (eq != std::string_view::npos) attached = body.substr(eq + 1);
        auto no_value_expected = [&] {
            return fail(cmd, "unexpected value '" + std::string(*attached) + "' for '--" + std::string(name) +
                                 "' found; no more were expected");
        };
        // --help is checked before the option list, so it works at every level and stops the parse
        // at once, whatever follows it.
        if (name == "help") {
            if (attached) return no_value_expected();
            return std::unexpected(help_stop(help_page(cmd, path_)));
        }
        auto it = std::ranges::find_if(cmd.options, [&](const OptionDef& o) { return is_named(o, name); });
        if (it == cmd.options.end()) return fail(cmd, unexpected("--" + std::string(name)));
        const OptionDef& o = *it;
        Matches::Option& slot = m.options[static_cast<std::size_t>(it - cmd.options.begin())];
        // occurrences counts the option's appearances, not its values, so a repeated single-valued
        // option fails before its second value is read.
        if (slot.occurrences > 0 && !o.multiple)
            return fail(cmd, "the argument '" + display(o) + "' cannot be used multiple times");
        ++slot.occurrences;
        if (o.kind == ValueKind::Flag) {
            if (attached) return no_value_expected();
            return {};
        }
        // An attached value is the occurrence's only one.
        if (attached) return take(cmd, o, slot, *attached);
        std::size_t taken = 0;
        // A single-valued option takes exactly the next argument. A multi-valued one takes
        // arguments until one looks like an option, so "--workspace-ids 1 2 3" gives three values.
        while (next_ < args_.size() && !looks_like_option(args_[next_]) && (taken == 0 || o.multiple)) {
            std::string_view value = args_[next_++];
            if (!json::utf8::valid(value)) return fail(cmd, invalid_utf8);
            if (auto ok = take(cmd, o, slot, value); !ok) return ok;
            ++taken;
        }
        // "--name --id 5" ends here, because "--id" is not taken as a value.
        if (taken == 0) return fail(cmd, "a value is required for '" + display(o) + "' but none was supplied");
        return {};
    }

    Step take(const CommandDef& cmd, const OptionDef& o, Matches::Option& slot, std::string_view text) const {
        auto value = convert(o, text);
        if (!value) return fail(cmd, value.error());
        slot.values.push_back(std::move(*value));
        return {};
    }

    // Leaving a command: every required option given, defaults filled in.
    Step finish(const CommandDef& cmd, Matches& m) const {
        std::string missing;
        for (std::size_t i = 0; i < cmd.options.size(); ++i)
            if (cmd.options[i].required && m.options[i].occurrences == 0) missing += "\n  " + display(cmd.options[i]);
        if (!missing.empty()) return fail(cmd, "the following required arguments were not provided:" + missing);
        for (std::size_t i = 0; i < cmd.options.size(); ++i) {
            const OptionDef& o = cmd.options[i];
            // Defaults go only to options never given, and they pass through convert like typed
            // text, so a default that fails to convert is reported as a usage error.
            if (m.options[i].occurrences > 0 || !o.fallback.present() || o.kind == ValueKind::Flag) continue;
            if (auto ok = take(cmd, o, m.options[i], o.fallback.text()); !ok) return ok;
        }
        return {};
    }

    // `help [COMMAND]...` below `cmd`: the page of the named command.
    Step help_command(const CommandDef& cmd) {
        const CommandDef* target = &cmd;
        Path path = path_;
        bool help_itself = false;
        while (next_ < args_.size()) {
            std::string_view arg = args_[next_++];
            if (!json::utf8::valid(arg)) return fail(cmd, invalid_utf8);
            // "-h" or "--help" anywhere after `help` shows the page of `help` itself, under the
            // path where it was typed.
            if (arg == "-h" || arg == "--help") return std::unexpected(help_stop(help_command_page(path_)));
            if (looks_like_option(arg)) return fail(cmd, unexpected(arg));
            // `help help` asks for this page itself; nothing can follow it.
            if (!help_itself && arg == "help" && !target->subcommands.empty()) {
                help_itself = true;
                continue;
            }
            // After `help help` any further word fails, as sub stays nullptr.
            const CommandDef* sub = help_itself ? nullptr : find_subcommand(*target, arg);
            if (!sub) return fail(cmd, "unrecognized subcommand '" + std::string(arg) + "'");
            target = sub;
            path.push_back(sub->name);
        }
        if (help_itself) return std::unexpected(help_stop(help_command_page(path)));
        return std::unexpected(help_stop(help_page(*target, path)));
    }

    const CommandDef& root_;
    std::span<const std::string_view> args_;
    std::size_t next_;
    Path path_;
};

}  // namespace

const Matches::Option* Matches::find(std::string_view id) const {
    if (!command) return nullptr;
    // Looks up the id as declared, in underscore form, and only at this level; a subcommand's
    // options live in `subcommand`.
    for (std::size_t i = 0; i < command->options.size(); ++i)
        if (command->options[i].id == id) return &options[i];
    return nullptr;
}

std::expected<Matches, Stop> parse(const CommandDef& root, std::span<const std::string_view> argv) {
    return Parser(root, argv).run();
}

Stop usage_error(const CommandDef& root, std::span<const std::string_view> argv, std::string_view message) {
    // The usage line is the root's, whichever level the message is about.
    return error_stop(message, root, Path{program_name(argv, root)});
}

std::expected<std::uint64_t, std::string> parse_u64(std::string_view text) {
    if (text.empty()) return std::unexpected(std::string(empty_integer));
    // A lone sign is no number; "-" is no sign of an unsigned number.
    if (text == "+" || text == "-") return std::unexpected(std::string(invalid_digit));
    if (text.front() == '+') text.remove_prefix(1);
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::unexpected(std::string(invalid_digit));
        auto digit = static_cast<std::uint64_t>(c - '0');
        // value*10 + digit fits exactly when value <= (max - digit)/10; "18446744073709551616"
        // fails here on its last digit.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return std::unexpected(std::string(too_large));
        value = value * 10 + digit;
    }
    return value;
}

std::expected<std::uint64_t, std::string> parse_id(std::string_view text) {
    auto value = parse_u64(text);
    if (value && *value > max_id) return std::unexpected(out_of_range(*value, max_id));
    return value;
}

std::expected<std::uint32_t, std::string> parse_u32(std::string_view text) {
    // Read as a signed 64-bit number first, so that "-1" is a number out of
    // range rather than a malformed one.
    if (text.empty()) return std::unexpected(std::string(empty_integer));
    if (text == "+" || text == "-") return std::unexpected(std::string(invalid_digit));
    bool negative = text.front() == '-';
    if (text.front() == '+' || negative) text.remove_prefix(1);
    std::int64_t value = 0;
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    for (char c : text) {
        if (c < '0' || c > '9') return std::unexpected(std::string(invalid_digit));
        std::int64_t digit = c - '0';
        if (negative) {
            // The negative mirror of the check in parse_u64, against the int64 minimum; division
            // truncating toward zero rounds this bound up, which keeps it exact.
            if (value < (min + digit) / 10) return std::unexpected(std::string(too_small));
            value = value * 10 - digit;
        } else {
            if (value > (max - digit) / 10) return std::unexpected(std::string(too_large));
            value = value * 10 + digit;
        }
    }
    // A number of either sign that fits 64 bits but not 0..4294967295, such as "-1" or
    // "4294967296", gets the range message with the number as read.
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max())
        return std::unexpected(out_of_range(value, std::numeric_limits<std::uint32_t>::max()));
    return static_cast<std::uint32_t>(value);
}

std::expected<bool, std::string> parse_bool(std::string_view text) {
    // Only the exact lowercase words count; "True", "1" and "yes" fail, and the message is just
    // the list of possible values.
    if (text == "true") return true;
    if (text == "false") return false;
    return std::unexpected(std::string(bool_values));
}

}  // namespace zelk_brevan::cmdline
