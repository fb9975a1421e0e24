// Help pages: where they go, which routes reach the same page, and their
// exact text.
#include <gtest/gtest.h>

#include "cli_words.hpp"
#include "root_help.hpp"

namespace {

using namespace zelk_brevan;
using zelk_brevan_test::join;
using zelk_brevan_test::parse_words;
using zelk_brevan_test::root_help_head;
using zelk_brevan_test::Words;

// The help page the words ask for; fails the test unless it goes to
// standard output with status 0.
std::string help_for(const Words& words) {
    auto got = parse_words(words);
    if (got.has_value()) {
        ADD_FAILURE() << join(words) << ": parsed instead of printing help";
        return {};
    }
    EXPECT_EQ(got.error().stream, cmdline::Stop::Stream::Stdout) << join(words);
    EXPECT_EQ(got.error().status, 0) << join(words);
    return got.error().text;
}

TEST(CliHelp, EveryRouteToAPageGivesTheSamePage) {
    const std::vector<std::vector<Words>> routes{
        {{"-h"}, {"--help"}, {"help"}, {"--socket", "x", "--help"}, {"--start", "-h"}, {"--help", "--bogus"}},
        {{"workspace", "help"}, {"workspace", "--help"}, {"workspace", "-h"}, {"help", "workspace"}},
        {{"workspace", "help", "create"},
         {"help", "workspace", "create"},
         {"workspace", "create", "--help"},
         {"workspace", "create", "-h"},
         {"workspace", "create", "--name", "x", "-h"}},
        {{"user", "help", "list"}, {"user", "list", "--help"}},
        {{"health", "--help"}, {"help", "health"}},
        {{"help", "help"}, {"help", "-h"}},
    };
    for (const auto& same : routes) {
        const std::string first = help_for(same.front());
        EXPECT_FALSE(first.empty());
        for (const Words& words : same) EXPECT_EQ(help_for(words), first) << join(words);
    }
}

// A group given alone prints its help, as a usage error.
TEST(CliHelp, GroupAlonePrintsItsHelpOnStandardError) {
    for (std::string_view group : {"workspace", "user", "channel", "message", "document", "group"}) {
        auto got = parse_words({group});
        ASSERT_FALSE(got.has_value()) << group;
        EXPECT_EQ(got.error().stream, cmdline::Stop::Stream::Stderr) << group;
        EXPECT_EQ(got.error().status, 2) << group;
        EXPECT_EQ(got.error().text, help_for({group, "--help"})) << group;
    }
}

TEST(CliHelp, RootPageListsCommandsAndShowsTheComputedSocket) {
    const std::string page = help_for({"--help"});
    EXPECT_TRUE(page.starts_with(root_help_head)) << page;
    EXPECT_NE(page.find("[default: " + std::string(default_socket_path()) + "]"), std::string::npos) << page;
    EXPECT_NE(page.find("[default: proxy]"), std::string::npos) << page;
    EXPECT_TRUE(page.ends_with("\n  -h, --help              Print help\n")) << page;
    // The one option that could be mistaken for a version flag is absent.
    EXPECT_EQ(page.find("--version"), std::string::npos);
}

TEST(CliHelp, ExactPages) {
    struct Page {
        Words words;
        std::string text;
    };
    const std::vector<Page> pages{
        {{"health", "--help"},
         "Check service health\n\n"
         "Usage: zelk_brevan health\n\n"
         "Options:\n"
         "  -h, --help  Print help\n"},
        {{"workspace", "--help"},
         "Workspace operations\n\n"
         "Usage: zelk_brevan workspace <COMMAND>\n\n"
         "Commands:\n"
         "  create  Create a workspace\n"
         "  get     Get a workspace by ID\n"
         "  list    List all workspaces\n"
         "  update  Update a workspace\n"
         "  delete  Delete a workspace\n"
         "  help    Print this message or the help of the given subcommand(s)\n\n"
         "Options:\n"
         "  -h, --help  Print help\n"},
        // The empty default is still shown.
        {{"workspace", "create", "--help"},
         "Create a workspace\n\n"
         "Usage: zelk_brevan workspace create [OPTIONS] --name <NAME>\n\n"
         "Options:\n"
         "      --name <NAME>\n"
         "      --description <DESCRIPTION>  [default: ]\n"
         "  -h, --help                       Print help\n"},
        {{"user", "--help"},
         "User operations\n\n"
         "Usage: zelk_brevan user <COMMAND>\n\n"
         "Commands:\n"
         "  create  Create a user\n"
         "  get     Get a user by ID\n"
         "  list    List users\n"
         "  delete  Delete a user\n"
         "  help    Print this message or the help of the given subcommand(s)\n\n"
         "Options:\n"
         "  -h, --help  Print help\n"},
        {{"channel", "--help"},
         "Channel operations\n\n"
         "Usage: zelk_brevan channel <COMMAND>\n\n"
         "Commands:\n"
         "  create         Create a channel\n"
         "  get            Get a channel by ID\n"
         "  list           List channels in a workspace\n"
         "  update         Update a channel\n"
         "  archive        Archive a channel\n"
         "  delete         Delete a channel\n"
         "  add-member     Add a member to a channel\n"
         "  remove-member  Remove a member from a channel\n"
         "  members        List channel members\n"
         "  help           Print this message or the help of the given subcommand(s)\n\n"
         "Options:\n"
         "  -h, --help  Print help\n"},
        {{"channel", "create", "--help"},
         "Create a channel\n\n"
         "Usage: zelk_brevan channel create [OPTIONS] --workspace-id <WORKSPACE_ID> --name <NAME>\n\n"
         "Options:\n"
         "      --workspace-id <WORKSPACE_ID>\n"
         "      --name <NAME>\n"
         "      --description <DESCRIPTION>\n"
         "      --kind <KIND>\n"
         "      --is-private <IS_PRIVATE>      [possible values: true, false]\n"
         "  -h, --help                         Print help\n"},
        // No [OPTIONS] when every option is required.
        {{"channel", "archive", "--help"},
         "Archive a channel\n\n"
         "Usage: zelk_brevan channel archive --id <ID>\n\n"
         "Options:\n"
         "      --id <ID>\n"
         "  -h, --help     Print help\n"},
        {{"message", "--help"},
         "Message operations\n\n"
         "Usage: zelk_brevan message <COMMAND>\n\n"
         "Commands:\n"
         "  send    Send a message\n"
         "  get     Get a message by ID\n"
         "  list    List messages in a channel\n"
         "  update  Update a message\n"
         "  delete  Delete a message\n"
         "  help    Print this message or the help of the given subcommand(s)\n\n"
         "Options:\n"
         "  -h, --help  Print help\n"},
        {{"document", "--help"},
         "Document operations\n\n"
         "Usage: zelk_brevan document <COMMAND>\n\n"
         "Commands:\n"
         "  create  Create a document\n"
         "  get     Get a document by ID\n"
         "  list    List documents in a workspace\n"
         "  update  Update a document\n"
         "  delete  Delete a document\n"
         "  help    Print this message or the help of the given subcommand(s)\n\n"
         "Options:\n"
         "  -h, --help  Print help\n"},
        {{"group", "--help"},
         "Group operations\n\n"
         "Usage: zelk_brevan group <COMMAND>\n\n"
         "Commands:\n"
         "  create         Create a group\n"
         "  get            Get a group by ID\n"
         "  list           List groups in a workspace\n"
         "  delete         Delete a group\n"
         "  add-member     Add a member to a group\n"
         "  remove-member  Remove a member from a group\n"
         "  members        List group members\n"
         "  help           Print this message or the help of the given subcommand(s)\n\n"
         "Options:\n"
         "  -h, --help  Print help\n"},
        {{"group", "create", "--help"},
         "Create a group\n\n"
         "Usage: zelk_brevan group create [OPTIONS] --name <NAME>\n\n"
         "Options:\n"
         "      --workspace-ids <WORKSPACE_IDS>...\n"
         "      --name <NAME>\n"
         "      --description <DESCRIPTION>\n"
         "  -h, --help                              Print help\n"},
        {{"group", "add-member", "--help"},
         "Add a member to a group\n\n"
         "Usage: zelk_brevan group add-member [OPTIONS] --group-id <GROUP_ID> --member-id <MEMBER_ID>\n\n"
         "Options:\n"
         "      --group-id <GROUP_ID>\n"
         "      --member-id <MEMBER_ID>\n"
         "      --member-type <MEMBER_TYPE>  [default: user]\n"
         "  -h, --help                       Print help\n"},
        {{"message", "list", "--help"},
         "List messages in a channel\n\n"
         "Usage: zelk_brevan message list [OPTIONS] --channel-id <CHANNEL_ID>\n\n"
         "Options:\n"
         "      --channel-id <CHANNEL_ID>\n"
         "      --limit <LIMIT>\n"
         "      --thread-id <THREAD_ID>\n"
         "  -h, --help                     Print help\n"},
        {{"help", "help"},
         "Print this message or the help of the given subcommand(s)\n\n"
         "Usage: zelk_brevan help [COMMAND]...\n\n"
         "Arguments:\n"
         "  [COMMAND]...  Print help for the subcommand(s)\n"},
        {{"channel", "help", "help"},
         "Print this message or the help of the given subcommand(s)\n\n"
         "Usage: zelk_brevan channel help [COMMAND]...\n\n"
         "Arguments:\n"
         "  [COMMAND]...  Print help for the subcommand(s)\n"},
    };
    for (const Page& p : pages) EXPECT_EQ(help_for(p.words), p.text) << join(p.words);
}

// Long help text wraps at 100 columns under its own column; notes such as
// a default are never split.
TEST(CliHelp, LongHelpWrapsUnderItsColumn) {
    const std::string page = help_for({"--help"});
    std::size_t start = page.find("\nOptions:\n");
    ASSERT_NE(start, std::string::npos);
    for (std::size_t pos = start + 1; pos < page.size();) {
        std::size_t end = page.find('\n', pos);
        std::string_view line(page.data() + pos, end - pos);
        EXPECT_LE(line.size(), 100u) << line;
        if (line.starts_with("                          ")) {
            EXPECT_NE(line[26], ' ') << line;
        }
        pos = end + 1;
    }
    EXPECT_NE(page.find("      --seed-dev-users    Dev-only: seed the DB with 4 users (Alice, Bob, Carol, Dave) + one\n"
                        "                          \"General\" workspace"),
              std::string::npos)
        << page;
}

}  // namespace
