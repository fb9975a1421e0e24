// The transport error's text form and debug form.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "json/reader.hpp"
#include "openrpc/error.hpp"
#include "support/case_name.hpp"

namespace {

using openrpc::OpenRpcError;

// Reads text known to be valid JSON into a value, for building the data of the table rows.
json::Value parsed(std::string_view text) { return json::parse(text).value(); }

// One error value with both forms it must give: the text form for messages and the debug form.
struct Form {
    std::string name;
    OpenRpcError error;
    std::string text;
    std::string debug;
};

class Forms : public testing::TestWithParam<Form> {};

// Both forms come from the same error, so each row checks that they agree on the payload.
TEST_P(Forms, TextAndDebug) {
    EXPECT_EQ(GetParam().error.text(), GetParam().text);
    EXPECT_EQ(GetParam().error.debug(), GetParam().debug);
}

// Each kind other than RpcError gives "Label: payload" as text and Kind("payload") as its debug
// form.
INSTANTIATE_TEST_SUITE_P(
    TextKinds, Forms,
    testing::Values(
        Form{"Connection", OpenRpcError::connection("refused"), "Connection error: refused",
             R"(Connection("refused"))"},
        Form{"Serialization", OpenRpcError::serialization("s"), "Serialization error: s", R"(Serialization("s"))"},
        Form{"Deserialization", OpenRpcError::deserialization("d"), "Deserialization error: d",
             R"(Deserialization("d"))"},
        Form{"Transport", OpenRpcError::transport("t"), "Transport error: t", R"(Transport("t"))"},
        Form{"Timeout", OpenRpcError::timeout("late"), "Timeout: late", R"(Timeout("late"))"},
        Form{"InvalidResponse", OpenRpcError::invalid_response("r"), "Invalid response: r", R"(InvalidResponse("r"))"},
        // The space after the colon stays even with nothing after it.
        Form{"EmptyPayload", OpenRpcError::connection(""), "Connection error: ", R"(Connection(""))"},
        // The text form keeps the payload as it is; the debug form escapes it.
        Form{"EscapedPayload", OpenRpcError::transport("a\"b\\c\nd\te\rf"), "Transport error: a\"b\\c\nd\te\rf",
             R"(Transport("a\"b\\c\nd\te\rf"))"}),
    zelk_test::CaseName{});

// The text form is "RPC error <code>: <message>", followed by " (data: <compact data>)" only when
// data is present; the debug form shows data as Some(...) or None.
INSTANTIATE_TEST_SUITE_P(
    RpcErrors, Forms,
    testing::Values(
        Form{"WithoutData", OpenRpcError::rpc_error(-5, "Busy", std::nullopt), "RPC error -5: Busy",
             R"(RpcError { code: -5, message: "Busy", data: None })"},
        // Two spaces between the colon and the parenthesis: one from each part.
        Form{"EmptyMessageWithData", OpenRpcError::rpc_error(0, "", json::Value("x")), R"(RPC error 0:  (data: "x"))",
             R"(RpcError { code: 0, message: "", data: Some(String("x")) })"},
        // Object members in ascending key order, also inside arrays.
        Form{"DataInKeyOrder", OpenRpcError::rpc_error(1, "m", parsed(R"([{"z":1,"a":2}])")),
             R"(RPC error 1: m (data: [{"a":2,"z":1}]))",
             R"(RpcError { code: 1, message: "m", data: Some(Array [Object {"a": Number(2), "z": Number(1)}]) })"},
        Form{"SmallestCode", OpenRpcError::rpc_error(std::numeric_limits<std::int64_t>::min(), "low", std::nullopt),
             "RPC error -9223372036854775808: low",
             R"(RpcError { code: -9223372036854775808, message: "low", data: None })"},
        // A null given as data is no data.
        Form{"NullData", OpenRpcError::rpc_error(2, "n", json::Value(json::null)), "RPC error 2: n",
             R"(RpcError { code: 2, message: "n", data: None })"},
        Form{"QuotesAndLineBreaks", OpenRpcError::rpc_error(3, "say \"hi\"", parsed(R"({"k":"line\nbreak"})")),
             "RPC error 3: say \"hi\" (data: {\"k\":\"line\\nbreak\"})",
             R"(RpcError { code: 3, message: "say \"hi\"", data: Some(Object {"k": String("line\nbreak")}) })"}),
    zelk_test::CaseName{});

// Every number shows as Number(...), whether it is signed, unsigned or floating.
TEST(ValueDebugForm, EveryKind) {
    EXPECT_EQ(openrpc::debug_form(json::Value()), "Null");
    EXPECT_EQ(openrpc::debug_form(json::Value(false)), "Bool(false)");
    EXPECT_EQ(openrpc::debug_form(json::Value(-3)), "Number(-3)");
    // The largest u64 keeps every digit rather than being shown as a float.
    EXPECT_EQ(openrpc::debug_form(json::Value(18446744073709551615ull)), "Number(18446744073709551615)");
    EXPECT_EQ(openrpc::debug_form(json::Value(1.5)), "Number(1.5)");
    EXPECT_EQ(openrpc::debug_form(json::Value(json::Array{})), "Array []");
    EXPECT_EQ(openrpc::debug_form(json::Value(json::Object{})), "Object {}");
    EXPECT_EQ(openrpc::debug_form(parsed(R"([1,[],{"a":true}])")),
              R"(Array [Number(1), Array [], Object {"a": Bool(true)}])");
}

TEST(OpenRpcErrorValue, KindsAndPayloads) {
    EXPECT_EQ(OpenRpcError::timeout("t").kind(), OpenRpcError::Kind::Timeout);
    // payload() gives the text that follows the kind's label.
    EXPECT_EQ(OpenRpcError::timeout("t").payload(), "t");
    auto rpc = OpenRpcError::rpc_error(4, "m", json::Value(1));
    EXPECT_EQ(rpc.kind(), OpenRpcError::Kind::RpcError);
    // For an RpcError the payload is empty; its parts are reached through rpc() instead.
    EXPECT_EQ(rpc.payload(), "");
    EXPECT_EQ(rpc.rpc().data, std::optional<json::Value>(json::Value(1)));
    EXPECT_EQ(rpc, OpenRpcError::rpc_error(4, "m", json::Value(1)));
    // Equality takes the data into account: the same code and message without data are not equal.
    EXPECT_NE(rpc, OpenRpcError::rpc_error(4, "m", std::nullopt));
}

TEST(OpenRpcErrorValue, AnyJsonErrorBecomesSerialization) {
    json::Error placed{"expected value", json::Position{2, 5}};
    EXPECT_EQ(OpenRpcError::from_json_error(placed), OpenRpcError::serialization("expected value at line 2 column 5"));
    // Without a position there is no suffix, and either way the kind is Serialization.
    EXPECT_EQ(OpenRpcError::from_json_error(json::missing_field("id")).text(),
              "Serialization error: missing field `id`");
}

}  // namespace
