// The memory of a reply's body: it keeps every byte through each change of
// kind (heap, its own mapping, a larger mapping), and never holds much more
// than the bytes that arrived, nor more than the caller allows.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "openrpc/reply_body.hpp"
#include "telling_bytes.hpp"

namespace {

using openrpc::ReplyBody;
using openrpc_test::telling_bytes;

const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
constexpr std::size_t no_limit = std::size_t{1} << 30;

std::size_t whole_pages(std::size_t n) { return (n + page - 1) / page * page; }

// The most a body that holds `size` bytes may have asked for: twice that,
// or its least growth past it, in whole pages.
std::size_t most_capacity(std::size_t size) { return whole_pages(std::max(2 * size, size + ReplyBody::least_growth)); }

TEST(ReplyBody, AppendedPiecesKeepEveryByteAndAtMostDoubleThem) {
    // Pieces as a parser hands them over: single bytes, around one read,
    // and pieces that jump over the heap, the mapping and huge pages at once.
    const std::vector<std::vector<std::size_t>> runs{
        {1, 1, 1, 100, 65535, 2, 65536, 200000, 1 << 20, 3 << 20, 7},
        {5 << 20, 1, (1 << 20) - 1},
        {(1 << 20) - 3, 3, 1},
        std::vector<std::size_t>(300, 65536 + 17),
    };
    for (const auto& pieces : runs) {
        ReplyBody body;
        std::size_t size = 0;
        for (std::size_t n : pieces) {
            body.append(telling_bytes(size, n), no_limit);
            size += n;
            ASSERT_EQ(body.size(), size);
            EXPECT_GE(body.capacity(), size);
            EXPECT_LE(body.capacity(), most_capacity(size)) << "after " << size << " bytes";
        }
        EXPECT_TRUE(body.view() == telling_bytes(0, size)) << "a body of " << size << " bytes";
    }
}

TEST(ReplyBody, RoomFollowsWhatArrivedNotWhatWasDeclared) {
    struct Case {
        std::size_t declared;
        std::size_t arrives;  // then the peer stops
        std::size_t per_read;
    };
    const Case cases[]{
        {200000000, 50, 50},                    // a lying length and a short body
        {200000000, 3 << 20, 4096},             // a lying length and a few MiB
        {(9 << 20) + 7, (9 << 20) + 7, 65536},  // an honest length: filled to the byte, no further
        {1, 1, 1},
    };
    for (const Case& c : cases) {
        ReplyBody body;
        while (body.size() < c.arrives) {
            std::span<char> room = body.room(c.declared - body.size());
            ASSERT_GT(room.size(), 0u);
            ASSERT_LE(room.size(), c.declared - body.size());
            // A read fills some of the room; the next room comes only when
            // this one is full.
            std::size_t n = std::min({room.size(), c.per_read, c.arrives - body.size()});
            std::string bytes = telling_bytes(body.size(), n);
            std::copy(bytes.begin(), bytes.end(), room.begin());
            body.commit(n);
            EXPECT_LE(body.capacity(), most_capacity(body.size())) << c.declared << " declared";
        }
        EXPECT_LE(body.capacity(), whole_pages(c.declared));
        EXPECT_TRUE(body.view() == telling_bytes(0, c.arrives)) << c.declared << " declared";
    }
}

TEST(ReplyBody, NeverGrowsPastItsLimit) {
    const std::size_t limit = (3 << 20) + 5;
    ReplyBody body;
    for (std::size_t size = 0; size < limit; size += 4096)
        body.append(telling_bytes(size, std::min<std::size_t>(4096, limit - size)), limit);
    EXPECT_EQ(body.size(), limit);
    EXPECT_LE(body.capacity(), whole_pages(limit));
    EXPECT_TRUE(body.view() == telling_bytes(0, limit));
}

TEST(ReplyBody, FitGivesBackTheMappingPastTheBytes) {
    for (std::size_t size : {std::size_t{1} << 20, (std::size_t{3} << 20) + 1, (std::size_t{9} << 20) + 7}) {
        ReplyBody body;
        for (std::size_t at = 0; at < size; at += 1000)
            body.append(telling_bytes(at, std::min<std::size_t>(1000, size - at)), no_limit);
        body.fit();
        EXPECT_EQ(body.capacity(), whole_pages(size)) << size;
        EXPECT_TRUE(body.view() == telling_bytes(0, size)) << size;
        // More may still come after a fit.
        body.append("tail", no_limit);
        EXPECT_TRUE(body.view() == telling_bytes(0, size) + "tail") << size;
    }
}

TEST(ReplyBody, CopiesAndMovesHandOverTheBytes) {
    for (std::size_t size : {std::size_t{0}, std::size_t{3}, (std::size_t{2} << 20) + 1}) {
        const std::string text = telling_bytes(0, size);
        ReplyBody body(text);
        EXPECT_TRUE(body.view() == text) << size;

        ReplyBody moved(std::move(body));
        EXPECT_TRUE(moved.view() == text) << size;
        EXPECT_TRUE(body.empty());
        EXPECT_EQ(body.capacity(), 0u);

        // Assigning over a body gives its own memory back first.
        ReplyBody other(telling_bytes(7, 5 << 20));
        other = std::move(moved);
        EXPECT_TRUE(other.view() == text) << size;
        EXPECT_TRUE(moved.empty());
    }
}

}  // namespace
