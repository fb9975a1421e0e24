// The paths that read a large reply without building its whole tree: the
// checking reader that keeps nothing, typed reading from checked text, and
// the writer handing its text out in pieces. Each must be indistinguishable
// from the path it stands in for.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/reader.hpp"
#include "json/record.hpp"
#include "json/text.hpp"
#include "json/writer.hpp"

namespace {

namespace fs = std::filesystem;

// What a reader made of a text: the error text, or "ok" and where it stopped.
std::string outcome_of_value(std::string_view text) {
    json::Reader r(text);
    auto v = r.value();
    return v ? "ok at " + std::to_string(r.offset()) : v.error().text();
}

std::string outcome_of_skip(std::string_view text, std::size_t* elements = nullptr) {
    json::Reader r(text);
    auto n = r.skip_value();
    if (!n) return n.error().text();
    if (elements) *elements = *n;
    return "ok at " + std::to_string(r.offset());
}

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(SkipValue, RefusesWhatValueRefusesAtTheSamePlace) {
    const std::vector<std::string> texts{
        // Well-formed, so both stop at the same byte.
        "null",
        " true ,",
        "false",
        "0",
        "-0",
        "12.5e-3",
        "18446744073709551616",
        "\"\"",
        R"("a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00z")",
        "\"é日本🎉\"",
        "[]",
        "[1,[2,[3]],{}]",
        R"({"a":1,"b":{"c":[null,"x"]},"a":2})",
        "{}",
        nested(127),
        // Literals and numbers.
        "nul",
        "nulx",
        "tru",
        "fals",
        "-",
        "01",
        "1.",
        "1.e5",
        "1e",
        "1e+",
        "-x",
        "1e400",
        "-1e400",
        "+1",
        ".5",
        // Strings: the end of the text, controls, escapes, surrogates, bad UTF-8,
        // and a later fault in the same string winning over bad UTF-8.
        "\"abc",
        "\"a\nb\"",
        "\"\\x\"",
        "\"\\u12\"",
        "\"\\u12g4\"",
        "\"\\udc00\"",
        "\"\\ud800\"",
        "\"\\ud800x\"",
        "\"\\ud800\\u0041\"",
        "\"\xff\"",
        "\"\xc3\"",
        "\"\xed\xa0\x80\"",
        "\"\xff\\q\"",
        "\"\xff",
        // Containers.
        "[",
        "[1",
        "[1,",
        "[1,]",
        "[1 2]",
        "[,1]",
        "{",
        "{\"a\"",
        "{\"a\":",
        "{\"a\" 1}",
        "{\"a\":1,}",
        "{1:2}",
        "{\"a\":1 \"b\":2}",
        "{,}",
        "[}",
        nested(128),
        "[" + nested(127) + "]",
        "",
        "   ",
        "x",
        "]",
    };
    for (const std::string& text : texts) {
        std::size_t elements = 0;
        EXPECT_EQ(outcome_of_skip(text, &elements), outcome_of_value(text)) << text;
    }
}

TEST(SkipValue, CountsTheElementsOfAnArrayOnly) {
    struct Case {
        std::string_view text;
        std::size_t elements;
    };
    const Case cases[] = {
        {"[]", 0}, {"[1]", 1}, {"[1,[2,3,4],{\"a\":[5,6]}]", 3}, {"{\"a\":[1,2]}", 0}, {"\"[1,2]\"", 0}, {"7", 0},
    };
    for (const Case& c : cases) {
        std::size_t elements = 99;
        EXPECT_EQ(outcome_of_skip(c.text, &elements), outcome_of_value(c.text)) << c.text;
        EXPECT_EQ(elements, c.elements) << c.text;
    }
}

// The public parsing corpus, read in place: every file, well-formed or not,
// is judged the same by both.
TEST(SkipValue, AgreesWithValueOnTheParsingCorpus) {
    const fs::path dir = fs::path(ZELK_SHARED_DIR) / "testdata" / "JSONTestSuite" / "test_parsing";
    if (!fs::is_directory(dir)) GTEST_SKIP() << "corpus not found at " << dir;
    std::size_t files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(outcome_of_skip(text), outcome_of_value(text)) << entry.path().filename();
        ++files;
    }
    EXPECT_GT(files, 300u);
}

// A record with every kind of presence, to be read from a list.
struct Item {
    std::int64_t id = 0;
    std::optional<std::string> name{};
    json::Nullable<std::int64_t> parent{};
    std::optional<std::vector<std::string>> tags{};

    static constexpr std::string_view json_name = "Item";
    static constexpr auto json_fields() {
        return std::tuple{json::field("id", &Item::id), json::field("name", &Item::name),
                          json::field("parent", &Item::parent), json::field("tags", &Item::tags)};
    }
    friend bool operator==(const Item&, const Item&) = default;
};

