#include <gtest/gtest.h>

#include "json/reader.hpp"
#include "json/record.hpp"
#include "json/writer.hpp"

namespace {

struct Sample {
    std::optional<std::int64_t> id;
    std::optional<std::string> name;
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
    EXPECT_EQ(json::to_compact(*v), R"({"a":{},"b":[1,-2,3.5,true,null]})");
    EXPECT_EQ(json::to_pretty(*v), "{\n  \"a\": {},\n  \"b\": [\n    1,\n    -2,\n    3.5,\n    true,\n    null\n  ]\n}");
}

TEST(JsonSmoke, RecordRoundTrip) {
    auto v = json::parse(R"({"name":"x","id":7,"score":null})");
    ASSERT_TRUE(v);
    auto s = json::from_value<Sample>(std::move(*v));
    ASSERT_TRUE(s) << s.error().text();
    EXPECT_EQ(json::to_json(*s, json::Layout::Compact), R"({"id":7,"name":"x"})");
    auto bad = json::from_value<Sample>(*json::parse(R"({"name":5,"id":"x"})"));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().text(), R"(invalid type: string "x", expected i64)");
}

}  // namespace
