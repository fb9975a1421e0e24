// Reading reply texts: the envelope's faults with their positions, the
// outcomes of a well-formed envelope, and the result read into its type.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "ack.hpp"
#include "json/reader.hpp"
#include "json/record.hpp"
#include "openrpc/transport.hpp"
#include "support/case_name.hpp"

namespace {

using openrpc::OpenRpcError;
using openrpc::OpenRpcTransport;
using Kind = OpenRpcError::Kind;

// The text form of the error a body gives, or "ok".
std::string outcome(std::string_view body) {
    // Only the envelope is read here, so the result's type is never judged, and every failure, an
    // RPC error member included, is reduced to its text form.
    auto r = openrpc::parse_rpc_envelope(body);
    return r ? "ok" : r.error().text();
}

// One row of a failure table: the reply text to read, and the message it must give once the common
// prefix is stripped.
struct BadBody {
    std::string name;
    std::string body;
    std::string message;  // after "Failed to parse response: ", position included
};

std::string parse_failure(std::string_view message) {
    return "Deserialization error: Failed to parse response: " + std::string(message);
}

class ParseFailure : public testing::TestWithParam<BadBody> {};

// Columns count bytes from 1 on their line, and a fault is placed at the last byte read; in
// MissingId the body is 28 bytes long, so the missing "id" is reported at column 28, the closing
// brace.
TEST_P(ParseFailure, NamesTheFaultAndItsPosition) {
    const BadBody& c = GetParam();
    auto r = openrpc::parse_rpc_envelope(c.body);
    ASSERT_FALSE(r) << c.body;
    // The kind is checked apart from the text, so a row whose text matched under some other kind
    // would still fail.
    EXPECT_EQ(r.error().kind(), Kind::Deserialization);
    EXPECT_EQ(r.error().text(), parse_failure(c.message)) << c.body;
}

// The documented table, row by row.
INSTANTIATE_TEST_SUITE_P(
    DocumentedCases, ParseFailure,
    testing::Values(
        // An empty body ends before any value.
        BadBody{"EmptyBody", "", "EOF while parsing a value at line 1 column 0"},
        // An HTML error page.
        BadBody{"HtmlErrorPage", "<html><body>Bad Gateway</body></html>", "expected value at line 1 column 1"},
        // A byte-order mark is not white space.
        BadBody{"ByteOrderMark", "\xEF\xBB\xBF{\"jsonrpc\":\"2.0\",\"result\":1,\"id\":1}",
                "expected value at line 1 column 1"},
        // A number where the envelope should start is read whole first.
        BadBody{"NumberBeforeText", "404 page not found",
                "invalid type: integer `404`, expected struct JsonRpcResponse at line 1 column 3"},
        // "n" starts null; the reader stops at the second byte.
        BadBody{"WordStartingLikeNull", "not found", "expected ident at line 1 column 2"},
        // A missing member is placed after the closing brace.
        BadBody{"MissingId", R"({"jsonrpc":"2.0","result":1})", "missing field `id` at line 1 column 28"},
        BadBody{"NegativeId", R"({"jsonrpc":"2.0","result":1,"id":-1})",
                "invalid value: integer `-1`, expected u64 at line 1 column 35"},
        BadBody{"NumericJsonrpc", R"({"jsonrpc":2,"result":1,"id":1})",
                "invalid type: integer `2`, expected a string at line 1 column 12"},
        // A repeat is refused as soon as its name is read, and placed just
        // after the byte that follows it.
        BadBody{"RepeatedResult", R"({"jsonrpc":"2.0","result":1,"result":2,"id":1})",
                "duplicate field `result` at line 1 column 37"},
        BadBody{"ArrayFormOfThreeElements", R"(["2.0",1,null])",
                "invalid length 3, expected struct JsonRpcResponse with 4 elements at line 1 column 14"},
        // The further cases.
        BadBody{"IdAsString", R"({"jsonrpc":"2.0","result":1,"id":"7"})",
                "invalid type: string \"7\", expected u64 at line 1 column 36"},
        BadBody{"TrailingCharacters", R"({"jsonrpc":"2.0","result":1,"id":1} x)",
                "trailing characters at line 1 column 37"},
        BadBody{"ErrorWithoutMessage", R"({"jsonrpc":"2.0","error":{"code":-5}})",
                "missing field `message` at line 1 column 36"}),
    zelk_test::CaseName{});

// A number's spelling decides its type before the member's type is checked: -0 is read as the
// float -0.0, and 18446744073709551616, one past the largest u64, as a float, so both are refused
// as floating point. 9223372036854775808 still fits u64, so as a code it is an integer that is out
// of the i64 range.
INSTANTIATE_TEST_SUITE_P(
    MemberTypes, ParseFailure,
    testing::Values(
        // Floats are never ids, not even whole ones or -0.
        BadBody{"FractionalId", R"({"jsonrpc":"2.0","result":1,"id":1.5})",
                "invalid type: floating point `1.5`, expected u64 at line 1 column 36"},
        BadBody{"NegativeZeroId", R"({"jsonrpc":"2.0","result":1,"id":-0})",
                "invalid type: floating point `-0.0`, expected u64 at line 1 column 35"},
        // Past the unsigned range an integer becomes a float.
        BadBody{"IdPastTheUnsignedRange", R"({"jsonrpc":"2.0","result":1,"id":18446744073709551616})",
                "invalid type: floating point `1.8446744073709552e+19`, expected u64 at line 1 column 53"},
        // A container where a scalar belongs is refused where it starts.
        BadBody{"JsonrpcArray", R"({"jsonrpc":["2.0"],"result":1,"id":1})",
                "invalid type: sequence, expected a string at line 1 column 11"},
        BadBody{"JsonrpcArrayAfterSpace", R"({"jsonrpc": ["2.0"],"result":1,"id":1})",
                "invalid type: sequence, expected a string at line 1 column 12"},
        BadBody{"IdObject", R"({"jsonrpc":"2.0","result":1,"id":{}})",
                "invalid type: map, expected u64 at line 1 column 33"},
        BadBody{"NullJsonrpc", R"({"jsonrpc":null,"result":1,"id":1})",
                "invalid type: null, expected a string at line 1 column 15"},
        // The error member's own types.
        BadBody{"CodePastTheSignedRange",
                R"({"jsonrpc":"2.0","error":{"code":9223372036854775808,"message":"m"},"id":1})",
                "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 52"},
        BadBody{"NegativeZeroCode", R"({"jsonrpc":"2.0","error":{"code":-0,"message":"m"},"id":1})",
                "invalid type: floating point `-0.0`, expected i64 at line 1 column 35"},
        BadBody{"WholeFloatCode", R"({"jsonrpc":"2.0","error":{"code":1.0,"message":"m"},"id":1})",
                "invalid type: floating point `1.0`, expected i64 at line 1 column 36"},
        BadBody{"NumericMessage", R"({"jsonrpc":"2.0","error":{"code":1,"message":2},"id":1})",
                "invalid type: integer `2`, expected a string at line 1 column 46"},
        BadBody{"ErrorAsString", R"({"jsonrpc":"2.0","error":"boom","id":1})",
                "invalid type: string \"boom\", expected struct JsonRpcError at line 1 column 31"}),
    zelk_test::CaseName{});

// The array form is positional: four elements for the envelope (jsonrpc, result, error, id) and
// three for the error (code, message, data). In ArrayFormOfFiveElements the fault is placed at
// column 17, the first byte of the fifth value.
INSTANTIATE_TEST_SUITE_P(
    RecordShape, ParseFailure,
    testing::Values(
        BadBody{"NullEnvelope", "null", "invalid type: null, expected struct JsonRpcResponse at line 1 column 4"},
        BadBody{"EmptyArrayForm", "[]",
                "invalid length 0, expected struct JsonRpcResponse with 4 elements at line 1 column 2"},
        // Past the fourth element: more values, or a comma before the end.
        BadBody{"ArrayFormOfFiveElements", R"(["2.0",1,null,1,2])", "trailing characters at line 1 column 17"},
        BadBody{"ArrayFormWithTrailingComma", R"(["2.0",1,null,1,])", "trailing comma at line 1 column 17"},
        BadBody{"ErrorArrayOfOneElement", R"({"jsonrpc":"2.0","error":[-5],"id":1})",
                "invalid length 1, expected struct JsonRpcError with 3 elements at line 1 column 29"},
        BadBody{"ErrorArrayOfFourElements", R"({"jsonrpc":"2.0","error":[-5,"m",null,1],"id":1})",
                "trailing characters at line 1 column 39"},
        // A repeat counts even when the first value was null.
        BadBody{"RepeatAfterNullResult", R"({"jsonrpc":"2.0","result":null,"result":1,"id":1})",
                "duplicate field `result` at line 1 column 40"},
        BadBody{"RepeatedCode", R"({"jsonrpc":"2.0","error":{"code":1,"code":2},"id":1})",
                "duplicate field `code` at line 1 column 42"},
        // White space after the repeated name is passed over before placing.
        BadBody{"RepeatBeforeSpaceAndColon", R"({"jsonrpc":"2.0","result":1,"result" :2,"id":1})",
                "duplicate field `result` at line 1 column 38"},
        BadBody{"RepeatAtTheEndOfText", R"({"jsonrpc":"2.0","result":1,"result")",
                "duplicate field `result` at line 1 column 36"},
        // Missing members are checked in declaration order, after the brace.
        BadBody{"OnlyJsonrpc", R"({"jsonrpc":"2.0" })", "missing field `id` at line 1 column 18"},
        BadBody{"MissingJsonrpc", R"({"result":1})", "missing field `jsonrpc` at line 1 column 12"},
        BadBody{"MissingIdOnLineFour", "{\n  \"jsonrpc\": \"2.0\",\n  \"result\": 1\n}",
                "missing field `id` at line 4 column 1"}),
    zelk_test::CaseName{});

// Faults in the JSON text itself, found while the bytes are scanned; in LeadingZero the prefix
// takes 26 bytes, the zero stands at 27, and the fault is placed at the digit after it, column 28.
INSTANTIATE_TEST_SUITE_P(
    TextFaults, ParseFailure,
    testing::Values(
        // Unknown members are still read, and must be well-formed.
        BadBody{"BrokenUnknownMember", R"({"jsonrpc":"2.0","extra":tru})", "expected ident at line 1 column 29"},
        BadBody{"LeadingZero", R"({"jsonrpc":"2.0","result":01})", "invalid number at line 1 column 28"},
        BadBody{"InfiniteNumber", R"({"jsonrpc":"2.0","result":1e999})", "number out of range at line 1 column 31"},
        BadBody{"TrailingCommaInObject", R"({"jsonrpc":"2.0","result":1,})", "trailing comma at line 1 column 29"},
        BadBody{"MissingComma", R"({"jsonrpc":"2.0" "id":1})", "expected `,` or `}` at line 1 column 18"},
        BadBody{"EndInsideObject", R"({"jsonrpc":"2.0","result")", "EOF while parsing an object at line 1 column 25"}),
    zelk_test::CaseName{});

// Builds a reply whose result is `depth` nested arrays.
std::string nested_result(std::size_t depth) {
    // A depth of zero puts nothing between the colon and the comma, so the body has no result
    // value and is malformed rather than a reply with an empty result.
    return R"({"jsonrpc":"2.0","result":)" + std::string(depth, '[') + std::string(depth, ']') + R"(,"id":1})";
}

TEST(EnvelopeDepth, AllowsOneHundredTwentySevenLevelsCountingTheEnvelope) {
    // Counting the envelope's object, 126 arrays make 127 levels, which is accepted; one more
    // array is refused.
    EXPECT_EQ(outcome(nested_result(126)), "ok");
    // The 128th level fails just after its bracket: 26 bytes of prefix, then 127 brackets.
    EXPECT_EQ(outcome(nested_result(127)), parse_failure("recursion limit exceeded at line 1 column 153"));
}

TEST(EnvelopeOutcome, ResultIsGivenUnread) {
    // The result comes back as a JSON value, not as any record type.
    auto r = openrpc::parse_rpc_envelope(R"({"jsonrpc":"2.0","result":{"b":1,"a":[true]},"id":1})");
    ASSERT_TRUE(r);
    // The expected value is written with its members in the other order and still compares equal,
    // so the order of members in the reply is not part of the value.
    EXPECT_EQ(*r, json::parse(R"({"a":[true],"b":1})").value());
}

TEST(EnvelopeOutcome, JsonrpcAndIdAreNotCompared) {
    // Neither "jsonrpc" nor "id" is compared with what was sent: "x" and 0 pass here.
    auto r = openrpc::parse_rpc_envelope(R"({"jsonrpc":"x","result":{},"id":0})");
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, json::Value(json::Object{}));
    // The largest u64, 18446744073709551615, is still accepted as an id; one more becomes a float
    // and is refused, as the MemberTypes rows show.
    EXPECT_EQ(outcome(R"({"jsonrpc":"","result":1,"id":18446744073709551615})"), "ok");
}

