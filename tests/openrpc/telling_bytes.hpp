// Bodies whose bytes tell their place, so that a body that comes back with
// a piece lost, doubled or moved differs from what was sent.
#pragma once

#include <cstddef>
#include <string>

namespace openrpc_test {

// `size` bytes from `offset` of an endless text in which every byte tells
// its place.
inline std::string telling_bytes(std::size_t offset, std::size_t size) {
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>('a' + (offset + i) % 23);
    return out;
}

}  // namespace openrpc_test