// Both ways of reading a checked text into T, as comparable text.
template <class T>
std::string read_via_tree(std::string_view text) {
    auto v = json::parse(text);
    if (!v) return "not checked: " + v.error().text();
    auto r = json::from_value<T>(std::move(*v));
    return r ? json::to_json(*r, json::Layout::Compact) : r.error().text();
}

template <class T>
std::string read_via_text(std::string_view text) {
    json::Reader check(text);
    auto elements = check.skip_value();
    if (!elements) return "not checked: " + elements.error().text();
    auto r = json::from_checked_text<T>(text);
    return r ? json::to_json(*r, json::Layout::Compact) : r.error().text();
}

TEST(FromCheckedText, ReadsListsAsTheTreeWouldBeRead) {
    const std::vector<std::string> texts{
        "[]",
        R"([{"id":1},{"id":2,"name":"b","parent":1,"tags":["x","y"]}])",
        // Member order, white space and members the record does not know.
        R"([ { "tags" : [] , "extra" : {"deep":[1,{"x":null}]} , "id" : 3 } ])",
        // Null is absent for the optional and the nullable, and refused for the required.
        R"([{"id":1,"name":null,"parent":null,"tags":null}])",
        R"([{"id":null}])",
        // A repeated key: the last one wins, even over a refused first value,
        // and a refused last value fails.
        R"([{"id":1,"id":2}])",
        R"([{"id":"one","id":2}])",
        R"([{"id":1,"name":"a","id":"two"}])",
        // Faults in one element: the first failing member is the one whose key
        // sorts first, not the first in the text.
        R"([{"id":1},{"name":5,"id":"x"}])",
        R"([{"tags":[1],"id":1,"name":2}])",
        R"([{"name":"n"}])",
        R"([{"id":9223372036854775808}])",
        R"([{"id":-1.5}])",
        // The first failing element wins over later ones.
        R"([{"id":1},{"id":true},{"name":1}])",
        // Elements in array form, and elements that are no record at all.
        R"([[4,"n",null,["t"]]])",
        R"([[4,"n"]])",
        R"([[4,"n",null,null,5]])",
        R"([null])",
        R"([7])",
        R"(["s"])",
        R"([{"id":1},[]])",
        // Not a list.
        "{}",
        "null",
        "\"[]\"",
        "5",
    };
    for (const std::string& text : texts) {
        EXPECT_EQ(read_via_text<std::vector<Item>>(text), read_via_tree<std::vector<Item>>(text)) << text;
    }
}

TEST(FromCheckedText, ReadsOtherTypesAsTheTreeWouldBeRead) {
    const std::vector<std::string> texts{
        R"({"id":1,"id":2})", R"({"name":1})", "[1,2,3]", R"(["a",1])", "[]", "[[1],[2,3]]", "[[1],[\"x\"]]",
    };
    for (const std::string& text : texts) {
        EXPECT_EQ(read_via_text<Item>(text), read_via_tree<Item>(text)) << text;
        EXPECT_EQ(read_via_text<std::vector<std::int64_t>>(text), read_via_tree<std::vector<std::int64_t>>(text))
            << text;
        EXPECT_EQ(read_via_text<std::vector<std::vector<std::int64_t>>>(text),
                  read_via_tree<std::vector<std::vector<std::int64_t>>>(text))
            << text;
        EXPECT_EQ(read_via_text<json::Value>(text), read_via_tree<json::Value>(text)) << text;
    }
}

// The pieces a writer hands out, joined, are exactly the text it would have
// built whole; and no piece is handed out before the threshold is reached.
TEST(WriterDrain, PiecesJoinToTheWholeText) {
    auto v = json::parse(R"({"b":[1,-2,3.5,"x\ny",{"c":null,"d":[[],{}]}],"a":true,"é":"\u0001"})");
    ASSERT_TRUE(v);
    for (json::Layout layout : {json::Layout::Pretty, json::Layout::Compact}) {
        std::string whole;
        json::write(*v, layout, whole);
        for (std::size_t threshold : {std::size_t{1}, std::size_t{5}, std::size_t{40}, whole.size() + 1}) {
            struct Pieces {
                std::vector<std::string> taken;
                static void take(void* self, std::string& buffer) {
                    static_cast<Pieces*>(self)->taken.push_back(buffer);
                    buffer.clear();
                }
            } pieces;
            std::string buffer;
            json::Writer w(buffer, layout);
            w.drain_beyond(threshold, &Pieces::take, &pieces);
            w.value(*v);
            std::string joined;
            for (const std::string& piece : pieces.taken) {
                EXPECT_GE(piece.size(), threshold);
                joined += piece;
            }
            joined += buffer;
            EXPECT_EQ(joined, whole) << threshold;
            if (threshold > whole.size()) {
                EXPECT_TRUE(pieces.taken.empty());
            }
        }
    }
}

}  // namespace
