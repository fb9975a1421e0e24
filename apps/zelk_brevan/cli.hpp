// The command line of zelk_brevan: every command and option, declared once
// as the records they parse into (see command_record.hpp for the form).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "zelk_brevan/cmdline.hpp"
#include "zelk_brevan/command_record.hpp"
#include "zelk_brevan/socket_dir.hpp"

namespace zelk_brevan {

using cmdline::Heading;
using cmdline::option;

// A subcommand record with no cli_options, so `health` accepts nothing beyond --help; its heading
// pairs the word typed on the command line with the line its parent's help lists beside it.
struct HealthCmd {
    static constexpr Heading cli_heading{"health", "Check service health"};
    bool operator==(const HealthCmd&) const = default;
};

// Takes no options either; the defaulted == has no fields to compare, so any two DiscoverCmd
// values are equal.
struct DiscoverCmd {
    static constexpr Heading cli_heading{"discover", "Get OpenRPC spec"};
    bool operator==(const DiscoverCmd&) const = default;
};

// Also option-free, so only its alternative in Command tells a `metrics` run from a `health` or
// `discover` run.
struct MetricsCmd {
    static constexpr Heading cli_heading{"metrics", "Get system metrics"};
    bool operator==(const MetricsCmd&) const = default;
};

// A command with subcommands of its own: `op` holds the record of the one word typed after
// `workspace`, and each nested struct declares its heading and options in the same form as the
// top-level records.
struct WorkspaceCmd {
    struct Create {
        std::string name{};
        std::string description{};
        static constexpr Heading cli_heading{"create", "Create a workspace"};
        static constexpr auto cli_options() {
            // Each option ties an id to a member, and the parser matches the id with underscores
            // typed as dashes; of these two, only --description carries a default, which the
            // parser's finish step fills in when the option is absent.
            return std::tuple{option("name", &Create::name),
                              option("description", &Create::description).defaulting_to("")};
        }
        bool operator==(const Create&) const = default;
    };
    struct Get {
        std::uint64_t id = 0;
        static constexpr Heading cli_heading{"get", "Get a workspace by ID"};
        // `workspace get --id 7` or `--id=7` sets id; `--id -7` is refused, because an argument
        // starting with '-' is never taken as a separate value, which leaves the option without
        // one.
        static constexpr auto cli_options() { return std::tuple{option("id", &Get::id)}; }
        bool operator==(const Get&) const = default;
    };
    struct List {
        // No options, so `workspace list` takes nothing after its name.
        static constexpr Heading cli_heading{"list", "List all workspaces"};
        bool operator==(const List&) const = default;
    };
    struct Update {
        std::uint64_t id = 0;
        std::optional<std::string> name{};
        std::optional<std::string> description{};
        static constexpr Heading cli_heading{"update", "Update a workspace"};
        static constexpr auto cli_options() {
            return std::tuple{option("id", &Update::id), option("name", &Update::name),
                              option("description", &Update::description)};
        }
        bool operator==(const Update&) const = default;
    };
    struct Delete {
        std::uint64_t id = 0;
        static constexpr Heading cli_heading{"delete", "Delete a workspace"};
        static constexpr auto cli_options() { return std::tuple{option("id", &Delete::id)}; }
        bool operator==(const Delete&) const = default;
    };

