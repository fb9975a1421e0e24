// What the builders hand to the registration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/record.hpp"
#include "zelk_proc_sdk/builders.hpp"

namespace {

using namespace zelk_proc_sdk::builders;
using zelk_proc_sdk::openrpc_client::Env;

// Serializes a record in the compact layout, so each expectation below is one exact string of JSON
// text.
template <class T>
std::string compact(const T& record) {
    return json::to_json(record, json::Layout::Compact);
}

// Gives an action spec that holds just a name and the script "run", so in the ordering test the
// actions differ only by name.
ActionSpec named(std::string name) { return ActionBuilder(std::move(name), "run").spec; }

// A builder with only a name gets the context "core", the class "user" and the status "start", and
// it has no actions; every case in BuildRules starts from these defaults.
TEST(ServiceBuilder, DefaultsGiveClassStatusAndContext) {
    ServiceBuildResult r = ServiceBuilder("svc").build();
    EXPECT_EQ(r.config.context_name, "core");
    EXPECT_EQ(compact(r.config.service), R"({"class":"user","name":"svc","status":"start"})");
    EXPECT_TRUE(r.actions.empty());
}

// One table row. `guards` is the label printed when a check fails, `change` edits a fresh builder
// named "svc", `service` is the expected JSON of the built service and `context` is the expected
// context_name.
struct BuildCase {
    const char* guards;
    void (*change)(ServiceBuilder&);
    std::string service;  // the built service's JSON
    std::string context;
};

// An empty status or class is dropped from the JSON, while an empty name is still written as
// "name":"". The dependencies record appears only when requires_ or after holds at least one
// entry.
TEST(ServiceBuilder, BuildRules) {
    const BuildCase cases[] = {
        {"a description is written when set", [](ServiceBuilder& b) { b.description = "x"; },
         R"({"class":"user","description":"x","name":"svc","status":"start"})", "core"},
        {"an empty status is left out", [](ServiceBuilder& b) { b.status = ""; }, R"({"class":"user","name":"svc"})",
         "core"},
        {"an empty class is left out", [](ServiceBuilder& b) { b.class_ = ""; }, R"({"name":"svc","status":"start"})",
         "core"},
        {"critical true is written", [](ServiceBuilder& b) { b.critical = true; },
         R"({"class":"user","critical":true,"name":"svc","status":"start"})", "core"},
        {"requires alone gives dependencies without after", [](ServiceBuilder& b) { b.requires_ = {"db"}; },
         R"({"class":"user","dependencies":{"requires":["db"]},"name":"svc","status":"start"})", "core"},
        {"after alone gives dependencies without requires",
         [](ServiceBuilder& b) {
             // The after list keeps the order it was given in ("net" before "db"); it is not
             // sorted.
             b.after = {"net", "db"};
         },
         R"({"class":"user","dependencies":{"after":["net","db"]},"name":"svc","status":"start"})", "core"},
        {"both dependency lists, never conflicts or wants",
         [](ServiceBuilder& b) {
             b.requires_ = {"r"};
             b.after = {"a"};
         },
         R"({"class":"user","dependencies":{"after":["a"],"requires":["r"]},"name":"svc","status":"start"})", "core"},
        {"context and name are taken even when empty",
         [](ServiceBuilder& b) {
             // An empty context is kept as it is: "core" is not put back in its place, as the
             // expected context "" shows.
             b.context = "";
             b.name = "";
         },
         R"({"class":"user","name":"","status":"start"})", ""},
        {"a changed context is the config's context", [](ServiceBuilder& b) { b.context = "ops"; },
         R"({"class":"user","name":"svc","status":"start"})", "ops"},
        {"every optional text emptied leaves only the name",
         [](ServiceBuilder& b) {
             b.description = "";
             b.status = "";
             b.class_ = "";
         },
         R"({"name":"svc"})", "core"},
    };
    // Each case edits a new builder, so a change made by one row cannot carry over into the next.
    for (const BuildCase& c : cases) {
        ServiceBuilder b("svc");
        c.change(b);
        // build is called on an rvalue, so the builder is not used again after this line.
        ServiceBuildResult r = std::move(b).build();
        EXPECT_EQ(compact(r.config.service), c.service) << c.guards;
        EXPECT_EQ(r.config.context_name, c.context) << c.guards;
        // No row sets restart, so it stays false in every case.
        EXPECT_FALSE(r.config.service.restart) << c.guards;
    }
}

TEST(ServiceBuilder, ActionsKeepTheirOrderAndDuplicates) {
    // The same action added twice stays twice, in both the service's action-name list and
    // r.actions, and the order of the calls is kept.
    ServiceBuildResult r = ServiceBuilder("svc").action(named("a")).action(named("b")).action(named("a")).build();
    EXPECT_EQ(compact(r.config.service), R"({"actions":["a","b","a"],"class":"user","name":"svc","status":"start"})");
    ASSERT_EQ(r.actions.size(), 3u);
    EXPECT_EQ(r.actions[0].name, "a");
    EXPECT_EQ(r.actions[1].name, "b");
    EXPECT_EQ(r.actions[2].name, "a");
}

TEST(ServiceBuilder, ActionSpecsPassUnchanged) {
    // is_process is set directly on the spec rather than through the builder; the whole-spec
    // equality below checks that build hands every field over unchanged, this one included.
    ActionSpec spec = ActionBuilder("srv", "/bin/srv --x").interpreter("exec").env("K", "1").spec;
    spec.is_process = true;
    ServiceBuildResult r = ServiceBuilder("svc").action(spec).build();
    ASSERT_EQ(r.actions.size(), 1u);
    EXPECT_EQ(r.actions[0], spec);
}

TEST(ActionBuilder, NewSetsOnlyNameAndScript) {
    // Optional fields that were never set are left out of the JSON, so only name and script are
    // written.
    EXPECT_EQ(compact(ActionBuilder("a", "run").spec), R"({"name":"a","script":"run"})");
}

TEST(ActionBuilder, EnvKeyGivenAgainTakesTheNewValue) {
    // env acts as a map keyed by variable name: giving "K" again replaces its value and does not
    // add a second entry.
    ActionSpec spec = ActionBuilder("a", "run").env("K", "1").env("K", "2").spec;
    EXPECT_EQ(spec.env, (Env{{"K", "2"}}));
    EXPECT_EQ(compact(spec), R"({"env":{"K":"2"},"name":"a","script":"run"})");
}

TEST(ActionBuilder, EnvCollectsDistinctKeys) {
    // An empty value still counts as a key, so "MODE" is kept with "".
    ActionSpec spec = ActionBuilder("a", "run").env("LOG", "info").env("MODE", "").spec;
    EXPECT_EQ(spec.env, (Env{{"LOG", "info"}, {"MODE", ""}}));
}

TEST(ActionBuilder, LaterSettingReplacesEarlier) {
    // Setters return the builder so they can be chained; for a single-valued setting the last call
    // wins.
    ActionSpec spec = ActionBuilder("a", "run")
                          .interpreter("sh")
                          .interpreter("exec")
                          .stop_signal("SIGINT")
                          .stop_signal("SIGTERM")
                          .spec;
    EXPECT_EQ(spec.interpreter, "exec");
    EXPECT_EQ(spec.stop_signal, "SIGTERM");
    EXPECT_EQ(compact(spec), R"({"interpreter":"exec","name":"a","script":"run","stop_signal":"SIGTERM"})");
}

}  // namespace
