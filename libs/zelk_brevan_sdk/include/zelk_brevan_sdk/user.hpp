// Users of the platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "zelk_brevan_sdk/shapes.hpp"

namespace zelk_brevan_sdk {

// Every field is optional, so a record with any subset of them set is representable, and
// json_fields lists all nine in their declaration order, which is alphabetical.
struct User {
    std::optional<std::string> alias{};
    std::optional<std::string> avatar_url{};
    std::optional<std::string> color{};
    std::optional<std::string> created_at{};
    std::optional<std::string> email{};
    std::optional<std::int64_t> id{};
    std::optional<std::string> name{};
    std::optional<std::string> status{};
    std::optional<std::string> status_text{};

    static constexpr std::string_view json_name = "User";
    static constexpr auto json_fields() {
        using T = User;
        return std::tuple{
            ZELK_BREVAN_FIELD(T, alias),      ZELK_BREVAN_FIELD(T, avatar_url), ZELK_BREVAN_FIELD(T, color),
            ZELK_BREVAN_FIELD(T, created_at), ZELK_BREVAN_FIELD(T, email),      ZELK_BREVAN_FIELD(T, id),
            ZELK_BREVAN_FIELD(T, name),       ZELK_BREVAN_FIELD(T, status),     ZELK_BREVAN_FIELD(T, status_text)};
    }
};

// Not in the record's order: the name the user is created with comes first.
struct UserCreateInput {
    // A plain string, not optional: the one field a create request always carries, and it is the
    // empty string if the caller never sets it.
    std::string name{};
    std::optional<std::string> email{};
    std::optional<std::string> avatar_url{};
    std::optional<std::string> color{};
    std::optional<std::string> alias{};

    static constexpr std::string_view json_name = "UserCreateInput";
    static constexpr auto json_fields() {
        using T = UserCreateInput;
        return std::tuple{ZELK_BREVAN_FIELD(T, name), ZELK_BREVAN_FIELD(T, email), ZELK_BREVAN_FIELD(T, avatar_url),
                          ZELK_BREVAN_FIELD(T, color), ZELK_BREVAN_FIELD(T, alias)};
    }
};
// Adds no fields: it inherits User's members and json_fields, and only its json_name differs, so
// the create reply has the same shape as a User.
struct UserCreateOutput : User {
    static constexpr std::string_view json_name = "UserCreateOutput";
};

// Carries whatever ById holds, and only the json_name is its own; the delete input does the same
// with ById, and the list input with NoFields.
struct UserGetInput : ById {
    static constexpr std::string_view json_name = "UserGetInput";
};
struct UserGetOutput : User {
    static constexpr std::string_view json_name = "UserGetOutput";
};

struct UserListInput : NoFields {
    static constexpr std::string_view json_name = "UserListInput";
};
using UserListOutput = std::vector<User>;

struct UserDeleteInput : ById {
    static constexpr std::string_view json_name = "UserDeleteInput";
};
struct UserDeleteOutput : DeletedFlag {
    static constexpr std::string_view json_name = "UserDeleteOutput";
};

}  // namespace zelk_brevan_sdk