    static constexpr Heading cli_heading{"workspace", "Workspace operations"};
    // Default construction holds Create, the first alternative, so a default-made WorkspaceCmd
    // already names an operation.
    std::variant<Create, Get, List, Update, Delete> op;
    bool operator==(const WorkspaceCmd&) const = default;
};

// Laid out like WorkspaceCmd, with four operations and no update.
struct UserCmd {
    struct Create {
        std::string name{};
        std::optional<std::string> email{};
        std::optional<std::string> alias{};
        static constexpr Heading cli_heading{"create", "Create a user"};
        static constexpr auto cli_options() {
            return std::tuple{option("name", &Create::name), option("email", &Create::email),
                              option("alias", &Create::alias)};
        }
        bool operator==(const Create&) const = default;
    };
    struct Get {
        std::uint64_t id = 0;
        static constexpr Heading cli_heading{"get", "Get a user by ID"};
        static constexpr auto cli_options() { return std::tuple{option("id", &Get::id)}; }
        bool operator==(const Get&) const = default;
    };
    struct List {
        // Read but not sent: the server's user list takes no filter.
        std::optional<std::uint64_t> workspace_id{};
        static constexpr Heading cli_heading{"list", "List users"};
        // --workspace-id is still parsed and converted, so a malformed value such as
        // `--workspace-id x` ends the run with a usage error.
        static constexpr auto cli_options() { return std::tuple{option("workspace_id", &List::workspace_id)}; }
        bool operator==(const List&) const = default;
    };
    struct Delete {
        std::uint64_t id = 0;
        static constexpr Heading cli_heading{"delete", "Delete a user"};
        static constexpr auto cli_options() { return std::tuple{option("id", &Delete::id)}; }
        bool operator==(const Delete&) const = default;
    };

    static constexpr Heading cli_heading{"user", "User operations"};
    std::variant<Create, Get, List, Delete> op;
    bool operator==(const UserCmd&) const = default;
};

// Nine operations, the most of any command; besides the record operations, membership goes through
// add-member, remove-member and members.
struct ChannelCmd {
    struct Create {
        std::uint64_t workspace_id = 0;
        std::string name{};
        std::optional<std::string> description{};
        std::optional<std::string> kind{};
        // Unlike the bare flags of Cli, written with a value, as `--is-private true` or
        // `--is-private=false`; any other text fails, and the message lists the two possible
        // values.
        std::optional<bool> is_private{};
        static constexpr Heading cli_heading{"create", "Create a channel"};
        static constexpr auto cli_options() {
            // The ids are snake_case but typed with dashes, so the options are --workspace-id and
            // --is-private; is_named refuses the underscore spelling --workspace_id.
            return std::tuple{option("workspace_id", &Create::workspace_id), option("name", &Create::name),
                              option("description", &Create::description), option("kind", &Create::kind),
                              option("is_private", &Create::is_private)};
        }
        bool operator==(const Create&) const = default;
    };
    struct Get {
        std::uint64_t id = 0;
        static constexpr Heading cli_heading{"get", "Get a channel by ID"};
        static constexpr auto cli_options() { return std::tuple{option("id", &Get::id)}; }
        bool operator==(const Get&) const = default;
    };
    struct List {
        // Unlike UserCmd::List, the workspace id here is a plain number, not an optional one.
        std::uint64_t workspace_id = 0;
        static constexpr Heading cli_heading{"list", "List channels in a workspace"};
        static constexpr auto cli_options() { return std::tuple{option("workspace_id", &List::workspace_id)}; }
        bool operator==(const List&) const = default;
    };
    struct Update {
        std::uint64_t id = 0;
        std::optional<std::string> name{};
        std::optional<std::string> description{};
        static constexpr Heading cli_heading{"update", "Update a channel"};
        static constexpr auto cli_options() {
            return std::tuple{option("id", &Update::id), option("name", &Update::name),
                              option("description", &Update::description)};
        }
        bool operator==(const Update&) const = default;
    };
    // Archive and Delete both take only --id; the subcommand word alone tells them apart.
    struct Archive {
        std::uint64_t id = 0;
        static constexpr Heading cli_heading{"archive", "Archive a channel"};
        static constexpr auto cli_options() { return std::tuple{option("id", &Archive::id)}; }
        bool operator==(const Archive&) const = default;
    };
    struct Delete {
        std::uint64_t id = 0;
        static constexpr Heading cli_heading{"delete", "Delete a channel"};
        static constexpr auto cli_options() { return std::tuple{option("id", &Delete::id)}; }
        bool operator==(const Delete&) const = default;
    };
    struct AddMember {
        std::uint64_t channel_id = 0;
        std::uint64_t user_id = 0;
        std::optional<std::string> role{};
        // The typed word keeps its dash, `add-member`, and must match exactly, since subcommands
        // are found by exact name.
        static constexpr Heading cli_heading{"add-member", "Add a member to a channel"};
        static constexpr auto cli_options() {
            return std::tuple{option("channel_id", &AddMember::channel_id), option("user_id", &AddMember::user_id),
                              option("role", &AddMember::role)};
        }
        bool operator==(const AddMember&) const = default;
    };
    struct RemoveMember {
        std::uint64_t channel_id = 0;
        std::uint64_t user_id = 0;
        static constexpr Heading cli_heading{"remove-member", "Remove a member from a channel"};
        static constexpr auto cli_options() {
            return std::tuple{option("channel_id", &RemoveMember::channel_id),
                              option("user_id", &RemoveMember::user_id)};
        }
        bool operator==(const RemoveMember&) const = default;
    };
    struct Members {
        std::uint64_t channel_id = 0;
        static constexpr Heading cli_heading{"members", "List channel members"};
        static constexpr auto cli_options() { return std::tuple{option("channel_id", &Members::channel_id)}; }
        bool operator==(const Members&) const = default;
    };

