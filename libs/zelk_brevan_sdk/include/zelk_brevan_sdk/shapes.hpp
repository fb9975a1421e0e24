// Field lists that several of the API's types have in common. Each is only a
// field list: the types built on it add their own `json_name`, so they stay
// distinct types and name themselves in reading messages.
//
// Every member of the API's types has an initializer, so a designated
// initializer may leave out any field without a missing-initializer warning.
#pragma once

#include <cstdint>
#include <optional>
#include <tuple>

#include "json/record.hpp"

// A field whose JSON key is the member's own name; every key of the API is.
#define ZELK_BREVAN_FIELD(Type, member) ::json::field(#member, &Type::member)

namespace zelk_brevan_sdk {

// Params without fields, written {}.
struct NoFields {
    static constexpr auto json_fields() { return std::tuple{}; }
};

// Params that name one thing by its id.
struct ById {
    std::int64_t id = 0;

    static constexpr auto json_fields() { return std::tuple{ZELK_BREVAN_FIELD(ById, id)}; }
};

// Params that name one workspace.
struct ByWorkspace {
    std::int64_t workspace_id = 0;

    static constexpr auto json_fields() { return std::tuple{ZELK_BREVAN_FIELD(ByWorkspace, workspace_id)}; }
};

// A result that says whether something was deleted.
struct DeletedFlag {
    std::optional<bool> deleted{};

    static constexpr auto json_fields() { return std::tuple{ZELK_BREVAN_FIELD(DeletedFlag, deleted)}; }
};

// A result that says whether something was deleted, with the id the server reports.
struct DeletedWithId {
    std::optional<bool> deleted{};
    std::optional<std::int64_t> id{};

    static constexpr auto json_fields() {
        return std::tuple{ZELK_BREVAN_FIELD(DeletedWithId, deleted), ZELK_BREVAN_FIELD(DeletedWithId, id)};
    }
};

// A result that says whether a member was removed.
struct RemovedFlag {
    std::optional<bool> removed{};

    static constexpr auto json_fields() { return std::tuple{ZELK_BREVAN_FIELD(RemovedFlag, removed)}; }
};

}  // namespace zelk_brevan_sdk
