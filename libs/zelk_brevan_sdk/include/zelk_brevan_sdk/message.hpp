// Messages posted to channels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "zelk_brevan_sdk/shapes.hpp"

namespace zelk_brevan_sdk {

// The record given back by "message.send", "message.get" and "message.update" through their Output
// types, and the element of MessageListOutput.
struct Message {
    std::optional<std::int64_t> channel_id{};
    std::optional<std::string> content{};
    std::optional<std::string> created_at{};
    // deleted_at, edited_at and thread_id are json::Nullable; the other members are plain
    // std::optional.
    json::Nullable<std::string> deleted_at{};
    json::Nullable<std::string> edited_at{};
    std::optional<std::int64_t> id{};
    // json::Nullable here, while MessageSendInput takes thread_id as a plain std::optional.
    json::Nullable<std::int64_t> thread_id{};
    std::optional<std::string> updated_at{};
    std::optional<std::int64_t> user_id{};

    static constexpr std::string_view json_name = "Message";
    static constexpr auto json_fields() {
        using T = Message;
        return std::tuple{
            ZELK_BREVAN_FIELD(T, channel_id), ZELK_BREVAN_FIELD(T, content),    ZELK_BREVAN_FIELD(T, created_at),
            ZELK_BREVAN_FIELD(T, deleted_at), ZELK_BREVAN_FIELD(T, edited_at),  ZELK_BREVAN_FIELD(T, id),
            ZELK_BREVAN_FIELD(T, thread_id),  ZELK_BREVAN_FIELD(T, updated_at), ZELK_BREVAN_FIELD(T, user_id)};
    }
};

// channel_id, user_id and content are required. A designated initializer that omits them leaves 0,
// 0 and an empty string.
struct MessageSendInput {
    std::int64_t channel_id = 0;
    std::int64_t user_id = 0;
    std::string content{};
    std::optional<std::int64_t> thread_id{};
    // An unset list and an empty list are distinct values of this member.
    std::optional<std::vector<std::int64_t>> attachment_ids{};

    static constexpr std::string_view json_name = "MessageSendInput";
    static constexpr auto json_fields() {
        using T = MessageSendInput;
        return std::tuple{ZELK_BREVAN_FIELD(T, channel_id), ZELK_BREVAN_FIELD(T, user_id),
                          ZELK_BREVAN_FIELD(T, content), ZELK_BREVAN_FIELD(T, thread_id),
                          ZELK_BREVAN_FIELD(T, attachment_ids)};
    }
};
struct MessageSendOutput : Message {
    static constexpr std::string_view json_name = "MessageSendOutput";
};

struct MessageGetInput : ById {
    static constexpr std::string_view json_name = "MessageGetInput";
};
struct MessageGetOutput : Message {
    static constexpr std::string_view json_name = "MessageGetOutput";
};

// Only channel_id is required. before is a string, while since_id is an integer id.
struct MessageListInput {
    std::int64_t channel_id = 0;
    std::optional<std::int64_t> limit{};
    std::optional<std::string> before{};
    std::optional<std::int64_t> since_id{};

    static constexpr std::string_view json_name = "MessageListInput";
    static constexpr auto json_fields() {
        using T = MessageListInput;
        return std::tuple{ZELK_BREVAN_FIELD(T, channel_id), ZELK_BREVAN_FIELD(T, limit), ZELK_BREVAN_FIELD(T, before),
                          ZELK_BREVAN_FIELD(T, since_id)};
    }
};
using MessageListOutput = std::vector<Message>;

// Unlike the update params of channels and documents, content here is required, not optional.
struct MessageUpdateInput {
    std::int64_t id = 0;
    std::string content{};

    static constexpr std::string_view json_name = "MessageUpdateInput";
    static constexpr auto json_fields() {
        return std::tuple{ZELK_BREVAN_FIELD(MessageUpdateInput, id), ZELK_BREVAN_FIELD(MessageUpdateInput, content)};
    }
};
struct MessageUpdateOutput : Message {
    static constexpr std::string_view json_name = "MessageUpdateOutput";
};

// Params are the single "id" key from ById.
struct MessageDeleteInput : ById {
    static constexpr std::string_view json_name = "MessageDeleteInput";
};
// Holds the "deleted" flag and the reported id, the same shape as DocumentDeleteOutput.
struct MessageDeleteOutput : DeletedWithId {
    static constexpr std::string_view json_name = "MessageDeleteOutput";
};

}  // namespace zelk_brevan_sdk
