// Workspaces: the containers that channels, documents and groups belong to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "zelk_brevan_sdk/shapes.hpp"

namespace zelk_brevan_sdk {

// All six fields are optional and listed in json_fields in declaration order, which is
// alphabetical, so a Workspace with any subset of them set is representable.
struct Workspace {
    std::optional<std::string> avatar_url{};
    std::optional<std::string> created_at{};
    std::optional<std::string> description{};
    std::optional<std::int64_t> id{};
    std::optional<std::string> name{};
    std::optional<std::string> updated_at{};

    static constexpr std::string_view json_name = "Workspace";
    static constexpr auto json_fields() {
        using T = Workspace;
        return std::tuple{ZELK_BREVAN_FIELD(T, avatar_url),  ZELK_BREVAN_FIELD(T, created_at),
                          ZELK_BREVAN_FIELD(T, description), ZELK_BREVAN_FIELD(T, id),
                          ZELK_BREVAN_FIELD(T, name),        ZELK_BREVAN_FIELD(T, updated_at)};
    }
};

struct WorkspaceCreateInput {
    // Required: a plain string that is empty unless set, while description and avatar_url may stay
    // nullopt.
    std::string name{};
    std::optional<std::string> description{};
    std::optional<std::string> avatar_url{};

    static constexpr std::string_view json_name = "WorkspaceCreateInput";
    static constexpr auto json_fields() {
        using T = WorkspaceCreateInput;
        return std::tuple{ZELK_BREVAN_FIELD(T, name), ZELK_BREVAN_FIELD(T, description),
                          ZELK_BREVAN_FIELD(T, avatar_url)};
    }
};
// Inherits Workspace's members and json_fields; the create, get and update outputs differ from
// Workspace and from each other only in json_name.
struct WorkspaceCreateOutput : Workspace {
    static constexpr std::string_view json_name = "WorkspaceCreateOutput";
};

// Shares ById's fields, as the delete input does; only the json_name is its own.
struct WorkspaceGetInput : ById {
    static constexpr std::string_view json_name = "WorkspaceGetInput";
};
struct WorkspaceGetOutput : Workspace {
    static constexpr std::string_view json_name = "WorkspaceGetOutput";
};

struct WorkspaceListInput : NoFields {
    static constexpr std::string_view json_name = "WorkspaceListInput";
};
using WorkspaceListOutput = std::vector<Workspace>;

// Only the fields that are present are sent, so the server changes only those.
struct WorkspaceUpdateInput {
    // Not optional, so it is always there and holds 0 until the caller assigns the id of the
    // workspace to change.
    std::int64_t id = 0;
    // nullopt and an empty string differ: nullopt leaves the name out of the update, while "" is a
    // present value, a name made empty.
    std::optional<std::string> name{};
    std::optional<std::string> description{};
    std::optional<std::string> avatar_url{};

    static constexpr std::string_view json_name = "WorkspaceUpdateInput";
    static constexpr auto json_fields() {
        using T = WorkspaceUpdateInput;
        return std::tuple{ZELK_BREVAN_FIELD(T, id), ZELK_BREVAN_FIELD(T, name), ZELK_BREVAN_FIELD(T, description),
                          ZELK_BREVAN_FIELD(T, avatar_url)};
    }
};
struct WorkspaceUpdateOutput : Workspace {
    static constexpr std::string_view json_name = "WorkspaceUpdateOutput";
};

struct WorkspaceDeleteInput : ById {
    static constexpr std::string_view json_name = "WorkspaceDeleteInput";
};
// Shares DeletedFlag's fields under its own json_name.
struct WorkspaceDeleteOutput : DeletedFlag {
    static constexpr std::string_view json_name = "WorkspaceDeleteOutput";
};

}  // namespace zelk_brevan_sdk
