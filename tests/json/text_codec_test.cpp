// Reading straight from JSON text (check, print, from_checked_text) against
// the tree it stands in for (parse, Codec<T>::read, the writer): for every
// text in these tables, both must give the same error text, or the same
// printed bytes and the same value.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/reader.hpp"
#include "json/record.hpp"
#include "json/text.hpp"
#include "json/value_text.hpp"
#include "json/writer.hpp"

namespace {

using namespace std::string_literals;

struct Inner {
    std::optional<std::int64_t> n;
    std::optional<std::string> s;

    static constexpr std::string_view json_name = "Inner";
    static constexpr auto json_fields() { return std::tuple{json::field("n", &Inner::n), json::field("s", &Inner::s)}; }
    friend bool operator==(const Inner&, const Inner&) = default;
};

// Every presence and every kind a result reads, declared out of name order
// so that the order of the checks shows.
struct Every {
    std::string name;                     // required text
    std::optional<std::int64_t> count;    // optional integer
    json::Nullable<std::int64_t> parent;  // nullable integer
    std::optional<bool> active;           // optional boolean
    std::optional<double> ratio;          // optional float
    std::optional<std::vector<std::string>> tags;
    std::optional<json::Value> extra;  // any value
    std::optional<Inner> inner;        // a record in a record
    std::uint64_t serial = 0;          // required unsigned integer
    json::Value raw;                   // required value: null is a value here

