#include "openrpc/reply_body.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace openrpc {

namespace {

std::size_t page_size() noexcept {
    static const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t whole_pages(std::size_t bytes) noexcept {
    const std::size_t page = page_size();
    return (bytes + page - 1) / page * page;
}

}  // namespace

ReplyBody::ReplyBody(std::string_view text) {
    if (text.empty()) return;
    grow(text.size());
    std::memcpy(data_, text.data(), text.size());
    size_ = text.size();
}

ReplyBody::ReplyBody(ReplyBody&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

ReplyBody& ReplyBody::operator=(ReplyBody&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
}

ReplyBody::~ReplyBody() { release(); }

void ReplyBody::release() noexcept {
    if (mapped_)
        ::munmap(data_, capacity_);
    else
        std::free(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
    mapped_ = false;
}

std::span<char> ReplyBody::room(std::size_t most) {
    if (capacity_ == size_ && most > 0) grow(next_capacity(1, most));
    return {data_ + size_, std::min(capacity_ - size_, most)};
}

void ReplyBody::append(std::string_view bytes, std::size_t limit) {
    const std::size_t n = bytes.size();
    if (n == 0) return;
    if (capacity_ - size_ < n) grow(next_capacity(n, std::max(n, limit > size_ ? limit - size_ : 0)));
    std::memcpy(data_ + size_, bytes.data(), n);
    size_ += n;
}

std::size_t ReplyBody::next_capacity(std::size_t wanted, std::size_t most) const noexcept {
    // Growing by what is held doubles the buffer: each byte is moved a
    // bounded number of times, and no more than twice what arrived is ever
    // asked for.
    const std::size_t growth = std::max(capacity_, least_growth);
    return size_ + std::min(std::max(growth, wanted), most);
}

void ReplyBody::grow(std::size_t capacity) {
    if (!mapped_ && capacity < map_from) {
        void* bytes = std::realloc(data_, capacity);
        if (bytes == nullptr) throw std::bad_alloc();
        data_ = static_cast<char*>(bytes);
        capacity_ = capacity;
        return;
    }
    // A mapping moves to a larger place by moving its page tables, not its
    // bytes, and needs no more address space than its new size meanwhile.
    const std::size_t length = whole_pages(capacity);
    void* bytes = nullptr;
    if (mapped_) {
        bytes = ::mremap(data_, capacity_, length, MREMAP_MAYMOVE);
        if (bytes == MAP_FAILED) throw std::bad_alloc();
    } else {
        bytes = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (bytes == MAP_FAILED) throw std::bad_alloc();
        if (size_ > 0) std::memcpy(bytes, data_, size_);
        std::free(data_);
        mapped_ = true;
    }
    // Given as the body grows past the mark; the mapping keeps the
    // advice as it grows. Only advice: where the system has no huge pages on
    // request, nothing changes.
    if (capacity_ < huge_pages_from && length >= huge_pages_from) ::madvise(bytes, length, MADV_HUGEPAGE);
    data_ = static_cast<char*>(bytes);
    capacity_ = length;
}

void ReplyBody::fit() noexcept {
    if (!mapped_) return;
    const std::size_t length = whole_pages(std::max<std::size_t>(size_, 1));
    if (length < capacity_ && ::munmap(data_ + length, capacity_ - length) == 0) capacity_ = length;
}

}  // namespace openrpc
