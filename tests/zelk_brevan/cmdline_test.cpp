// The parser's building blocks: value parsers, the UTF-8 check, and the
// reading of matches into records when the matches lack something.
#include <gtest/gtest.h>

#include "zelk_brevan/cli.hpp"
#include "zelk_brevan/cmdline.hpp"
#include "zelk_brevan/command_record.hpp"

namespace {

using namespace zelk_brevan;
using namespace zelk_brevan::cmdline;

constexpr std::string_view empty = "cannot parse integer from empty string";
constexpr std::string_view digit = "invalid digit found in string";
constexpr std::string_view large = "number too large to fit in target type";
constexpr std::string_view small = "number too small to fit in target type";

template <class T>
struct Case {
    std::string_view text;
    std::expected<T, std::string> expected;
};

template <class T>
std::expected<T, std::string> fails(std::string_view reason) {
    return std::unexpected(std::string(reason));
}

TEST(ValueParsers, UnsignedSixtyFour) {
    const std::vector<Case<std::uint64_t>> cases{
        {"0", 0},
        {"+7", 7},   // one leading plus
        {"007", 7},  // leading zeros
        {"18446744073709551615", 18446744073709551615u},
        {"", fails<std::uint64_t>(empty)},
        {"18446744073709551616", fails<std::uint64_t>(large)},
        {"99999999999999999999", fails<std::uint64_t>(large)},
        {"-1", fails<std::uint64_t>(digit)},  // no sign but plus
        {"-0", fails<std::uint64_t>(digit)},
        {"+", fails<std::uint64_t>(digit)},  // a sign alone
        {"-", fails<std::uint64_t>(digit)},
        {"++1", fails<std::uint64_t>(digit)},
        {" 1", fails<std::uint64_t>(digit)},
        {"1 ", fails<std::uint64_t>(digit)},
        {"0x10", fails<std::uint64_t>(digit)},
        {"\xef\xbc\x91", fails<std::uint64_t>(digit)},  // a full-width digit
        // The first fault from the left decides.
        {"184467440737095516150x", fails<std::uint64_t>(large)},
        {"1x184467440737095516150", fails<std::uint64_t>(digit)},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_u64(c.text), c.expected) << "'" << c.text << "'";
}

// Ids are signed 64-bit on the wire: one above 2^63 - 1 would arrive as a
// negative id, another record than the one typed.
TEST(ValueParsers, IdsFitTheWiresSignedSixtyFourBits) {
    const std::vector<Case<std::uint64_t>> cases{
        {"0", 0},
        {"+7", 7},
        {"9223372036854775807", 9223372036854775807u},  // the largest id
        {"+09223372036854775807", 9223372036854775807u},
        {"9223372036854775808", fails<std::uint64_t>("9223372036854775808 is not in 0..=9223372036854775807")},
        // The reason shows the number read, not the text typed.
        {"+009223372036854775808", fails<std::uint64_t>("9223372036854775808 is not in 0..=9223372036854775807")},
        {"18446744073709551615", fails<std::uint64_t>("18446744073709551615 is not in 0..=9223372036854775807")},
        // Beyond 64 bits, and malformed text, keep the reasons of the reading.
        {"18446744073709551616", fails<std::uint64_t>(large)},
        {"-1", fails<std::uint64_t>(digit)},
        {"", fails<std::uint64_t>(empty)},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_id(c.text), c.expected) << "'" << c.text << "'";
}

TEST(ValueParsers, UnsignedThirtyTwoReadAsSigned) {
    const std::vector<Case<std::uint32_t>> cases{
        {"0", 0},
        {"4294967295", 4294967295u},
        {"+5", 5},
        {"-0", 0},
        {"0004294967295", 4294967295u},
        {"4294967296", fails<std::uint32_t>("4294967296 is not in 0..=4294967295")},
        {"-1", fails<std::uint32_t>("-1 is not in 0..=4294967295")},
        // The reason shows the number read, not the text typed.
        {"+04294967296", fails<std::uint32_t>("4294967296 is not in 0..=4294967295")},
        {"9223372036854775807", fails<std::uint32_t>("9223372036854775807 is not in 0..=4294967295")},
        {"-9223372036854775808", fails<std::uint32_t>("-9223372036854775808 is not in 0..=4294967295")},
        {"9223372036854775808", fails<std::uint32_t>(large)},
        {"-9223372036854775809", fails<std::uint32_t>(small)},
        {"", fails<std::uint32_t>(empty)},
        {"+", fails<std::uint32_t>(digit)},
        {"-", fails<std::uint32_t>(digit)},
        {"--1", fails<std::uint32_t>(digit)},
        {"1.5", fails<std::uint32_t>(digit)},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_u32(c.text), c.expected) << "'" << c.text << "'";
}

TEST(ValueParsers, BooleanTakesOnlyLowerCaseWords) {
    const std::vector<Case<bool>> cases{
        {"true", true},
        {"false", false},
        {"True", fails<bool>("[possible values: true, false]")},
        {"1", fails<bool>("[possible values: true, false]")},
        {"yes", fails<bool>("[possible values: true, false]")},
        {"", fails<bool>("[possible values: true, false]")},
        {"true ", fails<bool>("[possible values: true, false]")},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_bool(c.text), c.expected) << "'" << c.text << "'";
}

// Matches built by hand, as if the parser had let something through: the
// reading refuses rather than inventing a value.
TEST(RecordReading, ReportsWhatTheMatchesLack) {
    using W = WorkspaceCmd;
    const CommandDef& get_def = definition_of<W::Get>;

    Matches no_id;
    no_id.command = &get_def;
    no_id.options.resize(get_def.options.size());
    EXPECT_EQ(read_record<W::Get>(no_id),
              std::unexpected(std::string("the following required argument was not provided: id")));

    Matches with_id;
    with_id.command = &get_def;
    with_id.options = {Matches::Option{1, {std::uint64_t{5}}}};
    EXPECT_EQ(read_record<W::Get>(with_id), W::Get{5});

    // The first missing field ends the reading.
    const CommandDef& create_def = definition_of<W::Create>;
    Matches create;
    create.command = &create_def;
    create.options.resize(create_def.options.size());
    EXPECT_EQ(read_record<W::Create>(create),
              std::unexpected(std::string("the following required argument was not provided: name")));
    create.options[0].values = {std::string("Ops")};
    EXPECT_EQ(read_record<W::Create>(create),
              std::unexpected(std::string("the following required argument was not provided: description")));
}

TEST(RecordReading, GroupsNeedAKnownOperation) {
    const CommandDef& group_def = definition_of<WorkspaceCmd>;
    Matches group;
    group.command = &group_def;
    EXPECT_EQ(read_record<WorkspaceCmd>(group).error(), "a subcommand is required but one was not provided");

    static constexpr CommandDef unknown{"archive", "", {}, {}, false};
    group.subcommand = std::make_unique<Matches>();
    group.subcommand->command = &unknown;
    EXPECT_EQ(read_record<WorkspaceCmd>(group).error(), "the subcommand 'archive' wasn't recognized");

    group.subcommand->command = &definition_of<WorkspaceCmd::List>;
    auto list = read_record<WorkspaceCmd>(group);
    ASSERT_TRUE(list.has_value());
    EXPECT_TRUE(std::holds_alternative<WorkspaceCmd::List>(list->op));
}

// The tree follows from the records: ids, kinds and presence.
TEST(Definition, OptionShapesFollowFromFieldTypes) {
    const CommandDef& create = definition_of<GroupCmd::Create>;
    ASSERT_EQ(create.options.size(), 3u);
    EXPECT_EQ(create.options[0].id, "workspace_ids");
    EXPECT_TRUE(create.options[0].multiple);
    EXPECT_FALSE(create.options[0].required);
    EXPECT_EQ(create.options[0].kind, ValueKind::Id);
    EXPECT_TRUE(create.options[1].required);
    EXPECT_FALSE(create.options[2].required);

    const CommandDef& add = definition_of<GroupCmd::AddMember>;
    EXPECT_FALSE(add.options[2].required);  // it has a default
    EXPECT_EQ(add.options[2].fallback.text(), "user");

    const CommandDef& root = Cli::definition();
    EXPECT_EQ(root.name, "zelk_brevan");
    EXPECT_FALSE(root.subcommand_required);
    ASSERT_EQ(root.options.size(), 6u);
    EXPECT_EQ(root.options[0].kind, ValueKind::Flag);
    EXPECT_EQ(root.options[2].fallback.text(), default_socket_path());
    EXPECT_EQ(root.subcommands.size(), 9u);
    EXPECT_TRUE(root.subcommands[3].subcommand_required);  // workspace
    EXPECT_EQ(definition_of<ChannelCmd::Create>.options[4].kind, ValueKind::Bool);
    EXPECT_EQ(definition_of<MessageCmd::List>.options[1].kind, ValueKind::U32);
}

// Every option that names an id is read as one, and only those: an id read
// as plain text or as an unsigned number would escape the range check.
void expect_ids_read_as_ids(const CommandDef& command, std::string path) {
    path.push_back(' ');
    path.append(command.name);
    for (const OptionDef& o : command.options) {
        const bool names_an_id = o.id == "id" || o.id.ends_with("_id") || o.id.ends_with("_ids");
        EXPECT_EQ(o.kind == ValueKind::Id, names_an_id) << path << " --" << o.id;
    }
    for (const CommandDef& sub : command.subcommands) expect_ids_read_as_ids(sub, path);
}

TEST(Definition, EveryIdOptionIsReadAsAnId) { expect_ids_read_as_ids(Cli::definition(), ""); }

}  // namespace
