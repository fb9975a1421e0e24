// Groups of a workspace, and their members.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "zelk_brevan_sdk/shapes.hpp"

namespace zelk_brevan_sdk {

// The record given back by "group.create" and "group.get" through their Output types, and the
// element of GroupListOutput. ZELK_BREVAN_METHODS has no update row for groups.
struct Group {
    std::optional<std::string> created_at{};
    json::Nullable<std::int64_t> created_by{};
    std::optional<std::string> description{};
    std::optional<std::int64_t> id{};
    std::optional<std::string> name{};
    std::optional<std::string> updated_at{};
    std::optional<std::int64_t> workspace_id{};

    static constexpr std::string_view json_name = "Group";
    static constexpr auto json_fields() {
        using T = Group;
        return std::tuple{ZELK_BREVAN_FIELD(T, created_at),  ZELK_BREVAN_FIELD(T, created_by),
                          ZELK_BREVAN_FIELD(T, description), ZELK_BREVAN_FIELD(T, id),
                          ZELK_BREVAN_FIELD(T, name),        ZELK_BREVAN_FIELD(T, updated_at),
                          ZELK_BREVAN_FIELD(T, workspace_id)};
    }
};

// One membership as the server reports it: the member's id, name and kind beside the group's id.
// It is the element of GroupMemberListOutput and the base of GroupMemberAddOutput.
struct GroupMember {
    std::optional<std::string> added_at{};
    std::optional<std::int64_t> group_id{};
    std::optional<std::int64_t> member_id{};
    std::optional<std::string> member_name{};
    std::optional<std::string> member_type{};

    static constexpr std::string_view json_name = "GroupMember";
    static constexpr auto json_fields() {
        using T = GroupMember;
        return std::tuple{ZELK_BREVAN_FIELD(T, added_at), ZELK_BREVAN_FIELD(T, group_id),
                          ZELK_BREVAN_FIELD(T, member_id), ZELK_BREVAN_FIELD(T, member_name),
                          ZELK_BREVAN_FIELD(T, member_type)};
    }
};

// workspace_id and name are required; description and created_by may stay unset.
struct GroupCreateInput {
    std::int64_t workspace_id = 0;
    std::string name{};
    std::optional<std::string> description{};
    std::optional<std::int64_t> created_by{};

    static constexpr std::string_view json_name = "GroupCreateInput";
    static constexpr auto json_fields() {
        using T = GroupCreateInput;
        return std::tuple{ZELK_BREVAN_FIELD(T, workspace_id), ZELK_BREVAN_FIELD(T, name),
                          ZELK_BREVAN_FIELD(T, description), ZELK_BREVAN_FIELD(T, created_by)};
    }
};
// Inherits Group's members and json_fields(), and differs only in json_name.
struct GroupCreateOutput : Group {
    static constexpr std::string_view json_name = "GroupCreateOutput";
};

// Params are one "id" key from ById.
struct GroupGetInput : ById {
    static constexpr std::string_view json_name = "GroupGetInput";
};
struct GroupGetOutput : Group {
    static constexpr std::string_view json_name = "GroupGetOutput";
};

struct GroupListInput : ByWorkspace {
    static constexpr std::string_view json_name = "GroupListInput";
};
using GroupListOutput = std::vector<Group>;

// Params are one "id" key from ById, as for "group.get".
struct GroupDeleteInput : ById {
    static constexpr std::string_view json_name = "GroupDeleteInput";
};
// Carries only the "deleted" flag, the same shape as ChannelDeleteOutput.
struct GroupDeleteOutput : DeletedFlag {
    static constexpr std::string_view json_name = "GroupDeleteOutput";
};

// The server names the kinds of member; an empty `member_type` is still sent.
struct GroupMemberAddInput {
    // group_id and member_id default to 0 when a designated initializer leaves them out.
    std::int64_t group_id = 0;
    std::int64_t member_id = 0;
    // Unlike ChannelMemberAddInput::role, this is not optional.
    std::string member_type{};

    static constexpr std::string_view json_name = "GroupMemberAddInput";
    static constexpr auto json_fields() {
        using T = GroupMemberAddInput;
        return std::tuple{ZELK_BREVAN_FIELD(T, group_id), ZELK_BREVAN_FIELD(T, member_id),
                          ZELK_BREVAN_FIELD(T, member_type)};
    }
};
// Gives back the GroupMember record, while ChannelMemberAddOutput has a record of its own.
struct GroupMemberAddOutput : GroupMember {
    static constexpr std::string_view json_name = "GroupMemberAddOutput";
};

// No member_type here, though GroupMemberAddInput needs one.
struct GroupMemberRemoveInput {
    std::int64_t group_id = 0;
    std::int64_t member_id = 0;

    static constexpr std::string_view json_name = "GroupMemberRemoveInput";
    static constexpr auto json_fields() {
        return std::tuple{ZELK_BREVAN_FIELD(GroupMemberRemoveInput, group_id),
                          ZELK_BREVAN_FIELD(GroupMemberRemoveInput, member_id)};
    }
};
// Only the "removed" flag comes back.
struct GroupMemberRemoveOutput : RemovedFlag {
    static constexpr std::string_view json_name = "GroupMemberRemoveOutput";
};

// The only field is keyed "group_id"; each reply entry is read as a GroupMember.
struct GroupMemberListInput {
    std::int64_t group_id = 0;

    static constexpr std::string_view json_name = "GroupMemberListInput";
    static constexpr auto json_fields() { return std::tuple{ZELK_BREVAN_FIELD(GroupMemberListInput, group_id)}; }
};
using GroupMemberListOutput = std::vector<GroupMember>;

}  // namespace zelk_brevan_sdk