    static constexpr std::string_view json_name = "Every";
    static constexpr auto json_fields() {
        return std::tuple{json::field("name", &Every::name),     json::field("count", &Every::count),
                          json::field("parent", &Every::parent), json::field("active", &Every::active),
                          json::field("ratio", &Every::ratio),   json::field("tags", &Every::tags),
                          json::field("extra", &Every::extra),   json::field("inner", &Every::inner),
                          json::field("serial", &Every::serial), json::field("raw", &Every::raw)};
    }
    friend bool operator==(const Every&, const Every&) = default;
};

// What the tree makes of a text as T: its error text, or the value written
// in `layout`.
template <class T>
std::string via_tree(std::string_view text, json::Layout layout = json::Layout::Pretty) {
    auto v = json::parse(text);
    if (!v) return "error: " + v.error().text();
    auto read = json::Codec<T>::read(std::move(*v));
    if (!read) return "error: " + read.error().text();
    return json::to_json(*read, layout);
}

// The same, reading straight from the text: the check's error, or what is
// printed from the text.
template <class T>
std::string via_text(std::string_view text, json::Layout layout = json::Layout::Pretty,
                     json::Utf8 utf8 = json::Utf8::Unchecked) {
    auto checked = json::check<T>(text, utf8);
    if (!checked) return "error: " + checked.error().text();
    std::string out;
    json::Writer w(out, layout);
    json::print<T>(text, w);
    return out;
}

// The value built from the text, written back.
template <class T>
std::string built_from_text(std::string_view text) {
    auto read = json::from_checked_text<T>(text);
    if (!read) return "error: " + read.error().text();
    return json::to_json(*read, json::Layout::Pretty);
}

template <class T>
void expect_same(std::string_view text) {
    SCOPED_TRACE(testing::Message() << "text: " << text);
    const std::string tree = via_tree<T>(text);
    EXPECT_EQ(via_text<T>(text), tree);
    EXPECT_EQ(via_text<T>(text, json::Layout::Compact), via_tree<T>(text, json::Layout::Compact));
    if (json::parse(text)) {
        EXPECT_EQ(built_from_text<T>(text), tree);
    }
}

// Texts as records, as lists of them, as generic values and as lists of
// integers, which must all agree.
void expect_same_for_all_types(std::string_view text) {
    expect_same<Every>(text);
    expect_same<std::vector<Every>>(text);
    expect_same<json::Value>(text);
    expect_same<std::vector<json::Value>>(text);
    expect_same<std::vector<std::int64_t>>(text);
    expect_same<Inner>(text);
}

// A complete, valid record as the base of the rows below.
const std::string good = R"({"name":"n","serial":1,"raw":null})";

TEST(TextCodec, RecordsReadAsTheTreeReadsThem) {
    const std::vector<std::string> texts{
        good,
        // Every field present, in declaration order and reversed.
        R"({"name":"n","count":-3,"parent":7,"active":true,"ratio":0.5,"tags":["a","b"],"extra":{"z":1,"a":[]},"inner":{"s":"x","n":1},"serial":18446744073709551615,"raw":[1]})",
        R"({"raw":{"b":2,"a":1},"serial":0,"inner":[5,"y"],"extra":null,"tags":[],"ratio":3,"active":false,"parent":null,"count":null,"name":""})",
        // Members the record does not know are skipped whatever they hold.
        R"({"unknown":{"deep":[1,{"x":[]}]},"name":"n","zz":"\u0000","serial":1,"raw":1})",
        // A repeated key: the last occurrence wins, over a refused first value
        // too, and a refused last value fails.
        R"({"name":5,"name":"n","serial":1,"raw":0})",
        R"({"name":"n","serial":1,"raw":0,"serial":"s"})",
        R"({"name":"a","name":"b","serial":2,"serial":3,"raw":true,"raw":false})",
        // Several wrong fields: the one whose name sorts first is reported,
        // whatever the order in the text or of declaration.
        R"({"serial":"s","name":5,"count":"c","raw":0})",
        R"({"tags":5,"active":"x","name":"n","serial":1,"raw":0})",
        R"({"raw":0,"inner":7,"extra":1,"name":"n","serial":-1})",
        // Missing required fields, in declaration order, after every present
        // field has been judged.
        R"({})",
        R"({"raw":0,"serial":1})",
        R"({"name":"n","raw":0})",
        R"({"name":"n","serial":1})",
        R"({"name":"n","serial":1,"count":"x"})",
        // Null: absent for the optional and nullable, refused for required
        // scalars, a value for a required `Value`.
        R"({"name":null,"serial":1,"raw":0})",
        R"({"name":"n","serial":null,"raw":0})",
        // Containers where a scalar belongs are refused without their content.
        R"({"name":["n"],"serial":1,"raw":0})",
        R"({"name":"n","serial":{"a":1},"raw":0})",
        R"({"name":"n","serial":1,"raw":0,"count":[],"active":{}})",
        R"({"name":"n","serial":1,"raw":0,"ratio":[1.5]})",
        // Wrong kinds in nested lists and records.
        R"({"name":"n","serial":1,"raw":0,"tags":["a",1]})",
        R"({"name":"n","serial":1,"raw":0,"tags":"a"})",
        R"({"name":"n","serial":1,"raw":0,"inner":{"n":"x","s":1}})",
        R"({"name":"n","serial":1,"raw":0,"inner":[1]})",
        R"({"name":"n","serial":1,"raw":0,"inner":[1,"s",3]})",
        R"({"name":"n","serial":1,"raw":0,"inner":"i"})",
        // Keys with escapes match the field they decode to; a key that
        // differs in case is unknown.
        R"({"na\u006de":"n","\u0073erial":1,"raw":0})",
        R"({"Name":"n","serial":1,"raw":0})",
        R"({"name\u0000":"n","serial":1,"raw":0})",
        // Escapes in texts, raw UTF-8 and control characters written back.
        R"({"name":"q\"b\\s\/\b\f\n\r\t\u0001\u001f\u007f\u00e9\ud83d\ude00 é 日本 🎉","serial":1,"raw":"\u0000"})",
        // Integers at the edges of each kind.
        R"({"name":"n","serial":1,"raw":0,"count":9223372036854775807})",
        R"({"name":"n","serial":1,"raw":0,"count":9223372036854775808})",
        R"({"name":"n","serial":1,"raw":0,"count":-9223372036854775808})",
        R"({"name":"n","serial":1,"raw":0,"count":-9223372036854775809})",
        R"({"name":"n","serial":18446744073709551616,"raw":0})",
        R"({"name":"n","serial":-1,"raw":0})",
        R"({"name":"n","serial":1,"raw":0,"count":-0})",
        R"({"name":"n","serial":1,"raw":0,"count":1.0})",
        R"({"name":"n","serial":1,"raw":0,"count":1e2})",
        R"({"name":"n","serial":0,"raw":-0,"ratio":-0})",
        // Floats by the float rule, integers in a float field as floats.
        R"({"name":"n","serial":1,"raw":[1e2,1E-7,0.00001,123456789012345678901234567890,-1.5e300],"ratio":100})",
        R"({"name":"n","serial":1,"raw":0,"ratio":18446744073709551615})",
        R"({"name":"n","serial":1,"raw":0,"ratio":5e-324})",
        R"({"name":"n","serial":1,"raw":0,"ratio":"0.5"})",
        R"({"name":"n","serial":1,"raw":0,"active":"true"})",
        // The array form: by position, null as absent, then the length.
        R"(["n",1,2,true,0.5,["t"],{"b":0,"a":1},{"n":1},7,null])",
        R"(["n",null,null,null,null,null,null,null,7,null])",
        R"(["n",1,2,true])",
        R"([])",
        R"(["n",1,2,true,0.5,["t"],{},{},7,null,"more"])",
        R"(["n","one",2,true,0.5,["t"],{},{},7,null,"more"])",
        R"([5])",
        // Not a record at all.
        "null",
        "7",
        "-0",
        R"("text")",
        "true",
        // White space anywhere.
        " {\n \"name\" :\t\"n\" ,\r\n\"serial\" : 1 , \"raw\" : [ ] } ",
    };
    for (const std::string& text : texts) expect_same_for_all_types(text);
}

