// A result record like the supervisor's, for the envelope tests: one
// required member, one optional.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>

#include "json/record.hpp"

namespace zelk_openrpc_test {

struct Ack {
    bool ok = false;
    std::optional<std::int64_t> job_id;
    static constexpr std::string_view json_name = "Ack";
    static constexpr auto json_fields() {
        return std::tuple{json::field("ok", &Ack::ok), json::field("job_id", &Ack::job_id)};
    }
};

}  // namespace zelk_openrpc_test
