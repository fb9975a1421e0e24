// Reading results into the records and outputs, and writing them back.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "json/reader.hpp"
#include "json/writer.hpp"
#include "read_helpers.hpp"
#include "zelk_brevan_sdk/types.hpp"

namespace zb = zelk_brevan_sdk;
using json::Layout;
using zelk_brevan_sdk_test::compact;
using zelk_brevan_sdk_test::read_as;
using zelk_brevan_sdk_test::ReadFn;

namespace {

// A type as its reading messages name it.
struct Named {
    // Must match the struct name that reading errors print, since tests build the expected
    // messages as "struct " followed by this name.
    std::string_view name;
    // Points at read_as instantiated for the type, so different types can sit in one list.
    ReadFn read;
};

// A field list shared by a record and the outputs built on it. `array` holds
// one value per field, each of its field's kind and told apart from the
// others, so reading it checks positions, kinds and keys at once.
struct Shape {
    // The array's elements follow the alphabetical key order of written, e.g. Workspace's
    // avatar_url, created_at, description, id, name, updated_at give ["a","c","d",4,"n","u"].
    // Reading it must therefore give back exactly written.
    const char* array;
    // The compact text every type in types writes back. Keys are sorted alphabetically and every
    // field is present.
    const char* written;
    // Every record and output listed here must read and write identically, because they all share
    // this field list.
    std::vector<Named> types;
};

template <class T>
Named named(std::string_view name) {
    return {name, &read_as<T>};
}

// A function-local static, built once on first call and then shared by every test through the
// returned reference. The metrics shape starts with 1.5 so its one float field is written with a
// fraction and stays apart from the integer counts.
const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all = {
        {R"(["a","c","d",4,"n","u"])",
         R"({"avatar_url":"a","created_at":"c","description":"d","id":4,"name":"n","updated_at":"u"})",
         {named<zb::Workspace>("Workspace"), named<zb::WorkspaceCreateOutput>("WorkspaceCreateOutput"),
          named<zb::WorkspaceGetOutput>("WorkspaceGetOutput"),
          named<zb::WorkspaceUpdateOutput>("WorkspaceUpdateOutput")}},
        {R"([true])",
         R"({"deleted":true})",
         {named<zb::WorkspaceDeleteOutput>("WorkspaceDeleteOutput"), named<zb::UserDeleteOutput>("UserDeleteOutput"),
          named<zb::ChannelDeleteOutput>("ChannelDeleteOutput"), named<zb::GroupDeleteOutput>("GroupDeleteOutput")}},
        {R"(["al","av","co","cr","em",6,"na","st","sx"])",
         R"({"alias":"al","avatar_url":"av","color":"co","created_at":"cr","email":"em","id":6,"name":"na","status":"st","status_text":"sx"})",
         {named<zb::User>("User"), named<zb::UserCreateOutput>("UserCreateOutput"),
          named<zb::UserGetOutput>("UserGetOutput")}},
        {R"(["ar","cr",3,"de",5,true,"ki","na","up",10])",
         R"({"archived_at":"ar","created_at":"cr","created_by":3,"description":"de","id":5,"is_private":true,"kind":"ki","name":"na","updated_at":"up","workspace_id":10})",
         {named<zb::Channel>("Channel"), named<zb::ChannelCreateOutput>("ChannelCreateOutput"),
          named<zb::ChannelGetOutput>("ChannelGetOutput"), named<zb::ChannelUpdateOutput>("ChannelUpdateOutput"),
          named<zb::ChannelArchiveOutput>("ChannelArchiveOutput")}},
        {R"([1,"ro",3])",
         R"({"channel_id":1,"role":"ro","user_id":3})",
         {named<zb::ChannelMemberAddOutput>("ChannelMemberAddOutput")}},
        {R"([false])",
         R"({"removed":false})",
         {named<zb::ChannelMemberRemoveOutput>("ChannelMemberRemoveOutput"),
          named<zb::GroupMemberRemoveOutput>("GroupMemberRemoveOutput")}},
        {R"([1,"co","cr","de","ed",6,7,"up",9])",
         R"({"channel_id":1,"content":"co","created_at":"cr","deleted_at":"de","edited_at":"ed","id":6,"thread_id":7,"updated_at":"up","user_id":9})",
         {named<zb::Message>("Message"), named<zb::MessageSendOutput>("MessageSendOutput"),
          named<zb::MessageGetOutput>("MessageGetOutput"), named<zb::MessageUpdateOutput>("MessageUpdateOutput")}},
        {R"([true,2])",
         R"({"deleted":true,"id":2})",
         {named<zb::MessageDeleteOutput>("MessageDeleteOutput"),
          named<zb::DocumentDeleteOutput>("DocumentDeleteOutput")}},
        {R"([1,"co","cr",4,"de",6,"st","ti","up",10])",
         R"({"channel_id":1,"content":"co","created_at":"cr","created_by":4,"deleted_at":"de","id":6,"storage_path":"st","title":"ti","updated_at":"up","workspace_id":10})",
         {named<zb::Document>("Document"), named<zb::DocumentCreateOutput>("DocumentCreateOutput"),
          named<zb::DocumentGetOutput>("DocumentGetOutput"), named<zb::DocumentUpdateOutput>("DocumentUpdateOutput")}},
        {R"(["cr",2,"de",4,"na","up",7])",
         R"({"created_at":"cr","created_by":2,"description":"de","id":4,"name":"na","updated_at":"up","workspace_id":7})",
         {named<zb::Group>("Group"), named<zb::GroupCreateOutput>("GroupCreateOutput"),
          named<zb::GroupGetOutput>("GroupGetOutput")}},
        {R"(["ad",2,3,"mn","mt"])",
         R"({"added_at":"ad","group_id":2,"member_id":3,"member_name":"mn","member_type":"mt"})",
         {named<zb::GroupMember>("GroupMember"), named<zb::GroupMemberAddOutput>("GroupMemberAddOutput")}},
        {R"(["svc","ok",5])",
         R"({"service":"svc","status":"ok","uptime_secs":5})",
         {named<zb::RpcHealthOutput>("RpcHealthOutput")}},
        {R"([1.5,2,3,4,5,6,7,8,9,10])",
         R"({"avg_latency_ms":1.5,"channels":2,"documents":3,"groups":4,"messages":5,"rpc_calls_total":6,"rpc_errors_total":7,"uptime_secs":8,"users":9,"workspaces":10})",
         {named<zb::SystemMetricsOutput>("SystemMetricsOutput")}},
    };
    return all;
}

