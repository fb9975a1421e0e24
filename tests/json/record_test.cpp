// Records described once: reading them from a value (object and array forms,
// every field kind, the messages) and writing them in both layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "json/reader.hpp"
#include "json/record.hpp"

namespace {

// Each of the six fields is optional, so an object with none of them reads as `{}`. In the array
// form, exactly six elements are needed, for example `["a","b",1,"n",2,"u"]`.
struct Workspace {
    std::optional<std::string> created_at;
    std::optional<std::string> description;
    std::optional<std::int64_t> id;
    std::optional<std::string> name;
    std::optional<std::int64_t> owner_id;
    std::optional<std::string> updated_at;

    // This name fills the record's messages, as in "expected struct Workspace" or "struct
    // Workspace with 6 elements".
    static constexpr std::string_view json_name = "Workspace";
    // The tuple order fixes which array element goes to which field. In `[1,2,3,4,5,6,7]` the
    // first element goes to created_at and fails as "expected a string" before the surplus seventh
    // element is noticed.
    static constexpr auto json_fields() {
        return std::tuple{json::field("created_at", &Workspace::created_at),
                          json::field("description", &Workspace::description),
                          json::field("id", &Workspace::id),
                          json::field("name", &Workspace::name),
                          json::field("owner_id", &Workspace::owner_id),
                          json::field("updated_at", &Workspace::updated_at)};
    }
};

// One field of every kind that records read.
struct Sample {
    // A boolean field takes only true, false or null. Both `"true"` and `1` are wrong types.
    std::optional<bool> active;
    // A raw value takes any JSON shape unexamined. Yet a null here still makes the field absent
    // rather than a present null value.
    std::optional<json::Value> extra;
    std::optional<std::int64_t> id;
    // Each element is read as a Workspace, in object or array form, so a null element fails with
    // "expected struct Workspace" instead of being skipped.
    std::optional<std::vector<Workspace>> items;
    std::optional<std::string> name;
    // A Nullable keeps "absent" apart from "set to null" when writing. After `parent_id =
    // json::null`, the output shows `"parent_id":null`. Reading null still gives absent, as the
    // NullableNeverReadsAsNull test checks.
    json::Nullable<std::int64_t> parent_id;
    // A float field also accepts integers and writes them with a fraction. For example, 3 reads
    // back as `3.0` and `-0` keeps its sign as `-0.0`.
    std::optional<double> ratio;

    static constexpr std::string_view json_name = "Sample";
    static constexpr auto json_fields() {
        return std::tuple{json::field("active", &Sample::active), json::field("extra", &Sample::extra),
                          json::field("id", &Sample::id),         json::field("items", &Sample::items),
                          json::field("name", &Sample::name),     json::field("parent_id", &Sample::parent_id),
                          json::field("ratio", &Sample::ratio)};
    }
};

// With a single field, the length message uses the singular "1 element".
struct WorkspaceDeleteOutput {
    std::optional<bool> deleted;

    static constexpr std::string_view json_name = "WorkspaceDeleteOutput";
    static constexpr auto json_fields() { return std::tuple{json::field("deleted", &WorkspaceDeleteOutput::deleted)}; }
};

// An input: required fields, and an order that is not alphabetical.
struct MessageSendInput {
    // A field that is not optional is required on reading. When writing, its value is always
    // emitted, even the default 0.
    std::int64_t channel_id = 0;
    std::string content;
    std::optional<std::int64_t> thread_id;
    // An optional field is written only when set. An empty vector still counts as set and writes
    // `[]`.
    std::optional<std::vector<std::int64_t>> attachment_ids;