    static constexpr Heading cli_heading{"channel", "Channel operations"};
    // Nine alternatives, one per operation; which one holds tells the caller the operation to
    // send.
    std::variant<Create, Get, List, Update, Archive, Delete, AddMember, RemoveMember, Members> op;
    bool operator==(const ChannelCmd&) const = default;
};

struct MessageCmd {
    struct Send {
        std::uint64_t channel_id = 0;
        std::uint64_t user_id = 0;
        std::string content{};
        std::optional<std::uint64_t> thread_id{};
        static constexpr Heading cli_heading{"send", "Send a message"};
        static constexpr auto cli_options() {
            return std::tuple{option("channel_id", &Send::channel_id), option("user_id", &Send::user_id),
                              option("content", &Send::content), option("thread_id", &Send::thread_id)};
        }
        bool operator==(const Send&) const = default;
    };
    struct Get {
        std::uint64_t id = 0;
        static constexpr Heading cli_heading{"get", "Get a message by ID"};
        static constexpr auto cli_options() { return std::tuple{option("id", &Get::id)}; }
        bool operator==(const Get&) const = default;
    };
    struct List {
        std::uint64_t channel_id = 0;
        // A 32-bit count: 4294967295 is the largest accepted. `--limit=-1` is refused as a number
        // out of range. `--limit -1` fails earlier, because -1 looks like an option and the value
        // is then missing.
        std::optional<std::uint32_t> limit{};
        std::optional<std::uint64_t> thread_id{};
        static constexpr Heading cli_heading{"list", "List messages in a channel"};
        static constexpr auto cli_options() {
            return std::tuple{option("channel_id", &List::channel_id), option("limit", &List::limit),
                              option("thread_id", &List::thread_id)};
        }
        bool operator==(const List&) const = default;
    };
    struct Update {
        std::uint64_t id = 0;
        // Update's content is a plain string, unlike the optional fields of the other update
        // records; with the id, it is the record's only field.
        std::string content{};
        static constexpr Heading cli_heading{"update", "Update a message"};
        static constexpr auto cli_options() {
            return std::tuple{option("id", &Update::id), option("content", &Update::content)};
        }
        bool operator==(const Update&) const = default;
    };
    struct Delete {
        std::uint64_t id = 0;
        static constexpr Heading cli_heading{"delete", "Delete a message"};
        static constexpr auto cli_options() { return std::tuple{option("id", &Delete::id)}; }
        bool operator==(const Delete&) const = default;
    };

