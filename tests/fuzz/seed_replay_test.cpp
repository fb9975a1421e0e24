// Every fuzz target's checks (fuzz/*_checks.hpp) over its seed inputs in
// fuzz/corpus/<target>, read in place, so that every build runs them, with
// g++ and under the sanitizers, not only the fuzz build with clang. A
// finding saved into a target's corpus is replayed from then on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "cli_checks.hpp"
#include "reply_checks.hpp"
#include "supervisor_reply_checks.hpp"
#include "support/case_name.hpp"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct FuzzTarget {
    std::string name;                        // also its corpus directory's name
    const char* (*fault)(std::string_view);  // the first invariant an input breaks, or nullptr
};

class SeedReplay : public testing::TestWithParam<FuzzTarget> {};

TEST_P(SeedReplay, EverySeedKeepsEveryInvariant) {
    const fs::path dir = fs::path(ZELK_FUZZ_DIR) / "corpus" / GetParam().name;
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    int replayed = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        const char* fault = GetParam().fault(read_file(entry.path()));
        EXPECT_EQ(fault, nullptr) << entry.path().filename() << ": " << fault;
        ++replayed;
    }
    EXPECT_GT(replayed, 0) << "no seed inputs in " << dir;
}

INSTANTIATE_TEST_SUITE_P(Targets, SeedReplay,
                         testing::Values(
                             // Reply envelopes read into a value, a record and a list.
                             FuzzTarget{"reply_fuzzer", zelk_fuzz::reply_fault},
                             // The supervisor's replies read into its seven results.
                             FuzzTarget{"supervisor_reply_fuzzer", zelk_fuzz::supervisor_reply_fault},
                             // Argument vectors, split on NUL bytes.
                             FuzzTarget{"cli_fuzzer", zelk_fuzz::cli_fault}),
                         zelk_test::CaseName{});

// Each test file of the shared JSONTestSuite, good or bad JSON, in the place
// of a reply's result: odd numbers, strings and nesting reach the readers of
// the results. Read in place; skipped where the corpus is absent.
class JsonTestSuiteAsResults : public testing::TestWithParam<FuzzTarget> {};

TEST_P(JsonTestSuiteAsResults, KeepEveryInvariant) {
    const fs::path dir = fs::path(ZELK_SHARED_DIR) / "testdata" / "JSONTestSuite" / "test_parsing";
    if (!fs::is_directory(dir)) GTEST_SKIP() << "JSONTestSuite not found at " << dir << "; skipping";
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        std::string body = R"({"jsonrpc":"2.0","id":1,"result":)" + read_file(entry.path()) + "}";
        const char* fault = GetParam().fault(body);
        EXPECT_EQ(fault, nullptr) << entry.path().filename() << ": " << fault;
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, JsonTestSuiteAsResults,
                         testing::Values(FuzzTarget{"reply_fuzzer", zelk_fuzz::reply_fault},
                                         FuzzTarget{"supervisor_reply_fuzzer", zelk_fuzz::supervisor_reply_fault}),
                         zelk_test::CaseName{});

}  // namespace
