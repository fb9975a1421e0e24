// The method table is the only list of the API's methods; check it against
// the server's method names.
#include <algorithm>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "zelk_brevan_sdk/methods.hpp"

namespace {

// Each method_names entry pairs an rpc name with a client name. The client name must be the rpc
// name with every dot turned into an underscore, e.g. "channel.member.add" becomes
// "channel_member_add", so the two cannot drift apart.
TEST(Methods, ClientNamesAreTheRpcNamesWithUnderscores) {
    for (const auto& m : zelk_brevan_sdk::method_names) {
        std::string expected(m.rpc);
        std::replace(expected.begin(), expected.end(), '.', '_');
        EXPECT_EQ(m.client, expected);
    }
}

// The server's 38 method names.
TEST(Methods, EveryServerMethodOnce) {
    const std::set<std::string_view> server = {
        "rpc.health",          "rpc.discover",      "system.metrics",     "workspace.create",
        "workspace.get",       "workspace.list",    "workspace.update",   "workspace.delete",
        "user.create",         "user.get",          "user.list",          "user.delete",
        "channel.create",      "channel.get",       "channel.list",       "channel.update",
        "channel.archive",     "channel.delete",    "channel.member.add", "channel.member.remove",
        "channel.member.list", "message.send",      "message.get",        "message.list",
        "message.update",      "message.delete",    "document.create",    "document.get",
        "document.list",       "document.update",   "document.delete",    "group.create",
        "group.get",           "group.list",        "group.delete",       "group.member.add",
        "group.member.remove", "group.member.list",
    };
    // A multiset keeps a name listed twice as two entries, which a set would merge.
    std::multiset<std::string_view> table;
    for (const auto& m : zelk_brevan_sdk::method_names) table.insert(m.rpc);
    // 38 matches the size of server, so given the set equality below, no entry can be doubled.
    EXPECT_EQ(table.size(), 38u);
    EXPECT_EQ(std::set<std::string_view>(table.begin(), table.end()), server);
    // Reports which name is missing or repeated, which the size and set checks alone would not
    // name.
    for (std::string_view name : server) EXPECT_EQ(table.count(name), 1u) << name;
}

}  // namespace
