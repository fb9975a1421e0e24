// The supervisor-reply fuzz target's checks (fuzz/supervisor_reply_checks.hpp)
// over its seed inputs and over every JSON text of the shared JSONTestSuite
// corpus as a result, so that every build runs them, with g++ and under the
// sanitizers, not only the fuzz build with clang.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "supervisor_reply_checks.hpp"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SupervisorReplyFuzzReplay, SeedInputsKeepEveryInvariant) {
    const fs::path dir = fs::path(ZELK_FUZZ_DIR) / "corpus" / "supervisor_reply_fuzzer";
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    int replayed = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        const char* fault = zelk_fuzz::supervisor_reply_fault(read_file(entry.path()));
        EXPECT_EQ(fault, nullptr) << entry.path().filename() << ": " << fault;
        ++replayed;
    }
    EXPECT_GT(replayed, 0) << "no seed inputs in " << dir;
}

// Each test file of the suite, good or bad JSON, in the place of the result:
// odd numbers, strings and nesting reach the record readers.
TEST(SupervisorReplyFuzzReplay, JsonTestSuiteAsResults) {
    const fs::path dir = fs::path(ZELK_SHARED_DIR) / "testdata" / "JSONTestSuite" / "test_parsing";
    if (!fs::is_directory(dir)) GTEST_SKIP() << "JSONTestSuite not found at " << dir << "; skipping";
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        std::string body = R"({"jsonrpc":"2.0","id":1,"result":)" + read_file(entry.path()) + "}";
        const char* fault = zelk_fuzz::supervisor_reply_fault(body);
        EXPECT_EQ(fault, nullptr) << entry.path().filename() << ": " << fault;
    }
}

}  // namespace
