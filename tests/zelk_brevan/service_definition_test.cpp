// The service definition handed to the supervisor, and the checks on the
// text that goes into the command lines it runs.
#include "zelk_brevan/service_definition.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "definition_json.hpp"
#include "json/record.hpp"
#include "support/scoped_env.hpp"
#include "zelk_brevan/command_text.hpp"

namespace {

using zelk_test::ScopedEnv;

using zelk_brevan::DefinitionResult;
using zelk_brevan::DefinitionSite;
using zelk_brevan::ServiceFlags;
using zelk_brevan_test::server_action_json;
using zelk_brevan_test::service_config_json;
using zelk_brevan_test::ui_action_json;

// The fixed middle of every flag refusal message. Tests build the full expected text as flag name
// + refusal + quoted_form(value), for example "--dist" + refusal + "\"a b\"".
const std::string refusal = " value must not contain whitespace or shell metacharacters; got ";

// ---- push_flag ----

TEST(PushFlag, AppendsFlagEqualsValueAfterOneSpace) {
    struct Case {
        std::string value;
        std::string appended;
    };
    // For each accepted value, the expected suffix is one space, the flag, '=' and the value byte
    // for byte. Glob characters, non-ASCII letters and a lone control byte go onto the line
    // unquoted and unescaped.
    const std::vector<Case> cases{
        {"dev", " --auth-mode=dev"},
        {"", ""},  // an empty value adds nothing, not even the flag
        // Characters a shell leaves alone in a word (or that only glob) pass.
        {"*?[]{}!#~=%,:+-./", " --auth-mode=*?[]{}!#~=%,:+-./"},
        {"\u00e9t\u00e9-\u6771\u4eac", " --auth-mode=\u00e9t\u00e9-\u6771\u4eac"},  // letters beyond ASCII
        {"\x01", " --auth-mode=\x01"},  // a control that is not white space is not refused
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh line, so an expectation sees only what that one push
        // appended.
        std::string line = "/bin/zelk_brevan_server";
        auto pushed = zelk_brevan::push_flag(line, "--auth-mode", c.value);
        // ASSERT ends the iteration on a refusal and prints the refusal message, so the offending
        // value is named in the failure.
        ASSERT_TRUE(pushed) << c.value << ": " << pushed.error().message();
        EXPECT_EQ(line, "/bin/zelk_brevan_server" + c.appended) << c.value;
    }
}

TEST(PushFlag, RefusesWhiteSpaceAndMetacharactersAnywhere) {
    // The refused set is the twelve shell-special characters plus every Unicode White_Space
    // character, written as UTF-8. Any one of them anywhere in the value must cause refusal.
    const std::vector<std::string> refused_characters{
        // The twelve characters a shell gives a meaning of their own.
        "\"", "$", "&", "'", "(", ")", ";", "<", ">", "\\", "`", "|",
        // Every character of the Unicode White_Space property.
        "\t", "\n", "\v", "\f", "\r", " ", "\u0085", "\u00a0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
        "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200a", "\u2028", "\u2029", "\u202f", "\u205f",
        "\u3000"};
    for (const std::string& bad : refused_characters) {
        // Each bad character is tried alone, after a prefix, before a suffix and in the middle. A
        // check that looked only at the first or last character would miss some of these. For ";"
        // the values are ";", "a;", ";z" and "dev;x".
        for (const std::string& value : {bad, "a" + bad, bad + "z", "dev" + bad + "x"}) {
            std::string line = "/bin/x --seed-dev-users";
            auto pushed = zelk_brevan::push_flag(line, "--dist", value);
            ASSERT_FALSE(pushed) << zelk_brevan::quoted_form(value);
            // The message names the flag being pushed ("--dist"), not anything already on the
            // line, and ends with quoted_form of the whole value.
            EXPECT_EQ(pushed.error().message(), "--dist" + refusal + zelk_brevan::quoted_form(value));
            // A refusal writes nothing: the line keeps its earlier content with no trailing space
            // or partial flag.
            EXPECT_EQ(line, "/bin/x --seed-dev-users") << "a refused value must leave the line alone";
        }
    }
}

// The refusal wording is spelled out in full here, independent of the shared constant, so a change
// to that constant cannot hide a change in the actual message.
TEST(PushFlag, RefusalQuotesTheValue) {
    std::string line = "x";
    auto pushed = zelk_brevan::push_flag(line, "--auth-mode", "a b");
    ASSERT_FALSE(pushed);
    EXPECT_EQ(pushed.error().message(),
              "--auth-mode value must not contain whitespace or shell metacharacters; got \"a b\"");
}

// quoted_form wraps text in double quotes. It escapes quotes, backslashes, controls, invisible
// characters and ill-formed bytes, and leaves printable text (shell metacharacters included) as it
// is.
TEST(QuotedForm, EscapesWhatWouldNotShow) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const std::vector<Case> cases{
        {"a b", R"("a b")"},
        {"", R"("")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\dir", R"("C:\\dir")"},
        {"a\tb\nc\rd", R"("a\tb\nc\rd")"},
        {std::string("a\0b", 3), R"("a\0b")"},
        {"\v\f\x1b\x7f", R"("\u{b}\u{c}\u{1b}\u{7f}")"},  // other controls by code point
        {"\u0085\u009f", R"("\u{85}\u{9f}")"},            // C1 controls
        {"no\u00a0break", R"("no\u{a0}break")"},          // white space other than the space shows
        {"\u2028\u3000", R"("\u{2028}\u{3000}")"},
        {"zero\u200bwidth\ufeff", R"("zero\u{200b}width\u{feff}")"},  // invisible format characters
        {"$(rm) 'x' `y` |;&<>", R"("$(rm) 'x' `y` |;&<>")"},          // metacharacters stand as they are
        {"\u00e9\u6771\U0001F600", "\"\u00e9\u6771\U0001F600\""},     // printable letters and symbols unchanged
        {"a\xffz", R"("a\u{fffd}z")"},                                // an ill-formed byte as U+FFFD
    };
    // The expected shown form doubles as the failure label, so a failing case prints what it
    // should have produced.
    for (const Case& c : cases) EXPECT_EQ(zelk_brevan::quoted_form(c.text), c.shown) << c.shown;
}