// Every member of a JSON object or element of an array replaced by `with`.
std::string replace_all(std::string_view text, const json::Value& with) {
    // Only the shape texts are passed in, and each is an object or an array, so any value that is
    // not an object is handled as an array. Object keys are kept and only their values change,
    // e.g. {"deleted":true} with null becomes {"deleted":null}.
    json::Value v = *json::parse(text);
    if (v.kind() == json::Kind::Object)
        for (json::Member& m : v.as_object()) m.value = with;
    else
        for (json::Value& e : v.as_array()) e = with;
    return json::to_compact(v);
}

// Shrinking keeps the leading elements. Growing appends default-constructed json::Value elements,
// which only need to make the length wrong.
std::string resized(std::string_view array, std::size_t size) {
    json::Value v = *json::parse(array);
    v.as_array().resize(size);
    return json::to_compact(v);
}

std::string with_members(std::string_view object, std::string_view extra) {
    // Drops the object's closing brace and appends ",extra}". The object must already have a
    // member, or the result would open with "{,". Every written shape does, e.g. {"deleted":true}
    // plus "x":1 gives {"deleted":true,"x":1}.
    std::string out(object.substr(0, object.size() - 1));
    return out.append(",").append(extra).append("}");
}

// Positional reading fills fields in alphabetical key order, and writing then names each one.
TEST(Outputs, ArrayFormFillsFieldsByPositionAndWritesThemByName) {
    for (const Shape& s : shapes())
        for (const Named& t : s.types) EXPECT_EQ(t.read(s.array, Layout::Compact), s.written) << t.name;
}

// Reading the object form and writing it back must be the identity for every listed type.
TEST(Outputs, ObjectFormReadsEveryKey) {
    for (const Shape& s : shapes())
        for (const Named& t : s.types) EXPECT_EQ(t.read(s.written, Layout::Compact), s.written) << t.name;
}