    static constexpr Heading cli_heading{"message", "Message operations"};
    std::variant<Send, Get, List, Update, Delete> op;
    bool operator==(const MessageCmd&) const = default;
};

// Five operations like WorkspaceCmd; create is tied to a workspace id, with a channel id as an
// optional extra.
struct DocumentCmd {
    struct Create {
        std::uint64_t workspace_id = 0;
        std::string title{};
        std::optional<std::string> content{};
        std::optional<std::uint64_t> channel_id{};
        static constexpr Heading cli_heading{"create", "Create a document"};
        static constexpr auto cli_options() {
            return std::tuple{option("workspace_id", &Create::workspace_id), option("title", &Create::title),
                              option("content", &Create::content), option("channel_id", &Create::channel_id)};
        }
        bool operator==(const Create&) const = default;
    };
    struct Get {
        std::uint64_t id = 0;
        static constexpr Heading cli_heading{"get", "Get a document by ID"};
        static constexpr auto cli_options() { return std::tuple{option("id", &Get::id)}; }
        bool operator==(const Get&) const = default;
    };
    struct List {
        std::uint64_t workspace_id = 0;
        static constexpr Heading cli_heading{"list", "List documents in a workspace"};
        static constexpr auto cli_options() { return std::tuple{option("workspace_id", &List::workspace_id)}; }
        bool operator==(const List&) const = default;
    };
    struct Update {
        std::uint64_t id = 0;
        std::optional<std::string> title{};
        std::optional<std::string> content{};
        static constexpr Heading cli_heading{"update", "Update a document"};
        static constexpr auto cli_options() {
            return std::tuple{option("id", &Update::id), option("title", &Update::title),
                              option("content", &Update::content)};
        }
        bool operator==(const Update&) const = default;
    };
    struct Delete {
        std::uint64_t id = 0;
        static constexpr Heading cli_heading{"delete", "Delete a document"};
        static constexpr auto cli_options() { return std::tuple{option("id", &Delete::id)}; }
        bool operator==(const Delete&) const = default;
    };

    static constexpr Heading cli_heading{"document", "Document operations"};
    std::variant<Create, Get, List, Update, Delete> op;
    bool operator==(const DocumentCmd&) const = default;
};

// Seven operations; a group is created for a list of workspace ids, and its add-member carries a
// member type.
struct GroupCmd {
    struct Create {
        // Takes several values: `--workspace-ids 1 2 3` reads each following argument until one
        // starts with '-'. The option may also be repeated, and help shows it as --workspace-ids
        // <WORKSPACE_IDS>....
        std::vector<std::uint64_t> workspace_ids{};
        std::string name{};
        std::optional<std::string> description{};
        static constexpr Heading cli_heading{"create", "Create a group"};
        static constexpr auto cli_options() {
            return std::tuple{option("workspace_ids", &Create::workspace_ids), option("name", &Create::name),
                              option("description", &Create::description)};
        }
        bool operator==(const Create&) const = default;
    };
    struct Get {
        std::uint64_t id = 0;
        static constexpr Heading cli_heading{"get", "Get a group by ID"};
        static constexpr auto cli_options() { return std::tuple{option("id", &Get::id)}; }
        bool operator==(const Get&) const = default;
    };
    struct List {
        std::uint64_t workspace_id = 0;
        static constexpr Heading cli_heading{"list", "List groups in a workspace"};
        static constexpr auto cli_options() { return std::tuple{option("workspace_id", &List::workspace_id)}; }
        bool operator==(const List&) const = default;
    };
    struct Delete {
        std::uint64_t id = 0;
        static constexpr Heading cli_heading{"delete", "Delete a group"};
        static constexpr auto cli_options() { return std::tuple{option("id", &Delete::id)}; }
        bool operator==(const Delete&) const = default;
    };
    struct AddMember {
        std::uint64_t group_id = 0;
        std::uint64_t member_id = 0;
        std::string member_type{};
        static constexpr Heading cli_heading{"add-member", "Add a member to a group"};
        static constexpr auto cli_options() {
            return std::tuple{option("group_id", &AddMember::group_id), option("member_id", &AddMember::member_id),
                              option("member_type", &AddMember::member_type).defaulting_to("user")};
        }
        bool operator==(const AddMember&) const = default;
    };
    // RemoveMember has no member_type, so it names the member by the two ids alone.
    struct RemoveMember {
        std::uint64_t group_id = 0;
        std::uint64_t member_id = 0;
        static constexpr Heading cli_heading{"remove-member", "Remove a member from a group"};
        static constexpr auto cli_options() {
            return std::tuple{option("group_id", &RemoveMember::group_id),
                              option("member_id", &RemoveMember::member_id)};
        }
        bool operator==(const RemoveMember&) const = default;
    };
    struct Members {
        std::uint64_t group_id = 0;
        static constexpr Heading cli_heading{"members", "List group members"};
        static constexpr auto cli_options() { return std::tuple{option("group_id", &Members::group_id)}; }
        bool operator==(const Members&) const = default;
    };