// command_safe also demands well-formed UTF-8. A valid two-byte é passes, while a stray 0xff byte
// or a multibyte sequence that ends early fails.
TEST(CommandSafe, RefusesIllFormedUtf8) {
    EXPECT_TRUE(zelk_brevan::command_safe("/opt/\u00e9/bin"));
    EXPECT_FALSE(zelk_brevan::command_safe("/opt/\xff/bin"));
    EXPECT_FALSE(zelk_brevan::command_safe("/opt/\xe2\x82"));  // cut off inside a character
}

// ---- build_service_definition ----

struct Json {
    std::string server;
    std::string ui;
    std::string config;
};

// Flattens a definition into three compact JSON strings for comparison. On an error or a wrong
// action count, the reason goes into the server field and the others stay empty, so the server
// comparison fails and shows the cause.
Json as_json(const DefinitionResult& d) {
    if (!d) return {"error: " + d.error().message(), "", ""};
    // The return below indexes actions[0] (server) and actions[1] (UI). This guard keeps any other
    // count from being read out of range.
    if (d->actions.size() != 2) return {"wrong number of actions: " + std::to_string(d->actions.size()), "", ""};
    return {json::to_json(d->actions[0], json::Layout::Compact), json::to_json(d->actions[1], json::Layout::Compact),
            json::to_json(d->config, json::Layout::Compact)};
}

// Collapses a result to "ok" or its error message, so success and each refusal can be compared as
// one string.
std::string outcome(const DefinitionResult& d) { return d ? "ok" : d.error().message(); }

// A fixed executable path. Only its directory, /opt/zb/bin, appears in the expected scripts.
const std::filesystem::path opt_exe = "/opt/zb/bin/zelk_brevan";