TEST(Outputs, UnknownKeysAreDroppedWhateverTheyHold) {
    // Keys that differ from a field only in case, or by white space, are unknown too.
    for (const Shape& s : shapes()) {
        // Each extra value is of the wrong kind for the field its key resembles. If "ID" or " id"
        // were matched to id, or "Deleted" to deleted, the read would fail instead of giving
        // written. "zz" adds a nested object and array that must be skipped whole.
        std::string input = with_members(s.written, R"("ID":"x","zz":{"a":[1,{}]}," id":[],"Deleted":"no")");
        for (const Named& t : s.types) EXPECT_EQ(t.read(input, Layout::Compact), s.written) << t.name;
    }
}

// A null in every member or element reads the same as a missing field, and absent fields are left
// out when written. Every type therefore writes back "{}". The pretty layout also keeps an empty
// object on one line.
TEST(Outputs, NullAndMissingReadAsAbsent) {
    for (const Shape& s : shapes()) {
        std::string null_members = replace_all(s.written, nullptr);
        std::string null_elements = replace_all(s.array, nullptr);
        for (const Named& t : s.types) {
            EXPECT_EQ(t.read("{}", Layout::Compact), "{}") << t.name;
            EXPECT_EQ(t.read("{}", Layout::Pretty), "{}") << t.name;
            EXPECT_EQ(t.read(null_members, Layout::Compact), "{}") << t.name << " " << null_members;
            EXPECT_EQ(t.read(null_elements, Layout::Compact), "{}") << t.name << " " << null_elements;
        }
    }
}

// A top-level scalar is rejected with the struct's name. The kind given is described as the string
// in quotes, null bare, or the integer in backquotes.
TEST(Outputs, NeitherObjectNorArrayNamesTheType) {
    for (const Shape& s : shapes())
        for (const Named& t : s.types) {
            std::string expected = "struct " + std::string(t.name);
            EXPECT_EQ(t.read(R"("x")", Layout::Compact), R"(error: invalid type: string "x", expected )" + expected);
            EXPECT_EQ(t.read("null", Layout::Compact), "error: invalid type: null, expected " + expected);
            EXPECT_EQ(t.read("-2", Layout::Compact), "error: invalid type: integer `-2`, expected " + expected);
        }
}

// The field count comes from the shape's array text. The message uses "element" only when the
// count is 1. Every shape has at least one field, so fields - 1 never wraps; for one-field types
// both shortfall cases give 0.
TEST(Outputs, ArrayFormMustHaveOneElementPerField) {
    for (const Shape& s : shapes()) {
        std::size_t fields = json::parse(s.array)->as_array().size();
        for (const Named& t : s.types) {
            // e.g. Workspace's six fields: a 5-element array reports "invalid length 5, expected
            // struct Workspace with 6 elements", and 7 elements report "invalid length 7, expected
            // fewer elements in array".
            std::string short_form = "struct " + std::string(t.name) + " with " + std::to_string(fields) +
                                     (fields == 1 ? " element" : " elements");
            // Too few: the count is the number of elements given, for any shortfall.
            for (std::size_t given : {std::size_t{0}, fields - 1})
                EXPECT_EQ(t.read(resized(s.array, given), Layout::Compact),
                          "error: invalid length " + std::to_string(given) + ", expected " + short_form);
            // Too many: the count is the array's whole length.
            EXPECT_EQ(t.read(resized(s.array, fields + 1), Layout::Compact),
                      "error: invalid length " + std::to_string(fields + 1) + ", expected fewer elements in array");
        }
    }
}

// Spells out the singular wording for two one-field types, apart from the message built in the
// loop above.
TEST(Outputs, SingularElementForOneFieldTypes) {
    EXPECT_EQ(read_as<zb::WorkspaceDeleteOutput>("[]"),
              "error: invalid length 0, expected struct WorkspaceDeleteOutput with 1 element");
    EXPECT_EQ(read_as<zb::GroupMemberRemoveOutput>("[]"),
              "error: invalid length 0, expected struct GroupMemberRemoveOutput with 1 element");
}