TEST(TextCodec, ListsReadAsTheTreeReadsThem) {
    const std::vector<std::string> texts{
        "[]",
        "[" + good + "," + good + "]",
        // The first failing element wins, even over a later one whose fault
        // sorts first.
        "[" + good + R"(,{"serial":"x","name":"n","raw":0},{"count":"c"}])",
        "[" + good + R"(,null])",
        "[" + good + R"(,7,{}])",
        // Elements in array form beside elements in object form.
        "[" + good + R"(,["m",null,null,null,null,null,null,null,2,null]])",
        // Lists of scalars and of generic values.
        R"([1,-2,9223372036854775807])",
        R"([1,9223372036854775808])",
        R"([1,"2",{}])",
        R"([[1],{"b":[{"d":0,"c":1}],"a":null}])",
        R"([{"a":1,"a":2},{"a":3}])",
        // Not a list.
        "{}",
        R"({"0":1})",
        R"("[]")",
        "1.5",
    };
    for (const std::string& text : texts) expect_same_for_all_types(text);
}

std::string nested(int depth, std::string_view leaf) {
    std::string out;
    for (int i = 0; i < depth; ++i) out += i % 2 ? R"({"k":)" : "[";
    out += leaf;
    for (int i = depth - 1; i >= 0; --i) out += i % 2 ? "}" : "]";
    return out;
}

// An object large enough that sorting its members is not a plain insertion
// sort, its keys repeated many times out of order: only the last of each
// may be kept.
std::string many_repeated_keys() {
    std::string out = "{";
    for (int i = 0; i < 300; ++i) {
        if (i > 0) out += ',';
        out += "\"k" + std::to_string((i * 7) % 13) + "\":" + std::to_string(i);
    }
    return out + "}";
}

TEST(TextCodec, GenericValuesAreWrittenAsTheirTree) {
    const std::vector<std::string> texts{
        many_repeated_keys(),
        // Keys in byte order at every depth, inside arrays too; the last of
        // a repeated key kept, also when it repeats far apart.
        R"({"é":1,"z":[{"y":2,"x":{"b":null,"a":[]}}],"A":{},"z2":true,"A":3})",
        R"({"b":1,"a":2,"b":3,"c":{"d":1,"d":{"e":2,"e":3}},"a":4})",
        // Keys with escapes sort by what they decode to.
        R"({"\u0042":1,"A":2,"\u00e9":3,"f":4,"\ud83d\ude00":5,"\uffff":6})",
        R"({"a\"b":1,"a":2,"a\\":3,"a\u0000":4})",
        R"({"a":1,"\u0061":2})",
        // Numbers by kind.
        R"([0,-0,-0.0,1,-1,1.0,1e0,1E+2,2.5e-3,18446744073709551615,18446744073709551616,-9223372036854775808,-9223372036854775809,1e15,1e16,123456789.125])",
        // Strings as they stand, and with escapes written again.
        R"(["plain","a\/b","\u0000\u001f","\"\\","é\u00e9","\ud834\udd1e"])",
        // Empty containers, scalars, and deep nesting at the limit.
        "[]",
        "{}",
        "[[],{},[{}],{\"a\":[]}]",
        "null",
        "false",
        "\"\"",
        nested(127, "1"),
        nested(127, R"("leaf")"),
        nested(126, R"({"b":[1,2],"a":"x"})"),
    };
    for (const std::string& text : texts) expect_same_for_all_types(text);
}