TEST(EnvelopeOutcome, ArrayFormCarriesAResult) {
    // By position: "2.0" is jsonrpc, the object is the result, null is the error and 3 is the id.
    auto r = openrpc::parse_rpc_envelope(R"(["2.0",{"ok":true},null,3])");
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, json::parse(R"({"ok":true})").value());
}

TEST(EnvelopeOutcome, MemberNamesAreComparedAfterEscapes) {
    EXPECT_EQ(outcome(R"({"json\u0072pc":"2.0","result":1,"id":1})"), "ok");
}

TEST(EnvelopeOutcome, UnknownMembersAreIgnored) {
    // Unknown members before and after the known ones, containers included, leave the outcome
    // unchanged.
    EXPECT_EQ(outcome(R"({"extra":[1,{"a":null}],"jsonrpc":"2.0","result":1,"id":1,"more":"x"})"), "ok");
}

TEST(EnvelopeOutcome, NeitherResultNorErrorIsAnInvalidResponse) {
    // A result member that is absent and one that is null are treated alike, in the object form
    // and in the array form.
    for (std::string_view body : {R"({"jsonrpc":"2.0","id":1})",
                                  R"({"jsonrpc":"2.0","result":null,"error":null,"id":1})", R"(["2.0",null,null,1])"}) {
        auto r = openrpc::parse_rpc_envelope(body);
        ASSERT_FALSE(r) << body;
        EXPECT_EQ(r.error().kind(), Kind::InvalidResponse) << body;
        EXPECT_EQ(r.error().text(), "Invalid response: Response contains neither result nor error") << body;
    }
}

