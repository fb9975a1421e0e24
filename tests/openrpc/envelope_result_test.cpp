// The result decided in the same pass as the envelope: which fault a reply
// reports when it has several, where the result stands in the body, and the
// error member's data kept as text.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "ack.hpp"
#include "json/reader.hpp"
#include "json/record.hpp"
#include "json/text.hpp"
#include "openrpc/transport.hpp"

namespace {

using openrpc::OpenRpcError;
using openrpc::OpenRpcTransport;

using zelk_openrpc_test::Ack;

template <class T>
std::string outcome_as(std::string_view body) {
    auto r = OpenRpcTransport::parse_rpc_response<T>(body);
    return r ? "ok" : r.error().text();
}

const std::string wrong_result = "Deserialization error: Failed to deserialize result: ";
const std::string bad_envelope = "Deserialization error: Failed to parse response: ";

struct Precedence {
    const char* what;
    std::string body;
    std::string as_record;  // read as Ack
    std::string as_list;    // read as a list of Ack
};

class ReplyFaults : public testing::TestWithParam<Precedence> {};

// Whatever the result holds, a fault of the envelope wins, then an error
// member, then a missing result; only then is the result's type judged.
TEST_P(ReplyFaults, AreReportedInOrderOfPrecedence) {
    const Precedence& c = GetParam();
    EXPECT_EQ(outcome_as<Ack>(c.body), c.as_record);
    EXPECT_EQ(outcome_as<std::vector<Ack>>(c.body), c.as_list);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyFaults,
    testing::Values(
        // A wrong result, and a missing "id" after it.
        Precedence{"MissingIdAfterAWrongResult", R"({"jsonrpc":"2.0","result":7})",
                   bad_envelope + "missing field `id` at line 1 column 28",
                   bad_envelope + "missing field `id` at line 1 column 28"},
        // A wrong result, then something after the envelope.
        Precedence{"TrailingCharactersAfterAWrongResult", R"({"jsonrpc":"2.0","result":7,"id":1} x)",
                   bad_envelope + "trailing characters at line 1 column 37",
                   bad_envelope + "trailing characters at line 1 column 37"},
        // The first element is wrong; a later one is malformed.
        Precedence{"MalformedAfterAWrongElement", R"({"jsonrpc":"2.0","result":[{"ok":1},{"ok":tru}],"id":1})",
                   bad_envelope + "expected ident at line 1 column 46",
                   bad_envelope + "expected ident at line 1 column 46"},
        // A wrong result, then an error member.
        Precedence{"ErrorMemberAfterAWrongResult",
                   R"({"jsonrpc":"2.0","result":[5],"error":{"code":3,"message":"m"},"id":1})", "RPC error 3: m",
                   "RPC error 3: m"},
        // An error member, then a malformed result.
        Precedence{"MalformedResultAfterAnErrorMember",
                   R"({"jsonrpc":"2.0","error":{"code":3,"message":"m"},"result":[1,],"id":1})",
                   bad_envelope + "trailing comma at line 1 column 63",
                   bad_envelope + "trailing comma at line 1 column 63"},
        // A wrong result repeated, or repeated as null.
        Precedence{"RepeatedResult", R"({"jsonrpc":"2.0","result":5,"result":null,"id":1})",
                   bad_envelope + "duplicate field `result` at line 1 column 37",
                   bad_envelope + "duplicate field `result` at line 1 column 37"},
        // A repeated "id" after a wrong result.
        Precedence{"RepeatedIdAfterAWrongResult", R"({"jsonrpc":"2.0","result":{},"id":1,"id":2})",
                   bad_envelope + "duplicate field `id` at line 1 column 41",
                   bad_envelope + "duplicate field `id` at line 1 column 41"},
        // Malformed data in the error member.
        Precedence{"MalformedErrorData", R"({"jsonrpc":"2.0","error":{"code":1,"message":"m","data":[1 2]},"id":1})",
                   bad_envelope + "expected `,` or `]` at line 1 column 60",
                   bad_envelope + "expected `,` or `]` at line 1 column 60"},
        // Null is no result, whatever the type.
        Precedence{"NullResult", R"({"jsonrpc":"2.0","result":null,"id":1})",
                   "Invalid response: Response contains neither result nor error",
                   "Invalid response: Response contains neither result nor error"},
        // Only now the result's type.
        Precedence{"WrongResult", R"({"jsonrpc":"2.0","result":{"job_id":"x"},"error":null,"id":1})",
                   wrong_result + "invalid type: string \"x\", expected i64",
                   wrong_result + "invalid type: map, expected a sequence"},
        // The first failing element, not the one whose fault sorts first. As
        // a record, the array is the array form, judged by position.
        Precedence{"FirstFailingElement", R"({"jsonrpc":"2.0","result":[{"ok":true},{"ok":1},{"job_id":"x"}],"id":1})",
                   wrong_result + "invalid type: map, expected a boolean",
                   wrong_result + "invalid type: integer `1`, expected a boolean"},
        // The envelope's array form, with a result of the wrong type and with
        // too few elements.
        Precedence{"ArrayFormWrongResult", R"(["2.0",{"ok":"yes"},null,1])",
                   wrong_result + "invalid type: string \"yes\", expected a boolean",
                   wrong_result + "invalid type: map, expected a sequence"},
        Precedence{
            "ArrayFormTooShort", R"(["2.0",5])",
            bad_envelope + "invalid length 2, expected struct JsonRpcResponse with 4 elements at line 1 column 9",
            bad_envelope + "invalid length 2, expected struct JsonRpcResponse with 4 elements at line 1 column 9"},
        // Good.
        Precedence{"GoodResult", R"({"jsonrpc":"2.0","result":[{"ok":true}],"id":1})",
                   wrong_result + "invalid type: map, expected a boolean", "ok"}),
    [](const testing::TestParamInfo<Precedence>& info) { return info.param.what; });

TEST(FindRpcResult, GivesWhereTheResultStands) {
    const std::string body = R"({"result" : [1, {"a" :2}] ,"jsonrpc":"2.0","id":1})";
    auto r = openrpc::find_rpc_result(body, &json::check_in<json::Value>);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, R"([1, {"a" :2}])");
    EXPECT_EQ(r->data(), body.data() + 12);
}