// Malformed text is refused by every type with the reader's own error at
// the reader's own position.
TEST(TextCodec, MalformedTextIsRefusedAsTheReaderRefusesIt) {
    const std::vector<std::string> texts{
        "",
        "   ",
        "x",
        "[1,]",
        "[1 2]",
        "{\"a\" 1}",
        "{\"a\":1,}",
        "{1:2}",
        R"({"name":"n","serial":1,"raw":0)",
        R"({"name":"n","serial":1,"raw":0}x)",
        R"({"name":"n","serial":1,"raw":tru})",
        R"({"name":"n","serial":01,"raw":0})",
        R"({"name":"n\q","serial":1,"raw":0})",
        "{\"name\":\"a\nb\",\"serial\":1,\"raw\":0}",
        "{\"name\":\"\xff\",\"serial\":1,\"raw\":0}",
        "{\"na\xffme\":\"n\",\"serial\":1,\"raw\":0}",
        R"({"name":"n","serial":1e400,"raw":0})",
        // A wrong type early does not hide a malformed text later.
        R"({"name":5,"serial":1,"raw":[1,2)",
        "[" + good + R"(,{"name":1},{"name":"n",}])",
        R"([1,"x",[)",
        nested(128, "1"),
        "[" + nested(127, "1") + "]",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(testing::Message() << "text: " << text);
        ASSERT_FALSE(json::parse(text));
        expect_same_for_all_types(text);
    }
}

// A text known to be UTF-8 reads the same whether or not the reader decodes
// its strings again.
TEST(TextCodec, KnownUtf8ReadsAsCheckedUtf8) {
    const std::vector<std::string> texts{
        R"({"name":"é 日本 🎉 \u00e9","serial":1,"raw":["ü"]})",
        R"({"é":"n","serial":1,"raw":0,"name":"ñ"})",
        "[\"\xc3\xa9\", \"a\x7f\"]",
        R"({"name":"n\u0000","serial":1,"raw":0)",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(testing::Message() << "text: " << text);
        EXPECT_EQ(via_text<Every>(text, json::Layout::Pretty, json::Utf8::Valid), via_text<Every>(text));
        EXPECT_EQ(via_text<json::Value>(text, json::Layout::Pretty, json::Utf8::Valid), via_text<json::Value>(text));
    }
}

TEST(TextCodec, CanonicalTextIsTheWrittenTree) {
    const std::vector<std::string> texts{
        R"({"b":[1,{"d":-0,"c":1e2}],"a":"\u00e9\n","b":null})",
        "  [ 1 , 2 ]  ",
        R"("x")",
        "18446744073709551616",
    };
    for (const std::string& text : texts) {
        for (json::Layout layout : {json::Layout::Compact, json::Layout::Pretty}) {
            std::string tree;
            json::write(*json::parse(text), layout, tree);
            EXPECT_EQ(json::canonical_text(text, layout), tree) << text;
        }
    }
}

// A record read from text is the record the tree gives, field by field,
// not only in its written form (which leaves out nulls).
TEST(TextCodec, BuiltRecordsEqualTheTreesRecords) {
    const std::vector<std::string> texts{
        R"({"name":"n","count":1,"parent":null,"extra":null,"serial":2,"raw":null,"inner":{"n":null}})",
        R"(["n",null,5,null,null,null,[],null,2,{}])",
    };
    for (const std::string& text : texts) {
        auto from_text = json::from_checked_text<Every>(text);
        auto from_tree = json::from_value<Every>(*json::parse(text));
        ASSERT_TRUE(from_text && from_tree) << text;
        EXPECT_EQ(*from_text, *from_tree) << text;
    }
}

}  // namespace