// Each case carries its own reader, so one list can mix record, output and list types.
struct ReadCase {
    const char* guards;
    ReadFn read;
    std::string_view input;
    // Cases that read successfully give the compact text written back.
    std::string_view expected;  // compact JSON, or "error: " and the message
};

// Always uses the compact layout, so every expected success is compact JSON.
void expect_reads(const std::vector<ReadCase>& cases) {
    for (const ReadCase& c : cases) EXPECT_EQ(c.read(c.input, Layout::Compact), c.expected) << c.guards;
}

// A kind mismatch names both the kind given and the kind wanted, such as "a string", i64, "a
// boolean" or f64. An integer outside i64 range is an invalid value, not an invalid type:
// 9223372036854775808 is one above the max. Past u64, as with 2^64 = 18446744073709551616, the
// number parses as a float. A fraction, an exponent or -0 also makes a float, even when the value
// is whole. A float field accepts integers and writes them with ".0".
TEST(Outputs, FieldKinds) {
    expect_reads({
        {"text field given a number", &read_as<zb::UserGetOutput>, R"({"email":5})",
         "error: invalid type: integer `5`, expected a string"},
        {"text field given a boolean", &read_as<zb::WorkspaceGetOutput>, R"({"name":true})",
         "error: invalid type: boolean `true`, expected a string"},
        {"text field given an array", &read_as<zb::GroupMember>, R"({"member_name":[1]})",
         "error: invalid type: sequence, expected a string"},
        {"integer field given a numeric text", &read_as<zb::WorkspaceGetOutput>, R"({"id":"7"})",
         R"(error: invalid type: string "7", expected i64)"},
        {"integer field: the largest i64 reads", &read_as<zb::WorkspaceGetOutput>, R"({"id":9223372036854775807})",
         R"({"id":9223372036854775807})"},
        {"integer field: the smallest i64 reads", &read_as<zb::WorkspaceGetOutput>, R"({"id":-9223372036854775808})",
         R"({"id":-9223372036854775808})"},
        {"integer field: one above i64 is out of range", &read_as<zb::Group>, R"({"id":9223372036854775808})",
         "error: invalid value: integer `9223372036854775808`, expected i64"},
        {"integer field: u64 max is out of range", &read_as<zb::Message>, R"({"user_id":18446744073709551615})",
         "error: invalid value: integer `18446744073709551615`, expected i64"},
        {"integer field: beyond u64 is a float", &read_as<zb::Message>, R"({"user_id":18446744073709551616})",
         "error: invalid type: floating point `1.8446744073709552e+19`, expected i64"},
        {"integer field: a whole float is refused", &read_as<zb::MessageUpdateOutput>, R"({"user_id":2.0})",
         "error: invalid type: floating point `2.0`, expected i64"},
        {"integer field: an exponent makes a float", &read_as<zb::RpcHealthOutput>, R"({"uptime_secs":2e3})",
         "error: invalid type: floating point `2000.0`, expected i64"},
        {"integer field: -0 is the float negative zero", &read_as<zb::RpcHealthOutput>, R"({"uptime_secs":-0})",
         "error: invalid type: floating point `-0.0`, expected i64"},
        {"integer field: -1 reads", &read_as<zb::Message>, R"({"thread_id":-1})", R"({"thread_id":-1})"},
        {"boolean field given a text", &read_as<zb::ChannelCreateOutput>, R"({"is_private":"true"})",
         R"(error: invalid type: string "true", expected a boolean)"},
        {"boolean field given 1", &read_as<zb::ChannelGetOutput>, R"({"is_private":1})",
         "error: invalid type: integer `1`, expected a boolean"},
        {"boolean field false", &read_as<zb::ChannelGetOutput>, R"({"is_private":false})", R"({"is_private":false})"},
        {"float field given an integer prints as a float", &read_as<zb::SystemMetricsOutput>, R"({"avg_latency_ms":3})",
         R"({"avg_latency_ms":3.0})"},
        {"float field given a negative integer", &read_as<zb::SystemMetricsOutput>, R"({"avg_latency_ms":-3})",
         R"({"avg_latency_ms":-3.0})"},
        {"float field given a text", &read_as<zb::SystemMetricsOutput>, R"({"avg_latency_ms":"3"})",
         R"(error: invalid type: string "3", expected f64)"},
        {"float field given null", &read_as<zb::SystemMetricsOutput>, R"({"avg_latency_ms":null,"users":1})",
         R"({"users":1})"},
        {"counts may be negative", &read_as<zb::SystemMetricsOutput>, R"({"users":-1})", R"({"users":-1})"},
        {"a text with escapes is described with them", &read_as<zb::Group>, "{\"id\":\"a\\\"b\\n\\u0000\"}",
         R"(error: invalid type: string "a\"b\n\0", expected i64)"},
    });
}

