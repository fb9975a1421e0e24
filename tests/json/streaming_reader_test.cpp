// The step-by-step reader as a typed reader drives it: where the faults it
// finds in values stand, and how containers end when such a reader fails.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "json/reader.hpp"

namespace {

// Reads an object's members, asking `judge` about each key as soon as it is
// read, and once more with no key at the closing brace; the first error it
// gives is placed as a fault of the object as a whole.
template <class Judge>
std::string read_object(std::string_view text, Judge judge) {
    json::Reader r(text);
    EXPECT_TRUE(r.enter_object());
    for (bool first = true;; first = false) {
        auto key = r.next_key(first);
        if (!key) return key.error().text();
        std::optional<std::string_view> name;
        if (*key) name = **key;
        if (std::optional<json::Error> e = judge(name)) return r.place_at_close(std::move(*e)).text();
        if (!name) return "ok";
        if (auto c = r.colon(); !c) return c.error().text();
        if (auto v = r.value(); !v) return v.error().text();
    }
}

TEST(StreamingReader, MissingMemberStandsAfterTheClosingBrace) {
    auto missing_id = [](std::optional<std::string_view> key) {
        return key ? std::nullopt : std::optional(json::missing_field("id"));
    };
    EXPECT_EQ(read_object(R"({"jsonrpc":"2.0","result":1})", missing_id), "missing field `id` at line 1 column 28");
    EXPECT_EQ(read_object("{\"jsonrpc\":\"2.0\"\n}", missing_id), "missing field `id` at line 2 column 1");
}

// Found while looking for a comma or closing brace after the name: just
// after the next byte, the colon.
TEST(StreamingReader, DuplicateNameStandsAfterTheByteAfterIt) {
    int seen = 0;
    auto second_result = [&](std::optional<std::string_view> key) {
        return key == "result" && ++seen == 2 ? std::optional(json::duplicate_field("result")) : std::nullopt;
    };
    EXPECT_EQ(read_object(R"({"jsonrpc":"2.0","result":1,"result":2,"id":1})", second_result),
              "duplicate field `result` at line 1 column 37");
    seen = 0;
    EXPECT_EQ(read_object(R"({"result":1,"result" :2})", second_result),
              "duplicate field `result` at line 1 column 22");
}

// Reads an array as a record of `fields` positions, as the array form does.
std::string read_positions(std::string_view text, std::size_t fields) {
    json::Reader r(text);
    EXPECT_EQ(r.peek_token(), '[');
    EXPECT_TRUE(r.enter_array());
    for (std::size_t i = 0; i < fields; ++i) {
        auto more = r.next_element(i == 0);
        if (!more) return more.error().text();
        if (!*more) return r.place_at_close(json::invalid_length(i, "struct JsonRpcResponse with 4 elements")).text();
        if (auto v = r.value(); !v) return v.error().text();
    }
    if (auto end = r.leave_array(); !end) return end.error().text();
    if (auto end = r.finish(); !end) return end.error().text();
    return "ok";
}

TEST(StreamingReader, ArrayFormCutShortOrTooLong) {
    const struct {
        std::string_view text;
        std::string_view outcome;
    } cases[] = {
        {R"(["2.0",1,null,3])", "ok"},
        {R"(["2.0",1,null])", "invalid length 3, expected struct JsonRpcResponse with 4 elements at line 1 column 14"},
        {R"([ ])", "invalid length 0, expected struct JsonRpcResponse with 4 elements at line 1 column 3"},
        // More elements than fields: found by the closing step.
        {R"(["2.0",1,null,3,4])", "trailing characters at line 1 column 17"},
        {R"(["2.0",1,null,3, {}])", "trailing characters at line 1 column 18"},
        {R"(["2.0",1,null,3,])", "trailing comma at line 1 column 17"},
        {R"(["2.0",1,null,3, ])", "trailing comma at line 1 column 18"},
        {R"(["2.0",1,null,3,)", "trailing characters at line 1 column 16"},
        {R"(["2.0",1,null,3 )", "EOF while parsing a list at line 1 column 16"},
        {R"(["2.0",1,null,3 x)", "trailing characters at line 1 column 17"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_positions(c.text, 4), c.outcome) << c.text;
}

// Reads the member `key` of a one-level object and reports it as the wrong type.
std::string wrong_type_of(std::string_view text, std::string_view key, std::string_view expected) {
    json::Reader r(text);
    EXPECT_TRUE(r.enter_object());
    for (bool first = true;; first = false) {
        auto k = r.next_key(first);
        if (!k || !*k) return "no such key";
        EXPECT_TRUE(r.colon());
        if (**k == key) return r.invalid_type_here(expected).text();
        EXPECT_TRUE(r.value());
    }
}

TEST(StreamingReader, WrongTypeStandsAfterAScalarAndBeforeAContainer) {
    const struct {
        std::string_view text;
        std::string_view key;
        std::string_view expected;
        std::string_view error;
    } cases[] = {
        {R"({"jsonrpc":"2.0","result":1,"id":"7"})", "id", "u64",
         R"(invalid type: string "7", expected u64 at line 1 column 36)"},
        {R"({"jsonrpc":2,"result":1,"id":1})", "jsonrpc", "a string",
         "invalid type: integer `2`, expected a string at line 1 column 12"},
        {R"({"id":null})", "id", "u64", "invalid type: null, expected u64 at line 1 column 10"},
        {R"({"id":1.5})", "id", "u64", "invalid type: floating point `1.5`, expected u64 at line 1 column 9"},
        // A container is not entered: the error stands before its bracket.
        {R"({"id": [1]})", "id", "u64", "invalid type: sequence, expected u64 at line 1 column 7"},
        {R"({"error":{}})", "error", "struct JsonRpcError",
         "invalid type: map, expected struct JsonRpcError at line 1 column 9"},
        // A malformed value reports its own fault.
        {R"({"id":tru})", "id", "u64", "expected ident at line 1 column 10"},
        {R"({"id":})", "id", "u64", "expected value at line 1 column 7"},
    };
    for (const auto& c : cases) EXPECT_EQ(wrong_type_of(c.text, c.key, c.expected), c.error) << c.text;
}

TEST(StreamingReader, ValueFaultsStandAfterTheLastByteRead) {
    json::Reader top("404 ");
    EXPECT_EQ(top.invalid_type_here("struct JsonRpcResponse").text(),
              "invalid type: integer `404`, expected struct JsonRpcResponse at line 1 column 3");

    // A value read whole and then judged.
    json::Reader r(R"({"id":-1})");
    ASSERT_TRUE(r.enter_object());
    ASSERT_TRUE(r.next_key(true));
    ASSERT_TRUE(r.colon());
    auto id = r.value();
    ASSERT_TRUE(id);
    EXPECT_EQ(r.place(json::invalid_value(*id, "u64")).text(),
              "invalid value: integer `-1`, expected u64 at line 1 column 8");
}

TEST(StreamingReader, APlacedErrorKeepsItsPosition) {
    // A nested reader's missing member is placed at its own closing brace;
    // placing it again for the outer object does not move it.
    json::Reader r(R"({"error":{"code":-5}})");
    ASSERT_TRUE(r.enter_object());
    ASSERT_TRUE(r.next_key(true));
    ASSERT_TRUE(r.colon());
    ASSERT_EQ(r.peek_token(), '{');
    ASSERT_TRUE(r.enter_object());
    ASSERT_TRUE(r.next_key(true));
    ASSERT_TRUE(r.colon());
    ASSERT_TRUE(r.value());
    auto end = r.next_key(false);
    ASSERT_TRUE(end);
    ASSERT_FALSE(*end);
    json::Error inner = r.place_at_close(json::missing_field("message"));
    EXPECT_EQ(inner.text(), "missing field `message` at line 1 column 20");
    r.bump();
    EXPECT_EQ(r.place_at_close(inner).text(), "missing field `message` at line 1 column 20");
    EXPECT_EQ(r.place(inner).text(), "missing field `message` at line 1 column 20");
}

TEST(StreamingReader, ContainersEnteredByHandCountTowardTheLimit) {
    std::string inner(126, '[');
    inner += std::string(126, ']');
    std::string within = "[" + inner + "]";
    json::Reader ok(within);
    ASSERT_TRUE(ok.enter_array());
    ASSERT_TRUE(ok.next_element(true));
    EXPECT_TRUE(ok.value());
    EXPECT_TRUE(ok.leave_array());
    EXPECT_TRUE(ok.finish());

    std::string deeper = "[[" + inner + "]]";
    json::Reader r(deeper);
    ASSERT_TRUE(r.enter_array());
    ASSERT_TRUE(r.next_element(true));
    auto v = r.value();
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error().text(), "recursion limit exceeded at line 1 column 128");
}

}  // namespace