    static constexpr std::string_view json_name = "MessageSendInput";
    static constexpr auto json_fields() {
        return std::tuple{json::field("channel_id", &MessageSendInput::channel_id),
                          json::field("content", &MessageSendInput::content),
                          json::field("thread_id", &MessageSendInput::thread_id),
                          json::field("attachment_ids", &MessageSendInput::attachment_ids)};
    }
};

// An empty field tuple makes any object acceptable and `[]` the only acceptable array.
struct EmptyInput {
    static constexpr std::string_view json_name = "EmptyInput";
    static constexpr auto json_fields() { return std::tuple{}; }
};

// Reads `text` as T and gives either its compact form or the error text.
template <class T>
std::string read_as(std::string_view text) {
    auto v = json::parse(text);
    if (!v) return "parse failed: " + v.error().text();
    auto t = json::from_value<T>(std::move(*v));
    // Conversion faults have no position, so their text is the bare message.
    if (!t) return t.error().text();
    // Success is echoed in compact form. This means absent fields vanish and keys follow the
    // record's write order.
    return json::to_json(*t, json::Layout::Compact);
}

struct ReadCase {
    std::string_view text;
    // The outcome is compared as a whole string, so a success and an error can never look alike.
    std::string_view outcome;  // the compact form read back, or the error
};

TEST(RecordReading, FieldKinds) {
    const ReadCase cases[] = {
        {"{}", "{}"},
        {R"({"active":true,"extra":[1,"a",{"b":null}],"id":-3,"items":[],"name":"n","parent_id":4,"ratio":0.5})",
         R"({"active":true,"extra":[1,"a",{"b":null}],"id":-3,"items":[],"name":"n","parent_id":4,"ratio":0.5})"},
        // Unknown keys, and keys that differ only in case, are ignored unexamined.
        {R"({"unknown":[1,{"x":null}],"ID":"x","Name":5})", "{}"},
        // Null gives absent, for every kind, nullable fields included.
        {R"({"active":null,"extra":null,"id":null,"items":null,"name":null,"parent_id":null,"ratio":null})", "{}"},
        {R"({"name":5})", "invalid type: integer `5`, expected a string"},
        {R"({"active":"true"})", R"(invalid type: string "true", expected a boolean)"},
        {R"({"active":1})", "invalid type: integer `1`, expected a boolean"},
        {R"({"id":9223372036854775807})", R"({"id":9223372036854775807})"},
        {R"({"id":-9223372036854775808})", R"({"id":-9223372036854775808})"},
        {R"({"id":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
        {R"({"id":18446744073709551615})", "invalid value: integer `18446744073709551615`, expected i64"},
        {R"({"id":18446744073709551616})", "invalid type: floating point `1.8446744073709552e+19`, expected i64"},
        {R"({"id":-9223372036854775809})", "invalid type: floating point `-9.223372036854776e+18`, expected i64"},
        {R"({"id":1.0})", "invalid type: floating point `1.0`, expected i64"},
        {R"({"id":-0})", "invalid type: floating point `-0.0`, expected i64"},
        {R"({"id":"7"})", R"(invalid type: string "7", expected i64)"},
        {R"({"id":[]})", "invalid type: sequence, expected i64"},
        // Floats accept integers, and keep -0.
        {R"({"ratio":3})", R"({"ratio":3.0})"},
        {R"({"ratio":-0})", R"({"ratio":-0.0})"},
        {R"({"ratio":18446744073709551615})", R"({"ratio":1.8446744073709552e+19})"},
        {R"({"ratio":"1"})", R"(invalid type: string "1", expected f64)"},
        {R"({"ratio":true})", "invalid type: boolean `true`, expected f64"},
        // A list of records reads each element as the record; null is no record.
        {R"({"items":[{"id":1},{"name":"w"}]})", R"({"items":[{"id":1},{"name":"w"}]})"},
        {R"({"items":[{"id":1},null]})", "invalid type: null, expected struct Workspace"},
        {R"({"items":{}})", "invalid type: map, expected a sequence"},
        {R"({"items":[["2020",null,3]]})", "invalid length 3, expected struct Workspace with 6 elements"},
    };
    // Output keys come out alphabetical here only because Sample declares its fields
    // alphabetically.
    for (const ReadCase& c : cases) EXPECT_EQ(read_as<Sample>(c.text), c.outcome) << c.text;
}

// Members are taken in ascending key order, so the first failing member is
// the one whose key sorts first, wherever it stood in the text.
TEST(RecordReading, FirstFailingKeyInSortOrderWins) {
    // For example, in `{"ratio":"r","parent_id":"p"}` the key parent_id sorts before ratio. That
    // makes "p" the reported fault even though it comes second in the text.
    const ReadCase cases[] = {
        {R"({"name":1,"id":"x"})", R"(invalid type: string "x", expected i64)"},
        {R"({"name":1,"active":2})", "invalid type: integer `2`, expected a boolean"},
        {R"({"ratio":"r","parent_id":"p"})", R"(invalid type: string "p", expected i64)"},
    };
    for (const ReadCase& c : cases) EXPECT_EQ(read_as<Sample>(c.text), c.outcome) << c.text;
}

// Elements fill fields by position, and a null element leaves its field absent. Elements are read
// one by one. Running out gives "with 7 elements", while a surplus gives "fewer elements in
// array".
TEST(RecordReading, ArrayForm) {
    const ReadCase cases[] = {
        {R"([true,{"a":1},3,[],"n",null,0.5])",
         R"({"active":true,"extra":{"a":1},"id":3,"items":[],"name":"n","ratio":0.5})"},
        {"[null,null,null,null,null,null,null]", "{}"},
        {"[null,null]", "invalid length 2, expected struct Sample with 7 elements"},
        {"[]", "invalid length 0, expected struct Sample with 7 elements"},
        {"[true,null,null,null,null,null,null,1]", "invalid length 8, expected fewer elements in array"},
        // An element that fails ends the reading before any length check.
        {R"([true,null,"x"])", R"(invalid type: string "x", expected i64)"},
        {R"([true,null,null,null,null,null,null,"x"])", "invalid length 8, expected fewer elements in array"},
        {"[1]", "invalid type: integer `1`, expected a boolean"},
    };
    for (const ReadCase& c : cases) EXPECT_EQ(read_as<Sample>(c.text), c.outcome) << c.text;

    // Two elements run out before the six fields are filled, so the count actually seen, 2, is the
    // one named.
    EXPECT_EQ(read_as<Workspace>(R"(["a","b"])"), "invalid length 2, expected struct Workspace with 6 elements");
    EXPECT_EQ(read_as<Workspace>("[1,2,3,4,5,6,7]"), "invalid type: integer `1`, expected a string");
    EXPECT_EQ(read_as<Workspace>(R"(["a","b",1,"n",2,"u",null])"),
              "invalid length 7, expected fewer elements in array");
    // An empty array has zero elements, which is not enough for the one required position.
    EXPECT_EQ(read_as<WorkspaceDeleteOutput>("[]"),
              "invalid length 0, expected struct WorkspaceDeleteOutput with 1 element");
    EXPECT_EQ(read_as<WorkspaceDeleteOutput>("[true]"), R"({"deleted":true})");
    EXPECT_EQ(read_as<WorkspaceDeleteOutput>("[true,false]"), "invalid length 2, expected fewer elements in array");
}

// Only an object or an array can become a record. Every other kind is named through describe,
// followed by "expected struct Sample".
TEST(RecordReading, NeitherObjectNorArray) {
    const ReadCase cases[] = {
        {"null", "invalid type: null, expected struct Sample"},
        {"5", "invalid type: integer `5`, expected struct Sample"},
        {R"("x")", R"(invalid type: string "x", expected struct Sample)"},
        {"false", "invalid type: boolean `false`, expected struct Sample"},
        {"2.5", "invalid type: floating point `2.5`, expected struct Sample"},
    };
    for (const ReadCase& c : cases) EXPECT_EQ(read_as<Sample>(c.text), c.outcome) << c.text;
}

// With no fields, unknown object keys are ignored, but any array element is already one too many.
TEST(RecordReading, FieldlessRecord) {
    EXPECT_EQ(read_as<EmptyInput>(R"({"any":1})"), "{}");
    EXPECT_EQ(read_as<EmptyInput>("[]"), "{}");
    EXPECT_EQ(read_as<EmptyInput>("[1]"), "invalid length 1, expected fewer elements in array");
}

// A vector of records reads each element through the record codec. It fails on the first bad
// element without naming its index.
TEST(RecordReading, ListOutputs) {
    EXPECT_EQ(read_as<std::vector<Workspace>>("[]"), "[]");
    // `["c"]` is the second element. Its one element falls short of Workspace's six, and that
    // fault ends the whole list.
    EXPECT_EQ(read_as<std::vector<Workspace>>(R"([{"id":1},["c"]])"),
              "invalid length 1, expected struct Workspace with 6 elements");
    EXPECT_EQ(read_as<std::vector<Workspace>>("{}"), "invalid type: map, expected a sequence");
    EXPECT_EQ(read_as<std::vector<Workspace>>("[null]"), "invalid type: null, expected struct Workspace");
    // The failing element is not named.
    EXPECT_EQ(read_as<std::vector<Workspace>>(R"([{"id":1},{"id":"x"}])"), R"(invalid type: string "x", expected i64)");
    // A vector of raw values takes every element as is, null included.
    EXPECT_EQ(read_as<std::vector<json::Value>>(R"([1,null,"a",{"b":[]}])"), R"([1,null,"a",{"b":[]}])");
    EXPECT_EQ(read_as<std::vector<json::Value>>("null"), "invalid type: null, expected a sequence");
}

// A map keyed by text reads any object and writes its keys in ascending
// order, so the same map always gives the same text.
TEST(RecordReading, MapsOfText) {
    using Texts = std::map<std::string, std::string>;
    using Counts = std::map<std::string, std::int64_t>;
    // Map reading inherits the reader's duplicate rule, so the last value for a key wins before
    // the map sees it.
    const ReadCase text_cases[] = {
        {"{}", "{}"},
        // Keys come out sorted whatever the order they were read in.
        {R"({"b":"2","a":"1"})", R"({"a":"1","b":"2"})"},
        // A key given twice keeps its last value.
        {R"({"k":"first","k":"last"})", R"({"k":"last"})"},
        // An empty key and non-ASCII keys are keys like any other.
        {R"({"":"e","é":"x"})", "{\"\":\"e\",\"\u00e9\":\"x\"}"},
        // A value of the wrong kind fails the whole map.
        {R"({"a":"1","b":2})", "invalid type: integer `2`, expected a string"},
        {"[]", "invalid type: sequence, expected a map"},
        {"null", "invalid type: null, expected a map"},
    };
    for (const ReadCase& c : text_cases) EXPECT_EQ(read_as<Texts>(c.text), c.outcome) << c.text;
    // The values' own codec reads them.
    EXPECT_EQ(read_as<Counts>(R"({"n":-3,"m":7})"), R"({"m":7,"n":-3})");
    EXPECT_EQ(read_as<Counts>(R"({"n":"3"})"), R"(invalid type: string "3", expected i64)");
}

// Keys are written in std::map byte order, so HOME comes before PATH. The pretty layout indents by
// two spaces and puts a space after each colon.
TEST(RecordWriting, MapsOfTextInBothLayouts) {
    const std::map<std::string, std::string> env{{"PATH", "/bin"}, {"HOME", "/h"}};
    EXPECT_EQ(json::to_json(env, json::Layout::Compact), R"({"HOME":"/h","PATH":"/bin"})");
    EXPECT_EQ(json::to_json(env, json::Layout::Pretty), "{\n  \"HOME\": \"/h\",\n  \"PATH\": \"/bin\"\n}");
    EXPECT_EQ(json::to_json(std::map<std::string, std::string>{}, json::Layout::Compact), "{}");
}

// Reading `{"parent_id":null}` leaves the Nullable absent and not null. If this object were
// written back, the key would disappear.
TEST(RecordReading, NullableNeverReadsAsNull) {
    auto s = json::from_value<Sample>(*json::parse(R"({"parent_id":null})"));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->parent_id.absent());
    EXPECT_FALSE(s->parent_id.is_null());
}

// With both required fields missing, channel_id is reported because it is declared first, not
// because of any key order.
TEST(RecordReading, RequiredFieldsAreMissedInDeclarationOrder) {
    EXPECT_EQ(read_as<MessageSendInput>("{}"), "missing field `channel_id`");
    EXPECT_EQ(read_as<MessageSendInput>(R"({"channel_id":1})"), "missing field `content`");
    // Writing follows declaration order, so channel_id comes before content even though the input
    // gave content first.
    EXPECT_EQ(read_as<MessageSendInput>(R"({"content":"c","channel_id":1})"), R"({"channel_id":1,"content":"c"})");
    // A required field given null is a wrong type, not an absent field.
    EXPECT_EQ(read_as<MessageSendInput>(R"({"content":null,"channel_id":1})"), "invalid type: null, expected a string");
}

// An empty record or list stays on one line in the pretty layout as well.
TEST(RecordWriting, Layouts) {
    EXPECT_EQ(json::to_json(Sample{}, json::Layout::Compact), "{}");
    EXPECT_EQ(json::to_json(Sample{}, json::Layout::Pretty), "{}");
    EXPECT_EQ(json::to_json(EmptyInput{}, json::Layout::Compact), "{}");
    EXPECT_EQ(json::to_json(std::vector<Workspace>{}, json::Layout::Pretty), "[]");
    EXPECT_EQ(json::to_json(WorkspaceDeleteOutput{true}, json::Layout::Pretty), "{\n  \"deleted\": true\n}");

    Sample s;
    s.name = "line\nsaid \"hi\" caf\xc3\xa9";
    // Assigning json::null sets the Nullable to an explicit null, which is written out, unlike an
    // absent value.
    s.parent_id = json::null;
    s.ratio = 100.0;
    Workspace with_id;
    with_id.id = 7;
    // A Workspace with nothing set writes `{}`, even when nested. A nested record indents two
    // spaces deeper per level.
    s.items = std::vector<Workspace>{Workspace{}, with_id};
    EXPECT_EQ(json::to_json(s, json::Layout::Compact),
              "{\"items\":[{},{\"id\":7}],\"name\":\"line\\nsaid \\\"hi\\\" caf\xc3\xa9\",\"parent_id\":null,"
              "\"ratio\":100.0}");
    EXPECT_EQ(json::to_json(s, json::Layout::Pretty),
              "{\n"
              "  \"items\": [\n"
              "    {},\n"
              "    {\n"
              "      \"id\": 7\n"
              "    }\n"
              "  ],\n"
              "  \"name\": \"line\\nsaid \\\"hi\\\" caf\xc3\xa9\",\n"
              "  \"parent_id\": null,\n"
              "  \"ratio\": 100.0\n"
              "}");
}

// NaN and infinities are written as null. Reading that text back would leave ratio absent, so the
// value is not restored.
TEST(RecordWriting, FloatsThatAreNotFiniteAreWrittenNull) {
    Sample s;
    s.ratio = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(json::to_json(s, json::Layout::Compact), R"({"ratio":null})");
    s.ratio = -std::numeric_limits<double>::infinity();
    EXPECT_EQ(json::to_json(s, json::Layout::Compact), R"({"ratio":null})");
}

// MessageSendInput writes its required fields even at their default values, and optional ones only
// once set. All keys keep declaration order. For example, thread_id goes before attachment_ids,
// and INT64_MIN is written in full.
TEST(RecordWriting, InputsKeepDeclarationOrderAndRequiredFields) {
    MessageSendInput in;
    in.channel_id = 7;
    EXPECT_EQ(json::to_json(in, json::Layout::Compact), R"({"channel_id":7,"content":""})");
    in.attachment_ids = std::vector<std::int64_t>{};
    EXPECT_EQ(json::to_json(in, json::Layout::Compact), R"({"channel_id":7,"content":"","attachment_ids":[]})");
    in.attachment_ids = std::vector<std::int64_t>{3, -1};
    in.thread_id = INT64_MIN;
    EXPECT_EQ(json::to_json(in, json::Layout::Compact),
              R"({"channel_id":7,"content":"","thread_id":-9223372036854775808,"attachment_ids":[3,-1]})");
}

}  // namespace