// Floats are printed with the fewest digits that read back to the same double. Decimal exponents
// from -5 through 15 print in fixed notation, with ".0" added to whole values. Others print in
// scientific notation, with "+" on positive exponents, e.g. 1e16 gives 1e+16. u64 max rounds to
// 18446744073709551616 and prints as 1.8446744073709552e+19.
TEST(Outputs, FloatsArePrintedByTheShortestRoundTripRule) {
    expect_reads({
        {"fraction", &read_as<zb::SystemMetricsOutput>, R"({"avg_latency_ms":0.25})", R"({"avg_latency_ms":0.25})"},
        {"whole number", &read_as<zb::SystemMetricsOutput>, R"({"avg_latency_ms":100})", R"({"avg_latency_ms":100.0})"},
        {"smallest fixed exponent", &read_as<zb::SystemMetricsOutput>, R"({"avg_latency_ms":1e-5})",
         R"({"avg_latency_ms":0.00001})"},
        {"below it, scientific", &read_as<zb::SystemMetricsOutput>, R"({"avg_latency_ms":1e-6})",
         R"({"avg_latency_ms":1e-6})"},
        {"largest fixed exponent", &read_as<zb::SystemMetricsOutput>, R"({"avg_latency_ms":1e15})",
         R"({"avg_latency_ms":1000000000000000.0})"},
        {"above it, scientific with a sign", &read_as<zb::SystemMetricsOutput>, R"({"avg_latency_ms":1e16})",
         R"({"avg_latency_ms":1e+16})"},
        {"large exponent", &read_as<zb::SystemMetricsOutput>, R"({"avg_latency_ms":1.5e300})",
         R"({"avg_latency_ms":1.5e+300})"},
        {"negative zero", &read_as<zb::SystemMetricsOutput>, R"({"avg_latency_ms":-0})", R"({"avg_latency_ms":-0.0})"},
        {"u64 max rounds to the nearest double", &read_as<zb::SystemMetricsOutput>,
         R"({"avg_latency_ms":18446744073709551615})", R"({"avg_latency_ms":1.8446744073709552e+19})"},
    });
}

// Fields are checked in alphabetical key order, not in the order the reply lists them, so
// {"name":5,"id":"x"} fails on id. In the array form, element errors come before any length error.
// [null,5] for a Workspace fails on created_at, its second field, before the short length is
// reported. ["yes",1,2] for a two-field type fails on deleted before the length of 3 is reported.
TEST(Outputs, TheFirstFailingFieldIsTheOneWhoseKeySortsFirst) {
    expect_reads({
        {"id before name, whatever the reply's order", &read_as<zb::GroupGetOutput>, R"({"name":5,"id":"x"})",
         R"(error: invalid type: string "x", expected i64)"},
        {"content before title", &read_as<zb::DocumentGetOutput>, R"({"title":5,"content":7})",
         "error: invalid type: integer `7`, expected a string"},
        {"channel_id before user_id", &read_as<zb::MessageUpdateOutput>, R"({"user_id":"u","channel_id":"c"})",
         R"(error: invalid type: string "c", expected i64)"},
        {"created_by before is_private", &read_as<zb::Channel>, R"({"is_private":"p","created_by":"b"})",
         R"(error: invalid type: string "b", expected i64)"},
        {"an earlier bad element stops the array form", &read_as<zb::RpcHealthOutput>, R"([1,2])",
         "error: invalid type: integer `1`, expected a string"},
        {"a bad element is reported before a short length", &read_as<zb::WorkspaceGetOutput>, R"([null,5])",
         "error: invalid type: integer `5`, expected a string"},
        {"a bad element is reported before a long length", &read_as<zb::MessageDeleteOutput>, R"(["yes",1,2])",
         R"(error: invalid type: string "yes", expected a boolean)"},
    });
}

