// The command-line fuzz target's checks (fuzz/cli_checks.hpp) over its seed
// inputs, so that every build runs them, with g++ and under the sanitizers,
// not only the fuzz build with clang.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "cli_checks.hpp"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CliFuzzReplay, SeedInputsKeepEveryInvariant) {
    const fs::path dir = fs::path(ZELK_FUZZ_DIR) / "corpus" / "cli_fuzzer";
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    int replayed = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        const char* fault = zelk_fuzz::cli_fault(read_file(entry.path()));
        EXPECT_EQ(fault, nullptr) << entry.path().filename() << ": " << fault;
        ++replayed;
    }
    EXPECT_GT(replayed, 0) << "no seed inputs in " << dir;
}

}  // namespace
