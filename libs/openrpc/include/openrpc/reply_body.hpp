// The body of a reply, in memory that follows the bytes that have arrived.
//
// A peer's word on how large its body is (a declared length, or nothing at
// all) is not what memory is reserved from: under an address-space limit a
// reservation fails whether or not it is ever touched, so a 50-byte reply
// that announced 200 MB, or that came without a length, must not ask for
// more than it brought. The buffer grows by about as much as it holds, so
// the bytes are never copied more than a few times in all; small bodies
// live on the heap, large ones in their own mapping, which grows without
// copying (`mremap`) and is given huge pages.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace openrpc {

class ReplyBody {
public:
    // From this capacity on the body has a mapping of its own.
    static constexpr std::size_t map_from = std::size_t{1} << 20;
    // From this capacity on the mapping asks for huge pages (where the
    // system offers them on request): fewer page faults while a large reply
    // is read.
    static constexpr std::size_t huge_pages_from = std::size_t{4} << 20;
    // The least the buffer grows by.
    static constexpr std::size_t least_growth = std::size_t{64} << 10;

    ReplyBody() noexcept = default;
    // A copy of `text`.
    explicit ReplyBody(std::string_view text);
    ReplyBody(ReplyBody&& other) noexcept;
    ReplyBody& operator=(ReplyBody&& other) noexcept;
    ReplyBody(const ReplyBody&) = delete;
    ReplyBody& operator=(const ReplyBody&) = delete;
    ~ReplyBody();

    const char* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    std::size_t capacity() const noexcept { return capacity_; }
    std::string_view view() const noexcept { return {data_, size_}; }
    operator std::string_view() const noexcept { return view(); }

    // Free space after the bytes held, to be filled and then committed: what
    // is free already, or else what growing adds, but never more than `most`
    // bytes (`most` > 0 gives at least one). Throws std::bad_alloc when the
    // memory cannot be had.
    std::span<char> room(std::size_t most);
    // Counts `n` bytes written into the room as held.
    void commit(std::size_t n) noexcept { size_ += n; }
    // Appends `bytes`, growing as `room` does but never to hold more than
    // `limit` bytes in all (which must be at least what it will hold).
    void append(std::string_view bytes, std::size_t limit);
    // Gives back the mapped memory past what is held, once nothing more will
    // arrive.
    void fit() noexcept;

private:
    // What growing from here gives, at least `wanted` and at most `most`
    // more bytes.
    std::size_t next_capacity(std::size_t wanted, std::size_t most) const noexcept;
    void grow(std::size_t capacity);
    void release() noexcept;

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool mapped_ = false;
};

}  // namespace openrpc