// One reply that carries an error member, and the text form its RpcError must give.
struct RpcCase {
    std::string name;
    std::string body;
    std::string text;
};

class ErrorMember : public testing::TestWithParam<RpcCase> {};

// Every row must become an RpcError, never a Deserialization fault, even when the result member is
// also present.
TEST_P(ErrorMember, BecomesAnRpcError) {
    auto r = openrpc::parse_rpc_envelope(GetParam().body);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), Kind::RpcError);
    EXPECT_EQ(r.error().text(), GetParam().text);
}

// Data is rendered in compact form with object members sorted by key: {"z":1,"a":[null]} is shown
// as {"a":[null],"z":1}. The smallest i64, -9223372036854775808, is still a valid code.
INSTANTIATE_TEST_SUITE_P(
    Replies, ErrorMember,
    testing::Values(
        // An error wins over a result, which is then never read.
        RpcCase{"ErrorBesideResult", R"({"jsonrpc":"2.0","result":1,"error":{"code":-5,"message":"Busy"},"id":1})",
                "RPC error -5: Busy"},
        RpcCase{"ErrorBesideNullResult",
                R"({"jsonrpc":"2.0","result":null,"error":{"code":-5,"message":"Busy"},"id":1})", "RPC error -5: Busy"},
        // Null data is no data.
        RpcCase{"NullData", R"({"jsonrpc":"2.0","error":{"code":3,"message":"m","data":null},"id":1})",
                "RPC error 3: m"},
        RpcCase{"DataMembersInKeyOrder",
                R"({"jsonrpc":"2.0","error":{"data":{"z":1,"a":[null]},"message":"m","code":-32601},"id":1})",
                R"(RPC error -32601: m (data: {"a":[null],"z":1}))"},
        // The error's array form, and the envelope's.
        RpcCase{"ErrorArrayForm", R"({"jsonrpc":"2.0","error":[-5,"Busy",{"retry":2}],"id":1})",
                R"(RPC error -5: Busy (data: {"retry":2}))"},
        RpcCase{"EnvelopeArrayForm", R"(["2.0",null,{"code":7,"message":"x"},1])", "RPC error 7: x"},
        // Other members of the error are ignored.
        RpcCase{"OtherErrorMembersIgnored", R"({"jsonrpc":"2.0","error":{"code":1,"message":"m","hint":"h"},"id":1})",
                "RPC error 1: m"},
        RpcCase{"SmallestCodeAndEmptyMessage",
                R"({"jsonrpc":"2.0","error":{"code":-9223372036854775808,"message":""},"id":1})",
                "RPC error -9223372036854775808: "}),
    zelk_test::CaseName{});