// Known UTF-8 is not decoded again, and gives the same outcomes.
TEST(FindRpcResult, KnownUtf8GivesTheSameOutcomes) {
    for (std::string_view body :
         {R"({"jsonrpc":"é","result":["ü",{"ñ":"日本"}],"id":1})", R"({"jsonrpc":"2.0","result":["é",1,],"id":1})",
          R"({"jsonrpc":"2.0","error":{"code":1,"message":"é","data":"ü"},"id":1})"}) {
        auto known = openrpc::find_rpc_result(body, &json::check_in<std::vector<std::string>>, json::Utf8::Valid);
        auto unchecked = openrpc::find_rpc_result(body, &json::check_in<std::vector<std::string>>);
        ASSERT_EQ(known.has_value(), unchecked.has_value()) << body;
        if (known)
            EXPECT_EQ(*known, *unchecked) << body;
        else
            EXPECT_EQ(known.error(), unchecked.error()) << body;
    }
}

// The data is kept as its text in the writer's form, so its text and debug
// forms are those of the value it stands for.
TEST(ErrorData, IsKeptInTheWritersForm) {
    auto r = openrpc::parse_rpc_envelope(
        R"({"jsonrpc":"2.0","error":{"code":1,"message":"m","data":{"b":[1e2,-0],"a":"\u00e9\n","b":0}},"id":1})");
    ASSERT_FALSE(r);
    ASSERT_EQ(r.error().kind(), OpenRpcError::Kind::RpcError);
    ASSERT_TRUE(r.error().rpc().data);
    EXPECT_EQ(r.error().rpc().data->compact(), R"({"a":"é\n","b":0})");
    EXPECT_EQ(r.error().text(), R"(RPC error 1: m (data: {"a":"é\n","b":0}))");
    EXPECT_EQ(r.error().debug(),
              R"(RpcError { code: 1, message: "m", data: Some(Object {"a": String("é\n"), "b": Number(0)}) })");
    EXPECT_EQ(r.error(), OpenRpcError::rpc_error(1, "m", json::parse(R"({"a":"é\n","b":0})").value()));
}

TEST(ErrorData, EqualsAsValues) {
    const auto data = [](std::string_view text) { return openrpc::ErrorData::from_checked_text(text); };
    EXPECT_EQ(data("[1, 2.50]"), data("[1,2.5]"));
    EXPECT_EQ(data(R"({"a":1,"a":2})"), data(R"({"a":2})"));
    // The float zeros are equal as values, though written apart.
    EXPECT_EQ(data("-0.0"), data("0.0"));
    EXPECT_EQ(data("-0.0").compact(), "-0.0");
    EXPECT_FALSE(data("0") == data("0.0"));
    EXPECT_FALSE(data(R"({"a":1})") == data(R"({"a":"1"})"));
    EXPECT_EQ(data("[true]"), json::Value(json::Array{json::Value(true)}));
}

}  // namespace