// Positions follow the alphabetical key order. For User that is alias, avatar_url, color,
// created_at, email, then id, so id is the sixth element. For a created group,
// [null,5,"d",9,"n",null,2] maps to created_at, created_by, description, id, name, updated_at and
// workspace_id.
TEST(Outputs, DomainCases) {
    expect_reads({
        // workspaces
        {"only id and name, id first", &read_as<zb::WorkspaceGetOutput>, R"({"name":"n","id":7})",
         R"({"id":7,"name":"n"})"},
        {"delete given 1", &read_as<zb::WorkspaceDeleteOutput>, R"({"deleted":1})",
         "error: invalid type: integer `1`, expected a boolean"},
        // users
        {"an unknown role member is gone", &read_as<zb::UserGetOutput>, R"({"id":7,"name":"Ann","role":"admin"})",
         R"({"id":7,"name":"Ann"})"},
        {"the sixth element is the id", &read_as<zb::UserGetOutput>, "[null,null,null,null,null,7,null,null,null]",
         R"({"id":7})"},
        {"delete given a text", &read_as<zb::UserDeleteOutput>, R"({"deleted":"yes"})",
         R"(error: invalid type: string "yes", expected a boolean)"},
        // channels
        {"null nullable fields read as absent", &read_as<zb::ChannelGetOutput>,
         R"({"archived_at":null,"created_by":null,"name":"n"})", R"({"name":"n"})"},
        {"the fifth element is the id", &read_as<zb::ChannelArchiveOutput>,
         "[null,null,null,null,7,null,null,null,null,null]", R"({"id":7})"},
        {"remove given 1", &read_as<zb::ChannelMemberRemoveOutput>, R"({"removed":1})",
         "error: invalid type: integer `1`, expected a boolean"},
        // messages
        {"nulls and unknown keys leave content and id", &read_as<zb::MessageGetOutput>,
         R"({"id":5,"content":"hi","thread_id":null,"deleted_at":null,"title":[1,2]})", R"({"content":"hi","id":5})"},
        {"a sent message by position", &read_as<zb::MessageSendOutput>, R"([1,"hi",null,null,null,5,null,null,2])",
         R"({"channel_id":1,"content":"hi","id":5,"user_id":2})"},
        {"edited_at given a number", &read_as<zb::MessageUpdateOutput>, R"({"edited_at":5})",
         "error: invalid type: integer `5`, expected a string"},
        {"thread_id given a text", &read_as<zb::MessageUpdateOutput>, R"({"thread_id":"7"})",
         R"(error: invalid type: string "7", expected i64)"},
        {"delete: deleted before id", &read_as<zb::MessageDeleteOutput>, R"({"id":7,"deleted":true})",
         R"({"deleted":true,"id":7})"},
        // documents
        {"members printed in field order, extra gone", &read_as<zb::DocumentGetOutput>,
         R"({"workspace_id":2,"title":"t","id":9,"extra":[1]})", R"({"id":9,"title":"t","workspace_id":2})"},
        {"three nullable fields given null", &read_as<zb::DocumentGetOutput>,
         R"({"channel_id":null,"created_by":null,"deleted_at":null})", "{}"},
        {"a document by position", &read_as<zb::Document>, R"([3,null,null,null,null,11,"x","t",null,2])",
         R"({"channel_id":3,"id":11,"storage_path":"x","title":"t","workspace_id":2})"},
        {"update given a text", &read_as<zb::DocumentUpdateOutput>, R"("done")",
         R"(error: invalid type: string "done", expected struct DocumentUpdateOutput)"},
        // groups
        {"created_by null is absent", &read_as<zb::GroupGetOutput>, R"({"id":3,"name":"ops","created_by":null})",
         R"({"id":3,"name":"ops"})"},
        {"member_id is not a group field", &read_as<zb::GroupGetOutput>, R"({"id":3,"member_id":[1,2]})",
         R"({"id":3})"},
        {"a created group by position", &read_as<zb::GroupCreateOutput>, R"([null,5,"d",9,"n",null,2])",
         R"({"created_by":5,"description":"d","id":9,"name":"n","workspace_id":2})"},
        {"removed null is absent", &read_as<zb::GroupMemberRemoveOutput>, R"({"removed":null})", "{}"},
        // health
        {"status without an uptime", &read_as<zb::RpcHealthOutput>, R"({"status":"ok","uptime_secs":null})",
         R"({"status":"ok"})"},
    });
}

