// Channels of a workspace, and their members.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/value.hpp"
#include "zelk_brevan_sdk/shapes.hpp"

namespace zelk_brevan_sdk {

// The record that "channel.create", "channel.get", "channel.update" and "channel.archive" give
// back through the Output types derived from it, and the element of ChannelListOutput.
// "channel.delete" and the member methods give other shapes.
struct Channel {
    // Held as json::Nullable, as created_by is. Every other member is a plain std::optional.
    json::Nullable<std::string> archived_at{};
    std::optional<std::string> created_at{};
    json::Nullable<std::int64_t> created_by{};
    std::optional<std::string> description{};
    std::optional<std::int64_t> id{};
    std::optional<bool> is_private{};
    std::optional<std::string> kind{};
    std::optional<std::string> name{};
    std::optional<std::string> updated_at{};
    std::optional<std::int64_t> workspace_id{};

    static constexpr std::string_view json_name = "Channel";
    // Every member, in declaration order, keyed by its own name through ZELK_BREVAN_FIELD. A
    // member added to the struct gets no JSON key until it is listed here too, and the derived
    // Output types pick the change up with it.
    static constexpr auto json_fields() {
        using T = Channel;
        return std::tuple{ZELK_BREVAN_FIELD(T, archived_at), ZELK_BREVAN_FIELD(T, created_at),
                          ZELK_BREVAN_FIELD(T, created_by),  ZELK_BREVAN_FIELD(T, description),
                          ZELK_BREVAN_FIELD(T, id),          ZELK_BREVAN_FIELD(T, is_private),
                          ZELK_BREVAN_FIELD(T, kind),        ZELK_BREVAN_FIELD(T, name),
                          ZELK_BREVAN_FIELD(T, updated_at),  ZELK_BREVAN_FIELD(T, workspace_id)};
    }
};

// Only workspace_id and name are not optional. A designated initializer that leaves them out
// leaves 0 and an empty string in them, not an unset value.
struct ChannelCreateInput {
    std::int64_t workspace_id = 0;
    std::string name{};
    std::optional<std::string> description{};
    std::optional<std::string> kind{};
    std::optional<bool> is_private{};
    // A plain std::optional here, while Channel holds the same key as json::Nullable.
    std::optional<std::int64_t> created_by{};
    // An unset vector and an empty vector are distinct values of this member.
    std::optional<std::vector<std::int64_t>> peer_ids{};

    static constexpr std::string_view json_name = "ChannelCreateInput";
    static constexpr auto json_fields() {
        using T = ChannelCreateInput;
        return std::tuple{ZELK_BREVAN_FIELD(T, workspace_id), ZELK_BREVAN_FIELD(T, name),
                          ZELK_BREVAN_FIELD(T, description),  ZELK_BREVAN_FIELD(T, kind),
                          ZELK_BREVAN_FIELD(T, is_private),   ZELK_BREVAN_FIELD(T, created_by),
                          ZELK_BREVAN_FIELD(T, peer_ids)};
    }
};
// Inherits all of Channel's members and its json_fields(). Only json_name is redeclared, hiding
// Channel::json_name, so this type names itself in reading messages while its fields stay those of
// Channel.
struct ChannelCreateOutput : Channel {
    static constexpr std::string_view json_name = "ChannelCreateOutput";
};

// The params are ById's one field, so `ChannelGetInput{}` sends an "id" of 0 unless the id is set.
struct ChannelGetInput : ById {
    static constexpr std::string_view json_name = "ChannelGetInput";
};
struct ChannelGetOutput : Channel {
    static constexpr std::string_view json_name = "ChannelGetOutput";
};

// One "workspace_id" key from ByWorkspace. Each channel of the reply is read as a Channel, so it
// is named "Channel" in reading messages.
struct ChannelListInput : ByWorkspace {
    static constexpr std::string_view json_name = "ChannelListInput";
};
using ChannelListOutput = std::vector<Channel>;

// Only id is not optional.
struct ChannelUpdateInput {
    std::int64_t id = 0;
    std::optional<std::string> name{};
    std::optional<std::string> description{};

    static constexpr std::string_view json_name = "ChannelUpdateInput";
    static constexpr auto json_fields() {
        using T = ChannelUpdateInput;
        return std::tuple{ZELK_BREVAN_FIELD(T, id), ZELK_BREVAN_FIELD(T, name), ZELK_BREVAN_FIELD(T, description)};
    }
};
struct ChannelUpdateOutput : Channel {
    static constexpr std::string_view json_name = "ChannelUpdateOutput";
};

// Has the same single field as ChannelGetInput and ChannelDeleteInput. Only json_name tells the
// three apart.
struct ChannelArchiveInput : ById {
    static constexpr std::string_view json_name = "ChannelArchiveInput";
};
struct ChannelArchiveOutput : Channel {
    static constexpr std::string_view json_name = "ChannelArchiveOutput";
};

struct ChannelDeleteInput : ById {
    static constexpr std::string_view json_name = "ChannelDeleteInput";
};
// Carries only the "deleted" flag, not the channel record the other channel results give.
struct ChannelDeleteOutput : DeletedFlag {
    static constexpr std::string_view json_name = "ChannelDeleteOutput";
};

// channel_id and user_id are required and default to 0; role may stay unset.
struct ChannelMemberAddInput {
    std::int64_t channel_id = 0;
    std::int64_t user_id = 0;
    std::optional<std::string> role{};

    static constexpr std::string_view json_name = "ChannelMemberAddInput";
    static constexpr auto json_fields() {
        using T = ChannelMemberAddInput;
        return std::tuple{ZELK_BREVAN_FIELD(T, channel_id), ZELK_BREVAN_FIELD(T, user_id), ZELK_BREVAN_FIELD(T, role)};
    }
};
// A record of its own rather than a derived one. Its members are all optional and listed
// alphabetically, unlike the input's order.
struct ChannelMemberAddOutput {
    std::optional<std::int64_t> channel_id{};
    std::optional<std::string> role{};
    std::optional<std::int64_t> user_id{};

    static constexpr std::string_view json_name = "ChannelMemberAddOutput";
    static constexpr auto json_fields() {
        using T = ChannelMemberAddOutput;
        return std::tuple{ZELK_BREVAN_FIELD(T, channel_id), ZELK_BREVAN_FIELD(T, role), ZELK_BREVAN_FIELD(T, user_id)};
    }
};

struct ChannelMemberRemoveInput {
    std::int64_t channel_id = 0;
    std::int64_t user_id = 0;

    static constexpr std::string_view json_name = "ChannelMemberRemoveInput";
    static constexpr auto json_fields() {
        using T = ChannelMemberRemoveInput;
        return std::tuple{ZELK_BREVAN_FIELD(T, channel_id), ZELK_BREVAN_FIELD(T, user_id)};
    }
};
// Only the "removed" flag comes back.
struct ChannelMemberRemoveOutput : RemovedFlag {
    static constexpr std::string_view json_name = "ChannelMemberRemoveOutput";
};

// The only field is keyed "channel_id". Unlike ChannelGetInput, it does not reuse ById.
struct ChannelMemberListInput {
    std::int64_t channel_id = 0;

    static constexpr std::string_view json_name = "ChannelMemberListInput";
    static constexpr auto json_fields() { return std::tuple{ZELK_BREVAN_FIELD(ChannelMemberListInput, channel_id)}; }
};
// The entries' shape is the server's; they are passed through as they come.
using ChannelMemberListOutput = std::vector<json::Value>;

}  // namespace zelk_brevan_sdk