TEST(ServiceDefinition, ExactJsonPerFlagsAndSocketBase) {
    struct Case {
        const char* what;
        ServiceFlags flags;
        std::string socket_base;
        std::string server_script;
        std::string ui_script;
        std::string sockets;  // the socket directory the JSON names
    };
    // Only auth_mode is set, so dist is empty and seed_dev_users is false. The server gets one
    // flag and the UI script is the bare executable path.
    const ServiceFlags defaults{.auth_mode = "proxy"};
    // Every flag is set. The server script gains --auth-mode=dev and then --seed-dev-users, in
    // that order, and the UI script gains --dist=/srv/ui.
    const ServiceFlags dev{.auth_mode = "dev", .dist = "/srv/ui", .seed_dev_users = true};
    // The socket directory is the base with "/zelk_brevan" appended as plain text. "" gives
    // "/zelk_brevan" and "/run/z/" gives "/run/z//zelk_brevan", with no slash merging.
    const std::vector<Case> cases{
        {"defaults", defaults, "/home/u/zelk/var/sockets", "/opt/zb/bin/zelk_brevan_server --auth-mode=proxy",
         "/opt/zb/bin/zelk_brevan_ui", "/home/u/zelk/var/sockets/zelk_brevan"},
        {"dev flags", dev, "/home/u/zelk/var/sockets",
         "/opt/zb/bin/zelk_brevan_server --auth-mode=dev --seed-dev-users", "/opt/zb/bin/zelk_brevan_ui --dist=/srv/ui",
         "/home/u/zelk/var/sockets/zelk_brevan"},
        // ZELK_SOCKET_DIR set but empty: the paths start at the root.
        {"empty base", defaults, "", "/opt/zb/bin/zelk_brevan_server --auth-mode=proxy", "/opt/zb/bin/zelk_brevan_ui",
         "/zelk_brevan"},
        {"empty base, dev flags", dev, "", "/opt/zb/bin/zelk_brevan_server --auth-mode=dev --seed-dev-users",
         "/opt/zb/bin/zelk_brevan_ui --dist=/srv/ui", "/zelk_brevan"},
        // A trailing slash is kept: text, not path joining.
        {"trailing slash", defaults, "/run/z/", "/opt/zb/bin/zelk_brevan_server --auth-mode=proxy",
         "/opt/zb/bin/zelk_brevan_ui", "/run/z//zelk_brevan"},
        {"trailing slash, dev flags", dev, "/run/z/", "/opt/zb/bin/zelk_brevan_server --auth-mode=dev --seed-dev-users",
         "/opt/zb/bin/zelk_brevan_ui --dist=/srv/ui", "/run/z//zelk_brevan"},
    };
    for (const Case& c : cases) {
        // The site (executable path, socket base) is passed in explicitly, so this overload is
        // tested without /proc or the environment.
        Json got = as_json(zelk_brevan::build_service_definition(c.flags, {opt_exe, c.socket_base}));
        EXPECT_EQ(got.server, server_action_json(c.server_script, c.sockets)) << c.what;
        // The UI action carries the auth mode as well as its script, so its expected JSON takes
        // the flag value as a parameter.
        EXPECT_EQ(got.ui, ui_action_json(c.ui_script, c.flags.auth_mode, c.sockets)) << c.what;
        // The service config depends on neither flags nor site: every case compares against the
        // same constant.
        EXPECT_EQ(got.config, service_config_json) << c.what;
    }
}

TEST(ServiceDefinition, EmptyFlagValuesLeaveTheFlagOut) {
    // An empty --auth-mode still reaches the UI, as an empty variable.
    ServiceFlags flags{.auth_mode = "", .dist = "", .seed_dev_users = true};
    // seed_dev_users is a switch with no value, so it still reaches the command line when both
    // string flags are empty.
    Json got = as_json(zelk_brevan::build_service_definition(flags, {opt_exe, "/s"}));
    // The empty auth mode adds nothing to the server script, leaving only --seed-dev-users after
    // the executable.
    EXPECT_EQ(got.server, server_action_json("/opt/zb/bin/zelk_brevan_server --seed-dev-users", "/s/zelk_brevan"));
    // The UI script has no --dist, yet its JSON still receives the empty auth mode.
    EXPECT_EQ(got.ui, ui_action_json("/opt/zb/bin/zelk_brevan_ui", "", "/s/zelk_brevan"));
}

TEST(ServiceDefinition, AuthModeReachesTheUiUnchanged) {
    // A non-ASCII value passes the check and must be copied byte for byte, both into the UI
    // environment and onto the server command line.
    ServiceFlags flags{.auth_mode = "d\u00e9v"};
    DefinitionResult d = zelk_brevan::build_service_definition(flags, {opt_exe, "/s"});
    ASSERT_TRUE(d) << outcome(d);
    // actions[1] is the UI action. at() throws if COLLAB_AUTH_MODE is absent, which fails the
    // test.
    EXPECT_EQ(d->actions[1].env->at("COLLAB_AUTH_MODE"), "d\u00e9v");
    EXPECT_EQ(d->actions[0].script, "/opt/zb/bin/zelk_brevan_server --auth-mode=d\u00e9v");
}

TEST(ServiceDefinition, RefusesBadFlagValuesServerFirst) {
    struct Case {
        ServiceFlags flags;
        std::string error;
    };
    const std::vector<Case> cases{
        {{.auth_mode = "a b"}, "--auth-mode" + refusal + "\"a b\""},
        {{.auth_mode = "dev;reboot"}, "--auth-mode" + refusal + "\"dev;reboot\""},
        {{.auth_mode = "proxy", .dist = "/srv/my ui"}, "--dist" + refusal + "\"/srv/my ui\""},
        {{.auth_mode = "proxy", .dist = "/srv/\u00a0ui"}, "--dist" + refusal + "\"/srv/\\u{a0}ui\""},
        // Both bad: the server's value is checked first, and alone reported.
        {{.auth_mode = "$(x)", .dist = "a|b"}, "--auth-mode" + refusal + "\"$(x)\""},
    };
    // Only one refusal comes back, never a combined message. When both values are bad, the
    // auth-mode refusal wins.
    for (const Case& c : cases)
        EXPECT_EQ(outcome(zelk_brevan::build_service_definition(c.flags, {opt_exe, "/s"})), c.error);
}

