// Command lines the parser refuses: the exact message, its usage line, the
// stream and the status.
#include <gtest/gtest.h>

#include "cli_words.hpp"

namespace {

using namespace zelk_brevan;
using zelk_brevan_test::join;
using zelk_brevan_test::parse_words;
using zelk_brevan_test::Words;

struct Refused {
    Words words;
    std::string message;  // after "error: "
    std::string usage;    // after "Usage: "
};

void expect_all_refused(const std::vector<Refused>& rows) {
    for (const Refused& row : rows) {
        auto got = parse_words(row.words);
        ASSERT_FALSE(got.has_value()) << join(row.words);
        const cmdline::Stop& stop = got.error();
        EXPECT_EQ(stop.stream, cmdline::Stop::Stream::Stderr) << join(row.words);
        EXPECT_EQ(stop.status, 2) << join(row.words);
        EXPECT_EQ(stop.text,
                  "error: " + row.message + "\n\nUsage: " + row.usage + "\n\nFor more information, try '--help'.\n")
            << join(row.words);
    }
}

TEST(CliRefuses, RootOptions) {
    const std::string root = "zelk_brevan [COMMAND]";
    expect_all_refused({
        {{"--start", "--start"}, "the argument '--start' cannot be used multiple times", root},
        {{"--socket", "a", "--socket=b"}, "the argument '--socket <SOCKET>' cannot be used multiple times", root},
        {{"--dist"}, "a value is required for '--dist <PATH>' but none was supplied", root},
        // The next word starts with "-": no value, even for a text option.
        {{"--dist", "--start"}, "a value is required for '--dist <PATH>' but none was supplied", root},
        {{"--socket", "-x"}, "a value is required for '--socket <SOCKET>' but none was supplied", root},
        {{"--socket", "--"}, "a value is required for '--socket <SOCKET>' but none was supplied", root},
        {{"--start=yes"}, "unexpected value 'yes' for '--start' found; no more were expected", root},
        {{"--help=x"}, "unexpected value 'x' for '--help' found; no more were expected", root},
        {{"--bogus"}, "unexpected argument '--bogus' found", root},
        {{"--bogus=1"}, "unexpected argument '--bogus' found", root},
        // The long name uses "-", never the id's "_".
        {{"--auth_mode", "dev"}, "unexpected argument '--auth_mode' found", root},
        // Long options only, and no version option.
        {{"-x"}, "unexpected argument '-x' found", root},
        {{"-V"}, "unexpected argument '-V' found", root},
        {{"--version"}, "unexpected argument '--version' found", root},
        // "-" is no option; at the root any such word would name a subcommand.
        {{"-"}, "unrecognized subcommand '-'", root},
        {{"frobnicate"}, "unrecognized subcommand 'frobnicate'", root},
        // After "--" nothing is a subcommand.
        {{"--", "health"}, "unexpected argument 'health' found", root},
    });
}

TEST(CliRefuses, RootOptionsAfterTheSubcommand) {
    expect_all_refused({
        {{"health", "--start"}, "unexpected argument '--start' found", "zelk_brevan health"},
        {{"health", "--socket", "/x"}, "unexpected argument '--socket' found", "zelk_brevan health"},
        {{"health", "extra"}, "unexpected argument 'extra' found", "zelk_brevan health"},
        // Leaf commands have no help subcommand.
        {{"metrics", "help"}, "unexpected argument 'help' found", "zelk_brevan metrics"},
        {{"workspace", "--auth-mode", "dev"},
         "unexpected argument '--auth-mode' found",
         "zelk_brevan workspace <COMMAND>"},
        {{"workspace", "list", "--dist", "x"}, "unexpected argument '--dist' found", "zelk_brevan workspace list"},
    });
}

TEST(CliRefuses, UnknownNames) {
    expect_all_refused({
        {{"workspace", "frobnicate"}, "unrecognized subcommand 'frobnicate'", "zelk_brevan workspace <COMMAND>"},
        {{"document", "archive"}, "unrecognized subcommand 'archive'", "zelk_brevan document <COMMAND>"},
        {{"channel", "frobnicate"}, "unrecognized subcommand 'frobnicate'", "zelk_brevan channel <COMMAND>"},
        {{"group", "frobnicate"}, "unrecognized subcommand 'frobnicate'", "zelk_brevan group <COMMAND>"},
        // Names compare exactly.
        {{"Workspace"}, "unrecognized subcommand 'Workspace'", "zelk_brevan [COMMAND]"},
        {{"channel", "add_member"}, "unrecognized subcommand 'add_member'", "zelk_brevan channel <COMMAND>"},
        {{"help", "frobnicate"}, "unrecognized subcommand 'frobnicate'", "zelk_brevan [COMMAND]"},
        {{"help", "workspace", "frobnicate"}, "unrecognized subcommand 'frobnicate'", "zelk_brevan [COMMAND]"},
        {{"help", "help", "workspace"}, "unrecognized subcommand 'workspace'", "zelk_brevan [COMMAND]"},
        {{"help", "--socket"}, "unexpected argument '--socket' found", "zelk_brevan [COMMAND]"},
        // An option another operation has.
        {{"workspace", "list", "--id", "1"}, "unexpected argument '--id' found", "zelk_brevan workspace list"},
        {{"user", "create", "--name", "a", "--description", "x"},
         "unexpected argument '--description' found",
         "zelk_brevan user create --name <NAME>"},
        {{"channel", "remove-member", "--channel-id", "1", "--user-id", "2", "--role", "r"},
         "unexpected argument '--role' found",
         "zelk_brevan channel remove-member --channel-id <CHANNEL_ID> --user-id <USER_ID>"},
        {{"message", "send", "--title", "x"},
         "unexpected argument '--title' found",
         "zelk_brevan message send --channel-id <CHANNEL_ID> --user-id <USER_ID> --content <CONTENT>"},
        // A stray word is refused before missing options are looked for.
        {{"workspace", "create", "extra"},
         "unexpected argument 'extra' found",
         "zelk_brevan workspace create --name <NAME>"},
    });
}

TEST(CliRefuses, MissingRequiredOptions) {
    expect_all_refused({
        {{"workspace", "create"},
         "the following required arguments were not provided:\n  --name <NAME>",
         "zelk_brevan workspace create --name <NAME>"},
        {{"workspace", "create", "--description", "d"},
         "the following required arguments were not provided:\n  --name <NAME>",
         "zelk_brevan workspace create --name <NAME>"},
        {{"workspace", "get"},
         "the following required arguments were not provided:\n  --id <ID>",
         "zelk_brevan workspace get --id <ID>"},
        {{"workspace", "update", "--name", "x"},
         "the following required arguments were not provided:\n  --id <ID>",
         "zelk_brevan workspace update --id <ID>"},
        {{"user", "create", "--email", "e"},
         "the following required arguments were not provided:\n  --name <NAME>",
         "zelk_brevan user create --name <NAME>"},
        {{"user", "delete"},
         "the following required arguments were not provided:\n  --id <ID>",
         "zelk_brevan user delete --id <ID>"},
        // Every missing option is named, in the order of definition.
        {{"channel", "create"},
         "the following required arguments were not provided:\n  --workspace-id <WORKSPACE_ID>\n  --name <NAME>",
         "zelk_brevan channel create --workspace-id <WORKSPACE_ID> --name <NAME>"},
        {{"channel", "add-member", "--channel-id", "3"},
         "the following required arguments were not provided:\n  --user-id <USER_ID>",
         "zelk_brevan channel add-member --channel-id <CHANNEL_ID> --user-id <USER_ID>"},
        {{"message", "send", "--channel-id", "1", "--user-id", "2"},
         "the following required arguments were not provided:\n  --content <CONTENT>",
         "zelk_brevan message send --channel-id <CHANNEL_ID> --user-id <USER_ID> --content <CONTENT>"},
        {{"message", "update", "--id", "5"},
         "the following required arguments were not provided:\n  --content <CONTENT>",
         "zelk_brevan message update --id <ID> --content <CONTENT>"},
        {{"document", "create", "--workspace-id", "1"},
         "the following required arguments were not provided:\n  --title <TITLE>",
         "zelk_brevan document create --workspace-id <WORKSPACE_ID> --title <TITLE>"},
        {{"document", "list"},
         "the following required arguments were not provided:\n  --workspace-id <WORKSPACE_ID>",
         "zelk_brevan document list --workspace-id <WORKSPACE_ID>"},
        {{"group", "create", "--workspace-ids", "3"},
         "the following required arguments were not provided:\n  --name <NAME>",
         "zelk_brevan group create --name <NAME>"},
        {{"group", "add-member", "--group-id", "1"},
         "the following required arguments were not provided:\n  --member-id <MEMBER_ID>",
         "zelk_brevan group add-member --group-id <GROUP_ID> --member-id <MEMBER_ID>"},
        {{"group", "list"},
         "the following required arguments were not provided:\n  --workspace-id <WORKSPACE_ID>",
         "zelk_brevan group list --workspace-id <WORKSPACE_ID>"},
    });
}

TEST(CliRefuses, OptionsGivenTwice) {
    expect_all_refused({
        {{"workspace", "create", "--name", "a", "--name", "b"},
         "the argument '--name <NAME>' cannot be used multiple times",
         "zelk_brevan workspace create --name <NAME>"},
        {{"message", "get", "--id", "1", "--id", "2"},
         "the argument '--id <ID>' cannot be used multiple times",
         "zelk_brevan message get --id <ID>"},
        // Twice with the same value is still twice; a default does not count.
        {{"group", "add-member", "--group-id", "1", "--member-id", "2", "--member-type", "user", "--member-type",
          "user"},
         "the argument '--member-type <MEMBER_TYPE>' cannot be used multiple times",
         "zelk_brevan group add-member --group-id <GROUP_ID> --member-id <MEMBER_ID>"},
        {{"channel", "create", "--workspace-id", "1", "--name", "g", "--is-private", "true", "--is-private=false"},
         "the argument '--is-private <IS_PRIVATE>' cannot be used multiple times",
         "zelk_brevan channel create --workspace-id <WORKSPACE_ID> --name <NAME>"},
    });
}

TEST(CliRefuses, MissingValues) {
    expect_all_refused({
        {{"workspace", "get", "--id"},
         "a value is required for '--id <ID>' but none was supplied",
         "zelk_brevan workspace get --id <ID>"},
        {{"channel", "create", "--workspace-id", "1", "--name", "g", "--is-private"},
         "a value is required for '--is-private <IS_PRIVATE>' but none was supplied",
         "zelk_brevan channel create --workspace-id <WORKSPACE_ID> --name <NAME>"},
        // Each occurrence of a list option needs at least one value.
        {{"group", "create", "--workspace-ids", "--name", "Ops"},
         "a value is required for '--workspace-ids <WORKSPACE_IDS>...' but none was supplied",
         "zelk_brevan group create --name <NAME>"},
        // A negative number is not a separate value.
        {{"message", "list", "--channel-id", "1", "--limit", "-1"},
         "a value is required for '--limit <LIMIT>' but none was supplied",
         "zelk_brevan message list --channel-id <CHANNEL_ID>"},
    });
}

TEST(CliRefuses, InvalidValues) {
    const std::string get = "zelk_brevan workspace get --id <ID>";
    const std::string list = "zelk_brevan message list --channel-id <CHANNEL_ID>";
    const std::string create = "zelk_brevan channel create --workspace-id <WORKSPACE_ID> --name <NAME>";
    expect_all_refused({
        {{"workspace", "get", "--id", ""},
         "invalid value '' for '--id <ID>': cannot parse integer from empty string",
         get},
        {{"workspace", "get", "--id=-1"}, "invalid value '-1' for '--id <ID>': invalid digit found in string", get},
        {{"workspace", "get", "--id", "x"}, "invalid value 'x' for '--id <ID>': invalid digit found in string", get},
        {{"workspace", "get", "--id", " 7"}, "invalid value ' 7' for '--id <ID>': invalid digit found in string", get},
        {{"workspace", "get", "--id", "18446744073709551616"},
         "invalid value '18446744073709551616' for '--id <ID>': number too large to fit in target type",
         get},
        // No value delimiter: "1,2" is one malformed value.
        {{"group", "create", "--workspace-ids", "1,2", "--name", "Ops"},
         "invalid value '1,2' for '--workspace-ids <WORKSPACE_IDS>...': invalid digit found in string",
         "zelk_brevan group create --name <NAME>"},
        {{"message", "list", "--channel-id", "1", "--limit=4294967296"},
         "invalid value '4294967296' for '--limit <LIMIT>': 4294967296 is not in 0..=4294967295",
         list},
        {{"message", "list", "--channel-id", "1", "--limit=-1"},
         "invalid value '-1' for '--limit <LIMIT>': -1 is not in 0..=4294967295",
         list},
        {{"message", "list", "--channel-id", "1", "--limit=9223372036854775808"},
         "invalid value '9223372036854775808' for '--limit <LIMIT>': number too large to fit in target type",
         list},
        {{"message", "list", "--channel-id", "1", "--limit=-9223372036854775809"},
         "invalid value '-9223372036854775809' for '--limit <LIMIT>': number too small to fit in target type",
         list},
        {{"message", "list", "--channel-id", "1", "--limit", "ten"},
         "invalid value 'ten' for '--limit <LIMIT>': invalid digit found in string",
         list},
        {{"message", "list", "--channel-id", "1", "--limit="},
         "invalid value '' for '--limit <LIMIT>': cannot parse integer from empty string",
         list},
        // Only lower-case "true" and "false"; the possible values follow on their own line.
        {{"channel", "create", "--workspace-id", "1", "--name", "g", "--is-private", "True"},
         "invalid value 'True' for '--is-private <IS_PRIVATE>'\n  [possible values: true, false]",
         create},
        {{"channel", "create", "--workspace-id", "1", "--name", "g", "--is-private", "1"},
         "invalid value '1' for '--is-private <IS_PRIVATE>'\n  [possible values: true, false]",
         create},
        {{"channel", "create", "--workspace-id", "1", "--name", "g", "--is-private="},
         "invalid value '' for '--is-private <IS_PRIVATE>'\n  [possible values: true, false]",
         create},
    });
}

// Ids are signed 64-bit on the wire, so every id option stops at 2^63 - 1:
// a larger one would arrive negative and name another record. Beyond 64 bits
// the reading's own reason stays.
TEST(CliRefuses, IdsBeyondTheSignedSixtyFourBitRange) {
    const std::string too_large = "9223372036854775808";
    const std::string range = too_large + " is not in 0..=9223372036854775807";
    const std::string send =
        "zelk_brevan message send --channel-id <CHANNEL_ID> --user-id <USER_ID> --content <CONTENT>";
    expect_all_refused({
        {{"workspace", "get", "--id", too_large},
         "invalid value '" + too_large + "' for '--id <ID>': " + range,
         "zelk_brevan workspace get --id <ID>"},
        {{"channel", "list", "--workspace-id", too_large},
         "invalid value '" + too_large + "' for '--workspace-id <WORKSPACE_ID>': " + range,
         "zelk_brevan channel list --workspace-id <WORKSPACE_ID>"},
        // Each value of a list option is checked, not only the first.
        {{"group", "create", "--name", "Ops", "--workspace-ids", "1", too_large},
         "invalid value '" + too_large + "' for '--workspace-ids <WORKSPACE_IDS>...': " + range,
         "zelk_brevan group create --name <NAME>"},
        {{"channel", "members", "--channel-id", too_large},
         "invalid value '" + too_large + "' for '--channel-id <CHANNEL_ID>': " + range,
         "zelk_brevan channel members --channel-id <CHANNEL_ID>"},
        {{"message", "send", "--channel-id", "1", "--user-id", too_large, "--content", "hi"},
         "invalid value '" + too_large + "' for '--user-id <USER_ID>': " + range,
         send},
        {{"message", "send", "--channel-id", "1", "--user-id", "2", "--content", "hi", "--thread-id=" + too_large},
         "invalid value '" + too_large + "' for '--thread-id <THREAD_ID>': " + range,
         send},
        {{"group", "members", "--group-id", "18446744073709551615"},
         "invalid value '18446744073709551615' for '--group-id <GROUP_ID>': 18446744073709551615 is not in "
         "0..=9223372036854775807",
         "zelk_brevan group members --group-id <GROUP_ID>"},
        {{"group", "add-member", "--group-id", "1", "--member-id", "18446744073709551616"},
         "invalid value '18446744073709551616' for '--member-id <MEMBER_ID>': number too large to fit in target type",
         "zelk_brevan group add-member --group-id <GROUP_ID> --member-id <MEMBER_ID>"},
    });
}

TEST(CliRefuses, ArgumentsThatAreNotUtf8) {
    const std::string message = "invalid UTF-8 was detected in one or more arguments";
    expect_all_refused({
        {{"\xff"}, message, "zelk_brevan [COMMAND]"},
        {{"--socket", "/tmp/\xff.sock"}, message, "zelk_brevan [COMMAND]"},
        {{"--socket=/tmp/\xc3\x28"}, message, "zelk_brevan [COMMAND]"},
        {{"workspace", "create", "--name", "\xed\xa0\x80"}, message, "zelk_brevan workspace create --name <NAME>"},
        {{"group", "create", "--name", "x", "--workspace-ids", "1", "\xc0\xaf"},
         message,
         "zelk_brevan group create --name <NAME>"},
        {{"help", "\xff"}, message, "zelk_brevan [COMMAND]"},
    });
}

// A usage line names the program as argv[0]'s last path component.
TEST(CliRefuses, UsageNamesTheProgramByItsFileName) {
    std::vector<std::string_view> argv{"/opt/zelk/bin/brevan", "health", "x"};
    auto got = Cli::parse(argv);
    ASSERT_FALSE(got.has_value());
    EXPECT_NE(got.error().text.find("\nUsage: brevan health\n"), std::string::npos) << got.error().text;
}

}  // namespace