// A list output must be a top-level JSON array; an object wrapping one is refused as a map. Each
// element may be in object or array form, but a null element is an error that names the record.
// One bad element fails the whole list with that element's own error, and element order is kept.
// The channel member list holds arbitrary JSON: object keys are sorted at every depth, -0 becomes
// -0.0, and a repeated key keeps its last value.
TEST(Outputs, Lists) {
    expect_reads({
        {"workspaces: empty", &read_as<zb::WorkspaceListOutput>, "[]", "[]"},
        {"workspaces: a null element names the record", &read_as<zb::WorkspaceListOutput>, "[null]",
         "error: invalid type: null, expected struct Workspace"},
        {"workspaces: both element forms", &read_as<zb::WorkspaceListOutput>,
         R"([{"id":1},[null,null,null,2,null,null]])", R"([{"id":1},{"id":2}])"},
        {"users: an object around the list is refused", &read_as<zb::UserListOutput>, R"({"users":[]})",
         "error: invalid type: map, expected a sequence"},
        {"users: one bad element fails the whole list", &read_as<zb::UserListOutput>, R"([{"id":1},5])",
         "error: invalid type: integer `5`, expected struct User"},
        {"users: the bad element's field error", &read_as<zb::UserListOutput>, R"([{"id":1},{"id":"2"}])",
         R"(error: invalid type: string "2", expected i64)"},
        {"channels: empty", &read_as<zb::ChannelListOutput>, "[]", "[]"},
        {"channels: object", &read_as<zb::ChannelListOutput>, "{}", "error: invalid type: map, expected a sequence"},
        {"channels: null element", &read_as<zb::ChannelListOutput>, "[null]",
         "error: invalid type: null, expected struct Channel"},
        {"channels: text instead of a list", &read_as<zb::ChannelListOutput>, R"("x")",
         R"(error: invalid type: string "x", expected a sequence)"},
        {"messages: a short element names the record", &read_as<zb::MessageListOutput>, R"([{"id":1},[2]])",
         "error: invalid length 1, expected struct Message with 9 elements"},
        {"messages: an integer element", &read_as<zb::MessageListOutput>, R"([{"id":1},7])",
         "error: invalid type: integer `7`, expected struct Message"},
        {"messages: object", &read_as<zb::MessageListOutput>, R"({"messages":[]})",
         "error: invalid type: map, expected a sequence"},
        {"documents: a text element", &read_as<zb::DocumentListOutput>, R"([{"id":1},"x"])",
         R"(error: invalid type: string "x", expected struct Document)"},
        {"documents: an element by position", &read_as<zb::DocumentListOutput>,
         R"([[null,null,null,null,null,11,null,null,null,null]])", R"([{"id":11}])"},
        {"groups: object", &read_as<zb::GroupListOutput>, R"({"groups":[]})",
         "error: invalid type: map, expected a sequence"},
        {"groups: an id out of range", &read_as<zb::GroupListOutput>, R"([{"id":9223372036854775808}])",
         "error: invalid value: integer `9223372036854775808`, expected i64"},
        {"groups: order kept", &read_as<zb::GroupListOutput>, R"([{"id":2},{"id":-1}])", R"([{"id":2},{"id":-1}])"},
        {"group members: an integer element", &read_as<zb::GroupMemberListOutput>, R"([{"member_id":4},7])",
         "error: invalid type: integer `7`, expected struct GroupMember"},
        {"channel members: anything, objects sorted at every depth", &read_as<zb::ChannelMemberListOutput>,
         R"([3,"x",{"b":1,"a":[null,{"d":1,"c":2}]},null,-0,1.0,true,[]])",
         R"([3,"x",{"a":[null,{"c":2,"d":1}],"b":1},null,-0.0,1.0,true,[]])"},
        {"channel members: a repeated key keeps its last value", &read_as<zb::ChannelMemberListOutput>,
         R"([{"k":1,"k":2}])", R"([{"k":2}])"},
        {"channel members: object", &read_as<zb::ChannelMemberListOutput>, "{}",
         "error: invalid type: map, expected a sequence"},
    });
}