    static constexpr Heading cli_heading{"group", "Group operations"};
    std::variant<Create, Get, List, Delete, AddMember, RemoveMember, Members> op;
    bool operator==(const GroupCmd&) const = default;
};

// The subcommand of a run, in the order the root's help lists them.
using Command = std::variant<HealthCmd, DiscoverCmd, MetricsCmd, WorkspaceCmd, UserCmd, ChannelCmd, MessageCmd,
                             DocumentCmd, GroupCmd>;

// The root record. Its options are read only before the subcommand word, because the parser closes
// each level on meeting that word; `zelk_brevan health --socket x` is therefore refused as an
// unexpected argument at the health level.
struct Cli {
    // Bare flags: `--start=yes` is refused with an unexpected-value message.
    bool start = false;
    bool stop = false;
    // When --socket is absent, the text comes from default_socket_path; socket_given still tells
    // the two cases apart.
    std::string socket{};
    bool socket_given = false;  // --socket was on the command line, whatever its text
    // Filled with "proxy" when --auth-mode is absent; the parser keeps the text as typed and does
    // not check it against the modes its help names.
    std::string auth_mode{};
    // A bare flag; the parser itself does not enforce the proxy-mode restriction its help text
    // describes.
    bool seed_dev_users = false;
    std::optional<std::string> dist{};
    // Holds a value only when a subcommand word was parsed; Cli::parse leaves it empty for a bare
    // `zelk_brevan --start`.
    std::optional<Command> command{};

    static constexpr Heading cli_heading{"zelk_brevan", "CLI for the Zelk Brevan service"};
    static constexpr auto cli_options() {
        // described() gives the help text, wrapped at 100 columns with notes such as [default:
        // proxy] kept whole; named("MODE") and named("PATH") replace the value names that would
        // otherwise be the uppercase ids AUTH_MODE and DIST.
        return std::tuple{
            option("start", &Cli::start).described("Register and start all Zelk Brevan services via Zelk Proc"),
            option("stop", &Cli::stop).described("Stop all Zelk Brevan services via Zelk Proc"),
            option("socket", &Cli::socket)
                .described("Path to the zelk_brevan_server Unix socket")
                .defaulting_to(&default_socket_path)
                .noting_given_in(&Cli::socket_given),
            option("auth_mode", &Cli::auth_mode)
                .named("MODE")
                .described("Authentication mode forwarded to zelk_brevan_server. `proxy` (default) requires "
                           "X-Zelk-User; `dev` allows unauthenticated")
                .defaulting_to("proxy"),
            option("seed_dev_users", &Cli::seed_dev_users)
                .described("Dev-only: seed the DB with 4 users (Alice, Bob, Carol, Dave) + one \"General\" "
                           "workspace + `#general` channel on a fresh DB. No-op on non-empty DBs. Forwarded to "
                           "`zelk_brevan_server`. Rejected in proxy mode (seed data would clash with "
                           "zelk_proxy-injected identities)"),
            option("dist", &Cli::dist)
                .named("PATH")
                .described("Directory of the web UI's compiled single-page bundle, forwarded to `zelk_brevan_ui` "
                           "as its own `--dist`. When set, the UI serves the single-page app from `index.html` "
                           "and `assets/` in this directory instead of its built-in templates. The UI's "
                           "distribution build writes this bundle to its `dist/` folder"),
        };
    }

    // The whole command tree, as static data.
    static const cmdline::CommandDef& definition();

    // Parses `argv` (argv[0] names the program). Help and usage errors come
    // back as the text to print, its stream and the exit status; the caller
    // ends the run with them.
    static std::expected<Cli, cmdline::Stop> parse(std::span<const std::string_view> argv);

    // Compares every field, the chosen subcommand and its fields included.
    bool operator==(const Cli&) const = default;
};

}  // namespace zelk_brevan
