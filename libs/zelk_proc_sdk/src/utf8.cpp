#include "utf8.hpp"

#include <cstddef>

namespace zelk_proc_sdk::detail {

namespace {

// The length of the well-formed sequence at s[i], or 0 when none starts
// there; `valid_prefix` gets how many bytes form the longest prefix that
// could still have become well-formed (the "maximal subpart" to replace).
std::size_t sequence_length(std::string_view s, std::size_t i, std::size_t& valid_prefix) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b = byte(i);
    valid_prefix = 1;
    if (b < 0x80) return 1;
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xbf;  // the range of the second byte
    if (b >= 0xc2 && b <= 0xdf) {
        len = 2;
    } else if (b >= 0xe0 && b <= 0xef) {
        len = 3;
        if (b == 0xe0) lo = 0xa0;  // no overlong forms
        if (b == 0xed) hi = 0x9f;  // no surrogates
    } else if (b >= 0xf0 && b <= 0xf4) {
        len = 4;
        if (b == 0xf0) lo = 0x90;  // no overlong forms
        if (b == 0xf4) hi = 0x8f;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        if (i + k >= s.size()) return 0;
        unsigned char c = byte(i + k);
        bool ok = k == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xbf);
        if (!ok) return 0;
        valid_prefix = k + 1;
    }
    return len;
}

}  // namespace

bool valid_utf8(std::string_view bytes) {
    std::size_t prefix = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t len = sequence_length(bytes, i, prefix);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t prefix = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t len = sequence_length(bytes, i, prefix);
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            i += prefix;
            continue;
        }
        out.append(bytes.substr(i, len));
        i += len;
    }
    return out;
}

}  // namespace zelk_proc_sdk::detail
