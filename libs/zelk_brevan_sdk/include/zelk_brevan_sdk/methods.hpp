// The server's API, one row per JSON-RPC method:
//
//   X(client method, JSON-RPC method, params type, result type)
//
// The client's methods and `method_names` are generated from this list, so a
// method is added or changed here and nowhere else.
#pragma once

#include <array>
#include <string_view>

#include "json/value.hpp"
#include "zelk_brevan_sdk/types.hpp"

// "rpc.discover" is the one method whose params are not an object: it sends
// the empty array, and its result is the server's OpenRPC document as it is.
#define ZELK_BREVAN_METHODS(X)                                                                             \
    X(rpc_health, "rpc.health", RpcHealthInput, RpcHealthOutput)                                           \
    X(rpc_discover, "rpc.discover", json::Array, json::Value)                                              \
    X(system_metrics, "system.metrics", SystemMetricsInput, SystemMetricsOutput)                           \
    X(workspace_create, "workspace.create", WorkspaceCreateInput, WorkspaceCreateOutput)                   \
    X(workspace_get, "workspace.get", WorkspaceGetInput, WorkspaceGetOutput)                               \
    X(workspace_list, "workspace.list", WorkspaceListInput, WorkspaceListOutput)                           \
    X(workspace_update, "workspace.update", WorkspaceUpdateInput, WorkspaceUpdateOutput)                   \
    X(workspace_delete, "workspace.delete", WorkspaceDeleteInput, WorkspaceDeleteOutput)                   \
    X(user_create, "user.create", UserCreateInput, UserCreateOutput)                                       \
    X(user_get, "user.get", UserGetInput, UserGetOutput)                                                   \
    X(user_list, "user.list", UserListInput, UserListOutput)                                               \
    X(user_delete, "user.delete", UserDeleteInput, UserDeleteOutput)                                       \
    X(channel_create, "channel.create", ChannelCreateInput, ChannelCreateOutput)                           \
    X(channel_get, "channel.get", ChannelGetInput, ChannelGetOutput)                                       \
    X(channel_list, "channel.list", ChannelListInput, ChannelListOutput)                                   \
    X(channel_update, "channel.update", ChannelUpdateInput, ChannelUpdateOutput)                           \
    X(channel_archive, "channel.archive", ChannelArchiveInput, ChannelArchiveOutput)                       \
    X(channel_delete, "channel.delete", ChannelDeleteInput, ChannelDeleteOutput)                           \
    X(channel_member_add, "channel.member.add", ChannelMemberAddInput, ChannelMemberAddOutput)             \
    X(channel_member_remove, "channel.member.remove", ChannelMemberRemoveInput, ChannelMemberRemoveOutput) \
    X(channel_member_list, "channel.member.list", ChannelMemberListInput, ChannelMemberListOutput)         \
    X(message_send, "message.send", MessageSendInput, MessageSendOutput)                                   \
    X(message_get, "message.get", MessageGetInput, MessageGetOutput)                                       \
    X(message_list, "message.list", MessageListInput, MessageListOutput)                                   \
    X(message_update, "message.update", MessageUpdateInput, MessageUpdateOutput)                           \
    X(message_delete, "message.delete", MessageDeleteInput, MessageDeleteOutput)                           \
    X(document_create, "document.create", DocumentCreateInput, DocumentCreateOutput)                       \
    X(document_get, "document.get", DocumentGetInput, DocumentGetOutput)                                   \
    X(document_list, "document.list", DocumentListInput, DocumentListOutput)                               \
    X(document_update, "document.update", DocumentUpdateInput, DocumentUpdateOutput)                       \
    X(document_delete, "document.delete", DocumentDeleteInput, DocumentDeleteOutput)                       \
    X(group_create, "group.create", GroupCreateInput, GroupCreateOutput)                                   \
    X(group_get, "group.get", GroupGetInput, GroupGetOutput)                                               \
    X(group_list, "group.list", GroupListInput, GroupListOutput)                                           \
    X(group_delete, "group.delete", GroupDeleteInput, GroupDeleteOutput)                                   \
    X(group_member_add, "group.member.add", GroupMemberAddInput, GroupMemberAddOutput)                     \
    X(group_member_remove, "group.member.remove", GroupMemberRemoveInput, GroupMemberRemoveOutput)         \
    X(group_member_list, "group.member.list", GroupMemberListInput, GroupMemberListOutput)

namespace zelk_brevan_sdk {

// One row's two names, kept side by side so the client's method name can be matched to the
// JSON-RPC method name, or back.
struct MethodName {
    // The client method's identifier, made into a string by the `#name` stringizing in
    // ZELK_BREVAN_METHOD_NAME.
    std::string_view client;  // "channel_member_add"
    // The second column of the row as written. Both views point at string literals, which live for
    // the whole program.
    std::string_view rpc;     // "channel.member.add"
};

// Keeps only the first two columns of a row. X(channel_member_add, "channel.member.add", ...)
// expands to MethodName{"channel_member_add", "channel.member.add"}, and the trailing comma after
// the last row is allowed in a braced list.
#define ZELK_BREVAN_METHOD_NAME(name, method, Input, Output) MethodName{#name, method},
// The element type and count are deduced from the initializer, so the array follows the list in
// order with no size to keep by hand. With the rows above it holds 38 entries, and method_names[1]
// is {"rpc_discover", "rpc.discover"}.
inline constexpr std::array method_names = {ZELK_BREVAN_METHODS(ZELK_BREVAN_METHOD_NAME)};
#undef ZELK_BREVAN_METHOD_NAME

}  // namespace zelk_brevan_sdk
