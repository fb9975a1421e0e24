// The request envelope as it is written.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <tuple>

#include "json/record.hpp"
#include "openrpc/transport.hpp"

namespace {

// A params type with one optional field; json_name and json_fields tell the JSON writer its name
// and how the field "id" maps to the member.
struct ChannelGet {
    std::optional<std::int64_t> id;
    static constexpr std::string_view json_name = "ChannelGetInput";
    static constexpr auto json_fields() { return std::tuple{json::field("id", &ChannelGet::id)}; }
};

// A params type with no fields at all, which must still be written as an empty object.
struct NoFields {
    static constexpr std::string_view json_name = "HealthInput";
    static constexpr auto json_fields() { return std::tuple{}; }
};

// The expected text is 17 + 23 + 18 + 7 = 65 bytes (envelope opening, method member, params
// member, id and closing brace), so the size check holds only with no white space between members.
TEST(WriteRequest, MembersInOrderWithoutWhiteSpace) {
    std::string written = openrpc::write_request("channel.get", ChannelGet{7}, 1);
    EXPECT_EQ(written, R"({"jsonrpc":"2.0","method":"channel.get","params":{"id":7},"id":1})");
    EXPECT_EQ(written.size(), 65u);
}

// Params appear in every request, as an empty object or as an empty array, never dropped.
TEST(WriteRequest, ParamsAreNeverLeftOut) {
    EXPECT_EQ(openrpc::write_request("rpc.health", NoFields{}, 1),
              R"({"jsonrpc":"2.0","method":"rpc.health","params":{},"id":1})");
    EXPECT_EQ(openrpc::write_request("rpc.discover", json::Value(json::Array{}), 2),
              R"({"jsonrpc":"2.0","method":"rpc.discover","params":[],"id":2})");
}

// The id is an unsigned 64-bit value: both 0 and the largest value, 18446744073709551615, are
// written as plain digits.
TEST(WriteRequest, IdsAtBothEnds) {
    EXPECT_EQ(openrpc::write_request("m", NoFields{}, 0), R"({"jsonrpc":"2.0","method":"m","params":{},"id":0})");
    EXPECT_EQ(openrpc::write_request("m", NoFields{}, std::numeric_limits<std::uint64_t>::max()),
              R"({"jsonrpc":"2.0","method":"m","params":{},"id":18446744073709551615})");
}

}  // namespace