TEST(EnvelopeOutcome, RpcErrorKeepsItsFields) {
    auto r = openrpc::parse_rpc_envelope(R"({"jsonrpc":"2.0","error":{"code":-5,"message":"Busy","data":[1]},"id":1})");
    ASSERT_FALSE(r);
    ASSERT_EQ(r.error().kind(), Kind::RpcError);
    // Code, message and data stay reachable as fields through rpc(), not only as text.
    EXPECT_EQ(r.error().rpc().code, -5);
    EXPECT_EQ(r.error().rpc().message, "Busy");
    // The data is compared as a JSON value: the array holding the number 1.
    EXPECT_EQ(r.error().rpc().data, std::optional<json::Value>(json::Array{json::Value(1)}));
}

using zelk_openrpc_test::Ack;

TEST(ParseRpcResponse, ReadsTheResultIntoItsType) {
    // Ack is read through its json_fields, and job_id arrives as the optional 4.
    auto ack = OpenRpcTransport::parse_rpc_response<Ack>(R"({"jsonrpc":"2.0","result":{"ok":true,"job_id":4},"id":1})");
    ASSERT_TRUE(ack);
    EXPECT_TRUE(ack->ok);
    EXPECT_EQ(ack->job_id, 4);

    // A plain sequence type needs no record description.
    auto list = OpenRpcTransport::parse_rpc_response<std::vector<std::string>>(
        R"({"jsonrpc":"2.0","result":["a","b"],"id":1})");
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, (std::vector<std::string>{"a", "b"}));
}

