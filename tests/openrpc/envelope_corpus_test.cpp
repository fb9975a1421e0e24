// The envelope reader and the plain JSON reader must agree on every value
// that stands in the result member: the public JSONTestSuite corpus (read in
// place), each file wrapped as a reply's result.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "json/reader.hpp"
#include "openrpc/transport.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path corpus_dir = fs::path(ZELK_SHARED_DIR) / "testdata" / "JSONTestSuite" / "test_parsing";

TEST(EnvelopeCorpus, ResultMembersReadLikePlainJson) {
    if (!fs::is_directory(corpus_dir)) GTEST_SKIP() << "JSONTestSuite not found at " << corpus_dir;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(corpus_dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ++files;
        auto plain = json::parse(text);
        auto reply = openrpc::parse_rpc_envelope(R"({"jsonrpc":"2.0","result":)" + text + R"(,"id":1})");
        std::string name = entry.path().filename().string();
        if (!plain) {
            ASSERT_FALSE(reply) << name;
            EXPECT_EQ(reply.error().kind(), openrpc::OpenRpcError::Kind::Deserialization) << name;
        } else if (plain->is_null()) {
            ASSERT_FALSE(reply) << name;
            EXPECT_EQ(reply.error().kind(), openrpc::OpenRpcError::Kind::InvalidResponse) << name;
        } else {
            ASSERT_TRUE(reply) << name << ": " << reply.error().text();
            EXPECT_EQ(*reply, *plain) << name;
        }
    }
    EXPECT_GT(files, 300);
}

}  // namespace
