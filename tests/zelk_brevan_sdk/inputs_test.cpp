// The params of every method, written as they go on the wire.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "read_helpers.hpp"
#include "zelk_brevan_sdk/types.hpp"

namespace zb = zelk_brevan_sdk;
using zelk_brevan_sdk_test::compact;

namespace {

// One expectation: guards labels the case in the failure message, written is the text compact
// produced from a built input, and expected is the exact wire text it must equal.
struct InputCase {
    const char* guards;
    // Owning the written text means the temporary input it came from is gone before the check
    // runs, and nothing depends on it.
    std::string written;
    // A view is enough here because every expected value is a string literal, which lives for the
    // whole program.
    std::string_view expected;
};

using Ids = std::vector<std::int64_t>;

// The comparison is on whole strings, so key order, spacing, escaping and whether a field is
// present all count. EXPECT rather than ASSERT lets every case in the list run and report, each
// failure tagged with its guard text.
void expect_written(const std::vector<InputCase>& cases) {
    for (const InputCase& c : cases) EXPECT_EQ(c.written, c.expected) << c.guards;
}

// An input with no fields writes an empty object rather than null or nothing, so a method without
// params still sends a JSON object.
TEST(Inputs, WithoutFieldsAreEmptyObjects) {
    expect_written({
        {"health", compact(zb::RpcHealthInput{}), "{}"},
        {"metrics", compact(zb::SystemMetricsInput{}), "{}"},
        {"workspace list carries no filter", compact(zb::WorkspaceListInput{}), "{}"},
        {"user list carries no filter", compact(zb::UserListInput{}), "{}"},
    });
}

// Most of these inputs use double braces: the inner pair sets an aggregate element holding id or
// workspace_id, while the two member-list inputs set channel_id and group_id directly. Zero,
// negative and extreme ids must all come out digit for digit.
TEST(Inputs, NamingOneThingByIdOrWorkspace) {
    // The two int64 limits show ids are written as exact integers. A trip through a double would
    // turn the highest, 9223372036854775807, into 9223372036854775808.
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    expect_written({
        {"workspace get", compact(zb::WorkspaceGetInput{{.id = 7}}), R"({"id":7})"},
        {"workspace delete", compact(zb::WorkspaceDeleteInput{{.id = 7}}), R"({"id":7})"},
        {"user get: a negative id keeps its sign", compact(zb::UserGetInput{{.id = -7}}), R"({"id":-7})"},
        {"user delete: the lowest id", compact(zb::UserDeleteInput{{.id = min}}), R"({"id":-9223372036854775808})"},
        {"channel get: the highest id", compact(zb::ChannelGetInput{{.id = max}}), R"({"id":9223372036854775807})"},
        {"channel archive", compact(zb::ChannelArchiveInput{{.id = 7}}), R"({"id":7})"},
        {"channel delete", compact(zb::ChannelDeleteInput{{.id = 0}}), R"({"id":0})"},
        {"message get", compact(zb::MessageGetInput{{.id = -1}}), R"({"id":-1})"},
        {"message delete", compact(zb::MessageDeleteInput{{.id = 9}}), R"({"id":9})"},
        {"document delete", compact(zb::DocumentDeleteInput{{.id = 9}}), R"({"id":9})"},
        {"group get", compact(zb::GroupGetInput{{.id = 3}}), R"({"id":3})"},
        {"group delete", compact(zb::GroupDeleteInput{{.id = 3}}), R"({"id":3})"},
        {"channel list", compact(zb::ChannelListInput{{.workspace_id = 3}}), R"({"workspace_id":3})"},
        {"document list", compact(zb::DocumentListInput{{.workspace_id = 2}}), R"({"workspace_id":2})"},
        {"group list", compact(zb::GroupListInput{{.workspace_id = 1}}), R"({"workspace_id":1})"},
        {"channel member list", compact(zb::ChannelMemberListInput{.channel_id = 1}), R"({"channel_id":1})"},
        {"group member list", compact(zb::GroupMemberListInput{.group_id = 2}), R"({"group_id":2})"},
    });
}

// Unset optional fields are left out, but a field set to an empty string is written. Keys follow
// the input's own order (name, description, avatar_url), not alphabetical order. Update always
// writes id first, and any unset field in the middle is skipped without leaving a gap or a null.
TEST(Inputs, Workspace) {
    expect_written({
        {"create with a name only", compact(zb::WorkspaceCreateInput{.name = "w"}), R"({"name":"w"})"},
        {"create: an empty description is present, not left out",
         compact(zb::WorkspaceCreateInput{.name = "w", .description = ""}), R"({"name":"w","description":""})"},
        {"create: name first, the record's alphabetical order does not apply",
         compact(zb::WorkspaceCreateInput{.name = "w", .description = "d", .avatar_url = "a"}),
         R"({"name":"w","description":"d","avatar_url":"a"})"},
        {"update with the id only", compact(zb::WorkspaceUpdateInput{.id = 7}), R"({"id":7})"},
        {"update: absent fields between present ones are skipped",
         compact(zb::WorkspaceUpdateInput{.id = 7, .avatar_url = "a"}), R"({"id":7,"avatar_url":"a"})"},
        {"update with every field",
         compact(zb::WorkspaceUpdateInput{.id = 7, .name = "n", .description = "d", .avatar_url = "a"}),
         R"({"id":7,"name":"n","description":"d","avatar_url":"a"})"},
    });
}

// Only name is required. The optional fields are written in the input's order (email, avatar_url,
// color, alias), so alias comes last even though it sorts first.
TEST(Inputs, User) {
    expect_written({
        {"create with a name only", compact(zb::UserCreateInput{.name = "Ann"}), R"({"name":"Ann"})"},
        {"create: an empty name is written", compact(zb::UserCreateInput{.name = ""}), R"({"name":""})"},
        {"create: alias comes after name, unlike the record",
         compact(zb::UserCreateInput{.name = "Ann", .alias = "an"}), R"({"name":"Ann","alias":"an"})"},
        {"create with every field",
         compact(zb::UserCreateInput{.name = "n", .email = "e", .avatar_url = "a", .color = "c", .alias = "l"}),
         R"({"name":"n","email":"e","avatar_url":"a","color":"c","alias":"l"})"},
    });
}

// Presence, not truth or emptiness, decides whether an optional field is written. is_private set
// to false and an empty peer_ids are both emitted. Peer ids keep the order they were given,
// negatives included, e.g. {4, -5, 1} writes [4,-5,1].
TEST(Inputs, Channel) {
    expect_written({
        {"create with the required fields", compact(zb::ChannelCreateInput{.workspace_id = 3, .name = "ops"}),
         R"({"workspace_id":3,"name":"ops"})"},
        {"create: false and an empty list are present",
         compact(zb::ChannelCreateInput{.workspace_id = 3, .name = "ops", .is_private = false, .peer_ids = Ids{}}),
         R"({"workspace_id":3,"name":"ops","is_private":false,"peer_ids":[]})"},
        {"create with every field, peer ids in list order",
         compact(zb::ChannelCreateInput{.workspace_id = 3,
                                        .name = "ops",
                                        .description = "d",
                                        .kind = "k",
                                        .is_private = true,
                                        .created_by = 9,
                                        .peer_ids = Ids{4, -5, 1}}),
         R"({"workspace_id":3,"name":"ops","description":"d","kind":"k","is_private":true,"created_by":9,"peer_ids":[4,-5,1]})"},
        {"update with the id only", compact(zb::ChannelUpdateInput{.id = 5}), R"({"id":5})"},
        {"update with every field", compact(zb::ChannelUpdateInput{.id = 5, .name = "n", .description = "d"}),
         R"({"id":5,"name":"n","description":"d"})"},
        {"member add without a role", compact(zb::ChannelMemberAddInput{.channel_id = 1, .user_id = 2}),
         R"({"channel_id":1,"user_id":2})"},
        {"member add: role last", compact(zb::ChannelMemberAddInput{.channel_id = 1, .user_id = 2, .role = "admin"}),
         R"({"channel_id":1,"user_id":2,"role":"admin"})"},
        {"member remove", compact(zb::ChannelMemberRemoveInput{.channel_id = 1, .user_id = 2}),
         R"({"channel_id":1,"user_id":2})"},
    });
}

// The required triple channel_id, user_id, content always leads, with content written even when
// empty. For list, 4294967295 (2^32 - 1) must come out unchanged, so limit is written as an
// unsigned value and is not wrapped to -1. before and since_id stay independent of limit.
TEST(Inputs, Message) {
    expect_written({
        {"send with the required fields", compact(zb::MessageSendInput{.channel_id = 1, .user_id = 2, .content = "hi"}),
         R"({"channel_id":1,"user_id":2,"content":"hi"})"},
        {"send with a thread and attachments",
         compact(zb::MessageSendInput{
             .channel_id = 1, .user_id = 2, .content = "hi", .thread_id = 9, .attachment_ids = Ids{4, 5}}),
         R"({"channel_id":1,"user_id":2,"content":"hi","thread_id":9,"attachment_ids":[4,5]})"},
        {"send: empty content and an empty attachment list are written",
         compact(zb::MessageSendInput{.channel_id = 1, .user_id = 2, .content = "", .attachment_ids = Ids{}}),
         R"({"channel_id":1,"user_id":2,"content":"","attachment_ids":[]})"},
        {"list with the channel only", compact(zb::MessageListInput{.channel_id = 3}), R"({"channel_id":3})"},
        {"list with every field",
         compact(zb::MessageListInput{.channel_id = 3, .limit = 50, .before = "b", .since_id = 10}),
         R"({"channel_id":3,"limit":50,"before":"b","since_id":10})"},
        {"list: absent limit and before are skipped", compact(zb::MessageListInput{.channel_id = 3, .since_id = 10}),
         R"({"channel_id":3,"since_id":10})"},
        {"list: the largest 32-bit limit fits", compact(zb::MessageListInput{.channel_id = 3, .limit = 4294967295}),
         R"({"channel_id":3,"limit":4294967295})"},
        {"update with empty content", compact(zb::MessageUpdateInput{.id = 4, .content = ""}),
         R"({"id":4,"content":""})"},
    });
}

// channel_id, created_by and content follow the required workspace_id and title in that order.
// include_content set to false is still written, so false is kept apart from not given. Update may
// carry neither title nor content, leaving just the id.
TEST(Inputs, Document) {
    expect_written({
        {"create with the required fields", compact(zb::DocumentCreateInput{.workspace_id = 2, .title = "t"}),
         R"({"workspace_id":2,"title":"t"})"},
        {"create: content comes last",
         compact(zb::DocumentCreateInput{.workspace_id = 2, .title = "t", .channel_id = 3, .content = "c"}),
         R"({"workspace_id":2,"title":"t","channel_id":3,"content":"c"})"},
        {"create with every field",
         compact(zb::DocumentCreateInput{
             .workspace_id = 2, .title = "t", .channel_id = 3, .created_by = 7, .content = "c"}),
         R"({"workspace_id":2,"title":"t","channel_id":3,"created_by":7,"content":"c"})"},
        {"get with the id only", compact(zb::DocumentGetInput{.id = 9}), R"({"id":9})"},
        {"get: include_content false is present", compact(zb::DocumentGetInput{.id = 9, .include_content = false}),
         R"({"id":9,"include_content":false})"},
        {"update with neither title nor content", compact(zb::DocumentUpdateInput{.id = 9}), R"({"id":9})"},
        {"update with content only", compact(zb::DocumentUpdateInput{.id = 9, .content = "c"}),
         R"({"id":9,"content":"c"})"},
        {"update with both", compact(zb::DocumentUpdateInput{.id = 9, .title = "t", .content = "c"}),
         R"({"id":9,"title":"t","content":"c"})"},
    });
}

// member_type is written even when empty, so it is a required field rather than an optional one.
// Remove writes a negative group id and a zero member id exactly as given.
TEST(Inputs, Group) {
    expect_written({
        {"create with the required fields", compact(zb::GroupCreateInput{.workspace_id = 1, .name = "a"}),
         R"({"workspace_id":1,"name":"a"})"},
        {"create with every field",
         compact(zb::GroupCreateInput{.workspace_id = 1, .name = "a", .description = "d", .created_by = 7}),
         R"({"workspace_id":1,"name":"a","description":"d","created_by":7})"},
        {"member add: an empty member type is still written",
         compact(zb::GroupMemberAddInput{.group_id = 2, .member_id = 5, .member_type = ""}),
         R"({"group_id":2,"member_id":5,"member_type":""})"},
        {"member remove", compact(zb::GroupMemberRemoveInput{.group_id = -1, .member_id = 0}),
         R"({"group_id":-1,"member_id":0})"},
    });
}

TEST(Inputs, TextsAreEscapedOnlyWhereJsonNeedsIt) {
    expect_written({
        {"quote, backslash and line feed", compact(zb::WorkspaceCreateInput{.name = "a\"b\\c\nd"}),
         R"({"name":"a\"b\\c\nd"})"},
        {"other controls as \\u00XX, tab as \\t",
         compact(zb::WorkspaceCreateInput{.name = std::string("\x01\t\x1f\x7f", 4)}),
         "{\"name\":\"\\u0001\\t\\u001f\x7f\"}"},
        {"solidus and non-ASCII unchanged", compact(zb::WorkspaceCreateInput{.name = "a/b Zoë ☃"}),
         R"({"name":"a/b Zoë ☃"})"},
    });
}

}  // namespace
