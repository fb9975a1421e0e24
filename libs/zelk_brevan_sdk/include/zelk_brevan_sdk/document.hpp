// Documents of a workspace.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "zelk_brevan_sdk/shapes.hpp"

namespace zelk_brevan_sdk {

// The record given back by "document.create", "document.get" and "document.update" through their
// Output types, and the element of DocumentListOutput. "document.delete" gives DeletedWithId
// instead.
struct Document {
    json::Nullable<std::int64_t> channel_id{};
    std::optional<std::string> content{};
    std::optional<std::string> created_at{};
    // Three members are json::Nullable, as in Channel; the rest are std::optional.
    json::Nullable<std::int64_t> created_by{};
    json::Nullable<std::string> deleted_at{};
    std::optional<std::int64_t> id{};
    std::optional<std::string> storage_path{};
    std::optional<std::string> title{};
    std::optional<std::string> updated_at{};
    std::optional<std::int64_t> workspace_id{};

    static constexpr std::string_view json_name = "Document";
    static constexpr auto json_fields() {
        using T = Document;
        return std::tuple{ZELK_BREVAN_FIELD(T, channel_id),   ZELK_BREVAN_FIELD(T, content),
                          ZELK_BREVAN_FIELD(T, created_at),   ZELK_BREVAN_FIELD(T, created_by),
                          ZELK_BREVAN_FIELD(T, deleted_at),   ZELK_BREVAN_FIELD(T, id),
                          ZELK_BREVAN_FIELD(T, storage_path), ZELK_BREVAN_FIELD(T, title),
                          ZELK_BREVAN_FIELD(T, updated_at),   ZELK_BREVAN_FIELD(T, workspace_id)};
    }
};

// workspace_id and title are not optional, so leaving them out of a designated initializer leaves
// 0 and an empty string in them.
struct DocumentCreateInput {
    std::int64_t workspace_id = 0;
    std::string title{};
    std::optional<std::int64_t> channel_id{};
    std::optional<std::int64_t> created_by{};
    std::optional<std::string> content{};

    static constexpr std::string_view json_name = "DocumentCreateInput";
    static constexpr auto json_fields() {
        using T = DocumentCreateInput;
        return std::tuple{ZELK_BREVAN_FIELD(T, workspace_id), ZELK_BREVAN_FIELD(T, title),
                          ZELK_BREVAN_FIELD(T, channel_id), ZELK_BREVAN_FIELD(T, created_by),
                          ZELK_BREVAN_FIELD(T, content)};
    }
};
struct DocumentCreateOutput : Document {
    static constexpr std::string_view json_name = "DocumentCreateOutput";
};

// Only id is required. An unset include_content and one set to false are different values of this
// member.
struct DocumentGetInput {
    std::int64_t id = 0;
    std::optional<bool> include_content{};

    static constexpr std::string_view json_name = "DocumentGetInput";
    static constexpr auto json_fields() {
        return std::tuple{ZELK_BREVAN_FIELD(DocumentGetInput, id),
                          ZELK_BREVAN_FIELD(DocumentGetInput, include_content)};
    }
};
struct DocumentGetOutput : Document {
    static constexpr std::string_view json_name = "DocumentGetOutput";
};

// The params are the single "workspace_id" key.
struct DocumentListInput : ByWorkspace {
    static constexpr std::string_view json_name = "DocumentListInput";
};
using DocumentListOutput = std::vector<Document>;

// Same layout as ChannelUpdateInput: a required id plus two optional strings.
struct DocumentUpdateInput {
    std::int64_t id = 0;
    std::optional<std::string> title{};
    std::optional<std::string> content{};

    static constexpr std::string_view json_name = "DocumentUpdateInput";
    static constexpr auto json_fields() {
        using T = DocumentUpdateInput;
        return std::tuple{ZELK_BREVAN_FIELD(T, id), ZELK_BREVAN_FIELD(T, title), ZELK_BREVAN_FIELD(T, content)};
    }
};
struct DocumentUpdateOutput : Document {
    static constexpr std::string_view json_name = "DocumentUpdateOutput";
};

// The params are one "id" key, 0 unless set.
struct DocumentDeleteInput : ById {
    static constexpr std::string_view json_name = "DocumentDeleteInput";
};
// Unlike ChannelDeleteOutput and GroupDeleteOutput, which hold only the flag, this also holds the
// id the server reports. MessageDeleteOutput shares the shape.
struct DocumentDeleteOutput : DeletedWithId {
    static constexpr std::string_view json_name = "DocumentDeleteOutput";
};

}  // namespace zelk_brevan_sdk