// A nullable field has three states: absent (left out), null (written as null), and a value.
// Output types built on a record take the record's fields inside an inner pair of braces.
TEST(Outputs, NullableFieldsWriteTheirNullState) {
    // Reading never gives the null state; only a value built in code has it.
    struct WriteCase {
        const char* guards;
        std::string written;
        std::string_view expected;
    };
    const WriteCase cases[] = {
        {"channel", compact(zb::Channel{.archived_at = json::null, .created_by = json::null}),
         R"({"archived_at":null,"created_by":null})"},
        {"channel output shares the record's fields",
         compact(zb::ChannelGetOutput{{.archived_at = std::string("t"), .created_by = json::null, .id = 1}}),
         R"({"archived_at":"t","created_by":null,"id":1})"},
        {"message", compact(zb::Message{.deleted_at = json::null, .edited_at = json::null, .thread_id = json::null}),
         R"({"deleted_at":null,"edited_at":null,"thread_id":null})"},
        {"message with values", compact(zb::MessageGetOutput{{.edited_at = std::string("e"), .thread_id = 4}}),
         R"({"edited_at":"e","thread_id":4})"},
        {"document",
         compact(zb::Document{.channel_id = json::null, .created_by = json::null, .deleted_at = json::null}),
         R"({"channel_id":null,"created_by":null,"deleted_at":null})"},
        {"group", compact(zb::GroupCreateOutput{{.created_by = json::null, .name = "g"}}),
         R"({"created_by":null,"name":"g"})"},
        {"absent nullable fields are left out", compact(zb::Group{}), "{}"},
    };
    // Compares the text compact produced when each case was built, with the guard labelling any
    // failure.
    for (const WriteCase& c : cases) EXPECT_EQ(c.written, c.expected) << c.guards;
}

// The pretty layout indents two spaces per level and puts ": " after each key. Empty arrays and
// objects stay on one line. Key order, escaping and the ".0" on whole floats are the same as in
// compact output.
TEST(Outputs, PrettyLayout) {
    struct PrettyCase {
        const char* guards;
        ReadFn read;
        std::string_view input;
        std::string_view expected;
    };
    const PrettyCase cases[] = {
        {"one member on its own line", &read_as<zb::WorkspaceDeleteOutput>, R"({"deleted":true})",
         "{\n  \"deleted\": true\n}"},
        {"members in field order", &read_as<zb::GroupGetOutput>, R"({"name":"ops","id":3})",
         "{\n  \"id\": 3,\n  \"name\": \"ops\"\n}"},
        {"an empty list", &read_as<zb::UserListOutput>, "[]", "[]"},
        {"a list of records, nested one level", &read_as<zb::WorkspaceListOutput>, R"([{"id":1,"name":"a"},{}])",
         "[\n  {\n    \"id\": 1,\n    \"name\": \"a\"\n  },\n  {}\n]"},
        {"texts escaped as in compact", &read_as<zb::UserGetOutput>, R"({"name":"a\"b\nc","email":"é"})",
         "{\n  \"email\": \"é\",\n  \"name\": \"a\\\"b\\nc\"\n}"},
        {"generic members with empty containers", &read_as<zb::ChannelMemberListOutput>, R"([{"z":[],"a":{}},5])",
         "[\n  {\n    \"a\": {},\n    \"z\": []\n  },\n  5\n]"},
        {"a float", &read_as<zb::SystemMetricsOutput>, R"({"avg_latency_ms":3})", "{\n  \"avg_latency_ms\": 3.0\n}"},
    };
    // Every case reads with Layout::Pretty, so each expected string spells out the newlines and
    // indentation.
    for (const PrettyCase& c : cases) EXPECT_EQ(c.read(c.input, Layout::Pretty), c.expected) << c.guards;
}

}  // namespace