// Faults found when the result is read into its type have no "at line … column …" suffix, unlike
// envelope faults, and use the prefix "Failed to deserialize result: ".
TEST(ParseRpcResponse, AResultOfTheWrongShapeHasNoPosition) {
    // Only "ok" is required; job_id is optional in Ack, so its absence alone would not fail.
    auto missing = OpenRpcTransport::parse_rpc_response<Ack>(R"({"jsonrpc":"2.0","result":{"job_id":4},"id":1})");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), Kind::Deserialization);
    EXPECT_EQ(missing.error().text(), "Deserialization error: Failed to deserialize result: missing field `ok`");

    // An object given where a sequence is wanted is named only as "map".
    auto wrong =
        OpenRpcTransport::parse_rpc_response<std::vector<std::string>>(R"({"jsonrpc":"2.0","result":{},"id":1})");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().text(),
              "Deserialization error: Failed to deserialize result: invalid type: map, expected a sequence");
}

TEST(ParseRpcResponse, EnvelopeFaultsComeFirst) {
    // The error member is reported even though the result type would not fit.
    auto r = OpenRpcTransport::parse_rpc_response<Ack>(
        R"({"jsonrpc":"2.0","result":5,"error":{"code":1,"message":"m"},"id":1})");
    ASSERT_FALSE(r);
    // The kind is RpcError, not Deserialization, even though 5 cannot be read as an Ack.
    EXPECT_EQ(r.error().kind(), Kind::RpcError);
}

}  // namespace