TEST(ServiceDefinition, TakesTheExecutablesFromTheRunningOnesDirectory) {
    struct Case {
        std::filesystem::path executable;
        std::string outcome;  // "ok" or the error
        std::string server_script;
    };
    // Path refusals have no flag name in front. The quoted path is the derived server executable
    // (directory + "/zelk_brevan_server"), not the path given.
    const std::string unsafe = "executable path must not contain whitespace or shell metacharacters; got ";
    // "/" and "" have no usable parent directory, so both fail. Any other file name, including one
    // ending in " (deleted)", is dropped and only its directory is used.
    const std::vector<Case> cases{
        {"/zelk_brevan", "ok", "/zelk_brevan_server --auth-mode=proxy"},
        {"/usr/local/bin/zelk_brevan (deleted)", "ok", "/usr/local/bin/zelk_brevan_server --auth-mode=proxy"},
        // The file name is not looked at, only its directory.
        {"/opt/zb/bin/other name", "ok", "/opt/zb/bin/zelk_brevan_server --auth-mode=proxy"},
        // Bytes of the path that are not UTF-8 reach the supervisor as U+FFFD.
        {"/opt/\xff/zelk_brevan", "ok", "/opt/\uFFFD/zelk_brevan_server --auth-mode=proxy"},
        {"/", "Cannot determine binary directory", ""},
        {"", "Cannot determine binary directory", ""},
        // The paths would lead the command lines unquoted: refused.
        {"/opt/my dir/zelk_brevan", unsafe + "\"/opt/my dir/zelk_brevan_server\"", ""},
        {"/opt/a;b/zelk_brevan", unsafe + "\"/opt/a;b/zelk_brevan_server\"", ""},
        {"/opt/$HOME/zelk_brevan", unsafe + "\"/opt/$HOME/zelk_brevan_server\"", ""},
        {"/opt/tab\there/zelk_brevan", unsafe + "\"/opt/tab\\there/zelk_brevan_server\"", ""},
    };
    for (const Case& c : cases) {
        // auth_mode "proxy" is accepted, so any refusal here comes from the executable path.
        DefinitionResult d = zelk_brevan::build_service_definition({.auth_mode = "proxy"}, {c.executable, "/s"});
        // ASSERT ends the case on a mismatch, before a failed result's actions could be read.
        ASSERT_EQ(outcome(d), c.outcome) << c.executable;
        if (d) {
            EXPECT_EQ(d->actions[0].script, c.server_script) << c.executable;
        }
    }
}

TEST(ServiceDefinition, ExecutablePathIsCheckedBeforeFlagValues) {
    // Both the path and the auth mode are bad. Only the path refusal comes back, so the path is
    // checked before any flag value.
    DefinitionResult d = zelk_brevan::build_service_definition({.auth_mode = "a b"}, {"/opt/my dir/zelk_brevan", "/s"});
    EXPECT_EQ(
        outcome(d),
        "executable path must not contain whitespace or shell metacharacters; got \"/opt/my dir/zelk_brevan_server\"");
}

// ---- the environment's part ----

TEST(ServiceDefinition, ReadsTheRunningExecutableAndTheSocketDirectory) {
    // The one-argument build reads the running executable, which here is the test binary. The
    // expected scripts therefore use its resolved directory; canonical follows the /proc link.
    const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe");
    const std::string bin_dir = self.parent_path().string();
    struct Case {
        std::optional<std::string> zelk_socket_dir;
        std::optional<std::string> home;
        std::string sockets;
    };
    // A set ZELK_SOCKET_DIR, even an empty one, wins over HOME. If it is unset, HOME +
    // "/zelk/var/sockets" is used, and with neither set the base is /tmp/zelk/var/sockets.
    const std::vector<Case> cases{
        {"", "/home/u", "/zelk_brevan"},
        {"/run/z/", "/home/u", "/run/z//zelk_brevan"},
        {std::nullopt, "/home/u/", "/home/u//zelk/var/sockets/zelk_brevan"},
        {std::nullopt, std::nullopt, "/tmp/zelk/var/sockets/zelk_brevan"},
    };
    for (const Case& c : cases) {
        // std::nullopt stands for an unset variable, as the cases with no ZELK_SOCKET_DIR or HOME
        // show.
        ScopedEnv dir("ZELK_SOCKET_DIR", c.zelk_socket_dir);
        ScopedEnv home("HOME", c.home);
        // The one-argument overload finds both the executable and the socket base by itself.
        Json got = as_json(zelk_brevan::build_service_definition({.auth_mode = "proxy"}));
        EXPECT_EQ(got.server, server_action_json(bin_dir + "/zelk_brevan_server --auth-mode=proxy", c.sockets))
            << c.sockets;
        EXPECT_EQ(got.ui, ui_action_json(bin_dir + "/zelk_brevan_ui", "proxy", c.sockets)) << c.sockets;
    }
}

}  // namespace
