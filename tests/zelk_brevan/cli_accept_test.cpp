// Command lines the parser accepts, and the record each one yields.
#include <gtest/gtest.h>

#include <functional>

#include "cli_words.hpp"

namespace {

using namespace zelk_brevan;
using zelk_brevan_test::cli_with;
using zelk_brevan_test::join;
using zelk_brevan_test::parse_words;
using zelk_brevan_test::Words;

// The largest id: ids are signed 64-bit on the wire.
constexpr std::uint64_t max_id = 9223372036854775807u;

struct Accepted {
    Words words;
    Cli expected;
};

// A record with every root option at its default, then edited.
Cli edited(const std::function<void(Cli&)>& edit) {
    Cli cli = cli_with(std::nullopt);
    edit(cli);
    return cli;
}

// The defaults, with --socket given as `path`.
Cli given_socket(std::string path) {
    Cli cli = cli_with(std::nullopt);
    cli.socket = std::move(path);
    cli.socket_given = true;
    return cli;
}

void expect_all_accepted(const std::vector<Accepted>& rows) {
    for (const Accepted& row : rows) {
        auto got = parse_words(row.words);
        ASSERT_TRUE(got.has_value()) << join(row.words) << "\n" << got.error().text;
        EXPECT_TRUE(*got == row.expected) << join(row.words);
    }
}

TEST(CliAccepts, RootOptions) {
    expect_all_accepted({
        // Nothing given: every default, no command (the main body reports that).
        {{}, cli_with(std::nullopt)},
        // A value as the next argument or attached with "=".
        {{"--socket", "/tmp/a.sock"}, given_socket("/tmp/a.sock")},
        {{"--socket=/run/a.sock"}, given_socket("/run/a.sock")},
        // Only the first "=" separates name and value.
        {{"--socket=a=b"}, given_socket("a=b")},
        // A value that starts with "-" is fine in the attached form...
        {{"--socket=-weird"}, given_socket("-weird")},
        // ...and "-" alone is a value, not an option.
        {{"--socket", "-"}, given_socket("-")},
        // The next word is a value even when it names a subcommand.
        {{"--socket", "health"}, given_socket("health")},
        // Given is given, also when the text is the default's own.
        {{"--socket", std::string(default_socket_path())}, given_socket(std::string(default_socket_path()))},
        // --auth-mode checks no list; the empty text is a value too.
        {{"--auth-mode", "dev"}, edited([](Cli& c) { c.auth_mode = "dev"; })},
        {{"--auth-mode", "anything"}, edited([](Cli& c) { c.auth_mode = "anything"; })},
        {{"--auth-mode", ""}, edited([](Cli& c) { c.auth_mode = ""; })},
        {{"--auth-mode="}, edited([](Cli& c) { c.auth_mode = ""; })},
        {{"--auth-mode", "d\xc3\xa9v"}, edited([](Cli& c) { c.auth_mode = "d\xc3\xa9v"; })},
        // --dist is absent unless given; given empty it is present.
        {{"--dist", "/srv/ui"}, edited([](Cli& c) { c.dist = "/srv/ui"; })},
        {{"--dist="}, edited([](Cli& c) { c.dist = ""; })},
        {{"--seed-dev-users"}, edited([](Cli& c) { c.seed_dev_users = true; })},
        // The record checks nothing: all of these may come together.
        {{"--start", "--stop", "health"}, edited([](Cli& c) {
             c.start = c.stop = true;
             c.command = HealthCmd{};
         })},
        {{"--stop", "--start", "--seed-dev-users", "--auth-mode", "dev", "--dist", "d", "--socket", "s", "metrics"},
         edited([](Cli& c) {
             c.start = c.stop = c.seed_dev_users = true;
             c.auth_mode = "dev";
             c.dist = std::string("d");
             c.socket = std::string("s");
             c.socket_given = true;
             c.command = MetricsCmd{};
         })},
        // A trailing "--" ends the options and adds nothing.
        {{"health", "--"}, cli_with(HealthCmd{})},
        {{"discover"}, cli_with(DiscoverCmd{})},
    });
}

TEST(CliAccepts, WorkspaceAndUser) {
    using W = WorkspaceCmd;
    using U = UserCmd;
    expect_all_accepted({
        // The default of --description fills the field; given empty, the same.
        {{"workspace", "create", "--name", "Ops"}, cli_with(W{W::Create{.name = "Ops", .description = ""}})},
        {{"workspace", "create", "--name", "Ops", "--description", ""}, cli_with(W{W::Create{"Ops", ""}})},
        {{"workspace", "create", "--description=d", "--name=Ops"}, cli_with(W{W::Create{"Ops", "d"}})},
        {{"workspace", "get", "--id", "9223372036854775807"}, cli_with(W{W::Get{max_id}})},
        {{"workspace", "get", "--id", "+7"}, cli_with(W{W::Get{7}})},
        {{"workspace", "get", "--id", "007"}, cli_with(W{W::Get{7}})},
        {{"workspace", "list"}, cli_with(W{W::List{}})},
        // Optional fields stay absent unless given; given empty they are present.
        {{"workspace", "update", "--id", "4"}, cli_with(W{W::Update{.id = 4}})},
        {{"workspace", "update", "--id", "4", "--name", ""}, cli_with(W{W::Update{.id = 4, .name = ""}})},
        {{"workspace", "update", "--description", "x", "--id", "4"},
         cli_with(W{W::Update{.id = 4, .description = "x"}})},
        {{"workspace", "delete", "--id=0"}, cli_with(W{W::Delete{0}})},
        {{"user", "create", "--name", "Ann"}, cli_with(U{U::Create{.name = "Ann"}})},
        {{"user", "create", "--name", "Ann", "--email", "", "--alias", "ann"},
         cli_with(U{U::Create{.name = "Ann", .email = "", .alias = "ann"}})},
        {{"user", "get", "--id", "3"}, cli_with(U{U::Get{3}})},
        {{"user", "list"}, cli_with(U{U::List{}})},
        {{"user", "list", "--workspace-id", "2"}, cli_with(U{U::List{2}})},
        {{"user", "delete", "--id", "9223372036854775807"}, cli_with(U{U::Delete{max_id}})},
    });
}

TEST(CliAccepts, Channel) {
    using C = ChannelCmd;
    expect_all_accepted({
        {{"channel", "create", "--workspace-id", "1", "--name", "general"},
         cli_with(C{C::Create{.workspace_id = 1, .name = "general"}})},
        // --is-private has three states: absent, true and false.
        {{"channel", "create", "--workspace-id", "1", "--name", "general", "--is-private", "false"},
         cli_with(C{C::Create{.workspace_id = 1, .name = "general", .is_private = false}})},
        {{"channel", "create", "--workspace-id", "1", "--name", "g", "--is-private=true", "--kind", "", "--description",
          "d"},
         cli_with(C{C::Create{.workspace_id = 1, .name = "g", .description = "d", .kind = "", .is_private = true}})},
        {{"channel", "get", "--id", "9223372036854775807"}, cli_with(C{C::Get{max_id}})},
        {{"channel", "list", "--workspace-id", "9"}, cli_with(C{C::List{9}})},
        {{"channel", "update", "--id", "5"}, cli_with(C{C::Update{.id = 5}})},
        {{"channel", "update", "--id", "5", "--description", ""}, cli_with(C{C::Update{.id = 5, .description = ""}})},
        {{"channel", "archive", "--id", "6"}, cli_with(C{C::Archive{6}})},
        {{"channel", "delete", "--id", "7"}, cli_with(C{C::Delete{7}})},
        // Options in any order.
        {{"channel", "add-member", "--user-id", "4", "--channel-id", "3"},
         cli_with(C{C::AddMember{.channel_id = 3, .user_id = 4}})},
        {{"channel", "add-member", "--channel-id", "3", "--user-id", "4", "--role", "admin"},
         cli_with(C{C::AddMember{3, 4, "admin"}})},
        {{"channel", "remove-member", "--channel-id", "3", "--user-id", "4"}, cli_with(C{C::RemoveMember{3, 4}})},
        {{"channel", "members", "--channel-id", "3"}, cli_with(C{C::Members{3}})},
    });
}

TEST(CliAccepts, MessageAndDocument) {
    using M = MessageCmd;
    using D = DocumentCmd;
    expect_all_accepted({
        {{"message", "send", "--channel-id", "1", "--user-id", "2", "--content", "hi"},
         cli_with(M{M::Send{.channel_id = 1, .user_id = 2, .content = "hi"}})},
        {{"message", "send", "--channel-id", "1", "--user-id", "2", "--content", "hi", "--thread-id", "9"},
         cli_with(M{M::Send{1, 2, "hi", 9}})},
        {{"message", "send", "--channel-id", "1", "--user-id", "2", "--content", ""}, cli_with(M{M::Send{1, 2, ""}})},
        // A text value may hold "-" in the attached form.
        {{"message", "send", "--channel-id", "1", "--user-id", "2", "--content=-- see above"},
         cli_with(M{M::Send{1, 2, "-- see above"}})},
        {{"message", "get", "--id", "9223372036854775807"}, cli_with(M{M::Get{max_id}})},
        {{"message", "list", "--channel-id", "1"}, cli_with(M{M::List{.channel_id = 1}})},
        // --limit takes the whole 32-bit range, signs included.
        {{"message", "list", "--channel-id", "1", "--limit", "4294967295"},
         cli_with(M{M::List{.channel_id = 1, .limit = 4294967295u}})},
        {{"message", "list", "--channel-id", "1", "--limit", "0"}, cli_with(M{M::List{.channel_id = 1, .limit = 0}})},
        {{"message", "list", "--channel-id", "1", "--limit=+5"}, cli_with(M{M::List{.channel_id = 1, .limit = 5}})},
        {{"message", "list", "--channel-id", "1", "--limit=-0"}, cli_with(M{M::List{.channel_id = 1, .limit = 0}})},
        {{"message", "list", "--channel-id", "1", "--thread-id", "7"},
         cli_with(M{M::List{.channel_id = 1, .thread_id = 7}})},
        {{"message", "update", "--id", "5", "--content", "x"}, cli_with(M{M::Update{5, "x"}})},
        {{"message", "delete", "--id", "5"}, cli_with(M{M::Delete{5}})},
        {{"document", "create", "--workspace-id", "1", "--title", "Notes"},
         cli_with(D{D::Create{.workspace_id = 1, .title = "Notes"}})},
        {{"document", "create", "--workspace-id", "1", "--title", "", "--content", "c", "--channel-id", "2"},
         cli_with(D{D::Create{1, "", "c", 2}})},
        {{"document", "get", "--id", "3"}, cli_with(D{D::Get{3}})},
        {{"document", "list", "--workspace-id", "1"}, cli_with(D{D::List{1}})},
        {{"document", "update", "--id", "3"}, cli_with(D{D::Update{.id = 3}})},
        {{"document", "update", "--id", "3", "--title", "t", "--content", ""}, cli_with(D{D::Update{3, "t", ""}})},
        {{"document", "delete", "--id", "3"}, cli_with(D{D::Delete{3}})},
    });
}

TEST(CliAccepts, Group) {
    using G = GroupCmd;
    expect_all_accepted({
        // A list option left out is the empty list.
        {{"group", "create", "--name", "Ops"}, cli_with(G{G::Create{.name = "Ops"}})},
        // Values collect across occurrences, in order, up to the next option.
        {{"group", "create", "--workspace-ids", "3", "4", "--workspace-ids", "5", "--name", "Ops"},
         cli_with(G{G::Create{.workspace_ids = {3, 4, 5}, .name = "Ops"}})},
        // The attached form takes exactly one value.
        {{"group", "create", "--workspace-ids=3", "--workspace-ids", "4", "--name", "Ops"},
         cli_with(G{G::Create{.workspace_ids = {3, 4}, .name = "Ops"}})},
        {{"group", "create", "--name", "Ops", "--description", ""},
         cli_with(G{G::Create{.name = "Ops", .description = ""}})},
        {{"group", "get", "--id", "1"}, cli_with(G{G::Get{1}})},
        {{"group", "list", "--workspace-id", "1"}, cli_with(G{G::List{1}})},
        {{"group", "delete", "--id", "1"}, cli_with(G{G::Delete{1}})},
        // --member-type has a default; given, it is kept as typed, even empty.
        {{"group", "add-member", "--group-id", "1", "--member-id", "2"}, cli_with(G{G::AddMember{1, 2, "user"}})},
        {{"group", "add-member", "--group-id", "1", "--member-id", "2", "--member-type", ""},
         cli_with(G{G::AddMember{1, 2, ""}})},
        {{"group", "add-member", "--group-id", "1", "--member-id", "2", "--member-type", "Group"},
         cli_with(G{G::AddMember{1, 2, "Group"}})},
        {{"group", "remove-member", "--group-id", "1", "--member-id", "2"}, cli_with(G{G::RemoveMember{1, 2}})},
        {{"group", "members", "--group-id", "9223372036854775807"}, cli_with(G{G::Members{max_id}})},
    });
}

// argv[0] only names the program; with no argv at all the parse still works.
TEST(CliAccepts, EmptyArgumentVector) {
    auto got = Cli::parse({});
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(*got == cli_with(std::nullopt));
}

}  // namespace
