/*
 * Checks the JSON value model: text parsed by the reader, value kinds, object building and lookup,
 * conversion to double, and the writer's two layouts. Sample is a record whose json_fields list
 * maps members to keys, so from_value fills it from a parsed object and to_json writes it back.
 * Each test compares compact text, kinds or lookups against fixed expectations.
 */
#include <gtest/gtest.h>

#include "json/reader.hpp"
#include "json/record.hpp"
#include "json/writer.hpp"

namespace {

struct Sample {
    std::optional<std::int64_t> id;
    std::optional<std::string> name;
    // The round trip below shows that a null score is left out of the written text.
    json::Nullable<double> score;
    static constexpr std::string_view json_name = "Sample";
    static constexpr auto json_fields() {
        return std::tuple{json::field("id", &Sample::id), json::field("name", &Sample::name),
                          json::field("score", &Sample::score)};
    }
};

TEST(JsonSmoke, ParsesAndWritesBothLayouts) {
    auto v = json::parse(R"({"b":[1,-2,3.5,true,null],"a":{}})");
    ASSERT_TRUE(v) << v.error().text();
    // Objects are written with their keys sorted, so "a" comes before "b" whatever the input
    // order.
    EXPECT_EQ(json::to_compact(*v), R"({"a":{},"b":[1,-2,3.5,true,null]})");
    EXPECT_EQ(json::to_pretty(*v),
              "{\n  \"a\": {},\n  \"b\": [\n    1,\n    -2,\n    3.5,\n    true,\n    null\n  ]\n}");
}

TEST(JsonSmoke, RecordRoundTrip) {
    auto v = json::parse(R"({"name":"x","id":7,"score":null})");
    ASSERT_TRUE(v);
    auto s = json::from_value<Sample>(std::move(*v));
    ASSERT_TRUE(s) << s.error().text();
    // Members come out in json_fields order, id before name, not in the parsed order.
    EXPECT_EQ(json::to_json(*s, json::Layout::Compact), R"({"id":7,"name":"x"})");
    auto bad = json::from_value<Sample>(*json::parse(R"({"name":5,"id":"x"})"));
    ASSERT_FALSE(bad);
    // One error comes back and it names id's string, though name's wrong type comes first in the
    // text.
    EXPECT_EQ(bad.error().text(), R"(invalid type: string "x", expected i64)");
}

}  // namespace

namespace {

TEST(Value, IntegersSettleIntoTheirKindWhateverTheirCppType) {
    const struct {
        json::Value value;
        json::Kind kind;
    } cases[] = {
        {json::Value(0), json::Kind::Unsigned},
        {json::Value(std::int64_t{5}), json::Kind::Unsigned},  // non-negative signed values too
        {json::Value(-5), json::Kind::Negative},
        {json::Value(std::uint8_t{200}), json::Kind::Unsigned},
        {json::Value(true), json::Kind::Bool},
        {json::Value(2.0), json::Kind::Float},
        {json::Value("x"), json::Kind::String},
        {json::Value(nullptr), json::Kind::Null},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.kind(), c.kind) << json::to_compact(c.value);
    EXPECT_NE(json::Value(1), json::Value(1.0));  // kinds take part in equality
}

TEST(Value, MakeObjectSortsAndKeepsTheLastOfEachKey) {
    // Worked: a is given 2, 5 and 6 and keeps 6; b is given 1 and 3 and keeps 3.
    json::Value v(json::make_object({{"b", 1}, {"a", 2}, {"b", 3}, {"c", 4}, {"a", 5}, {"a", 6}}));
    EXPECT_EQ(json::to_compact(v), R"({"a":6,"b":3,"c":4})");
    EXPECT_EQ(json::to_compact(json::Value(json::make_object({}))), "{}");
}

TEST(Value, FindLooksUpObjectMembersOnly) {
    json::Value v(json::make_object({{"id", 7}, {"name", "n"}}));
    ASSERT_NE(v.find("id"), nullptr);
    EXPECT_EQ(*v.find("id"), json::Value(7));
    // Keys match whole, so neither the prefix "i" nor the longer "ids" finds "id". A non-object
    // yields null.
    EXPECT_EQ(v.find("i"), nullptr);
    EXPECT_EQ(v.find("ids"), nullptr);
    EXPECT_EQ(json::Value(json::Array{}).find("id"), nullptr);
}

TEST(Value, ToDoubleRoundsIntegers) {
    // Doubles hold 53 significand bits, so 2^64-1 rounds up to 2^64 and 2^53+1 rounds to 2^53,
    // while INT64_MIN is exactly -2^63.
    EXPECT_EQ(json::Value(UINT64_MAX).to_double(), 18446744073709551616.0);
    EXPECT_EQ(json::Value(INT64_MIN).to_double(), -9223372036854775808.0);
    EXPECT_EQ(json::Value(9007199254740993u).to_double(), 9007199254740992.0);
}

}  // namespace
