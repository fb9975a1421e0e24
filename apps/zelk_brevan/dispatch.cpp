// The dispatch rows: one conversion per command, from its command-line
// record to the params of its API method. Which client method takes which
// params is read from the API's method table, so a row is only its
// conversion; the calling and printing are one generic step for all rows.
#include "zelk_brevan/dispatch.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "zelk_brevan/output.hpp"
#include "zelk_brevan/print_json.hpp"
#include "zelk_brevan_sdk/methods.hpp"

namespace zelk_brevan {
namespace {

using boost::asio::awaitable;
using output::printed;
using zelk_brevan_sdk::ZelkBrevanClient;
using namespace zelk_brevan_sdk;  // the params and result types of the method table

// The JSON-RPC method that takes each params type, and its result type.
template <class Input>
struct MethodOf;
#define ZELK_BREVAN_METHOD_OF(name, rpc_name, Input, Output_) \
    template <>                                               \
    struct MethodOf<Input> {                                  \
        static constexpr std::string_view rpc = rpc_name;     \
        using Output = Output_;                               \
    };
ZELK_BREVAN_METHODS(ZELK_BREVAN_METHOD_OF)
#undef ZELK_BREVAN_METHOD_OF

template <class Input>
std::string rpc_name() {
    return std::string(MethodOf<Input>::rpc);
}

// Ids are unsigned on the command line and signed on the wire. The command
// line refuses any id above 2^63 - 1, so every id it hands on keeps its
// value here; none can arrive negative, naming another record than the one
// typed.
constexpr std::int64_t bits(std::uint64_t id) noexcept { return static_cast<std::int64_t>(id); }
constexpr std::optional<std::int64_t> bits(std::optional<std::uint64_t> id) noexcept {
    if (!id) return std::nullopt;
    return bits(*id);
}
// A 32-bit count fits the wire's 64 bits as it is.
constexpr std::optional<std::int64_t> widened(std::optional<std::uint32_t> n) noexcept {
    if (!n) return std::nullopt;
    return std::int64_t{*n};
}

// --- The rows. Each fills only what the command line provides; every other
// optional member stays absent and is left out of the params.

RpcHealthInput params_of(HealthCmd) { return {}; }
// "rpc.discover" takes nothing from the command line; its params are always [].
json::Array params_of(DiscoverCmd) { return {}; }
SystemMetricsInput params_of(MetricsCmd) { return {}; }

// An empty --description (its default) is still sent: the server is told
// the description, not left to pick one.
WorkspaceCreateInput params_of(WorkspaceCmd::Create&& c) {
    return {.name = std::move(c.name), .description = std::move(c.description)};
}
WorkspaceGetInput params_of(WorkspaceCmd::Get&& c) { return {{.id = bits(c.id)}}; }
WorkspaceListInput params_of(WorkspaceCmd::List&&) { return {}; }
WorkspaceUpdateInput params_of(WorkspaceCmd::Update&& c) {
    return {.id = bits(c.id), .name = std::move(c.name), .description = std::move(c.description)};
}
WorkspaceDeleteInput params_of(WorkspaceCmd::Delete&& c) { return {{.id = bits(c.id)}}; }

UserCreateInput params_of(UserCmd::Create&& c) {
    return {.name = std::move(c.name), .email = std::move(c.email), .alias = std::move(c.alias)};
}
UserGetInput params_of(UserCmd::Get&& c) { return {{.id = bits(c.id)}}; }
UserListInput params_of(UserCmd::List&&) { return {}; }
UserDeleteInput params_of(UserCmd::Delete&& c) { return {{.id = bits(c.id)}}; }

ChannelCreateInput params_of(ChannelCmd::Create&& c) {
    return {.workspace_id = bits(c.workspace_id),
            .name = std::move(c.name),
            .description = std::move(c.description),
            .kind = std::move(c.kind),
            .is_private = c.is_private};
}
ChannelGetInput params_of(ChannelCmd::Get&& c) { return {{.id = bits(c.id)}}; }
ChannelListInput params_of(ChannelCmd::List&& c) { return {{.workspace_id = bits(c.workspace_id)}}; }
ChannelUpdateInput params_of(ChannelCmd::Update&& c) {
    return {.id = bits(c.id), .name = std::move(c.name), .description = std::move(c.description)};
}
ChannelArchiveInput params_of(ChannelCmd::Archive&& c) { return {{.id = bits(c.id)}}; }
ChannelDeleteInput params_of(ChannelCmd::Delete&& c) { return {{.id = bits(c.id)}}; }
ChannelMemberAddInput params_of(ChannelCmd::AddMember&& c) {
    return {.channel_id = bits(c.channel_id), .user_id = bits(c.user_id), .role = std::move(c.role)};
}
ChannelMemberRemoveInput params_of(ChannelCmd::RemoveMember&& c) {
    return {.channel_id = bits(c.channel_id), .user_id = bits(c.user_id)};
}
ChannelMemberListInput params_of(ChannelCmd::Members&& c) { return {.channel_id = bits(c.channel_id)}; }

MessageSendInput params_of(MessageCmd::Send&& c) {
    return {.channel_id = bits(c.channel_id),
            .user_id = bits(c.user_id),
            .content = std::move(c.content),
            .thread_id = bits(c.thread_id)};
}
MessageGetInput params_of(MessageCmd::Get&& c) { return {{.id = bits(c.id)}}; }
MessageListInput params_of(MessageCmd::List&& c) {
    return {.channel_id = bits(c.channel_id), .limit = widened(c.limit)};
}
MessageUpdateInput params_of(MessageCmd::Update&& c) { return {.id = bits(c.id), .content = std::move(c.content)}; }
MessageDeleteInput params_of(MessageCmd::Delete&& c) { return {{.id = bits(c.id)}}; }

DocumentCreateInput params_of(DocumentCmd::Create&& c) {
    return {.workspace_id = bits(c.workspace_id),
            .title = std::move(c.title),
            .channel_id = bits(c.channel_id),
            .content = std::move(c.content)};
}
DocumentGetInput params_of(DocumentCmd::Get&& c) { return {.id = bits(c.id)}; }
DocumentListInput params_of(DocumentCmd::List&& c) { return {{.workspace_id = bits(c.workspace_id)}}; }
DocumentUpdateInput params_of(DocumentCmd::Update&& c) {
    return {.id = bits(c.id), .title = std::move(c.title), .content = std::move(c.content)};
}
DocumentDeleteInput params_of(DocumentCmd::Delete&& c) { return {{.id = bits(c.id)}}; }

// A group belongs to one workspace on the server; without --workspace-ids it
// is sent as 0, never left out.
GroupCreateInput params_of(GroupCmd::Create&& c) {
    return {.workspace_id = c.workspace_ids.empty() ? 0 : bits(c.workspace_ids.front()),
            .name = std::move(c.name),
            .description = std::move(c.description)};
}
GroupGetInput params_of(GroupCmd::Get&& c) { return {{.id = bits(c.id)}}; }
GroupListInput params_of(GroupCmd::List&& c) { return {{.workspace_id = bits(c.workspace_id)}}; }
GroupDeleteInput params_of(GroupCmd::Delete&& c) { return {{.id = bits(c.id)}}; }
// --member-type defaults to "user" on the command line, so it is always sent.
GroupMemberAddInput params_of(GroupCmd::AddMember&& c) {
    return {.group_id = bits(c.group_id), .member_id = bits(c.member_id), .member_type = std::move(c.member_type)};
}
GroupMemberRemoveInput params_of(GroupCmd::RemoveMember&& c) {
    return {.group_id = bits(c.group_id), .member_id = bits(c.member_id)};
}
GroupMemberListInput params_of(GroupCmd::Members&& c) { return {.group_id = bits(c.group_id)}; }

// --- Options the command line accepts but the server's API has no member
// for. Dropping them silently would let a user believe a filter was applied,
// so each one given is named in a warning.

template <class Cmd>
std::optional<std::string> unsent(const Cmd&) {
    return std::nullopt;
}

std::optional<std::string> unsent(const UserCmd::List& c) {
    if (!c.workspace_id) return std::nullopt;
    return "--workspace-id is not sent: the server's " + rpc_name<UserListInput>() + " takes no workspace filter";
}

std::optional<std::string> unsent(const MessageCmd::List& c) {
    if (!c.thread_id) return std::nullopt;
    return "--thread-id is not sent: the server's " + rpc_name<MessageListInput>() + " takes no thread filter";
}

std::optional<std::string> unsent(const GroupCmd::Create& c) {
    if (c.workspace_ids.size() < 2) return std::nullopt;
    std::string values;
    for (std::size_t i = 1; i < c.workspace_ids.size(); ++i) {
        if (i > 1) values += ", ";
        values += std::to_string(c.workspace_ids[i]);
    }
    return "--workspace-ids values after the first (" + values + ") are not sent: the server's " +
           rpc_name<GroupCreateInput>() + " takes a single workspace";
}

// --- The common step of every row.

// The call of the row's client method, with its result printed from the
// reply's text: the reply is read once to find it good (every fault
// reported as the client method would report it), and once more to print
// it, so that a large result is never held as records.
template <class Input>
awaitable<zelk::Result<void>> call_and_print(const ZelkBrevanClient& client, Input params) {
    using Output = typename MethodOf<Input>::Output;
    auto reply = co_await client.transport().call_checked<Output>(MethodOf<Input>::rpc, std::move(params));
    // The transport's text is the whole report: no context, no causes.
    if (!reply) co_return std::unexpected(zelk::Error(reply.error().text()));
    co_return printed(print_json_text<Output>(reply->result()));
}

template <class Cmd>
awaitable<zelk::Result<void>> run_row(const ZelkBrevanClient& client, Cmd cmd) {
    if (std::optional<std::string> note = unsent(cmd)) output::warn(*note);
    co_return co_await call_and_print(client, params_of(std::move(cmd)));
}

// A group command stands for its operation; anything else is a row. Not a
// coroutine itself: the chosen command moves into the row's own frame.
template <class Cmd>
awaitable<zelk::Result<void>> run(const ZelkBrevanClient& client, Cmd cmd) {
    if constexpr (requires { cmd.op; })
        return std::visit([&client](auto& op) { return run(client, std::move(op)); }, cmd.op);
    else
        return run_row(client, std::move(cmd));
}

}  // namespace

awaitable<zelk::Result<void>> dispatch(const ZelkBrevanClient& client, Command command) {
    return std::visit([&client](auto& cmd) { return run(client, std::move(cmd)); }, command);
}

}  // namespace zelk_brevan
